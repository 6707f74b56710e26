// Floors: the least work each view operation must do, measured in the same run as the
// operations themselves, so that their ratios (printed after the table, bench_ratios.cpp) do
// not depend on the machine or its load. Each floor is one piece of necessary work done by
// the best means at hand and nothing else:
//
//   decode   libspng from the file's bytes in memory to RGBA bytes, context included
//   copy     one memcpy per row of the picture's size
//   blend    the platform painter's source-over of the real picture onto an opaque one
//   line     the update line as the view draws it (a ZText in the band, with its shadow)
//   rows     for a paint: memcpy of the exposed rows from the picture into the widget's store
//   block    for a full paint: the whole picture into a store of its size as one block
//
// The pictures are the ones the view benchmarks give the plug-in (bench_view.cpp), encoded by
// the same encoder, so the decode floors decode the very bytes the plug-in reads.

#include "benchsupport.h"

#include <qpainter.h>
#include <qpixmap.h>
#include <qimageio_p.h>

#include <spng.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uchar> pngBytes(const QPixmap& picture)
{
    std::vector<uchar> png;
    qt_encodePng(picture.constBits(), picture.width(), picture.height(), picture.width(), &png);
    return png;
}

void decodeFloor(benchmark::State& state, const QPixmap& picture)
{
    const std::vector<uchar> png = pngBytes(picture);
    std::vector<uchar> rgba(size_t(picture.width()) * size_t(picture.height()) * 4);
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        const int rc = spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        spng_ctx_free(ctx);
        if (rc != 0) {
            benchFail(state, std::string("libspng: ") + spng_strerror(rc));
            break;
        }
        benchmark::ClobberMemory();
    }
}

void BM_FloorDecodeWeather(benchmark::State& state)
{
    decodeFloor(state, benchWeatherPicture(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_FloorDecodeWeather)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

void BM_FloorDecodeOverlay(benchmark::State& state)
{
    decodeFloor(state, benchOverlayPicture(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_FloorDecodeOverlay)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

void BM_FloorCopy(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<QRgb> from(size_t(w) * size_t(h), 0xff102030u), to(from.size());
    for (auto _ : state) {
        for (int y = 0; y < h; ++y)
            std::memcpy(to.data() + size_t(y) * size_t(w), from.data() + size_t(y) * size_t(w), size_t(w) * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorCopy)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

void blendFloor(benchmark::State& state, const QPixmap& picture)
{
    QPixmap target = benchWallpaperPicture(picture.width(), picture.height());
    QPainter painter(&target);
    for (auto _ : state) {
        painter.drawPixmap(0, 0, picture);
        benchmark::ClobberMemory();
    }
}

void BM_FloorBlendWeather(benchmark::State& state)
{
    blendFloor(state, benchWeatherPicture(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_FloorBlendWeather)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

void BM_FloorBlendOverlay(benchmark::State& state)
{
    blendFloor(state, benchOverlayPicture(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_FloorBlendOverlay)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

void BM_FloorUpdateLine(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    QPixmap picture = benchWallpaperPicture(w, h);
    QPainter painter(&picture);
    setUpUpdateLinePainter(painter);
    for (auto _ : state) {
        // The text the view shows after activation has reset the status file.
        paintUpdateLine(painter, "Update: 00:00:00_00/00/0000", w, h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorUpdateLine)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

// The rows of a w × h rectangle in the middle of a 200 × 100 picture, copied to the same place
// of a store of that size.
void BM_FloorPaintRows(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int stride = 200, x = (200 - w) / 2, y0 = (100 - h) / 2;
    std::vector<QRgb> picture(size_t(stride) * 100, 0xff405060u), store(picture.size());
    for (auto _ : state) {
        for (int y = y0; y < y0 + h; ++y)
            std::memcpy(store.data() + size_t(y) * stride + x, picture.data() + size_t(y) * stride + x, size_t(w) * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorPaintRows)->ArgNames({ "w", "h" })->Args({ 20, 20 });

// For a full paint: the picture's bytes into a store of its size as one block, in memcpys of
// 1 KiB. One memcpy of the whole block would be the C library's string-move instruction,
// which on some x86 cores is ten times slower for some placements of the two buffers; the
// pieces are never slower than its good case.
void BM_FloorPaintBlock(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<QRgb> picture(size_t(w) * size_t(h), 0xff405060u), store(picture.size());
    const size_t bytes = picture.size() * sizeof(QRgb);
    // Not expanded in place by the compiler, which would use that instruction again.
    static void* (*const volatile libraryCopy)(void*, const void*, size_t) = std::memcpy;
    for (auto _ : state) {
        uchar* to = reinterpret_cast<uchar*>(store.data());
        const uchar* from = reinterpret_cast<const uchar*>(picture.data());
        for (size_t done = 0; done < bytes; done += 1024)
            libraryCopy(to + done, from + done, bytes - done < 1024 ? bytes - done : 1024);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorPaintBlock)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

} // namespace
