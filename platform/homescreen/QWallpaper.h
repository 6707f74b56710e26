#ifndef QWALLPAPER_H
#define QWALLPAPER_H

#include "qglobal.h"

class QPaintDevice;
class QPixmap;

// The idle screen's wallpaper, as the home screen shows it.
class Q_EXPORT QWallpaper
{
public:
    // The current wallpaper as a paint device in screen coordinates (a pixmap of the screen's
    // size), or null when there is none. The device stays valid until the wallpaper is cleared;
    // a new wallpaper replaces its pixels in place.
    static QPaintDevice* wallpaper();

    // Stand-in additions for the emulator, which fits its picture file to the screen first.
    // A null pixmap clears the wallpaper.
    static void setWallpaper(const QPixmap& picture);
    static void clearWallpaper();
};

#endif
