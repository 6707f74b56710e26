// nubesko-sample-art: writes the sample pictures of the demo and the tests as PNG files.
//
//   nubesko-sample-art OUTDIR
//   nubesko-sample-art --skin WxH OUTDIR
//
// OUTDIR/sun.png, cloud.png, rain.png, partly.png   weather pictures, 200 × 100, transparent
//                                                    around the drawing
// OUTDIR/back.png                                    a translucent rounded panel, 200 × 100
// OUTDIR/wallpaper.png                               an evening sky over the sea, 240 × 320
//
// With --skin: OUTDIR/phone-WxH.png and phone-WxH.skin, the emulator's default skin for a
// screen of W × H pixels: a phone body with the screen's hole and its keys below, and the
// skin file that names the keys' rectangles.
//
// Shapes are drawn as coverage masks sampled 4 × 4 per pixel and blended into the picture
// source-over; the arithmetic is plain IEEE doubles without library functions, so every
// machine writes the same bytes. Exit status: 0 written, 1 a file could not be written,
// 2 a usage error.

#include "system/CommandLine.h"

#include <qcolor.h>
#include <qfont.h>
#include <qpainter.h>
#include <qpixmap.h>
#include <qstring.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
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

// ---- the default skin -------------------------------------------------------------------

struct SkinKey
{
    const char* name;   // the phone key, or null for a key drawn without a function
    const char* label;
    QRect rect;
};

// Blends like fill(), but only inside `bounds`: a skin has many small shapes on a large picture.
void fillWithin(QPixmap& picture, const QRect& bounds, const Shape& shape, QRgb color, int opacity = 255)
{
    QPixmap patch = transparent(bounds.width(), bounds.height());
    fill(patch, shifted(shape, -bounds.left(), -bounds.top()), color, opacity);
    QPainter painter(&picture);
    painter.drawPixmap(bounds.topLeft(), patch);
    painter.end();
}

// The keypad under the screen: the soft keys at the corners with back and menu under them,
// the joystick between them, and the digits in three columns (the * and # keys have no
// function here and are left out). Sizes follow the screen's width.
std::vector<SkinKey> skinKeys(int screenWidth, int top, int margin)
{
    const int w = screenWidth;
    const int side = w * 27 / 100;
    const int left = margin, right = margin + w - side;
    const int centre = margin + w / 2;
    const int pad = 22;   // the joystick's centre button and the arrows' depth
    std::vector<SkinKey> keys = {
        { "soft1", "", QRect(left, top, side, 22) },
        { "soft2", "", QRect(right, top, side, 22) },
        { "back", "C", QRect(left, top + 30, side, 22) },
        { "menu", "Menu", QRect(right, top + 30, side, 22) },
        { "up", "", QRect(centre - 14, top, 28, pad) },
        { "left", "", QRect(centre - 14 - pad, top + pad, pad, 28) },
        { "select", "", QRect(centre - 14, top + pad, 28, 28) },
        { "right", "", QRect(centre + 14, top + pad, pad, 28) },
        { "down", "", QRect(centre - 14, top + pad + 28, 28, pad) },
    };
    const char* const digits[] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" };
    const char* const letters[] = { "1", "2 abc", "3 def", "4 ghi", "5 jkl", "6 mno", "7 pqrs", "8 tuv", "9 wxyz", "0 +" };
    const int columnWidth = (w - 2 * 8) / 3;
    const int digitsTop = top + 2 * pad + 28 + 6;
    for (int i = 0; i < 10; ++i) {
        const int column = i == 9 ? 1 : i % 3;
        const int row = i == 9 ? 3 : i / 3;
        keys.push_back({ digits[i], letters[i], QRect(margin + column * (columnWidth + 8), digitsTop + row * 20, columnWidth, 18) });
    }
    return keys;
}

