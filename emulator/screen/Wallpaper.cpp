#include "screen/Wallpaper.h"

#include "system/InputFile.h"

#include <qimagescale_p.h>
#include <qstring.h>

#include <sys/stat.h>

#include <algorithm>

namespace {

inline QRgb opaque(int r, int g, int b)
{
    return 0xff000000u | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
}

// Linear blend of two channels, t in 0..1024.
inline int mix(int a, int b, int t)
{
    return a + ((b - a) * t) / 1024;
}

// Height of the hills above the horizon at column x: a sum of two slow waves built from
// integer triangle shapes, smoothed (no floating point, so every machine draws the same pixels).
int hillHeight(int x, int width, int height)
{
    auto triangle = [](int phase, int period) {
        int p = ((phase % period) + period) % period;
        int half = period / 2;
        long long t = p < half ? p * 1024 / half : (period - p) * 1024 / half;
        // Smoothstep rounds the triangle's corners into soft hilltops and valleys.
        return int(t * t * (3 * 1024 - 2 * t) / (1024 * 1024));
    };
    int period1 = std::max(8, width * 3 / 4);
    int period2 = std::max(6, width / 3);
    int h1 = triangle(x + width / 5, period1);
    int h2 = triangle(x * 2 + width / 7, period2 * 2);
    return (h1 * height / 14 + h2 * height / 40) / 1024;
}

} // namespace

QPixmap builtInWallpaper(int width, int height)
{
    QPixmap picture(width, height);
    QRgb* pixels = picture.bits();
    if (!pixels)
        return picture;
    const int horizon = height * 62 / 100;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb value;
            int hills = horizon - hillHeight(x, width, height);
            if (y < hills) {
                // Sky: deep blue at the top, pale near the horizon.
                int t = horizon > 0 ? y * 1024 / horizon : 0;
                value = opaque(mix(38, 196, t), mix(92, 222, t), mix(168, 240, t));
            } else if (y < horizon) {
                // Distant hills, a little lighter towards their tops.
                int t = (horizon - y) * 1024 / std::max(1, horizon - hills + 1);
                value = opaque(mix(74, 112, t), mix(122, 150, t), mix(96, 128, t));
            } else {
                // Fields, darker towards the bottom.
                int t = (y - horizon) * 1024 / std::max(1, height - horizon);
                value = opaque(mix(104, 52, t), mix(150, 94, t), mix(82, 48, t));
            }
            pixels[y * width + x] = value;
        }
    }
    return picture;
}

bool loadWallpaper(const std::string& path, int width, int height, QPixmap* wallpaper, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = "wallpaper " + path + ": no such file";
        return false;
    }
    std::string unusable;
    if (!checkRegularFile(path, InputFile::kNoLimit, &unusable)) {
        *error = "wallpaper " + unusable;
        return false;
    }
    if (!qt_loadToCover(path.c_str(), width, height, wallpaper)) {
        *error = "wallpaper " + path + ": not a readable PNG or JPEG picture";
        return false;
    }
    return true;
}
