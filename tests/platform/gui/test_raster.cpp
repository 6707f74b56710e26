// Pixels: source-over arithmetic, copy-on-write, bitBlt and fill clipping, paint targets.

#include "gui_test_util.h"

#include "qpainter.h"
#include "qpaintdevice.h"
#include "qpixmap.h"
#include "qraster_p.h"

#include <functional>
#include <string>

namespace {

// An opaque marker for pixels that no drawing may touch. It cannot be mistaken for a pixel of
// patterned(), whose red always ends in hex digit 1 while red here is 0x12.
const QRgb kSentinel = 0xff123456u;

// Every pixel distinct, alpha varied: a copy that blends or shifts shows up.
QPixmap patterned(int w, int h)
{
    QPixmap pm(w, h);
    // Red repeats after 16 columns and blue after 32, so in wide pixmaps the alpha has to tell
    // columns apart: in row 0, columns 0 and 32 have the same red and blue, but alpha 0x40 against
    // 0x60. Alpha stays between 0x40 and 0xff, so a blend by mistake changes the translucent
    // pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pm.setPixel(x, y, qRgba(x * 16 + 1, y * 16 + 2, (x + y) * 8, 0x40 + (x * 7 + y * 11) % 0xc0));
    return pm;
}

// Goes through setPixel rather than fill() because the value may be translucent, and a QColor
// carries no alpha (see ColorValues).
QPixmap filled(int w, int h, QRgb value)
{
    QPixmap pm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pm.setPixel(x, y, value);
    return pm;
}

// Compares every pixel of `actual` with `expected(x, y)` and reports the first difference.
void expectPixels(const QPixmap& actual, const std::function<QRgb(int, int)>& expected)
{
    // Stops at the first mismatch in row order, so one shifted copy gives one message instead of
    // one per pixel. The loops take their bounds from `actual`: a pixmap of the wrong size is not
    // noticed here, and an empty one passes, so tests that change a size check it separately.
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected(x, y)) {
                ADD_FAILURE() << "first difference at " << x << "," << y << ": " << hex(actual.pixel(x, y))
                              << " instead of " << hex(expected(x, y));
                return;
            }
        }
    }
}

// The rectangle is half-open: rx is inside, rx + rw is not. A zero or negative size contains
// nothing, for example rx = 3, rw = -2 asks for x >= 3 and x < 1. The expectation models below
// rely on that for their empty cases.
bool inside(int x, int y, int rx, int ry, int rw, int rh)
{
    return x >= rx && y >= ry && x < rx + rw && y < ry + rh;
}

// ---- blending ---------------------------------------------------------------------------------

TEST(Raster, SourceOverExactValues)
{
    // Colours are not premultiplied. In half_over_half the destination keeps (128*127 + 127) / 255
    // = 64 of its alpha, so the result has alpha 128 + 64 = 192 = 0xc0. Red is then 255*128/192 =
    // 170 = 0xaa and blue 255*64/192 = 85 = 0x55. The last case expects the hidden colour bits of
    // a transparent destination to survive as well.
    struct Case { const char* name; QRgb src, dst, expected; };
    // Worked by the rounding rule of qraster_p.h, e.g. 50% red over opaque blue:
    // r = (255*128 + 0*127 + 127) / 255 = 128, b = (0*128 + 255*127 + 127) / 255 = 127.
    const Case cases[] = {
        { "opaque_replaces", 0xff102030u, 0xff0000ffu, 0xff102030u },
        { "transparent_keeps", 0x00ffffffu, 0xff0000ffu, 0xff0000ffu },
        { "half_over_opaque", 0x80ff0000u, 0xff0000ffu, 0xff80007fu },
        { "half_white_over_black", 0x80ffffffu, 0xff000000u, 0xff808080u },
        { "over_transparent_is_source", 0x80ff0000u, 0x00000000u, 0x80ff0000u },
        { "half_over_half", 0x80ff0000u, 0x800000ffu, 0xc0aa0055u },
        { "transparent_over_transparent", 0x00ff0000u, 0x000000ffu, 0x000000ffu },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only (1, 1) is drawn on; the other five pixels must keep the destination value, which
        // catches a blend that runs past its single pixel.
        QPixmap dst = filled(3, 2, c.dst);
        const QPixmap src = filled(1, 1, c.src);
        QPainter p(&dst);
        p.drawPixmap(1, 1, src);
        p.end();
        expectPixels(dst, [&](int x, int y) { return x == 1 && y == 1 ? c.expected : c.dst; });
    }
}

