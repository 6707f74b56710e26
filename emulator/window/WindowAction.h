#ifndef NUBESKO_EMU_WINDOWACTION_H
#define NUBESKO_EMU_WINDOWACTION_H

// The window's own commands, beside the phone's keys (KeyMap gives them their desktop keys).
enum class WindowAction {
    ZoomIn,
    ZoomOut,
    Screenshot,
    NextTimer,      // jump the clock to the next timer's deadline
    Faster,
    Slower,
    Display,        // the display off, or on again
    Focus,          // the idle screen's focus onto the plug-in, or away
    EditMode,       // the idle screen's edit mode on, or off
};

#endif
