#ifndef QPAINTDEVICE_H
#define QPAINTDEVICE_H

#include "qcolor.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qrect.h"

// ---- Internal: how painters and bitBlt reach a device's pixels -------------------------------
//
// Every paint device hands out a raster target: a block of 32-bit ARGB pixels (QRgb, not
// premultiplied), rows `stride` pixels apart, together with where the device lies in that block
// and where it may be painted.
//
//   - A QPixmap owns its raster: bits are its own pixels, origin (0, 0), clip = its rectangle.
//   - A QWidget answers with its top-level window's backing store: origin = the widget's offset
//     in that window, clip = the part of the widget that is visible (inside every ancestor).
//     Painting a child widget therefore lands in the window's store.
//
// Painters and bitBlt fetch the target again for every operation (never per pixel), so a
// device may move, resize or detach between operations. They never write outside
// clip ∩ device rectangle ∩ raster, and never read outside device rectangle ∩ raster, so an
// implementation may report a device rectangle that reaches past the raster.
//
// paintTarget() is for writing: a shared pixmap detaches first. sourceTarget() is for reading
// and leaves sharing alone. A device with nothing to paint on returns bits == nullptr.
struct QPaintTarget
{
    QRgb* bits { nullptr };
    int stride { 0 };        // pixels from one row to the next
    int rasterWidth { 0 };
    int rasterHeight { 0 };
    int originX { 0 };       // the device's (0, 0) in raster coordinates
    int originY { 0 };
    int deviceWidth { 0 };
    int deviceHeight { 0 };
    QRect clip;              // raster coordinates; QRect's corners are inclusive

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