// Rows are blended several pixels at a time where the CPU allows; every alpha, over opaque
// destinations and over groups with one translucent pixel, at widths that leave every
// remainder, must give what the one-pixel rule gives.
TEST(Raster, SourceOverOfRowsMatchesThePixelRule)
{
    const int w = 256 + 3, h = 12;
    QPixmap src(w, h), dst(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows 0-3 every alpha in order; 4-7 alphas from {0, 255, other} mixed within a
            // group; 8-11 over destinations of which every fifth pixel is translucent.
            const int a = y % 4 == 0 ? x % 256 : y % 4 == 1 ? (x * 85) % 256 : (x / 3) % 2 ? 255 : (x * 37) % 256;
            src.setPixel(x, y, qRgba(x * 7 + y, 255 - x, (x * 13) ^ y, a));
            const int da = y >= 8 && x % 5 == 0 ? 40 + x % 200 : 255;
            dst.setPixel(x, y, qRgba(x ^ 0x5a, y * 20 + x, 255 - (x * 3) % 256, da));
        }
    }
    for (int width : { w, 4, 5, 6, 7, 3, 1 }) {
        SCOPED_TRACE(width);
        QPixmap out = dst;
        QPainter p(&out);
        p.drawPixmap(0, 0, src, 0, 0, width, h);
        p.end();
        expectPixels(out, [&](int x, int y) {
            return x < width ? QRaster::blend(src.pixel(x, y), dst.pixel(x, y)) : dst.pixel(x, y);
        });
    }
}

