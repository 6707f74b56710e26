#ifndef NUBESKO_EMU_KEYMAP_H
#define NUBESKO_EMU_KEYMAP_H

#include <SDL_keycode.h>

#include <string>

struct PhoneKey;

// The desktop keyboard on the phone's keys, for the window: arrows for the joystick, Return
// (or keypad Enter) to select, F1 and F2 for the soft keys, Escape or Backspace for back,
// M or F3 for the menu key, the digit keys (main row or keypad) for the digits.
namespace KeyMap {

// Null for a desktop key that is not mapped.
const PhoneKey* phoneKeyFor(SDL_Keycode key);
// The map, one line per phone key: the window prints it at start, the manual shows it.
std::string describe();
// Prints describe() under "keys:" on standard output.
void print();

} // namespace KeyMap

#endif
