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
//            first line, one stat() of the settings file, the picture's bytes
//
// Each floor is made once (floorWork: its setup) and then run once per call, so that the
// benchmarks here time it and nubesko-bench --count counts one run of the very same work.
//
// The pictures are the ones the view benchmarks give the plug-in (bench_view.cpp), encoded by
// the same encoder, so the decode floors decode the very bytes the plug-in reads.

#include "benchsupport.h"
#include "bench_counts.h"

#include <qpainter.h>
#include <qpixmap.h>
#include <qimageio_p.h>
#include <qraster_p.h>

#include <spng.h>
#ifdef NUBESKO_BENCH_LIBPNG
#include <png.h>
#endif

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

QPixmap floorPicture(const std::string& which, int w, int h)
{
    return which == "Overlay" ? benchOverlayPicture(w, h) : benchWeatherPicture(w, h);
}

// The decoder the pictures' loads take (qt_decodePng's choice for these files), from the
// bytes in memory to the pixmap's pixels, so a faster decoder moves an operation and its
// floor alike.
BenchWork decodeFloor(const QPixmap& picture)
{
    return [png = pngBytes(picture), image = QDecodedImage()](std::string* error) mutable {
        if (!qt_decodePng(QPngDecoder::Auto, png.data(), png.size(), &image, error))
            return false;
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
        return true;
    };
}

// libspng alone into RGBA bytes, and libpng alone likewise: what a program would write with
// either library, beside the reader the loads take.
BenchWork libspngDecode(const QPixmap& picture)
{
    std::vector<uchar> rgba(size_t(picture.width()) * size_t(picture.height()) * 4);
    return [png = pngBytes(picture), rgba = std::move(rgba)](std::string* error) mutable {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        const int rc = spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        spng_ctx_free(ctx);
        if (rc != 0) {
            *error = std::string("libspng: ") + spng_strerror(rc);
            return false;
        }
        benchmark::ClobberMemory();
        return true;
    };
}

#ifdef NUBESKO_BENCH_LIBPNG
BenchWork libpngDecode(const QPixmap& picture)
{
    std::vector<uchar> rgba(size_t(picture.width()) * size_t(picture.height()) * 4);
    return [png = pngBytes(picture), rgba = std::move(rgba)](std::string* error) mutable {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        bool ok = png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0;
        if (ok) {
            image.format = PNG_FORMAT_RGBA;
            ok = PNG_IMAGE_SIZE(image) == rgba.size()
                && png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
        }
        if (!ok) {
            *error = std::string("libpng: ") + image.message;
            png_image_free(&image);
            return false;
        }
        benchmark::ClobberMemory();
        return true;
    };
}
#endif

BenchWork copyFloor(int w, int h)
{
    return [w, h, from = std::vector<QRgb>(size_t(w) * size_t(h), 0xff102030u),
            to = std::vector<QRgb>(size_t(w) * size_t(h))](std::string*) mutable {
        for (int y = 0; y < h; ++y)
            std::memcpy(to.data() + size_t(y) * size_t(w), from.data() + size_t(y) * size_t(w), size_t(w) * 4);
        benchmark::ClobberMemory();
        return true;
    };
}

// What a refresh of the picture reads, in the view's home layout: the status file's first 256
// bytes (open, read, close), the settings file's freshness (one stat(), its parsed lines being
// kept), and the whole picture of w × h (open, fstat for its size, read, close); with the
// overlay, back.png too, as a refresh of the background reads it.
BenchWork refreshFilesFloor(int w, int h, bool withOverlay, std::string* error)
{
    auto dir = std::make_shared<TempDir>("nubesko-floor-");
    const std::vector<uchar> png = pngBytes(benchWeatherPicture(w, h));
    const std::string status = dir->path("zNubesko"), settings = dir->path("setup/plg_idle_Nubesko.cfg");
    const std::string picture = dir->path("local/plugins/Nubesko/weather.png");
    const std::string overlay = withOverlay ? dir->path("local/plugins/Nubesko/back.png") : std::string();
    const bool made = !dir->root().empty() && ::mkdir(dir->path("setup").c_str(), 0755) == 0
        && ::mkdir(dir->path("local").c_str(), 0755) == 0 && ::mkdir(dir->path("local/plugins").c_str(), 0755) == 0
        && ::mkdir(dir->path("local/plugins/Nubesko").c_str(), 0755) == 0
        && writeFile(status, "00:00:00_00/00/0000\n") && writeFile(settings, "[Nubesko]\nShowUpdateLine = 1\n")
        && writeFile(picture, std::string(png.begin(), png.end()))
        && (overlay.empty() || writeFile(overlay, std::string(png.begin(), png.end())));
    if (!made) {
        *error = "cannot write the files in " + dir->root();
        return BenchWork();
    }
    auto readWhole = [](const std::string& path, std::vector<uchar>* bytes) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        bool read = fd >= 0 && ::fstat(fd, &st) == 0;
        if (read) {
            bytes->resize(size_t(st.st_size));
            read = ::read(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size());
        }
        if (fd >= 0)
            ::close(fd);
        return read;
    };
    return [dir, status, settings, picture, overlay, readWhole, bytes = std::vector<uchar>()](std::string* error) mutable {
        char line[256];
        int fd = ::open(status.c_str(), O_RDONLY | O_CLOEXEC);
        const bool lineRead = fd >= 0 && ::read(fd, line, sizeof line) > 0;
        if (fd >= 0)
            ::close(fd);
        struct stat st {};
        const bool settingsSeen = ::stat(settings.c_str(), &st) == 0;
        const bool pictureRead = (overlay.empty() || readWhole(overlay, &bytes)) && readWhole(picture, &bytes);
        if (!lineRead || !settingsSeen || !pictureRead) {
            *error = "cannot read the files in " + dir->root();
            return false;
        }
        benchmark::ClobberMemory();
        return true;
    };
}