TEST(Raster, DrawPixmapClipsAndNullDrawsNothing)
{
    const QPixmap src = filled(4, 4, 0xff00ff00u);
    // x, y is the destination and sx to sh the source part, where -1 as a size means the rest of
    // the source. ex to eh is the area expected to turn green. In negative_source_origin, source
    // columns -1 to 1 are asked for at x = 2; column -1 does not exist, so columns 0 and 1 land at
    // 3 and 4. Clipping must move the destination along with the source, not just shorten the
    // size.
    struct Case { const char* name; int x, y, sx, sy, sw, sh; int ex, ey, ew, eh; };
    const Case cases[] = {
        { "inside", 1, 1, 0, 0, -1, -1, 1, 1, 4, 4 },
        { "over_right_bottom", 4, 3, 0, 0, -1, -1, 4, 3, 2, 2 },
        { "over_left_top", -2, -3, 0, 0, -1, -1, 0, 0, 2, 1 },
        { "source_part", 0, 0, 1, 2, 2, 5, 0, 0, 2, 2 },
        { "negative_source_origin", 2, 2, -1, -1, 3, 3, 3, 3, 2, 2 },
        { "outside", 6, 0, 0, 0, -1, -1, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmap dst = filled(6, 5, kSentinel);
        QPainter p(&dst);
        p.drawPixmap(c.x, c.y, src, c.sx, c.sy, c.sw, c.sh);
        // Drawn after the real pixmap and at the origin, so a null source that changed anything
        // would spoil the comparison that follows.
        p.drawPixmap(0, 0, QPixmap());
        expectPixels(dst, [&](int x, int y) { return inside(x, y, c.ex, c.ey, c.ew, c.eh) ? 0xff00ff00u : kSentinel; });
    }
}

TEST(Raster, DrawPixmapOntoItselfReadsTheOriginal)
{
    QPixmap pm = patterned(5, 5);
    // Shares its pixels with pm until the painter writes, so this test also depends on pm
    // detaching; otherwise the reference would be built from altered pixels.
    const QPixmap before = pm;
    {
        QPainter p(&pm);
        // Pixel (2, 2) must blend the original (1, 1). Working forward in place would read (1, 1)
        // after it had already been blended with (0, 0).
        p.drawPixmap(1, 1, pm); // overlapping: each pixel must blend the original neighbour
    }
    QPixmap expected = before;
    {
        QPainter p(&expected);
        // The reference draw takes its source from a separate pixmap, so it does not rely on the
        // self-drawing that is being tested.
        p.drawPixmap(1, 1, QPixmap::fromArgb32(before.constBits(), 5, 5));
    }
    expectPixels(pm, [&](int x, int y) { return expected.pixel(x, y); });
}

// ---- copy-on-write ----------------------------------------------------------------------------

TEST(Raster, CopiesAreIndependentOnWrite)
{
    QPixmap background(4, 3);
    background.fill(QColor(255, 0, 0));
    // Copying only shares the pixels; the separation is expected at the first write, as the two
    // isSharedWith() checks around the painter show.
    QPixmap picture = background;
    EXPECT_TRUE(picture.isSharedWith(background));

    {
        QPainter p(&picture);
        p.fillRect(0, 0, 2, 2, QColor(0, 0, 255));
    }
    EXPECT_FALSE(picture.isSharedWith(background));
    expectPixels(background, [](int, int) { return 0xffff0000u; });
    EXPECT_EQ(hex(picture.pixel(0, 0)), hex(0xff0000ffu));

    // Every other writer detaches too.
    const std::function<void(QPixmap&)> writers[] = {
        [](QPixmap& pm) { pm.setPixel(0, 0, 0); },
        [](QPixmap& pm) { pm.fill(QColor(0, 0, 0)); },
        [](QPixmap& pm) { pm.bits()[0] = 0; },
        [](QPixmap& pm) { pm.resize(1, 1); },
        [](QPixmap& pm) { bitBlt(&pm, 0, 0, &pm, 1, 1); },
    };
    for (const auto& write : writers) {
        // A fresh copy for each writer, so that it starts out shared with the background and has
        // to detach itself. The background is never restored: if one writer leaks into it, the
        // later rounds fail too.
        QPixmap copy = background;
        write(copy);
        expectPixels(background, [](int, int) { return 0xffff0000u; });
    }
}

// A painter open on a pixmap while it is copied paints only the pixmap it was opened on.
TEST(Raster, CopyTakenWhilePainterIsOpenStaysAsItWas)
{
    QPixmap background(3, 3);
    background.fill(QColor(255, 255, 255));
    QPainter p(&background);
    p.fillRect(0, 0, 1, 1, QColor(1, 1, 1));
    // The copy is made while the painter is already open. Detaching only when a painter opens
    // would not be enough, since the next fill would then show up in the snapshot as well.
    const QPixmap snapshot = background;
    p.fillRect(1, 1, 1, 1, QColor(2, 2, 2));
    p.end();
    EXPECT_EQ(hex(snapshot.pixel(0, 0)), hex(qRgb(1, 1, 1)));
    EXPECT_EQ(hex(snapshot.pixel(1, 1)), hex(qRgb(255, 255, 255)));
    // Shows that the second fill did happen, and on the pixmap the painter was opened on, not on a
    // detached leftover.
    EXPECT_EQ(hex(background.pixel(1, 1)), hex(qRgb(2, 2, 2)));
}

TEST(Raster, NewAndResizedAreaIsTransparent)
{
    QPixmap pm(2, 2);
    expectPixels(pm, [](int, int) { return 0u; });
    pm.fill(QColor(9, 8, 7));
    // Growing and shrinking at once: 2x2 becomes 3x1. The two old pixels of row 0 stay, row 1 is
    // dropped, and the new column 2 must be transparent rather than take the fill colour.
    pm.resize(3, 1);
    EXPECT_EQ(pm.width(), 3);
    EXPECT_EQ(pm.height(), 1);
    expectPixels(pm, [](int x, int) { return x < 2 ? qRgb(9, 8, 7) : 0u; });
    // One zero or negative dimension is enough to make a pixmap null, whatever the other is.
    pm.resize(0, 5);
    EXPECT_TRUE(pm.isNull());
    EXPECT_TRUE(QPixmap(-1, 4).isNull());
    EXPECT_EQ(QPixmap().depth(), 0);
}

// ---- bitBlt -----------------------------------------------------------------------------------

struct BlitCase
{
    const char* name;
    // Destination origin, source origin and size, in the order bitBlt takes them. A negative sw or
    // sh stands for the rest of the source from sx or sy.
    int dx, dy, sx, sy, sw, sh;
};

// The offsets are chosen for an 8x6 source and a 10x8 destination. For example,
// to_source_edge_from_offset starts at (6, 3), leaving 2x3 pixels that land in columns 4 to 5 and
// rows 4 to 6; past_right_edge has room for columns 8 and 9 only. Other pixmap sizes would change
// which edge a case reaches.
const BlitCase kBlits[] = {
    { "whole_source", 1, 1, 0, 0, -1, -1 },
    { "inside_part", 2, 3, 1, 1, 3, 2 },
    { "past_right_edge", 8, 0, 0, 0, -1, -1 },
    { "past_bottom_edge", 0, 6, 0, 0, -1, -1 },
    { "past_left_edge", -3, 2, 0, 0, -1, -1 },
    { "past_top_edge", 2, -4, 0, 0, -1, -1 },
    { "negative_source_origin", 0, 0, -2, -1, 5, 4 },
    { "source_wider_than_source", 0, 0, 5, 0, 10, 2 },
    { "to_source_edge_from_offset", 4, 4, 6, 3, -1, -1 },
    { "entirely_outside_destination", 10, 0, 0, 0, -1, -1 },
    { "entirely_outside_source", 0, 0, 8, 0, 2, 2 },
    { "empty_size", 0, 0, 0, 0, 0, 3 },
};

// The independent model: pixel by pixel, copy where the nominal source pixel exists and the
// destination pixel exists.
QRgb blitModel(const QPixmap& src, const QPixmap& dstBefore, const BlitCase& c, int x, int y)
{
    // The size is worked out before clipping, so a negative origin enlarges it: sx = -1 on a
    // source 6 wide gives 7 columns, the first of which does not exist.
    const int sw = c.sw < 0 ? src.width() - c.sx : c.sw;
    const int sh = c.sh < 0 ? src.height() - c.sy : c.sh;
    // Maps the destination pixel back to its source pixel. With dx = 0 and sx = -2, destination
    // column 2 reads source column 0, and columns 0 and 1 keep what they had.
    const int u = x - c.dx + c.sx, v = y - c.dy + c.sy;
    if (inside(x, y, c.dx, c.dy, sw, sh) && inside(u, v, 0, 0, src.width(), src.height()))
        return src.pixel(u, v);
    return dstBefore.pixel(x, y);
}

// Blits `c` from `src` onto a w × h pixmap of sentinels and compares every pixel with the model.
void expectBlitOntoSentinels(const QPixmap& src, const BlitCase& c, int w, int h)
{
    const QPixmap before = filled(w, h, kSentinel);
    QPixmap dst = before;
    bitBlt(&dst, c.dx, c.dy, &src, c.sx, c.sy, c.sw, c.sh, Qt::CopyROP, TRUE);
    expectPixels(dst, [&](int x, int y) { return blitModel(src, before, c, x, y); });
}

TEST(Raster, BitBltCopiesExactlyTheClippedRectangle)
{
    const QPixmap src = patterned(8, 6);
    for (const BlitCase& c : kBlits) {
        SCOPED_TRACE(c.name);
        expectBlitOntoSentinels(src, c, 10, 8);
    }
}

// Narrow rows are copied in 16-byte pieces and a tail, or (with AVX, from 8 pixels) in one to
// four 32-byte moves, the last overlapping; wide ones by the C library: every width on both
// sides of each switch, at odd offsets.
TEST(Raster, BitBltCopiesRowsOfEveryWidth)
{
    const QPixmap src = patterned(48, 5);
    for (int w = 1; w <= 47; ++w) {
        SCOPED_TRACE(w);
        const BlitCase c { "width", 1, 2, 1, 1, w, 3 };
        expectBlitOntoSentinels(src, c, 50, 6);
    }
}

// Whole rows between rasters of one width are moved as one block: the rows in the band come
// over, the rows above and below it stay, and a block that stops one pixel short of a row is
// copied row by row.
TEST(Raster, BitBltOfWholeRowsCopiesTheBandOnly)
{
    const QPixmap src = patterned(40, 6);
    const BlitCase cases[] = {
        { "all", 0, 0, 0, 0, 40, 6 },
        { "band_moved_down", 0, 2, 0, 1, 40, 3 },
        { "one_short", 0, 1, 0, 0, 39, 4 },
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectBlitOntoSentinels(src, c, 40, 6);
    }
}

TEST(Raster, BitBltWithinOnePixmapActsOnTheOriginal)
{
    const BlitCase shifts[] = {
        { "down_right", 1, 1, 0, 0, -1, -1 },
        { "up_left", 0, 0, 1, 1, -1, -1 },
        { "down", 0, 2, 0, 0, -1, -1 },
        { "right", 3, 0, 0, 0, -1, -1 },
    };
    // Rows shorter than the vector moves, rows of the small paint's width and wide rows.
    for (int w : { 7, 20, 40 }) {
        for (const BlitCase& c : shifts) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w));
            QPixmap pm = patterned(w, 6);
            const QPixmap original = QPixmap::fromArgb32(pm.constBits(), w, 6);
            bitBlt(&pm, c.dx, c.dy, &pm, c.sx, c.sy, c.sw, c.sh);
            expectPixels(pm, [&](int x, int y) { return blitModel(original, original, c, x, y); });
        }
    }
}

