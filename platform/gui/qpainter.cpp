/*
 * Turns drawing calls into blends on a device's 32-bit raster. Each operation asks frame() for the
 * current pixels, the area it may write and the raster position of logical (0, 0), then cuts its
 * own shape to that area before touching memory. Rectangles, points and straight horizontal or
 * vertical lines end in the solid-colour fillRect(); sloping lines, pixmaps and glyphs clip and
 * blend for themselves. A painter needs a successful begin() first, since frame() fails without a
 * device and nothing is drawn.
 */
#include "qpainter.h"

#include "qfontengine_p.h"
#include "qpaintdevice.h"
#include "qpixmap.h"
#include "qraster_p.h"

#include <cstdlib>
#include <vector>

// Built anew for one operation and not kept, because the device may hand out different pixels next
// time. With a device origin of 100 and a translation of 5, ox is 105.
struct QPainter::Frame
{
    QPaintTarget t;
    QRasterRect area; // where this operation may write, raster coordinates
    int ox { 0 };     // logical (0, 0) in raster coordinates
    int oy { 0 };
};

// A null device only warns and leaves the painter inactive; isActive() tells the caller.
QPainter::QPainter(QPaintDevice* device)
{
    begin(device);
}

QPainter::~QPainter()
{
    end();
}

// Resets pen, brush, font, clip and translation, so nothing carries over from an earlier device. A
// call on an active painter fails before that and leaves the current state as it was.
bool QPainter::begin(QPaintDevice* device)
{
    if (m_device) {
        qWarning("QPainter::begin: painter is already active");
        return false;
    }
    if (!device) {
        qWarning("QPainter::begin: no paint device");
        return false;
    }
    m_device = device;
    m_pen = QPen();
    m_brush = QBrush();
    m_font = QFont();
    m_clipRect = QRect();
    m_clipping = false;
    m_dx = m_dy = 0;
    return true;
}

// Drops the pointer without touching the device, which the painter does not own. A second call
// just returns false, so the destructor may follow an explicit end().
bool QPainter::end()
{
    if (!m_device)
        return false;
    m_device = nullptr;
    return true;
}

void QPainter::setPen(const QColor& color)
{
    m_pen = QPen(color);
}

void QPainter::setPen(const QPen& pen)
{
    m_pen = pen;
}

// Keeps colour and width, so NoPen followed by SolidLine brings the old pen back. The colour
// overload builds a new solid pen instead.
void QPainter::setPen(QPen::PenStyle style)
{
    m_pen.setStyle(style);
}

// Also switches clipping on. setClipping(false) keeps the rectangle, so it can be switched on
// again later.
void QPainter::setClipRect(const QRect& rect)
{
    m_clipRect = rect;
    m_clipping = true;
}

// False means there is nothing to do: no device, or no pixel left after clipping. On a pixmap this
// call may detach, so pointers fetched from it earlier may be stale.
bool QPainter::frame(Frame* f) const
{
    if (!m_device)
        return false;
    f->t = m_device->paintTarget();
    f->area = f->t.writable;
    if (m_clipping)
        f->area = f->area.intersected(QRasterRect::fromQRect(m_clipRect).translated(f->t.originX, f->t.originY));
    // The translation joins here, after the clip was placed by the origin alone. With origin 100
    // and translation 5, a clip edge at 10 is raster 110, while drawing at 10 lands on 115.
    f->ox = f->t.originX + m_dx;
    f->oy = f->t.originY + m_dy;
    return !f->area.isEmpty();
}

void QPainter::fillRect(int x, int y, int w, int h, const QColor& color)
{
    Frame f;
    // The size is tested before frame(), so an empty rectangle does not make a shared pixmap copy
    // its pixels.
    if (w <= 0 || h <= 0 || !frame(&f))
        return;
    const QRasterRect r = QRasterRect::fromXYWH(x + f.ox, y + f.oy, w, h).intersected(f.area);
    QRaster::blendRect(f.t, r, color.rgb());
}

void QPainter::fillRect(const QRect& rect, const QColor& color)
{
    fillRect(rect.x(), rect.y(), rect.width(), rect.height(), color);
}

void QPainter::fillRect(int x, int y, int w, int h, const QBrush& brush)
{
    // Every style other than NoBrush fills with the plain brush colour.
    if (brush.style() != QBrush::NoBrush)
        fillRect(x, y, w, h, brush.color());
}

void QPainter::fillRect(const QRect& rect, const QBrush& brush)
{
    fillRect(rect.x(), rect.y(), rect.width(), rect.height(), brush);
}

