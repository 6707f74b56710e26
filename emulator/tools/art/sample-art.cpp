// nubesko-sample-art: writes the sample pictures of the demo and the tests as PNG files.
//
//   nubesko-sample-art OUTDIR
//
// OUTDIR/sun.png, cloud.png, rain.png, partly.png   weather pictures, 200 × 100, transparent
//                                                    around the drawing
// OUTDIR/back.png                                    a translucent rounded panel, 200 × 100
// OUTDIR/wallpaper.png                               an evening sky over the sea, 240 × 320
//
// Shapes are drawn as coverage masks sampled 4 × 4 per pixel and blended into the picture
// source-over; the arithmetic is plain IEEE doubles without library functions, so every
// machine writes the same bytes. Exit status: 0 written, 1 a file could not be written,
// 2 a usage error.

#include <qcolor.h>
#include <qpainter.h>
#include <qpixmap.h>
#include <qstring.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWeatherWidth = 200;
constexpr int kWeatherHeight = 100;
constexpr int kSamples = 4;

// Inside-test of a shape at a point, in pixel coordinates (pixel centres at +0.5).
using Shape = std::function<bool(double x, double y)>;

// Blends `color` at `opacity` (0..255) into every pixel as far as `shape` covers it.
void fill(QPixmap& picture, const Shape& shape, QRgb color, int opacity = 255)
{
    const int w = picture.width();
    const int h = picture.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples))
                        ++hits;
                }
            }
            if (!hits)
                continue;
            // Source-over with straight (not premultiplied) alpha.
            int sa = opacity * hits / (kSamples * kSamples);
            QRgb dst = picture.pixel(x, y);
            int da = qAlpha(dst);
            int oa = sa + da * (255 - sa) / 255;
            if (oa == 0)
                continue;
            auto channel = [&](int s, int d) { return (s * sa + d * da * (255 - sa) / 255) / oa; };
            picture.setPixel(x, y, qRgba(channel(qRed(color), qRed(dst)), channel(qGreen(color), qGreen(dst)),
                                         channel(qBlue(color), qBlue(dst)), oa));
        }
    }
}

Shape disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// A segment from (x1, y1) to (x2, y2) with round ends, `r` wide on each side.
Shape capsule(double x1, double y1, double x2, double y2, double r)
{
    return [=](double x, double y) {
        double dx = x2 - x1, dy = y2 - y1;
        double t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy);
        t = std::max(0.0, std::min(1.0, t));
        double px = x1 + t * dx - x, py = y1 + t * dy - y;
        return px * px + py * py <= r * r;
    };
}

