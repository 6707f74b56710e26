// Floors: the least work each view operation must do, measured in the same run as the
// operations themselves, so that their ratios (printed after the table, bench_ratios.cpp) do
// not depend on the machine or its load. Each floor is one piece of necessary work done by
// the best means at hand and nothing else:
//
//   decode   the platform's PNG reader from the file's bytes in memory to pixels
//   copy     one memcpy per row of the picture's size
//   blend    the platform painter's source-over of the real picture onto an opaque one
//   line     the update line as the view draws it (a ZText in the band, with its shadow)
//   rows     for a paint: memcpy of the exposed rows from the picture into the widget's store
//   block    for a full paint: the whole picture into a store of its size as one block
//   files    the reads a refresh must make, by the fewest system calls: the status file's
//            first line, one stat() of the settings file, the picture's bytes (not in the
//            ratios: the view's floors are the work on pixels; this shows the rest's share)
//
// The pictures are the ones the view benchmarks give the plug-in (bench_view.cpp), encoded by
// the same encoder, so the decode floors decode the very bytes the plug-in reads.

#include "benchsupport.h"

#include <qpainter.h>
#include <qpixmap.h>
#include <qimageio_p.h>
#include <qraster_p.h>

#include <spng.h>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<uchar> pngBytes(const QPixmap& picture)
{
    std::vector<uchar> png;
    qt_encodePng(picture.constBits(), picture.width(), picture.height(), picture.width(), &png);
    return png;
}

// The decoder the pictures' loads take (the platform's fast PNG reader: libdeflate, then the
// rows unfiltered and converted to the pixmap's byte order), from the bytes in memory, so a
// faster decoder moves an operation and its floor alike.
void decodeFloor(benchmark::State& state, const QPixmap& picture)
{
    const std::vector<uchar> png = pngBytes(picture);
    QDecodedImage image;
    std::string error;
    for (auto _ : state) {
        if (!qt_decodePng(QPngDecoder::Fast, png.data(), png.size(), &image, &error)) {
            benchFail(state, error);
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The same with libspng into RGBA bytes, the decoder of files the fast reader leaves alone:
// not in the ratios, it shows what the fast reader saves.
void BM_FloorDecodeWeatherLibspng(benchmark::State& state)
{
    const QPixmap picture = benchWeatherPicture(int(state.range(0)), int(state.range(1)));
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
BENCHMARK(BM_FloorDecodeWeatherLibspng)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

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

// What a refresh of the picture reads, in the view's home layout: the status file's first 256
// bytes (open, read, close), the settings file's freshness (one stat(), its parsed lines being
// kept), and the whole 200 × 100 picture (open, fstat for its size, read, close).
void BM_FloorRefreshFiles(benchmark::State& state)
{
    const TempDir dir("nubesko-floor-");
    const std::vector<uchar> png = pngBytes(benchWeatherPicture(200, 100));
    const std::string status = dir.path("zNubesko"), settings = dir.path("setup/plg_idle_Nubesko.cfg");
    const std::string picture = dir.path("local/plugins/Nubesko/weather.png");
    const bool made = !dir.root().empty() && ::mkdir(dir.path("setup").c_str(), 0755) == 0
        && ::mkdir(dir.path("local").c_str(), 0755) == 0 && ::mkdir(dir.path("local/plugins").c_str(), 0755) == 0
        && ::mkdir(dir.path("local/plugins/Nubesko").c_str(), 0755) == 0
        && writeFile(status, "00:00:00_00/00/0000\n") && writeFile(settings, "[Nubesko]\nShowUpdateLine = 1\n")
        && writeFile(picture, std::string(png.begin(), png.end()));
    if (!made) {
        benchFail(state, "cannot write the files in " + dir.root());
        return;
    }
    char line[256];
    std::vector<uchar> bytes;
    for (auto _ : state) {
        int fd = ::open(status.c_str(), O_RDONLY | O_CLOEXEC);
        const bool lineRead = fd >= 0 && ::read(fd, line, sizeof line) > 0;
        if (fd >= 0)
            ::close(fd);
        struct stat st {};
        const bool settingsSeen = ::stat(settings.c_str(), &st) == 0;
        fd = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
        bool pictureRead = fd >= 0 && ::fstat(fd, &st) == 0;
        if (pictureRead) {
            bytes.resize(size_t(st.st_size));
            pictureRead = ::read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        }
        if (fd >= 0)
            ::close(fd);
        if (!lineRead || !settingsSeen || !pictureRead) {
            benchFail(state, "cannot read the files in " + dir.root());
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorRefreshFiles);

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

// For a full paint: the picture's bytes into a store of its size as one block, by the
// platform's block copy (the library's memcpy in pieces of 1 KiB: one memcpy of the whole
// block would be the CPU's string-move instruction, which on some x86 cores is ten times
// slower for some placements of the two buffers).
void BM_FloorPaintBlock(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<QRgb> picture(size_t(w) * size_t(h), 0xff405060u), store(picture.size());
    const size_t bytes = picture.size() * sizeof(QRgb);
    for (auto _ : state) {
        QRaster::copyBlock(store.data(), picture.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorPaintBlock)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

} // namespace
