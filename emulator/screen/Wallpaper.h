#ifndef NUBESKO_EMU_WALLPAPER_H
#define NUBESKO_EMU_WALLPAPER_H

#include <qpixmap.h>

#include <string>

// The idle screen's wallpaper: a picture of exactly the screen's size, opaque.
//
// Every function here is deterministic, so screenshots of a run can be compared pixel for
// pixel with a reference.

// The built-in picture: a calm sky over a line of hills.
QPixmap builtInWallpaper(int width, int height);

// A PNG or JPEG file scaled to cover the screen: the picture keeps its proportions, is scaled
// until it covers both sides, and the middle is kept (a JPEG decoded at the smallest DCT scale
// that still covers it, shrunk without aliasing: qimagescale_p.h). Transparent pixels are laid
// over black. False with *error naming the file when it cannot be read as a picture.
bool loadWallpaper(const std::string& path, int width, int height, QPixmap* wallpaper, std::string* error);

#endif
