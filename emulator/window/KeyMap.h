#ifndef NUBESKO_EMU_KEYMAP_H
#define NUBESKO_EMU_KEYMAP_H

#include "window/WindowSettings.h"

#include <SDL_keycode.h>

#include <string>

struct PhoneKey;

// The desktop keyboard on the phone's keys, for the window: arrows for the joystick, Return
// (or keypad Enter) to select, F1 and F2 for the soft keys, Escape or Backspace for back,
// M or F3 for the menu key, the digit keys (main row or keypad) for the digits; and the
// window's own commands: + and - zoom, F12 a screenshot, F5 the next timer, F6 and F7 the
// clock's speed, L the display, F the plug-in's focus, E the edit mode, Tab the side panel.
namespace KeyMap {

// Null for a desktop key that is not mapped to a phone key.
const PhoneKey* phoneKeyFor(SDL_Keycode key);
// False for a desktop key that is not one of the window's commands.
bool actionFor(SDL_Keycode key, WindowAction* action);
// Whether holding the key down repeats the action (the phone's own keys never repeat: that is
// left to the phone's widgets, as on the phone).
bool actionRepeats(WindowAction action);
// The map, one line per phone key and window command: the manual shows it, and a --verbose
// window prints it at start.
std::string describe();
// Prints describe() under "keys:" on standard output.
void print();

} // namespace KeyMap

#endif