TEST(Raster, BitBltIgnoresNullDevicesAndUnsupportedOps)
{
    QPixmap dst = filled(3, 3, kSentinel);
    const QPixmap src = patterned(3, 3);
    QPixmap null;
    bitBlt(&dst, 0, 0, &null);
    bitBlt(&null, 0, 0, &src);
    // Source and destination are both 3x3, so an unsupported operation that fell back to copying
    // would change the whole destination.
    bitBlt(&dst, 0, 0, &src, 0, 0, -1, -1, Qt::XorROP);
    bitBlt(&dst, 0, 0, nullptr);
    expectPixels(dst, [](int, int) { return kSentinel; });
    EXPECT_TRUE(null.isNull());
}

// ---- fills and shapes -------------------------------------------------------------------------

TEST(Raster, FillRectIsClippedToDeviceAndClipRect)
{
    struct Case { const char* name; int x, y, w, h; bool clip; };
    const Case cases[] = {
        { "inside", 1, 1, 3, 2, false },
        { "over_every_edge", -2, -2, 20, 20, false },
        { "over_left", -3, 2, 5, 2, false },
        { "over_bottom_right", 5, 4, 10, 10, false },
        { "outside", 8, 0, 2, 2, false },
        { "negative_size", 3, 3, -2, 2, false },
        { "clip_rect_cuts", 0, 0, 8, 6, true },
        { "clip_rect_disjoint", 6, 0, 2, 2, true },
    };
    // The clip covers columns 2 to 4 and rows 1 to 3. Filling the full 8x6 area therefore paints
    // only 3x3 pixels, and the disjoint fill, at columns 6 and 7, paints none.
    const int cx = 2, cy = 1, cw = 3, ch = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmap pm = filled(8, 6, kSentinel);
        QPainter p(&pm);
        if (c.clip)
            p.setClipRect(QRect(cx, cy, cw, ch));
        p.fillRect(c.x, c.y, c.w, c.h, QColor(0, 128, 255));
        p.end();
        expectPixels(pm, [&](int x, int y) {
            // The device edge needs no term of its own, as only pixels inside the pixmap are
            // visited. A negative size is expected to paint nothing, not to be turned round into a
            // valid rectangle.
            const bool hit = inside(x, y, c.x, c.y, c.w, c.h) && (!c.clip || inside(x, y, cx, cy, cw, ch));
            return hit ? qRgb(0, 128, 255) : kSentinel;
        });
    }
}