Shape roundedRect(double left, double top, double right, double bottom, double r)
{
    return [=](double x, double y) {
        if (x < left || x > right || y < top || y > bottom)
            return false;
        double cx = std::max(left + r, std::min(x, right - r));
        double cy = std::max(top + r, std::min(y, bottom - r));
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

Shape unite(std::initializer_list<Shape> shapes)
{
    std::vector<Shape> all(shapes);
    return [all](double x, double y) {
        for (const Shape& shape : all) {
            if (shape(x, y))
                return true;
        }
        return false;
    };
}

Shape shifted(const Shape& shape, double dx, double dy)
{
    return [=](double x, double y) { return shape(x - dx, y - dy); };
}

QPixmap transparent(int w, int h)
{
    // A new pixmap is fully transparent.
    return QPixmap(w, h);
}

void drawSun(QPixmap& picture, double cx, double cy, double r)
{
    // Eight rays at multiples of 45 degrees: the diagonal is 1/sqrt(2), written out so that no
    // library function is involved.
    const double d = 0.70710678118654752;
    const double directions[8][2] = { { 1, 0 }, { d, d }, { 0, 1 }, { -d, d }, { -1, 0 }, { -d, -d }, { 0, -1 }, { d, -d } };
    for (const auto& dir : directions) {
        fill(picture, capsule(cx + dir[0] * (r + 6), cy + dir[1] * (r + 6), cx + dir[0] * (r + 16), cy + dir[1] * (r + 16), 2.6),
             qRgb(255, 190, 40));
    }
    fill(picture, disc(cx, cy, r), qRgb(255, 176, 32));
    fill(picture, disc(cx - r * 0.15, cy - r * 0.15, r * 0.8), qRgb(255, 214, 64));
}

Shape cloudShape(double ox, double oy)
{
    return shifted(unite({ disc(70, 58, 20), disc(96, 44, 26), disc(126, 52, 22), disc(146, 64, 16),
                           roundedRect(56, 58, 160, 80, 11) }),
                   ox, oy);
}

void drawCloud(QPixmap& picture, double ox, double oy, QRgb body, QRgb shade)
{
    Shape cloud = cloudShape(ox, oy);
    // A soft outline: the shape grown by a pixel, half transparent.
    fill(picture, [&](double x, double y) { return cloud(x - 1, y) || cloud(x + 1, y) || cloud(x, y - 1) || cloud(x, y + 1); },
         shade, 110);
    fill(picture, cloud, body);
    // Shade along the bottom.
    fill(picture, [&](double x, double y) { return cloud(x, y) && !cloud(x, y + 5); }, shade, 150);
}

QPixmap sun()
{
    QPixmap picture = transparent(kWeatherWidth, kWeatherHeight);
    drawSun(picture, 100, 50, 24);
    return picture;
}

QPixmap cloud()
{
    QPixmap picture = transparent(kWeatherWidth, kWeatherHeight);
    drawCloud(picture, 0, 0, qRgb(250, 251, 253), qRgb(168, 178, 192));
    return picture;
}

QPixmap rain()
{
    QPixmap picture = transparent(kWeatherWidth, kWeatherHeight);
    for (int i = 0; i < 6; ++i) {
        double x = 70 + i * 15;
        double y = i % 2 ? 76 : 72;
        fill(picture, capsule(x, y, x - 5, y + 14, 1.8), qRgb(58, 128, 224));
    }
    drawCloud(picture, 0, -12, qRgb(196, 204, 216), qRgb(112, 122, 140));
    return picture;
}

QPixmap partly()
{
    QPixmap picture = transparent(kWeatherWidth, kWeatherHeight);
    drawSun(picture, 78, 38, 20);
    // The cloud is drawn on a layer of its own and laid over the sun with the painter, as a
    // program on the phone would.
    QPixmap layer = transparent(kWeatherWidth, kWeatherHeight);
    drawCloud(layer, 16, 10, qRgb(250, 251, 253), qRgb(168, 178, 192));
    QPainter painter(&picture);
    painter.drawPixmap(QPoint(0, 0), layer);
    painter.end();
    return picture;
}

QPixmap backPanel()
{
    QPixmap picture = transparent(kWeatherWidth, kWeatherHeight);
    Shape outer = roundedRect(2, 2, 198, 98, 14);
    Shape inner = roundedRect(4, 4, 196, 96, 12);
    fill(picture, [&](double x, double y) { return outer(x, y) && !inner(x, y); }, qRgb(255, 255, 255), 150);
    fill(picture, inner, qRgb(20, 40, 70), 90);
    return picture;
}

QPixmap wallpaper()
{
    const int w = 240, h = 320;
    QPixmap picture(w, h);
    picture.fill(QColor(0, 0, 0));
    QPainter painter(&picture);
    const int horizon = h * 58 / 100;
    auto mix = [](int a, int b, int t, int range) { return a + (b - a) * t / range; };
    // Evening sky: indigo at the top, warm towards the horizon; the sea darker below it.
    for (int y = 0; y < horizon; ++y)
        painter.fillRect(0, y, w, 1, QColor(mix(36, 250, y, horizon), mix(38, 160, y, horizon), mix(96, 110, y, horizon)));
    for (int y = horizon; y < h; ++y) {
        int t = y - horizon, range = h - horizon;
        painter.fillRect(0, y, w, 1, QColor(mix(70, 18, t, range), mix(64, 30, t, range), mix(110, 64, t, range)));
    }
    painter.end();
    // The setting sun on the horizon and its reflection.
    fill(picture, [&](double x, double y) { return y < horizon && disc(170, horizon + 6, 26)(x, y); }, qRgb(255, 214, 140));
    for (int i = 0; i < 7; ++i) {
        double y = horizon + 6 + i * 9;
        double half = 24 - i * 3;
        fill(picture, capsule(170 - half, y, 170 + half, y, 1.5), qRgb(255, 196, 120), 200 - i * 24);
    }
    return picture;
}

bool save(const QPixmap& picture, const std::string& path)
{
    if (picture.save(QString::fromLocal8Bit(path.c_str()), "PNG"))
        return true;
    fprintf(stderr, "nubesko-sample-art: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        fprintf(stderr, "usage: nubesko-sample-art OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "nubesko-sample-art: cannot make %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    const struct {
        const char* name;
        QPixmap (*draw)();
    } pictures[] = {
        { "sun.png", sun }, { "cloud.png", cloud }, { "rain.png", rain }, { "partly.png", partly },
        { "back.png", backPanel }, { "wallpaper.png", wallpaper },
    };
    for (const auto& picture : pictures) {
        std::string path = dir + "/" + picture.name;
        if (!save(picture.draw(), path))
            return 1;
        printf("%s\n", path.c_str());
    }
    return 0;
}
