/*
 * Gives the class library one set of constants for mouse and keyboard state, alignment, window
 * flags, raster operations and key codes. It holds no state and runs no code. Two kinds of
 * enumeration live side by side: sets of separate bits, meant to be combined with | and picked
 * apart with the masks beside them, and plain sequences, where a variable holds one value at a
 * time. A new bit must stay clear of its neighbours and be added to the mask that covers its
 * group.
 */
#ifndef QNAMESPACE_H
#define QNAMESPACE_H

#include "qglobal.h"

// The shared enumerations of the class library. Classes such as QObject inherit Qt so that
// their members can name the constants unqualified, as Qt 2 programs do.
class Q_EXPORT Qt
{
public:
    // Mouse buttons and keyboard modifiers share one value. MouseButtonMask is 1|2|4 = 7 and
    // KeyButtonMask is 8|0x10|0x20 = 0x38, so a state of 0x0009 splits into LeftButton and
    // ShiftButton. Keypad lies outside both masks.
    enum ButtonState {
        NoButton = 0x0000,
        LeftButton = 0x0001,
        RightButton = 0x0002,
        MidButton = 0x0004,
        MouseButtonMask = 0x0007,
        ShiftButton = 0x0008,
        ControlButton = 0x0010,
        AltButton = 0x0020,
        KeyButtonMask = 0x0038,
        Keypad = 0x4000
    };

    enum Orientation { Horizontal, Vertical };

    // Horizontal and vertical placement use different bits, so one of each can be combined:
    // AlignRight|AlignTop is 0x000a, and AlignHorizontal_Mask (0x0007) recovers AlignRight from
    // it. The values from SingleLine up lie outside both alignment masks.
    enum AlignmentFlags {
        AlignLeft = 0x0001,
        AlignRight = 0x0002,
        AlignHCenter = 0x0004,
        AlignTop = 0x0008,
        AlignBottom = 0x0010,
        AlignVCenter = 0x0020,
        AlignCenter = AlignVCenter | AlignHCenter,
        AlignHorizontal_Mask = AlignLeft | AlignRight | AlignHCenter,
        AlignVertical_Mask = AlignTop | AlignBottom | AlignVCenter,
        SingleLine = 0x0040,
        DontClip = 0x0080,
        ExpandTabs = 0x0100,
        ShowPrefix = 0x0200,
        WordBreak = 0x0400,
        DontPrint = 0x1000
    };

    enum WidgetFlags {
        WType_TopLevel = 0x00000001,
        WType_Modal = 0x00000002,
        WType_Popup = 0x00000004,
        WType_Desktop = 0x00000008,
        WType_Mask = 0x0000000f,

        WStyle_Customize = 0x00000010,
        WStyle_NormalBorder = 0x00000020,
        WStyle_DialogBorder = 0x00000040,
        // Zero sets no bit, so an & test cannot find it; WStyle_NoBorderEx has a bit of its own
        // and can be tested.
        WStyle_NoBorder = 0x00000000,
        WStyle_Title = 0x00000080,
        WStyle_SysMenu = 0x00000100,
        WStyle_Minimize = 0x00000200,
        WStyle_Maximize = 0x00000400,
        WStyle_MinMax = WStyle_Minimize | WStyle_Maximize,
        WStyle_Tool = 0x00000800,
        WStyle_StaysOnTop = 0x00001000,
        WStyle_Dialog = 0x00002000,
        WStyle_ContextHelp = 0x00004000,
        WStyle_NoBorderEx = 0x00008000,
        // Covers bits 0x10 to 0x8000, leaving out the WType_ bits below and the flags from
        // 0x00010000 up.
        WStyle_Mask = 0x0000fff0,

        WDestructiveClose = 0x00010000,
        WPaintDesktop = 0x00020000,
        WPaintUnclipped = 0x00040000,
        WPaintClever = 0x00080000,
        WResizeNoErase = 0x00100000,
        WMouseNoMask = 0x00200000,
        WNorthWestGravity = 0x00400000,
        WRepaintNoErase = 0x00800000,
        WX11BypassWM = 0x01000000,
        WGroupLeader = 0x02000000
    };

    enum BGMode { TransparentMode, OpaqueMode };

    // Numbered 0 to 15 without gaps. An alias repeats a value and counting resumes after it:
    // EraseROP is NotAndROP's 3, so NotCopyROP is 4. Inserting an entry renumbers those that
    // follow.
    enum RasterOp {
        CopyROP,
        OrROP,
        XorROP,
        NotAndROP,
        EraseROP = NotAndROP,
        NotCopyROP,
        NotOrROP,
        NotXorROP,
        AndROP,
        NotEraseROP = AndROP,
        NotROP,
        ClearROP,
        SetROP,
        NopROP,
        AndNotROP,
        OrNotROP,
        NandROP,
        NorROP,
        LastROP = NorROP
    };

