#ifndef NUBESKO_EMU_PHONESCREEN_H
#define NUBESKO_EMU_PHONESCREEN_H

#include <qpixmap.h>

#include <string>

// The emulator's side of the phone's screen: its size, the wallpaper (shown under every
// window and handed to the platform's wallpaper access for the plug-in to read) and the
// composed frame. Composition itself is the platform's (QScreen): the wallpaper, then every
// visible top-level widget in stacking order.
namespace PhoneScreen {

void setSize(int width, int height);
int width();
int height();

// Takes a picture of the screen's size.
void setWallpaper(const QPixmap& wallpaper);

// The composed frame, recomposed only when something changed.
const QPixmap& frame();
// Bumps whenever frame() may differ from the last one.
unsigned long changeCount();

// Writes the composed frame as PNG; false with *error naming the file.
bool saveScreenshot(const std::string& path, std::string* error);

} // namespace PhoneScreen

#endif