TEST(Raster, RectLineAndPointCoverTheirPixels)
{
    QPixmap pm = filled(8, 8, kSentinel);
    QPainter p(&pm);
    p.setPen(QColor(255, 0, 0));
    p.setBrush(QColor(0, 255, 0));
    // The outline lies within the given size: columns 1 to 4 and rows 1 to 3. That leaves 2x1
    // pixels at (2, 2) for the brush.
    p.drawRect(1, 1, 4, 3);
    p.setPen(QPen(QColor(0, 0, 255)));
    // Both end points belong to a line, so this one covers the full column from row 0 to row 7.
    p.drawLine(7, 0, 7, 7);
    p.drawLine(0, 7, 3, 4);
    p.drawPoint(6, 0);
    p.end();
    expectPixels(pm, [](int x, int y) {
        if (x == 7)
            return qRgb(0, 0, 255);
        if (x + y == 7 && x <= 3)
            return qRgb(0, 0, 255);
        if (x == 6 && y == 0)
            return qRgb(0, 0, 255);
        // Must be tested before the outer rectangle, which contains these pixels too and would
        // claim them for the pen.
        if (inside(x, y, 2, 2, 2, 1))
            return qRgb(0, 255, 0);
        if (inside(x, y, 1, 1, 4, 3))
            return qRgb(255, 0, 0);
        return kSentinel;
    });
}

// ---- paint targets ----------------------------------------------------------------------------