void QPainter::drawRect(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const bool outline = m_pen.style() != QPen::NoPen;
    if (m_brush.style() != QBrush::NoBrush) {
        // The inside shrinks by one pixel on each side so that a translucent outline is not
        // blended over the brush. At a width or height of 2 or less nothing remains, and
        // fillRect() ignores it.
        if (outline)
            fillRect(x + 1, y + 1, w - 2, h - 2, m_brush.color());
        else
            fillRect(x, y, w, h, m_brush.color());
    }
    if (!outline)
        return;
    // Four pieces that do not overlap, so no pixel is blended twice.
    const QColor& c = m_pen.color();
    // The top and bottom rows own the corners and the sides take the h - 2 rows between. A 10 × 5
    // rectangle gets 10 + 10 + 3 + 3 = 26 pixels; the size tests keep a single row or column from
    // being drawn twice.
    fillRect(x, y, w, 1, c);
    if (h > 1)
        fillRect(x, y + h - 1, w, 1, c);
    if (h > 2) {
        fillRect(x, y + 1, 1, h - 2, c);
        if (w > 1)
            fillRect(x + w - 1, y + 1, 1, h - 2, c);
    }
}

void QPainter::drawRect(const QRect& rect)
{
    drawRect(rect.x(), rect.y(), rect.width(), rect.height());
}

