#ifndef NUBESKO_EMU_PHONEKEYS_H
#define NUBESKO_EMU_PHONEKEYS_H

#include <string>

// The phone's keys, by the names the script mode and the key map use, with the key code that
// the platform's widgets receive for each. This table is the one place that says which Qt key
// a phone key sends.
struct PhoneKey
{
    const char* name;       // "up", "select", "soft1", "0", ...
    int code;               // Qt key code
    char ascii;             // the character of a digit key, else 0
    const char* label;      // what it is, for the window's key map
};

// Null for an unknown name.
const PhoneKey* phoneKeyByName(const std::string& name);
// Every key, in the order of the table; ends with a key whose name is null.
const PhoneKey* phoneKeys();
// "up, down, ..., 9": for error messages.
std::string phoneKeyNames();

// The menu key: when no window takes it, the framework opens the plug-in's settings screen.
bool isMenuKey(const PhoneKey& key);

#endif