    // Printable keys use their ASCII code, letters the upper-case one, and the other named keys
    // start at 0x1000, clear of those characters. Paired spellings such as Key_Backtab and
    // Key_BackTab are one value, so a switch cannot have a case for both.
    enum Key {
        Key_Escape = 0x1000,
        Key_Tab = 0x1001,
        Key_Backtab = 0x1002,
        Key_BackTab = Key_Backtab,
        Key_Backspace = 0x1003,
        Key_BackSpace = Key_Backspace,
        Key_Return = 0x1004,
        Key_Enter = 0x1005,
        Key_Insert = 0x1006,
        Key_Delete = 0x1007,
        Key_Pause = 0x1008,
        Key_Print = 0x1009,
        Key_SysReq = 0x100a,
        Key_Home = 0x1010,
        Key_End = 0x1011,
        Key_Left = 0x1012,
        Key_Up = 0x1013,
        Key_Right = 0x1014,
        Key_Down = 0x1015,
        Key_Prior = 0x1016,
        Key_PageUp = Key_Prior,
        Key_Next = 0x1017,
        Key_PageDown = Key_Next,
        Key_Shift = 0x1020,
        Key_Control = 0x1021,
        Key_Meta = 0x1022,
        Key_Alt = 0x1023,
        Key_CapsLock = 0x1024,
        Key_NumLock = 0x1025,
        Key_ScrollLock = 0x1026,
        // Implicit numbering runs up to Key_F35 at 0x1052, right below Key_Super_L, so no further
        // function key fits here.
        Key_F1 = 0x1030, Key_F2, Key_F3, Key_F4, Key_F5, Key_F6, Key_F7, Key_F8, Key_F9,
        Key_F10, Key_F11, Key_F12, Key_F13, Key_F14, Key_F15, Key_F16, Key_F17, Key_F18,
        Key_F19, Key_F20, Key_F21, Key_F22, Key_F23, Key_F24, Key_F25, Key_F26, Key_F27,
        Key_F28, Key_F29, Key_F30, Key_F31, Key_F32, Key_F33, Key_F34, Key_F35,
        Key_Super_L = 0x1053,
        Key_Super_R = 0x1054,
        Key_Menu = 0x1055,
        Key_Hyper_L = 0x1056,
        Key_Hyper_R = 0x1057,
        Key_Help = 0x1058,

        Key_Space = 0x20,
        // Equal to Key_Space, so code that receives the value cannot tell the two apart.
        Key_Any = Key_Space,
        Key_Exclam = 0x21,
        Key_QuoteDbl = 0x22,
        Key_NumberSign = 0x23,
        Key_Dollar = 0x24,
        Key_Percent = 0x25,
        Key_Ampersand = 0x26,
        Key_Apostrophe = 0x27,
        Key_ParenLeft = 0x28,
        Key_ParenRight = 0x29,
        Key_Asterisk = 0x2a,
        Key_Plus = 0x2b,
        Key_Comma = 0x2c,
        Key_Minus = 0x2d,
        Key_Period = 0x2e,
        Key_Slash = 0x2f,
        Key_0 = 0x30, Key_1, Key_2, Key_3, Key_4, Key_5, Key_6, Key_7, Key_8, Key_9,
        Key_Colon = 0x3a,
        Key_Semicolon = 0x3b,
        Key_Less = 0x3c,
        Key_Equal = 0x3d,
        Key_Greater = 0x3e,
        Key_Question = 0x3f,
        Key_At = 0x40,
        Key_A = 0x41, Key_B, Key_C, Key_D, Key_E, Key_F, Key_G, Key_H, Key_I, Key_J, Key_K,
        Key_L, Key_M, Key_N, Key_O, Key_P, Key_Q, Key_R, Key_S, Key_T, Key_U, Key_V, Key_W,
        Key_X, Key_Y, Key_Z,
        Key_BracketLeft = 0x5b,
        Key_Backslash = 0x5c,
        Key_BracketRight = 0x5d,
        Key_AsciiCircum = 0x5e,
        Key_Underscore = 0x5f,
        Key_QuoteLeft = 0x60,
        Key_BraceLeft = 0x7b,
        Key_Bar = 0x7c,
        Key_BraceRight = 0x7d,
        Key_AsciiTilde = 0x7e,

        Key_unknown = 0xffff
    };

    // The newest SDK passes the display a widget belongs to; there is only one here.
    typedef int DisplayID;
};

// An integer rather than WidgetFlags, because OR-ing two enumerators yields an integer that C++
// does not convert back to the enumeration without a cast.
typedef uint WFlags;

#endif