BenchWork blendFloor(const QPixmap& picture)
{
    // The painter keeps a pointer to its target, so both live on the heap with the work.
    auto target = std::make_shared<QPixmap>(benchWallpaperPicture(picture.width(), picture.height()));
    auto painter = std::make_shared<QPainter>(target.get());
    return [target, painter, picture](std::string*) {
        painter->drawPixmap(0, 0, picture);
        benchmark::ClobberMemory();
        return true;
    };
}

BenchWork updateLineFloor(int w, int h)
{
    auto picture = std::make_shared<QPixmap>(benchWallpaperPicture(w, h));
    auto painter = std::make_shared<QPainter>(picture.get());
    setUpUpdateLinePainter(*painter);
    return [picture, painter, w, h](std::string*) {
        // The text the view shows after activation has reset the status file.
        paintUpdateLine(*painter, "Update: 00:00:00_00/00/0000", w, h);
        benchmark::ClobberMemory();
        return true;
    };
}

// The rows of a w × h rectangle in the middle of a 200 × 100 picture, copied to the same place
// of a store of that size.
BenchWork paintRowsFloor(int w, int h)
{
    const int stride = 200, x = (200 - w) / 2, y0 = (100 - h) / 2;
    return [=, picture = std::vector<QRgb>(size_t(stride) * 100, 0xff405060u),
            store = std::vector<QRgb>(size_t(stride) * 100)](std::string*) mutable {
        for (int y = y0; y < y0 + h; ++y)
            std::memcpy(store.data() + size_t(y) * stride + x, picture.data() + size_t(y) * stride + x, size_t(w) * 4);
        benchmark::ClobberMemory();
        return true;
    };
}

// For a full paint: the picture's bytes into a store of its size as one block, by the
// platform's block copy (the library's memcpy in pieces of 1 KiB: one memcpy of the whole
// block would be the CPU's string-move instruction, which on some x86 cores is ten times
// slower for some placements of the two buffers).
BenchWork paintBlockFloor(int w, int h)
{
    return [picture = std::vector<QRgb>(size_t(w) * size_t(h), 0xff405060u),
            store = std::vector<QRgb>(size_t(w) * size_t(h))](std::string*) mutable {
        QRaster::copyBlock(store.data(), picture.data(), picture.size() * sizeof(QRgb));
        benchmark::ClobberMemory();
        return true;
    };
}

void runFloor(benchmark::State& state, const std::string& name)
{
    std::string error;
    BenchWork work = floorWork(name, int(state.range(0)), int(state.range(1)), &error);
    if (!work) {
        benchFail(state, error);
        return;
    }
    for (auto _ : state) {
        if (!work(&error)) {
            benchFail(state, error);
            break;
        }
    }
}

#define NUBESKO_FLOOR(name)                                                                                            \
    void BM_Floor##name(benchmark::State& state) { runFloor(state, #name); }                                          \
    BENCHMARK(BM_Floor##name)

NUBESKO_FLOOR(DecodeWeatherLibspng)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(DecodeOverlayLibspng)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
#ifdef NUBESKO_BENCH_LIBPNG
NUBESKO_FLOOR(DecodeWeatherLibpng)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(DecodeOverlayLibpng)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
#endif
NUBESKO_FLOOR(DecodeWeather)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(DecodeOverlay)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(Copy)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(RefreshFiles)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(RefreshFilesBackground)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(BlendWeather)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(BlendOverlay)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(UpdateLine)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });
NUBESKO_FLOOR(PaintRows)->ArgNames({ "w", "h" })->Args({ 20, 20 });
NUBESKO_FLOOR(PaintBlock)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

} // namespace

BenchWork floorWork(const std::string& name, int w, int h, std::string* error)
{
    BenchWork work;
    if (name == "DecodeWeather" || name == "DecodeOverlay")
        work = decodeFloor(floorPicture(name.substr(6), w, h));
    else if (name == "DecodeWeatherLibspng" || name == "DecodeOverlayLibspng")
        work = libspngDecode(floorPicture(name.substr(6, 7), w, h));
#ifdef NUBESKO_BENCH_LIBPNG
    else if (name == "DecodeWeatherLibpng" || name == "DecodeOverlayLibpng")
        work = libpngDecode(floorPicture(name.substr(6, 7), w, h));
#endif
    else if (name == "Copy")
        work = copyFloor(w, h);
    else if (name == "RefreshFiles" || name == "RefreshFilesBackground")
        return refreshFilesFloor(w, h, name == "RefreshFilesBackground", error);
    else if (name == "BlendWeather" || name == "BlendOverlay")
        work = blendFloor(floorPicture(name.substr(5), w, h));
    else if (name == "UpdateLine")
        work = updateLineFloor(w, h);
    else if (name == "PaintRows")
        work = paintRowsFloor(w, h);
    else if (name == "PaintBlock")
        work = paintBlockFloor(w, h);
    if (!work)
        *error = "no floor named " + name;
    return work;
}
