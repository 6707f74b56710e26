/*
 * Translates desktop key codes into phone keys or window commands, and writes the help text from
 * the same two tables, so that lookup and help stay in step. A key press is looked up by its SDL
 * code in one table or the other; describe() walks the phone's own key list and gathers the
 * desktop keys for each entry, then adds the window commands. print() sends that text to the
 * transcript line by line.
 */
#include "window/KeyMap.h"

#include "system/Transcript.h"

#include "system/CommandLine.h"
#include "screen/PhoneKeys.h"

#include <stdio.h>

#include <string>

namespace {

// One desktop key and the name of the phone key it presses. Several rows may share a phone name:
// Return and keypad Enter both give "select", and describe() joins them as "Return or keypad
// Enter".
struct Mapping
{
    SDL_Keycode desktop;
    const char* phone;
};

// The one table of the phone's keys: describe() lists it, phoneKeyFor() reads it.
const Mapping kMap[] = {
    { SDLK_UP, "up" },
    { SDLK_DOWN, "down" },
    { SDLK_LEFT, "left" },
    { SDLK_RIGHT, "right" },
    { SDLK_RETURN, "select" },
    { SDLK_KP_ENTER, "select" },
    { SDLK_F1, "soft1" },
    { SDLK_F2, "soft2" },
    { SDLK_ESCAPE, "back" },
    { SDLK_BACKSPACE, "back" },
    { SDLK_m, "menu" },
    { SDLK_F3, "menu" },
    { SDLK_0, "0" }, { SDLK_KP_0, "0" },
    { SDLK_1, "1" }, { SDLK_KP_1, "1" },
    { SDLK_2, "2" }, { SDLK_KP_2, "2" },
    { SDLK_3, "3" }, { SDLK_KP_3, "3" },
    { SDLK_4, "4" }, { SDLK_KP_4, "4" },
    { SDLK_5, "5" }, { SDLK_KP_5, "5" },
    { SDLK_6, "6" }, { SDLK_KP_6, "6" },
    { SDLK_7, "7" }, { SDLK_KP_7, "7" },
    { SDLK_8, "8" }, { SDLK_KP_8, "8" },
    { SDLK_9, "9" }, { SDLK_KP_9, "9" },
};

struct ActionMapping
{
    WindowAction action;
    SDL_Keycode desktop;
    SDL_Keycode alternative;   // 0: none
    // Written by hand, not derived from the two codes: a changed key needs its text changed here
    // too.
    const char* keys;          // as describe() shows them
    const char* label;
};

// The one table of the window's commands.
const ActionMapping kActions[] = {
    { WindowAction::ZoomIn, SDLK_PLUS, SDLK_EQUALS, "+ or =", "zoom in (up to 4, and no further than the desktop holds)" },
    { WindowAction::ZoomOut, SDLK_MINUS, SDLK_KP_MINUS, "-", "zoom out (down to 1)" },
    { WindowAction::Screenshot, SDLK_F12, SDLK_p, "F12 or P", "screenshot, a PNG in the current directory (or --screenshot-dir)" },
    { WindowAction::NextTimer, SDLK_F5, SDLK_n, "F5 or N", "jump the clock to the next timer (hold to repeat)" },
    { WindowAction::Slower, SDLK_F6, 0, "F6", "the clock slower" },
    { WindowAction::Faster, SDLK_F7, 0, "F7", "the clock faster (10, 60, 600, 3600 times)" },
    { WindowAction::Display, SDLK_l, 0, "L", "the backlight a step on: lit, dimmed, off, lit" },
    { WindowAction::Focus, SDLK_f, SDLK_F8, "F or F8", "the idle screen's focus onto the plug-in, or away (keys go to it then)" },
    { WindowAction::EditMode, SDLK_e, SDLK_F9, "E or F9",
      "edit mode on, or off; in edit mode the arrows move the plug-in by 4 pixels" },
    { WindowAction::Panel, SDLK_TAB, SDLK_F4, "Tab or F4", "the side panel shown, or hidden (remembered for the next run)" },
    { WindowAction::CommandField, SDLK_F10, 0, "F10",
      "the keys to the panel's Command field (shown first if hidden), until Escape or a click elsewhere" },
};

// Gives the help text's name for a desktop key. A key newly added to kMap needs a case here, or
// the help shows "?" for it.
std::string desktopName(SDL_Keycode key)
{
    switch (key) {
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    case SDLK_RETURN: return "Return";
    case SDLK_KP_ENTER: return "keypad Enter";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_F1: return "F1";
    case SDLK_F2: return "F2";
    case SDLK_F3: return "F3";
    case SDLK_m: return "M";
    default: break;
    }
    if (key >= SDLK_0 && key <= SDLK_9)
        return std::string(1, char('0' + (key - SDLK_0)));
    // SDL numbers the keypad digits 1 to 9 in a row and puts 0 after 9, so 0 has its own test
    // below. Keypad 7 is 6 past keypad 1, and '1' + 6 is '7'.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return "keypad " + std::string(1, char('1' + (key - SDLK_KP_1)));
    if (key == SDLK_KP_0)
        return "keypad 0";
    return "?";
}

} // namespace

