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
    const uintptr_t d0 = reinterpret_cast<uintptr_t>(dst), s0 = reinterpret_cast<uintptr_t>(src);
    const uintptr_t d1 = reinterpret_cast<uintptr_t>(dst + ptrdiff_t(h - 1) * dstStride) + bytes;
    const uintptr_t s1 = reinterpret_cast<uintptr_t>(src + ptrdiff_t(h - 1) * srcStride) + bytes;
    if (d1 <= s0 || s1 <= d0) {
        // Apart, which is every copy between two pixmaps: plain row copies, top to bottom.
        // Rows of up to 128 bytes are moved here in 16-byte pieces; a call into the C
        // library per row costs more than such a row's copy (a small paint is mostly that).
        if (w <= 32) {
            for (; h > 0; --h, dst += dstStride, src += srcStride) {
                int i = 0;
                for (; i + 4 <= w; i += 4)
                    __builtin_memcpy(dst + i, src + i, 16);
                for (; i < w; ++i)
                    dst[i] = src[i];
            }
            return;
        }
        for (; h > 0; --h, dst += dstStride, src += srcStride)
            std::memcpy(dst, src, bytes);
        return;
    }
    // Within one raster a copy downwards must start at the bottom row, or it would read
    // rows it has already overwritten; memmove handles overlap inside a row.
    if (d0 > s0 && dstStride == srcStride) {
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
