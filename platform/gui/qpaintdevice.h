#ifndef QPAINTDEVICE_H
#define QPAINTDEVICE_H

#include "qcolor.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qrect.h"

#include <climits>

// ---- Internal: how painters and bitBlt reach a device's pixels -------------------------------

// Half-open rectangle [x0, x1) × [y0, y1) for clipping arithmetic.
struct QRasterRect
{
    int x0 { 0 };
    int y0 { 0 };
    int x1 { 0 };
    int y1 { 0 };

    // The far edge saturates rather than overflow when a drawing lies near the int range's end.
    static QRasterRect fromXYWH(int x, int y, int w, int h) { return { x, y, edge(x, w), edge(y, h) }; }
    // QRect's corners are inclusive.
    static QRasterRect fromQRect(const QRect& r) { return { r.left(), r.top(), r.right() + 1, r.bottom() + 1 }; }

    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    QRasterRect intersected(const QRasterRect& o) const
    {
        QRasterRect r { x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1, y1 < o.y1 ? y1 : o.y1 };
        return r;
    }
    QRasterRect translated(int dx, int dy) const { return { x0 + dx, y0 + dy, x1 + dx, y1 + dy }; }

    static int edge(int start, int length)
    {
        const long long e = (long long)start + length;
        return e > INT_MAX ? INT_MAX : e < INT_MIN ? INT_MIN : int(e);
    }
};

// Every paint device hands out a raster target: a block of 32-bit ARGB pixels (QRgb, not
// premultiplied), rows `stride` pixels apart, together with where the device lies in that block
// and where it may be painted.
//
//   - A QPixmap owns its raster: bits are its own pixels, origin (0, 0), and it may be read and
//     written in full.
//   - A QWidget answers with its top-level window's backing store: origin = the widget's offset
//     in that window; it may be written where it is visible (inside every ancestor, and inside
//     the exposed rectangle while a paint event is delivered). Painting a child widget
//     therefore lands in the window's store.
//
// Painters and bitBlt fetch the target again for every operation (never per pixel), so a
// device may move, resize or detach between operations. They never write outside `writable`
// and never read outside `readable`.
//
// paintTarget() is for writing: a shared pixmap detaches first. sourceTarget() is for reading
// and leaves sharing alone. A device with nothing to paint on returns bits == nullptr.
struct QPaintTarget
{
    QRgb* bits { nullptr };
    int stride { 0 };        // pixels from one row to the next
    int originX { 0 };       // the device's (0, 0) in raster coordinates
    int originY { 0 };
    int deviceWidth { 0 };
    int deviceHeight { 0 };
    // In raster coordinates: what may be read (device rectangle ∩ raster) and what may be
    // written (that ∩ clip). Worked out once by the device, so that each operation only
    // intersects its own rectangle with one of them.
    QRasterRect readable;
    QRasterRect writable;

    bool isNull() const { return bits == nullptr; }
};

// ----------------------------------------------------------------------------------------------

class Q_EXPORT QPaintDevice
{
public:
    // Values as Qt 2's PDT_WIDGET and PDT_PIXMAP.
    enum DevType { Undefined = 0, Widget = 1, Pixmap = 2 };

    virtual ~QPaintDevice();

    virtual int devType() const = 0;
    virtual QPaintTarget paintTarget() = 0;
    virtual QPaintTarget sourceTarget() const = 0;

protected:
    QPaintDevice() = default;
    QPaintDevice(const QPaintDevice&) = default;
    QPaintDevice& operator=(const QPaintDevice&) = default;
};

// Copies the rectangle (sx, sy, sw, sh) of src to (dx, dy) of dst. A negative sw or sh means
// "to the source's right or bottom edge". Only Qt::CopyROP is supported: it copies all four
// channels unchanged (no blending, no mask); other raster operations draw nothing and warn once.
// Parts that lie outside either device, or outside dst's clip, are not copied.
Q_EXPORT void bitBlt(QPaintDevice* dst, int dx, int dy, const QPaintDevice* src,
                     int sx = 0, int sy = 0, int sw = -1, int sh = -1,
                     Qt::RasterOp rop = Qt::CopyROP, bool ignoreMask = FALSE);

Q_EXPORT void bitBlt(QPaintDevice* dst, const QPoint& dp, const QPaintDevice* src,
                     const QRect& sr = QRect(0, 0, -1, -1), Qt::RasterOp rop = Qt::CopyROP);

#endif
