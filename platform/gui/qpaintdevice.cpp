#include "qpaintdevice.h"

#include "qraster_p.h"

QPaintDevice::~QPaintDevice() = default;

void bitBlt(QPaintDevice* dst, int dx, int dy, const QPaintDevice* src, int sx, int sy, int sw, int sh,
            Qt::RasterOp rop, bool)
{
    if (!dst || !src)
        return;
    if (rop != Qt::CopyROP) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            qWarning("bitBlt: raster operation %d is not supported; nothing is copied", int(rop));
        }
        return;
    }
    // The destination first: it may detach from a pixmap it shares with the source.
    const QPaintTarget d = dst->paintTarget();
    const QPaintTarget s = src->sourceTarget();
    if (d.isNull() || s.isNull())
        return;
    if (sw < 0)
        sw = s.deviceWidth - sx;
    if (sh < 0)
        sh = s.deviceHeight - sy;
    if (sw <= 0 || sh <= 0)
        return;

    // Source rectangle in the source raster, clipped to what may be read; the destination
    // moves by what was cut off at the left and top.
    const QRasterRect want = QRasterRect::fromXYWH(sx + s.originX, sy + s.originY, sw, sh);
    const QRasterRect from = want.intersected(s.readable);
    if (from.isEmpty())
        return;
    const QRasterRect to = QRasterRect::fromXYWH(dx + d.originX + (from.x0 - want.x0),
                                                 dy + d.originY + (from.y0 - want.y0), from.width(),
                                                 from.height());
    const QRasterRect clipped = to.intersected(d.writable);
    if (clipped.isEmpty())
        return;
    const int fx = from.x0 + (clipped.x0 - to.x0);
    const int fy = from.y0 + (clipped.y0 - to.y0);
    QRaster::copyRect(d.bits + ptrdiff_t(clipped.y0) * d.stride + clipped.x0, d.stride,
                      s.bits + ptrdiff_t(fy) * s.stride + fx, s.stride, clipped.width(), clipped.height());
}

void bitBlt(QPaintDevice* dst, const QPoint& dp, const QPaintDevice* src, const QRect& sr, Qt::RasterOp rop)
{
    bitBlt(dst, dp.x(), dp.y(), src, sr.x(), sr.y(), sr.width(), sr.height(), rop, FALSE);
}
