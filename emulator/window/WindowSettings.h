#ifndef NUBESKO_EMU_WINDOWSETTINGS_H
#define NUBESKO_EMU_WINDOWSETTINGS_H

#include <string>

// What draws the window: SDL's own software renderer (the default: it loads no GL stack, which
// would be most of the window's memory), or the accelerated one SDL picks for the desktop.
enum class WindowRenderer {
    Software,
    Accelerated,
};

// How the window shows the phone, and how a session is recorded. `depth` and `record` serve
// the script mode too; there `speed` is the pace at which the recording plays the virtual
// clock.
struct WindowSettings
{
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;
    // A day of virtual time in a real second: faster than that a 30-minute timer would fire
    // more often than the window can show it.
    static constexpr int kMaxSpeed = 86400;

    // 0: the largest that fits the desktop, panel included.
    int zoom { 0 };
    WindowRenderer renderer { WindowRenderer::Software };
    // Remembered: as the last window left it (WindowState).
    enum class Panel { Remembered, Shown, Hidden };
    Panel panel { Panel::Remembered };
    int depth { 32 };           // 16 (RGB565) or 32
    std::string skin;           // empty: the default skin for the screen's size, if there is one
    bool noSkin { false };
    std::string record;         // empty: no recording; else an animated GIF written there
    std::string recordScript;   // empty: none; else the window's session recorded there as a script
    std::string screenshotDir;  // where the numbered screenshots go; empty: the working directory
    int speed { 1 };            // the clock runs this many times faster than real time
};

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
    Panel,          // the side panel shown, or hidden
    CommandField,   // the keys to the panel's Command field
};

#endif
