#ifndef NUBESKO_KEYS_H
#define NUBESKO_KEYS_H

#include <qnamespace.h>

// The key codes a plug-in's keyPressed() and keyReleased() receive for the phones' keys, and
// that the toolkit's widgets get in their key events: the platform's own Qt key codes, named
// for the keys. This header is the SDK's, not the phones' (a plug-in that includes it builds
// with these same values against the phones' SDK only if it carries a copy); the emulator's
// key table is made of it, so what it says is what the emulator sends.
namespace NubeskoKey {

enum : int {
    Up = Qt::Key_Up,          // the joystick
    Down = Qt::Key_Down,
    Left = Qt::Key_Left,
    Right = Qt::Key_Right,
    Select = Qt::Key_Return,  // the joystick pressed
    Soft1 = Qt::Key_F1,       // the left soft key
    Soft2 = Qt::Key_F2,       // the right soft key
    Back = Qt::Key_Escape,
    // On the idle screen a menu key that no window takes opens the plug-in's settings screen,
    // also after a plug-in with the focus has had it.
    Menu = Qt::Key_Menu,
    Digit0 = Qt::Key_0,       // Digit0 + n for the digit n; the event's text is the digit
};

} // namespace NubeskoKey

#endif
