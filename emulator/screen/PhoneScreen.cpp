/*
 * Gives the phone's picture in three stages: frame() is what QScreen composes, framebuffer()
 * reduces it to the colour depth, and panel() applies the backlight to that. Size, wallpaper and
 * composing are passed on to the one QScreen, while depth, backlight and the two derived pictures
 * live in a single static Panel. A derived picture is made again only when its version number, the
 * screen's change count plus the count of setting changes, differs from the stored one.
 */
#include "screen/PhoneScreen.h"

#include <QWallpaper.h>
#include <qscreen_p.h>
#include <qsize.h>

namespace {

// A dimmed backlight lets this share of the light through, in 256ths.
constexpr int kDimmedLight = 96;

struct Panel
{
    int depth { 32 };
    PhoneScreen::Backlight backlight { PhoneScreen::Backlight::On };
    // Bumped by every change of depth or backlight; added to the screen's own count.
    unsigned long settingChanges { 0 };

    QPixmap framebuffer;
    // The version the picture was made for; the largest value stands for "not made yet", since a
    // first version of 0 must not match.
    unsigned long framebufferFor { ~0UL };
    QPixmap panel;
    unsigned long panelFor { ~0UL };
};

Panel& state()
{
    static Panel panel;
    return panel;
}

// RGB565 keeps the top 5, 6 and 5 bits; the panel widens them again by repeating the top
// bits, so that white stays white and black stays black.
QRgb toRgb565(QRgb pixel)
{
    // For example, red 200 becomes 25 and widens to 200 | 6 = 206; green 200 becomes 50 and widens
    // to 200 | 3 = 203.
    const int r = qRed(pixel) >> 3, g = qGreen(pixel) >> 2, b = qBlue(pixel) >> 3;
    return qRgba((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), qAlpha(pixel));
}

QRgb dimmed(QRgb pixel)
{
    // White comes out as 255 * 96 / 256 = 95 in each colour; alpha is kept.
    return qRgba(qRed(pixel) * kDimmedLight / 256, qGreen(pixel) * kDimmedLight / 256, qBlue(pixel) * kDimmedLight / 256,
                 qAlpha(pixel));
}

QPixmap mapped(const QPixmap& source, QRgb (*map)(QRgb))
{
    QPixmap result = source;
    QRgb* pixels = result.bits();
    if (!pixels)
        return result;
    // The pixels are walked as one run, which relies on rows following each other without padding.
    const int count = result.width() * result.height();
    for (int i = 0; i < count; ++i)
        pixels[i] = map(pixels[i]);
    return result;
}

} // namespace

namespace PhoneScreen {

void setSize(int width, int height)
{
    QScreen::instance()->setSize(QSize(width, height));
}

int width()
{
    return QScreen::instance()->width();
}

int height()
{
    return QScreen::instance()->height();
}

void setWallpaper(const QPixmap& wallpaper)
{
    QScreen::instance()->setBackground(wallpaper);
    QWallpaper::setWallpaper(wallpaper);
}

const QPixmap& frame()
{
    return QScreen::instance()->compose();
}

unsigned long changeCount()
{
    return QScreen::instance()->changeCount();
}

void setDepth(int bits)
{
    Q_ASSERT(bits == 16 || bits == 32);
    Panel& panel = state();
    // Setting the same depth again leaves the count alone, so nothing is recomputed or redrawn for
    // it.
    if (panel.depth == bits)
        return;
    panel.depth = bits;
    ++panel.settingChanges;
}

int depth()
{
    return state().depth;
}

void setBacklight(Backlight backlight)
{
    Panel& panel = state();
    if (panel.backlight == backlight)
        return;
    panel.backlight = backlight;
    ++panel.settingChanges;
}

Backlight backlight()
{
    return state().backlight;
}

const char* backlightName(Backlight backlight)
{
    switch (backlight) {
    case Backlight::On: return "on";
    case Backlight::Dimmed: return "dimmed";
    case Backlight::Off: return "off";
    }
    return "?";
}

const QPixmap& framebuffer()
{
    Panel& panel = state();
    const QPixmap& composed = frame();
    if (panel.depth == 32)
        return composed;
    // Going from 16 to 32 and back adds two, so the old 16-bit picture is not reused. The sum
    // identifies a state only as long as neither count goes backwards.
    const unsigned long version = changeCount() + panel.settingChanges;
    if (panel.framebufferFor != version) {
        panel.framebuffer = mapped(composed, toRgb565);
        panel.framebufferFor = version;
    }
    return panel.framebuffer;
}

const QPixmap& panel()
{
    Panel& panel = state();
    const QPixmap& content = framebuffer();
    // With the light on, the framebuffer itself is returned and no copy is kept.
    if (panel.backlight == Backlight::On)
        return content;
    const unsigned long version = panelChangeCount();
    if (panel.panelFor != version) {
        if (panel.backlight == Backlight::Dimmed) {
            panel.panel = mapped(content, dimmed);
        } else {
            // Switched off, the panel is black but keeps the content's size.
            panel.panel = QPixmap(content.width(), content.height());
            panel.panel.fill(QColor(0, 0, 0));
        }
        panel.panelFor = version;
    }
    return panel.panel;
}

unsigned long panelChangeCount()
{
    return changeCount() + state().settingChanges;
}

} // namespace PhoneScreen
