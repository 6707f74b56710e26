#include "qraster_p.h"

#include <cstdint>

// Four pixels at a time where the CPU has 128-bit vector units (SSE2 on the desktop, NEON on
// ARMv7 and later); the phones' ARMv5/v6 cores keep the scalar loops, whose results these
// reproduce bit for bit.
#if defined(__SSE2__) || defined(__ARM_NEON)
#define QRASTER_VECTOR 1
#endif

namespace {

#if QRASTER_VECTOR
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));

inline U32x4 load4(const QRgb* p)
{
    U32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(QRgb* p, U32x4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Two pixels' alphas, read as one 64-bit word, so that the tests of a group cost no trip
// through the vector registers.
inline uint64_t alphas2(const QRgb* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v & 0xff000000ff000000u;
}
constexpr uint64_t kOpaque2 = 0xff000000ff000000u;

// floor(v / 255) for every v up to 65279 (checked exhaustively), which covers
// s * a + d * (255 - a) + 127 <= 255 * 255 + 127: the whole sum stays in a 16-bit lane.
inline U16x8 div255(U16x8 v)
{
    return (v + 1 + (v >> 8)) >> 8;
}

// The opaque-destination rule of qraster_p.h for four pixels. Each 32-bit pixel is split into
// two 16-bit lanes pairs, red/blue and alpha/green, so one 16-bit multiply does two channels;
// a = 0 and a = 255 fall out of the arithmetic exactly (d and s), and alpha is forced to 255.
inline U32x4 blendOpaque4(U32x4 s, U32x4 d)
{
    const U32x4 mask = { 0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu };
    const U32x4 a = s >> 24;
    const U16x8 sa = reinterpret_cast<U16x8>(a | (a << 16));
    const U16x8 da = 255 - sa;
    const U16x8 rb = div255(reinterpret_cast<U16x8>(s & mask) * sa + reinterpret_cast<U16x8>(d & mask) * da + 127);
    const U16x8 ag = div255(reinterpret_cast<U16x8>((s >> 8) & mask) * sa
                            + reinterpret_cast<U16x8>((d >> 8) & mask) * da + 127);
    return reinterpret_cast<U32x4>(rb) | (reinterpret_cast<U32x4>(ag) << 8) | 0xff000000u;
}
#endif

// Source-over of a row, four pixels at a time where the vector units allow. A group that is
// all transparent is not touched and one that is all opaque is copied, as in blendRow; a group
// over a destination that is not all opaque takes the scalar rule with its division.
inline void blendRowFast(QRgb* dst, const QRgb* src, int n)
{
    int i = 0;
#if QRASTER_VECTOR
    for (; i + 4 <= n; i += 4) {
        const uint64_t s0 = alphas2(src + i), s1 = alphas2(src + i + 2);
        if ((s0 | s1) == 0)
            continue;
        if ((s0 & s1) == kOpaque2) {
            std::memcpy(dst + i, src + i, 16);
            continue;
        }
        if ((alphas2(dst + i) & alphas2(dst + i + 2)) == kOpaque2)
            store4(dst + i, blendOpaque4(load4(src + i), load4(dst + i)));
        else
            QRaster::blendRow(dst + i, src + i, 4);
    }
#endif
    QRaster::blendRow(dst + i, src + i, n - i);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX__)
// Rows of 8 to 32 pixels (a small paint's) in 32-byte moves, the last one ending at the row's
// end and overlapping the one before: an 80-byte row is three moves instead of five 16-byte
// ones, and a small copy is mostly its stores. (64-byte moves were slower: most of them
// straddle two cache lines.) Source and destination do not overlap.
__attribute__((target("avx"))) void copyShortRowsAvx(QRgb* dst, int dstStride, const QRgb* src, int srcStride,
                                                     int w, int h)
{
    using V = long long __attribute__((vector_size(32), aligned(1), may_alias));
    // The moves of a row at 0, 32 and 64 bytes, as far as the row is longer than that, and
    // the last one ending at its end: the same for every row, so chosen once.
    const size_t last = size_t(w) * sizeof(QRgb) - sizeof(V);
    const int moves = int((last + sizeof(V) - 1) / sizeof(V));
    for (; h > 0; --h, dst += dstStride, src += srcStride) {
        uchar* d = reinterpret_cast<uchar*>(dst);
        const uchar* s = reinterpret_cast<const uchar*>(src);
        const V end = *reinterpret_cast<const V*>(s + last);
        switch (moves) {
        case 3:
            *reinterpret_cast<V*>(d + 64) = *reinterpret_cast<const V*>(s + 64);
            [[fallthrough]];
        case 2:
            *reinterpret_cast<V*>(d + 32) = *reinterpret_cast<const V*>(s + 32);
            [[fallthrough]];
        case 1:
            *reinterpret_cast<V*>(d) = *reinterpret_cast<const V*>(s);
            [[fallthrough]];
        default:
            break;
        }
        *reinterpret_cast<V*>(d + last) = end;
    }
}

bool haveAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
const bool g_haveAvx = haveAvx();
#define QRASTER_AVX_ROWS 1
#endif

} // namespace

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

void copyBlock(void* dst, const void* src, size_t bytes)
{
    // Through a pointer the compiler cannot see through: a memcpy of a known size of 1 KiB is
    // otherwise expanded in place as that very instruction.
    static void* (*const volatile libraryCopy)(void*, const void*, size_t) = std::memcpy;
    constexpr size_t piece = 1024;
    uchar* d = static_cast<uchar*>(dst);
    const uchar* s = static_cast<const uchar*>(src);
    for (; bytes > piece; bytes -= piece, d += piece, s += piece)
        libraryCopy(d, s, piece);
    libraryCopy(d, s, bytes);
}

namespace {

// copyRect() but for the short rows' fast path.
__attribute__((noinline)) void copyRows(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h,
                                        bool apart)
{
    const size_t bytes = size_t(w) * sizeof(QRgb);
    if (apart) {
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
        // Whole rows of two rasters without padding are one block: a full paint is one
        // block copy instead of one call per row.
        if (w == dstStride && w == srcStride) {
            copyBlock(dst, src, bytes * size_t(h));
            return;
        }
        for (; h > 0; --h, dst += dstStride, src += srcStride)
            std::memcpy(dst, src, bytes);
        return;
    }
    // Within one raster a copy downwards must start at the bottom row, or it would read
    // rows it has already overwritten; memmove handles overlap inside a row.
    if (dst > src && dstStride == srcStride) {
        for (int y = h - 1; y >= 0; --y)
            std::memmove(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, bytes);
    } else {
        for (int y = 0; y < h; ++y)
            std::memmove(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, bytes);
    }
}

} // namespace

// Only the checks before the small paint's row copy, which is a call of its own: that path
// then saves and restores no registers.
void copyRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h)
{
    if (w <= 0 || h <= 0 || dst == src)
        return;
    const size_t bytes = size_t(w) * sizeof(QRgb);
    const uintptr_t d0 = reinterpret_cast<uintptr_t>(dst), s0 = reinterpret_cast<uintptr_t>(src);
    const uintptr_t d1 = reinterpret_cast<uintptr_t>(dst + ptrdiff_t(h - 1) * dstStride) + bytes;
    const uintptr_t s1 = reinterpret_cast<uintptr_t>(src + ptrdiff_t(h - 1) * srcStride) + bytes;
    const bool apart = d1 <= s0 || s1 <= d0;
#ifdef QRASTER_AVX_ROWS
    // Rows of fewer than 8 pixels are shorter than one move.
    if (apart && w >= 8 && w <= 32 && g_haveAvx) {
        copyShortRowsAvx(dst, dstStride, src, srcStride, w, h);
        return;
    }
#endif
    copyRows(dst, dstStride, src, srcStride, w, h, apart);
}

void blendRect(QRgb* dst, int dstStride, const QRgb* src, int srcStride, int w, int h)
{
    for (int y = 0; y < h; ++y)
        blendRowFast(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, w);
}

} // namespace QRaster