// A device that is a window into a larger raster, as a child widget is in its window's store.
class SubDevice : public QPaintDevice
{
public:
    SubDevice(QPixmap* store, int x, int y, int w, int h, const QRect& clip)
        : m_store(store), m_x(x), m_y(y), m_w(w), m_h(h), m_clip(clip) {}
    int devType() const override { return Widget; }
    QPaintTarget paintTarget() override { return target(m_store->paintTarget()); }
    QPaintTarget sourceTarget() const override { return target(m_store->sourceTarget()); }

private:
    // Narrows the store's own target to this device. The pixels remain the store's; only the
    // origin, the size and the two limits change. The limits are in store coordinates, so m_clip
    // has to be given in them too.
    QPaintTarget target(QPaintTarget t) const
    {
        t.originX = m_x;
        t.originY = m_y;
        t.deviceWidth = m_w;
        t.deviceHeight = m_h;
        t.readable = t.readable.intersected(QRasterRect::fromXYWH(m_x, m_y, m_w, m_h));
        // Derived from the readable area just narrowed, so the order of these two lines matters:
        // writing can never reach further than reading. Pixels outside m_clip can still be read.
        t.writable = t.readable.intersected(QRasterRect::fromQRect(m_clip));
        return t;
    }
    // Not owned; the store must outlive the device.
    QPixmap* m_store;
    int m_x, m_y, m_w, m_h;
    QRect m_clip;
};

TEST(Raster, PaintTargetOriginAndClipAreHonoured)
{
    QPixmap store = filled(12, 10, kSentinel);
    // Device at (3, 2), 6x5, reaching past nothing; only its part right of x = 5 is visible.
    SubDevice child(&store, 3, 2, 6, 5, QRect(5, 0, 100, 100));
    EXPECT_EQ(child.devType(), QPaintDevice::Widget);
    {
        QPainter p(&child);
        // The device covers store columns 3 to 8 and rows 2 to 6. The clip removes columns 3 and
        // 4, leaving the 4x5 block at (5, 2) that is checked next.
        p.fillRect(-10, -10, 100, 100, QColor(0, 0, 0));
    }
    expectPixels(store, [](int x, int y) { return inside(x, y, 5, 2, 4, 5) ? 0xff000000u : kSentinel; });

    // Reading from it sees its own coordinates and nothing outside its rectangle.
    QPixmap out = filled(8, 8, kSentinel);
    // The device's own (0, 0), left of the clip: not writable through the device, yet it must be
    // readable.
    store.setPixel(3, 2, 0xffabcdefu);
    // Asks for one column and one row before the device's origin. These do not exist, so row 0 and
    // column 0 of `out` stay as they were and the device's pixels start at (1, 1), although the
    // store does have pixels there.
    bitBlt(&out, 0, 0, &child, -1, -1, -1, -1);
    EXPECT_EQ(hex(out.pixel(1, 1)), hex(0xffabcdefu));
    expectPixels(out, [&](int x, int y) {
        if (!inside(x, y, 1, 1, 6, 5))
            return kSentinel;
        return store.pixel(x - 1 + 3, y - 1 + 2);
    });
}

TEST(Raster, PainterOnNullPixmapDrawsNothing)
{
    QPixmap null;
    QPainter p(&null);
    // A painter on a null pixmap still opens and ends normally, so callers need no special case;
    // just the drawing has no effect.
    EXPECT_TRUE(p.isActive());
    p.fillRect(0, 0, 10, 10, QColor(1, 2, 3));
    p.drawText(0, 10, QString("text"));
    EXPECT_TRUE(p.end());
    EXPECT_FALSE(p.isActive());
    EXPECT_TRUE(null.isNull());
}

TEST(Raster, ColorValues)
{
    EXPECT_FALSE(QColor().isValid());
    const QColor c(20, 20, 20);
    EXPECT_EQ(hex(c.rgb()), hex(0xff141414u));
    EXPECT_EQ(c.name(), QString("#141414"));
    EXPECT_EQ(QColor(qRgba(1, 2, 3, 0)).rgb(), qRgb(1, 2, 3)); // colours are opaque
    // Components out of range are clamped, not wrapped: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(QColor(300, -5, 7), QColor(255, 0, 7));
    EXPECT_EQ(qAlpha(qRgba(1, 2, 3, 4)), 4);
}

} // namespace
