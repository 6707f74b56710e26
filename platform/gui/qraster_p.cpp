#include "qraster_p.h"

#include <cstdint>

namespace QRaster {

void fillRect(const QPaintTarget& t, const QRasterRect& r, QRgb value)
{
    if (r.isEmpty())
        return;
    for (int y = r.y0; y < r.y1; ++y)
        fillRow(t.bits + ptrdiff_t(y) * t.stride + r.x0, r.width(), value);
}

void blendRect(const QPaintTarget& t, const QRasterRect& r, QRgb value)
{
    const uint a = value >> 24;
    if (a == 255) {
        fillRect(t, r, value);
        return;
    }
    if (a == 0 || r.isEmpty())
        return;
    for (int y = r.y0; y < r.y1; ++y) {
        QRgb* row = t.bits + ptrdiff_t(y) * t.stride + r.x0;
        for (int x = 0; x < r.width(); ++x)
            row[x] = blend(value, row[x]);
    }
}

void copyRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h)
{
    if (w <= 0 || h <= 0 || dst == src)
        return;
    const size_t bytes = size_t(w) * sizeof(QRgb);
    // Within one raster a copy downwards must start at the bottom row, or it would read
    // rows it has already overwritten; memmove handles overlap inside a row.
    if (reinterpret_cast<uintptr_t>(dst) > reinterpret_cast<uintptr_t>(src) && dstStride == srcStride) {
        for (int y = h - 1; y >= 0; --y)
            std::memmove(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, bytes);
    } else {
        for (int y = 0; y < h; ++y)
            std::memmove(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, bytes);
    }
}

void blendRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h)
{
    for (int y = 0; y < h; ++y)
        blendRow(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, w);
}

} // namespace QRaster
