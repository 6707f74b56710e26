/*
 * Writes pictures as PNG files and finds where an actual picture departs from its reference. A
 * caller compares the two, then has the names made for the files it saves beside the reference.
 * The functions share no state, so no order of calls is needed.
 */
#include "screen/Screenshots.h"

#include "system/OutputFile.h"

#include <PathParts.h>
#include <qimageio_p.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace Screenshots {

bool savePng(const QPixmap& picture, const std::string& path, std::string* error)
{
    // The picture is encoded in memory first, so a null picture or a failed encoding returns
    // before the output file is opened.
    std::vector<uchar> bytes;
    if (picture.isNull()
        || !qt_encodePng(picture.constBits(), picture.width(), picture.height(), picture.width(), &bytes)) {
        *error = "cannot write " + path + ": the picture cannot be encoded as PNG";
        return false;
    }
    OutputFile file;
    return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) && file.commit(error);
}

Comparison compare(const QPixmap& actual, const QPixmap& expected, int tolerance)
{
    Comparison result;
    result.sameSize = actual.width() == expected.width() && actual.height() == expected.height();
    // differing is still 0 here, so a caller must look at sameSize before it takes 0 for a match.
    if (!result.sameSize || actual.isNull())
        return result;
    result.difference = actual;
    QRgb* shown = result.difference.bits();
    const QRgb* a = actual.constBits();
    const QRgb* e = expected.constBits();
    const int count = actual.width() * actual.height();
    for (int i = 0; i < count; ++i) {
        const int largest = std::max({ abs(qRed(a[i]) - qRed(e[i])), abs(qGreen(a[i]) - qGreen(e[i])),
                                       abs(qBlue(a[i]) - qBlue(e[i])), abs(qAlpha(a[i]) - qAlpha(e[i])) });
        // Differences within the tolerance count here too, so a passing check can report how close
        // it came.
        result.largestDifference = std::max(result.largestDifference, largest);
        if (largest > tolerance) {
            if (result.differing++ == 0) {
                // i runs in reading order: at width 240, pixel 805 lies at x 85, y 3.
                result.firstX = i % actual.width();
                result.firstY = i / actual.width();
                result.actualPixel = a[i];
                result.expectedPixel = e[i];
            }
            shown[i] = qRgb(255, 0, 0);
        } else {
            // A light grey of the pixel's brightness, so that the red stands out.
            const int grey = 160 + (qRed(a[i]) * 11 + qGreen(a[i]) * 16 + qBlue(a[i]) * 5) / 32 * 95 / 255;
            // The weights add up to 32, so grey runs from 160 for black to 160 + 95 = 255 for
            // white.
            shown[i] = qRgb(grey, grey, grey);
        }
    }
    return result;
}

std::string besideReference(const std::string& reference, const char* suffix)
{
    // A dot that starts a name in a directory (".hidden") is no extension.
    const std::string name = lastComponent(reference);
    const size_t dot = name.rfind('.');
    const bool bare = name.size() == reference.size();
    // For "dir/idle.png" the cut falls at 12 - 8 + 4 = 8, which leaves "dir/idle"; "dir/.hidden"
    // is kept whole.
    const std::string stem = dot != std::string::npos && (bare || dot > 0)
        ? reference.substr(0, reference.size() - name.size() + dot)
        : reference;
    return stem + "." + suffix + ".png";
}

} // namespace Screenshots