bool writeSkin(const std::string& dir, int screenWidth, int screenHeight)
{
    // Kept short: twice the portrait phone (518 pixels) fits a 1080-pixel desktop.
    const int margin = 16, top = 22, gap = 8;
    const int keypadTop = top + screenHeight + gap;
    std::vector<SkinKey> keys = skinKeys(screenWidth, keypadTop, margin);
    int bottom = 0;
    for (const SkinKey& key : keys)
        bottom = std::max(bottom, key.rect.bottom() + 1);
    const int w = screenWidth + 2 * margin, h = bottom + 12;

    QPixmap picture = transparent(w, h);
    fillWithin(picture, QRect(0, 0, w, h), roundedRect(0.5, 0.5, w - 0.5, h - 0.5, 22), qRgb(48, 52, 60));
    fillWithin(picture, QRect(0, 0, w, h), roundedRect(2.5, 2.5, w - 2.5, h - 2.5, 20), qRgb(70, 76, 88));
    // The earpiece, and a bezel a little wider than the screen.
    fillWithin(picture, QRect(w / 2 - 24, 8, 48, 10), roundedRect(w / 2 - 20, 11, w / 2 + 20, 15, 2), qRgb(30, 32, 36));
    QPainter painter(&picture);
    painter.fillRect(margin - 3, top - 3, screenWidth + 6, screenHeight + 6, QColor(16, 16, 18));
    painter.end();

    QFont font;
    font.setPixelSize(10);
    for (const SkinKey& key : keys) {
        const QRect& r = key.rect;
        const bool arrow = key.label[0] == '\0' && std::string(key.name) != "soft1" && std::string(key.name) != "soft2";
        const QRgb face = std::string(key.name) == "select" ? qRgb(150, 160, 176) : qRgb(112, 120, 134);
        const QRect bounds(r.left() - 1, r.top() - 1, r.width() + 2, r.height() + 2);
        if (std::string(key.name) == "select") {
            fillWithin(picture, bounds, disc(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0, r.width() / 2.0 - 1), face);
        } else {
            fillWithin(picture, bounds, roundedRect(r.left() + 0.5, r.top() + 0.5, r.right() + 0.5, r.bottom() + 0.5, arrow ? 4 : 7),
                       face);
        }
        QPainter text(&picture);
        text.setFont(font);
        text.setPen(QColor(236, 240, 246));
        if (arrow && std::string(key.name) != "select") {
            // A small triangle pointing the arrow's way, drawn as a row of shrinking lines.
            const int cx = r.left() + r.width() / 2, cy = r.top() + r.height() / 2;
            for (int i = 0; i < 5; ++i) {
                const std::string n = key.name;
                if (n == "up") text.drawLine(cx - 4 + i, cy + 2 - i, cx + 4 - i, cy + 2 - i);
                if (n == "down") text.drawLine(cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i);
                if (n == "left") text.drawLine(cx + 2 - i, cy - 4 + i, cx + 2 - i, cy + 4 - i);
                if (n == "right") text.drawLine(cx - 2 + i, cy - 4 + i, cx - 2 + i, cy + 4 - i);
            }
        } else if (key.label[0]) {
            text.drawText(r, Qt::AlignCenter, QString(key.label));
        } else if (std::string(key.name) == "soft1" || std::string(key.name) == "soft2") {
            text.fillRect(r.left() + r.width() / 2 - 10, r.top() + r.height() / 2 - 1, 20, 3, QColor(236, 240, 246));
        }
        text.end();
    }

    const std::string base = "phone-" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    if (!save(picture, dir + "/" + base + ".png"))
        return false;
    const std::string skinPath = dir + "/" + base + ".skin";
    std::ofstream skin(skinPath);
    skin << "# The emulator's default phone for a " << screenWidth << "x" << screenHeight
         << " screen, drawn by nubesko-sample-art.\n"
         << "image " << base << ".png\n"
         << "screen " << margin << " " << top << " " << screenWidth << " " << screenHeight << "\n";
    for (const SkinKey& key : keys) {
        skin << "key " << key.name << " " << key.rect.left() << " " << key.rect.top() << " " << key.rect.width() << " "
             << key.rect.height() << "\n";
    }
    skin.close();
    if (!skin) {
        fprintf(stderr, "nubesko-sample-art: cannot write %s\n", skinPath.c_str());
        return false;
    }
    printf("%s\n", skinPath.c_str());
    return true;
}

bool makeDirectory(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "nubesko-sample-art: cannot make %s: %s\n", dir.c_str(), strerror(errno));
        return false;
    }
    return true;
}

struct Settings
{
    int skinWidth { 0 };    // 0: the sample pictures, not a skin
    int skinHeight { 0 };
};

const std::vector<CommandLine::Option<Settings>>& optionTable()
{
    static const std::vector<CommandLine::Option<Settings>> table {
        { "skin", "WxH", "draw the default skin for a screen of W x H pixels instead of the pictures",
          [](Settings& settings, const std::string& value, std::string* error) {
              int w = 0, h = 0;
              char tail = 0;
              if (sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 120 || w > 1024 || h < 120 || h > 1024) {
                  *error = value + ": expected WIDTHxHEIGHT, each side 120 to 1024";
                  return false;
              }
              settings.skinWidth = w;
              settings.skinHeight = h;
              return true;
          } },
    };
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::vector<std::string> positional;
    std::string error;
    if (!CommandLine::parseToolArguments(argc, argv, optionTable(), settings, &positional, &error)) {
        fprintf(stderr, "nubesko-sample-art: %s\n", error.c_str());
        return 2;
    }
    if (positional.size() != 1 || positional[0].empty()) {
        fprintf(stderr, "usage: nubesko-sample-art [--skin WxH] OUTDIR\n");
        return 2;
    }
    const std::string dir = positional[0];
    if (settings.skinWidth)
        return makeDirectory(dir) && writeSkin(dir, settings.skinWidth, settings.skinHeight) ? 0 : 1;
    if (!makeDirectory(dir))
        return 1;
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