void QPainter::drawLine(int x1, int y1, int x2, int y2)
{
    if (m_pen.style() == QPen::NoPen)
        return;
    // Straight lines become one-pixel-thick rectangles in either direction: from x 7 to 3 starts
    // at 3 and is 5 wide, both ends included.
    if (y1 == y2) {
        fillRect(x1 < x2 ? x1 : x2, y1, std::abs(x2 - x1) + 1, 1, m_pen.color());
        return;
    }
    if (x1 == x2) {
        fillRect(x1, y1 < y2 ? y1 : y2, 1, std::abs(y2 - y1) + 1, m_pen.color());
        return;
    }
    Frame f;
    if (!frame(&f))
        return;
    const QRgb c = m_pen.color().rgb();
    // Bresenham, both end points included.
    int x = x1 + f.ox, y = y1 + f.oy;
    const int xe = x2 + f.ox, ye = y2 + f.oy;
    const int dx = std::abs(xe - x), sx = x < xe ? 1 : -1;
    const int dy = -std::abs(ye - y), sy = y < ye ? 1 : -1;
    // err weighs the x steps against the y steps; dy is kept negative. From (0, 0) to (3, 1) it
    // starts at 3 - 1 = 2, and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int err = dx + dy;
    for (;;) {
        // Clipping is tested per pixel and the walk starts at the true end point, so a partly
        // hidden line keeps exactly the steps it has when fully visible.
        if (x >= f.area.x0 && x < f.area.x1 && y >= f.area.y0 && y < f.area.y1) {
            QRgb& p = f.t.bits[ptrdiff_t(y) * f.t.stride + x];
            p = QRaster::blend(c, p);
        }
        // Tested after drawing, so the last point is included.
        if (x == xe && y == ye)
            break;
        // Both tests use the value from before either step, which lets one round move diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void QPainter::drawPoint(int x, int y)
{
    if (m_pen.style() != QPen::NoPen)
        fillRect(x, y, 1, 1, m_pen.color());
}

void QPainter::drawPixmap(int x, int y, const QPixmap& pixmap, int sx, int sy, int sw, int sh)
{
    if (pixmap.isNull())
        return;
    Frame f;
    // The destination first: it may detach, after which a pixmap shared with it is separate.
    if (!frame(&f))
        return;
    const QPaintTarget s = pixmap.sourceTarget();
    if (sw < 0)
        sw = pixmap.width() - sx;
    if (sh < 0)
        sh = pixmap.height() - sy;
    // A source reaching outside the pixmap is cut and its target shifts to match. With sx -5, sw
    // 20 and a pixmap 10 wide, columns 0 to 9 remain and land 5 pixels right of x.
    QRasterRect src = QRasterRect::fromXYWH(sx, sy, sw, sh).intersected(s.readable);
    if (src.isEmpty())
        return;
    // Where the clipped source lands, then clipped by the destination; move the source along.
    QRasterRect dst = QRasterRect::fromXYWH(x + f.ox + (src.x0 - sx), y + f.oy + (src.y0 - sy), src.width(),
                                            src.height());
    const QRasterRect clipped = dst.intersected(f.area);
    if (clipped.isEmpty())
        return;
    // Columns and rows cut off at the destination are skipped in the source too: if dst starts at
    // -3 and the area at 0, reading begins 3 columns further in.
    const int srcX = src.x0 + (clipped.x0 - dst.x0);
    const int srcY = src.y0 + (clipped.y0 - dst.y0);
    const QRgb* from = s.bits + ptrdiff_t(srcY) * s.stride + srcX;
    int fromStride = s.stride;
    std::vector<QRgb> copy;
    if (s.bits == f.t.bits) {
        // Drawing a pixmap onto itself: blend from a snapshot so no pixel reads a result.
        copy.resize(size_t(clipped.width()) * size_t(clipped.height()));
        // Only the visible part is copied, packed without gaps, so its stride becomes the clipped
        // width.
        QRaster::copyRect(copy.data(), clipped.width(), from, s.stride, clipped.width(), clipped.height());
        from = copy.data();
        fromStride = clipped.width();
    }
    QRaster::blendRect(f.t.bits + ptrdiff_t(clipped.y0) * f.t.stride + clipped.x0, f.t.stride, from, fromStride,
                       clipped.width(), clipped.height());
}

void QPainter::drawPixmap(const QPoint& p, const QPixmap& pixmap)
{
    drawPixmap(p.x(), p.y(), pixmap);
}

void QPainter::drawPixmap(const QPoint& p, const QPixmap& pixmap, const QRect& source)
{
    drawPixmap(p.x(), p.y(), pixmap, source.x(), source.y(), source.width(), source.height());
}

// Draws one run of glyphs from a frame the caller has already obtained, so all lines of a text
// share it. x and y are logical, but the extra clip is in raster coordinates.
void QPainter::drawTextLine(const Frame& f, int x, int y, const QString& text, int len, bool extraClip, int cx0,
                            int cy0, int cx1, int cy1)
{
    QRasterRect area = f.area;
    if (extraClip)
        area = area.intersected(QRasterRect { cx0, cy0, cx1, cy1 });
    if (area.isEmpty())
        return;
    QFontEngine* engine = QFontEngine::forFont(m_font);
    const QRgb color = m_pen.color().rgb();
    int penX = x + f.ox;
    const int baseline = y + f.oy;
    QFontEngine::forEachChar(text, len, [&](uint ch) {
        const QGlyph* g = engine->glyph(ch);
        // The glyph's top counts upwards from the baseline: baseline 20 and top 9 put its first
        // row at 11.
        const QRasterRect box = QRasterRect::fromXYWH(penX + g->left, baseline - g->top, g->width, g->height);
        // Advance before the clip test, or a hidden glyph would take no room and the following
        // ones would slide left.
        penX += g->advance;
        const QRasterRect r = box.intersected(area);
        if (r.isEmpty())
            return;
        for (int yy = r.y0; yy < r.y1; ++yy) {
            // Skips the coverage rows and columns that clipping removed, so cov[0] belongs to the
            // pixel at r.x0.
            const uchar* cov = g->coverage.data() + size_t(yy - box.y0) * size_t(g->width) + size_t(r.x0 - box.x0);
            QRgb* row = f.t.bits + ptrdiff_t(yy) * f.t.stride + r.x0;
            for (int i = 0; i < r.width(); ++i) {
                if (cov[i])
                    row[i] = QRaster::blend(QRaster::withCoverage(color, cov[i]), row[i]);
            }
        }
    });
}

void QPainter::drawText(int x, int y, const QString& text, int len)
{
    Frame f;
    if (m_pen.style() == QPen::NoPen || text.isEmpty() || !frame(&f))
        return;
    drawTextLine(f, x, y, text, len, false, 0, 0, 0, 0);
}

void QPainter::drawText(const QRect& rect, int flags, const QString& text, int len)
{
    Frame f;
    if (m_pen.style() == QPen::NoPen || text.isEmpty() || !frame(&f))
        return;
    // A negative or too large len means the whole text.
    const QString shown = (len >= 0 && len < int(text.length())) ? text.left(uint(len)) : text;

    // Lines: without SingleLine every '\n' breaks; with it, control characters draw nothing.
    std::vector<QString> lines;
    if (flags & Qt::SingleLine) {
        lines.push_back(shown);
    } else {
        // A trailing newline yields an empty last line that still counts in the height. At least
        // one line is always stored, so lines.size() - 1 below cannot wrap.
        int start = 0;
        for (;;) {
            const int nl = shown.find(QChar('\n'), start);
            if (nl < 0) {
                lines.push_back(shown.mid(uint(start)));
                break;
            }
            lines.push_back(shown.mid(uint(start), uint(nl - start)));
            start = nl + 1;
        }
    }

    QFontEngine* engine = QFontEngine::forFont(m_font);
    const int ascent = engine->ascent();
    const int spacing = engine->lineSpacing();
    // Full spacing applies between lines only: three lines with spacing 16, ascent 12 and descent
    // 4 are 2 * 16 + 16 = 48 high.
    const int total = int(lines.size() - 1) * spacing + ascent + engine->descent();
    int top = rect.top();
    // bottom() is the last row inside the rectangle, hence the + 1. Bottom wins if both vertical
    // flags are set, and right wins likewise below.
    if (flags & Qt::AlignBottom)
        top = rect.bottom() + 1 - total;
    else if (flags & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - total) / 2;

    const bool clip = !(flags & Qt::DontClip);
    // Unlike the painter's clip rectangle, this box follows translate(), as the text does.
    const QRasterRect box = QRasterRect::fromQRect(rect).translated(f.ox, f.oy);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = engine->width(lines[i]);
        int left = rect.left();
        if (flags & Qt::AlignRight)
            left = rect.right() + 1 - w;
        else if (flags & Qt::AlignHCenter)
            left = rect.left() + (rect.width() - w) / 2;
        // Adding the ascent turns the line's top into the baseline that drawTextLine() expects.
        drawTextLine(f, left, top + int(i) * spacing + ascent, lines[i], -1, clip, box.x0, box.y0, box.x1, box.y1);
    }
}
