#ifndef NUBESKO_EMU_DISPLAYSETTINGS_H
#define NUBESKO_EMU_DISPLAYSETTINGS_H

#include <string>

// How the phone is shown and a session recorded: the window's zoom and skin, and the depth,
// the recording and the clock's speed, which serve the script mode too (there `speed` is the
// pace at which the recording plays the virtual clock).
struct DisplaySettings
{
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;
    // A day of virtual time in a real second: faster than that a 30-minute timer would fire
    // more often than the window can show it.
    static constexpr int kMaxSpeed = 86400;

    // 0: 2, or 1 where twice the size would not fit the desktop.
    int zoom { 0 };
    int depth { 32 };           // 16 (RGB565) or 32
    std::string skin;           // empty: the default skin for the screen's size, if there is one
    bool noSkin { false };
    std::string record;         // empty: no recording; else an animated GIF written there
    int speed { 1 };            // the clock runs this many times faster than real time
};

#endif
