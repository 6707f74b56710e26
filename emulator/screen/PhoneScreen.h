#ifndef NUBESKO_EMU_PHONESCREEN_H
#define NUBESKO_EMU_PHONESCREEN_H

#include <qpixmap.h>

// The emulator's side of the phone's screen: its size, the wallpaper (shown under every
// window and handed to the platform's wallpaper access for the plug-in to read) and the
// composed frame. Composition itself is the platform's (QScreen): the wallpaper, then every
// visible top-level widget in stacking order.
//
// The panel stands between the frame and the eye: a display of 16 bits per pixel keeps only
// RGB565 of every colour, and the backlight dims or darkens everything. Screenshots are the
// framebuffer at the display's depth; the window and the recording show the panel.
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

// 16 (RGB565) or 32 bits per pixel; 32 by default.
void setDepth(int bits);
int depth();
enum class Backlight { On, Dimmed, Off };
void setBacklight(Backlight backlight);
Backlight backlight();
const char* backlightName(Backlight backlight);

// The frame as the framebuffer of the display's depth holds it.
const QPixmap& framebuffer();
// What the panel shows: the framebuffer, dimmed or dark as the backlight is.
const QPixmap& panel();
// Bumps whenever panel() may differ from the last one.
unsigned long panelChangeCount();

} // namespace PhoneScreen

#endif
