#include "screen/PhoneKeys.h"

#include <NubeskoKeys.h>

namespace {

// Soft keys and the menu key have no key of their own on a desktop keyboard; the toolkit's
// widgets take the first two function keys as the left and right soft key, Escape as back.
const PhoneKey kKeys[] = {
    { "up", NubeskoKey::Up, 0, "joystick up" },
    { "down", NubeskoKey::Down, 0, "joystick down" },
    { "left", NubeskoKey::Left, 0, "joystick left" },
    { "right", NubeskoKey::Right, 0, "joystick right" },
    { "select", NubeskoKey::Select, 0, "joystick press (select)" },
    { "soft1", NubeskoKey::Soft1, 0, "left soft key" },
    { "soft2", NubeskoKey::Soft2, 0, "right soft key" },
    { "back", NubeskoKey::Back, 0, "back" },
    { "menu", NubeskoKey::Menu, 0, "menu (opens the settings screen on the idle screen)" },
    { "0", NubeskoKey::Digit0 + 0, '0', "digit 0" },
    { "1", NubeskoKey::Digit0 + 1, '1', "digit 1" },
    { "2", NubeskoKey::Digit0 + 2, '2', "digit 2" },
    { "3", NubeskoKey::Digit0 + 3, '3', "digit 3" },
    { "4", NubeskoKey::Digit0 + 4, '4', "digit 4" },
    { "5", NubeskoKey::Digit0 + 5, '5', "digit 5" },
    { "6", NubeskoKey::Digit0 + 6, '6', "digit 6" },
    { "7", NubeskoKey::Digit0 + 7, '7', "digit 7" },
    { "8", NubeskoKey::Digit0 + 8, '8', "digit 8" },
    { "9", NubeskoKey::Digit0 + 9, '9', "digit 9" },
    { nullptr, 0, 0, nullptr },
};

} // namespace

const PhoneKey* phoneKeys()
{
    return kKeys;
}

const PhoneKey* phoneKeyByName(const std::string& name)
{
    for (const PhoneKey* key = kKeys; key->name; ++key) {
        if (name == key->name)
            return key;
    }
    return nullptr;
}

std::string phoneKeyNames()
{
    std::string names;
    for (const PhoneKey* key = kKeys; key->name; ++key) {
        if (!names.empty())
            names += ", ";
        names += key->name;
    }
    return names;
}

bool isMenuKey(const PhoneKey& key)
{
    return key.code == NubeskoKey::Menu;
}
