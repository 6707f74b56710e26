#include "screen/PhoneKeys.h"

#include <qnamespace.h>

namespace {

// Soft keys and the menu key have no key of their own on a desktop keyboard; the toolkit's
// widgets take the first two function keys as the left and right soft key, Escape as back.
const PhoneKey kKeys[] = {
    { "up", Qt::Key_Up, 0, "joystick up" },
    { "down", Qt::Key_Down, 0, "joystick down" },
    { "left", Qt::Key_Left, 0, "joystick left" },
    { "right", Qt::Key_Right, 0, "joystick right" },
    { "select", Qt::Key_Return, 0, "joystick press (select)" },
    { "soft1", Qt::Key_F1, 0, "left soft key" },
    { "soft2", Qt::Key_F2, 0, "right soft key" },
    { "back", Qt::Key_Escape, 0, "back" },
    { "menu", Qt::Key_Menu, 0, "menu (opens the settings screen on the idle screen)" },
    { "0", Qt::Key_0, '0', "digit 0" },
    { "1", Qt::Key_1, '1', "digit 1" },
    { "2", Qt::Key_2, '2', "digit 2" },
    { "3", Qt::Key_3, '3', "digit 3" },
    { "4", Qt::Key_4, '4', "digit 4" },
    { "5", Qt::Key_5, '5', "digit 5" },
    { "6", Qt::Key_6, '6', "digit 6" },
    { "7", Qt::Key_7, '7', "digit 7" },
    { "8", Qt::Key_8, '8', "digit 8" },
    { "9", Qt::Key_9, '9', "digit 9" },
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
    return key.code == Qt::Key_Menu;
}