namespace KeyMap {

// Finds the phone name in kMap, where the first matching row wins, and has phoneKeyByName() turn
// it into the key itself.
const PhoneKey* phoneKeyFor(SDL_Keycode key)
{
    for (const Mapping& mapping : kMap) {
        if (mapping.desktop == key)
            return phoneKeyByName(mapping.phone);
    }
    return nullptr;
}

// Sets *action only when it returns true. The window asks here before phoneKeyFor(), so a key put
// in both tables would run the command and never reach the phone.
bool actionFor(SDL_Keycode key, WindowAction* action)
{
    // A third key for zooming in, as a row of kActions has room for only two.
    if (key == SDLK_KP_PLUS) {
        *action = WindowAction::ZoomIn;
        return true;
    }
    for (const ActionMapping& mapping : kActions) {
        // An alternative of 0 means none and must not be compared: SDL's code for an unknown key
        // is 0 too, and would otherwise match the first such row, Slower.
        if (mapping.desktop == key || (mapping.alternative && mapping.alternative == key)) {
            *action = mapping.action;
            return true;
        }
    }
    return false;
}

// The window drops the repeats of a held key for other commands: held F5 goes on jumping from
// timer to timer, held F12 takes one screenshot.
bool actionRepeats(WindowAction action)
{
    return action == WindowAction::NextTimer;
}

std::string describe()
{
    std::string text;
    // The list ends with an entry whose name is null.
    for (const PhoneKey* key = phoneKeys(); key->name; ++key) {
        // Keys with a character get no line of their own; the one for '0' writes a single line
        // that stands for all ten digits.
        if (key->ascii) {
            if (key->ascii == '0')
                text += CommandLine::describeEntry("0 to 9, row or keypad", "digits");
            continue;
        }
        std::string keys;
        for (const Mapping& mapping : kMap) {
            // Made a std::string so that the text is compared, not the two pointers.
            if (std::string(mapping.phone) == key->name)
                keys += (keys.empty() ? "" : " or ") + desktopName(mapping.desktop);
        }
        text += CommandLine::describeEntry(keys, key->label);
    }
    text += CommandLine::describeEntry("mouse", "click the phone's keys on the skin");
    for (const ActionMapping& mapping : kActions)
        text += CommandLine::describeEntry(mapping.keys, mapping.label);
    text += CommandLine::describeEntry("window close", "quit");
    return text;
}

void print()
{
    // Through the transcript: the window's standard output is the plug-in's pipe meanwhile
    // (system/OutputCapture).
    say("keys:");
    const std::string text = describe();
    size_t start = 0;
    // Each newline ends one say() call, and start moves past it before the next search. With
    // "a\nb\n" this says "a" and "b" and leaves start at 4, the text's size, so nothing remains
    // for the test below.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        say("%s", text.substr(start, end - start).c_str());
    // Only a last line without a newline is left here.
    if (start < text.size())
        say("%s", text.substr(start).c_str());
}

} // namespace KeyMap
