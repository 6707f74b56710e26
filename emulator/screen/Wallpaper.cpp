#include "screen/Wallpaper.h"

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

QPixmap coverScaled(const QPixmap& source, int width, int height)
{
    QPixmap scaled(width, height);
    QRgb* out = scaled.bits();
    const QRgb* in = source.constBits();
    const int sw = source.width();
    const int sh = source.height();
    if (!out || !in || sw <= 0 || sh <= 0)
        return scaled;

    // The scale that covers both sides, as the ratio num / den of screen to source pixels;
    // the source window of the screen's proportions is centred.
    long long num, den;
    if (static_cast<long long>(width) * sh >= static_cast<long long>(height) * sw) {
        num = width;
        den = sw;
    } else {
        num = height;
        den = sh;
    }
    // Source coordinates in 16.16 fixed point: step per screen pixel and the offset of the
    // centred window, sampling at pixel centres.
    const long long step = (den << 16) / num;
    const long long windowW = (static_cast<long long>(width) * den << 16) / num;
    const long long windowH = (static_cast<long long>(height) * den << 16) / num;
    const long long originX = ((static_cast<long long>(sw) << 16) - windowW) / 2;
    const long long originY = ((static_cast<long long>(sh) << 16) - windowH) / 2;

    auto channel = [](QRgb p, int shift) { return int((p >> shift) & 0xff); };
    for (int y = 0; y < height; ++y) {
        long long fy = originY + step * y + step / 2 - (1 << 15);
        fy = std::max(0LL, std::min(fy, static_cast<long long>(sh - 1) << 16));
        int y0 = int(fy >> 16);
        int y1 = std::min(y0 + 1, sh - 1);
        int ty = int((fy >> 8) & 0xff);
        for (int x = 0; x < width; ++x) {
            long long fx = originX + step * x + step / 2 - (1 << 15);
            fx = std::max(0LL, std::min(fx, static_cast<long long>(sw - 1) << 16));
            int x0 = int(fx >> 16);
            int x1 = std::min(x0 + 1, sw - 1);
            int tx = int((fx >> 8) & 0xff);
            QRgb p00 = in[y0 * sw + x0], p01 = in[y0 * sw + x1];
            QRgb p10 = in[y1 * sw + x0], p11 = in[y1 * sw + x1];
            int rgb[3];
            int alpha = 0;
            for (int c = 0; c < 4; ++c) {
                int shift = c == 3 ? 24 : 16 - 8 * c;
                int top = channel(p00, shift) * (256 - tx) + channel(p01, shift) * tx;
                int bottom = channel(p10, shift) * (256 - tx) + channel(p11, shift) * tx;
                int v = (top * (256 - ty) + bottom * ty + (1 << 15)) >> 16;
                if (c == 3)
                    alpha = v;
                else
                    rgb[c] = v;
            }
            // Over black: a wallpaper is opaque.
            out[y * width + x] = opaque(rgb[0] * alpha / 255, rgb[1] * alpha / 255, rgb[2] * alpha / 255);
        }
    }
    return scaled;
}

bool loadWallpaper(const std::string& path, int width, int height, QPixmap* wallpaper, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = "wallpaper " + path + ": no such file";
        return false;
    }
    QPixmap source;
    if (!source.load(QString::fromLocal8Bit(path.c_str()), 0, QPixmap::Auto)) {
        *error = "wallpaper " + path + ": not a readable PNG or JPEG picture";
        return false;
    }
    *wallpaper = coverScaled(source, width, height);
    return true;
}
