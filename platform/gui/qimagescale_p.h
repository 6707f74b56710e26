#ifndef QIMAGESCALE_P_H
#define QIMAGESCALE_P_H

// Internal: a picture scaled to cover a box, for the wallpaper.
//
// The picture keeps its proportions and is scaled until it covers both sides of the box; the
// middle is kept. Shrinking goes through pixman's separable convolution, a tent over twice
// each output pixel's footprint in the source, so that fine patterns average out instead of
// aliasing into coarse ones; enlarging is bilinear in integer arithmetic; a picture of the
// box's own size is copied pixel for pixel. Translucent pixels are laid over black: the result is opaque. The result
// depends only on the input (pixman's filters are integer arithmetic), so screenshots over
// a scaled wallpaper can be compared with references.

#include "qcolor.h"
#include "qglobal.h"
#include "qpixmap.h"

#include <string>

Q_EXPORT QPixmap qt_scaledToCover(const QRgb* pixels, int w, int h, int width, int height);
Q_EXPORT QPixmap qt_scaledToCover(const QPixmap& source, int width, int height);

// Reads a picture file and decodes it for the box (a JPEG at the smallest DCT scale that still
// covers it, qt_decodeImageToCover), then scales it to cover. False, with `error`, when the
// file cannot be read or decoded.
Q_EXPORT bool qt_loadToCover(const char* path, int width, int height, QPixmap* out, std::string* error = nullptr);

#endif
