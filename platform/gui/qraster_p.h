#ifndef QRASTER_P_H
#define QRASTER_P_H

// Internal: pixel arithmetic and row loops shared by QPainter, QPixmap and bitBlt.
//
// Pixels are QRgb (0xAARRGGBB), not premultiplied. Every blend is integer arithmetic with one
// rounding rule, so the same inputs give the same bytes on every machine:
//
//   source-over onto an opaque destination:
//       c = (s * a + d * (255 - a) + 127) / 255          for each of r, g, b; alpha stays 255
//   onto a destination with alpha da < 255:
//       w = (da * (255 - a) + 127) / 255                 (the destination's remaining weight)
//       alpha = a + w
//       c = (s * a + d * w + alpha / 2) / alpha          (alpha == 0 gives 0x00000000)
//
// The second form reduces to the first when da == 255. A = 255 copies the source, a = 0
// leaves the destination. Text and other coverage-weighted drawing first scales the colour's
// alpha: a = (coverage * alpha + 127) / 255.

#include "qcolor.h"
#include "qpaintdevice.h"
#include "qpixelstore_p.h"

#include <cstring>
#include <memory>
#include <vector>

// Pixel storage whose resize() leaves new pixels uninitialised, for buffers that are written
// in full right away (decoded images, copies): clearing them first would be a second pass over
// memory that is about to be overwritten. Code that needs cleared pixels says so (assign()).
// Large buffers come from QPixelStore.
template <typename T>
struct QUninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = QUninitializedAllocator<U>;
    };
    QUninitializedAllocator() = default;
    template <typename U>
    QUninitializedAllocator(const QUninitializedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n >= QPixelStore::LargeBlock / sizeof(T) && n <= QPixelStore::MaxBlock / sizeof(T))
            return static_cast<T*>(QPixelStore::allocate(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (n >= QPixelStore::LargeBlock / sizeof(T) && n <= QPixelStore::MaxBlock / sizeof(T))
            QPixelStore::release(p);
        else
            std::allocator<T>::deallocate(p, n);
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using QPixelVector = std::vector<QRgb, QUninitializedAllocator<QRgb>>;

namespace QRaster {

inline QRgb blend(QRgb src, QRgb dst)
{
    const uint a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const uint da = dst >> 24;
    const uint ia = 255 - a;
    if (da == 255) {
        const uint r = (((src >> 16) & 0xff) * a + ((dst >> 16) & 0xff) * ia + 127) / 255;
        const uint g = (((src >> 8) & 0xff) * a + ((dst >> 8) & 0xff) * ia + 127) / 255;
        const uint b = ((src & 0xff) * a + (dst & 0xff) * ia + 127) / 255;
        return 0xff000000u | (r << 16) | (g << 8) | b;
    }
    // Over nothing the general case below gives the source itself ((c·a + a/2) / a is c, for
    // every c and every a > 0), so the three divisions are skipped: text is drawn onto a
    // transparent sheet, where this is most of its pixels.
    if (da == 0)
        return src;
    const uint w = (da * ia + 127) / 255;
    const uint oa = a + w;
    if (oa == 0)
        return 0;
    const uint r = (((src >> 16) & 0xff) * a + ((dst >> 16) & 0xff) * w + oa / 2) / oa;
    const uint g = (((src >> 8) & 0xff) * a + ((dst >> 8) & 0xff) * w + oa / 2) / oa;
    const uint b = ((src & 0xff) * a + (dst & 0xff) * w + oa / 2) / oa;
    return (oa << 24) | (r << 16) | (g << 8) | b;
}

// `color` with its alpha scaled by coverage (0..255).
inline QRgb withCoverage(QRgb color, uint coverage)
{
    const uint a = ((color >> 24) * coverage + 127) / 255;
    return (a << 24) | (color & 0x00ffffffu);
}

inline void fillRow(QRgb* dst, int n, QRgb value)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

// Source-over of a row. Pictures drawn over a background are mostly fully transparent or fully
// opaque: a transparent pixel is not written at all and an opaque one is copied, so only the
// translucent edges pay for the arithmetic.
inline void blendRow(QRgb* dst, const QRgb* src, int n)
{
    for (int i = 0; i < n; ++i) {
        const QRgb s = src[i];
        const uint a = s >> 24;
        if (a == 0)
            continue;
        dst[i] = a == 255 ? s : blend(s, dst[i]);
    }
}

// Fills `r` (raster coordinates, already clipped) with value, replacing or blending.
void fillRect(const QPaintTarget& t, const QRasterRect& r, QRgb value);
void blendRect(const QPaintTarget& t, const QRasterRect& r, QRgb value);

// Copies a block of bytes between buffers that do not overlap, as memcpy does, yet never with
// the CPU's string-move instructions: the C library uses them for blocks above a couple of
// KiB, and the compiler for copies of a known size, and on some x86 cores they run ten times
// slower for some placements of the two buffers (a 240 × 320 picture took 100 µs instead of
// 8). Pieces of 1 KiB keep to the library's vector loops, as fast as the good case.
void copyBlock(void* dst, const void* src, size_t bytes);

// Copies rows of pixels; source and destination may be the same raster and overlap.
void copyRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h);
// Source-over of rows of pixels; source and destination must not overlap.
void blendRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h);

} // namespace QRaster

#endif
