#ifndef NUBESKO_EMU_SCREENSHOTS_H
#define NUBESKO_EMU_SCREENSHOTS_H

#include <qpixmap.h>

#include <string>

// Screenshots as files: writing one with the reason when it fails, and the one comparison of
// a picture with its reference, which the script's expect-screenshot and the emulator's
// screenshot tests both make.
namespace Screenshots {

// Writes `picture` as PNG, whole or not at all (system/OutputFile.h: a failure leaves the old
// file); false with *error saying why ("cannot write PATH: no space left on the device").
bool savePng(const QPixmap& picture, const std::string& path, std::string* error);

struct Comparison
{
    bool sameSize { false };
    int differing { 0 };        // pixels whose largest channel difference exceeds the tolerance
    int firstX { -1 };          // the first such pixel, in reading order
    int firstY { -1 };
    QRgb actualPixel { 0 };
    QRgb expectedPixel { 0 };
    int largestDifference { 0 };
    // The actual picture faded to grey, every differing pixel in full red: where to look.
    QPixmap difference;
};

// Compares two pictures channel by channel (alpha too); `tolerance` 0 asks for exact pixels.
Comparison compare(const QPixmap& actual, const QPixmap& expected, int tolerance);

// "dir/idle.png" -> "dir/idle.SUFFIX.png": the files written beside a reference.
std::string besideReference(const std::string& reference, const char* suffix);

} // namespace Screenshots

#endif
