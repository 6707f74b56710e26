// The wallpaper: a JPEG photo loaded to cover the 240 × 320 screen as the emulator loads it
// (qt_loadToCover: the file read, decoded at the smallest DCT scale that still covers the
// screen, shrunk with pixman's filter), for a photo of the screen's size and a 4000 × 3000
// one, beside its floor: libjpeg decoding the same bytes in memory at that scale (1/8 for the
// large photo) to the same pixel format, and nothing else.

#include "benchsupport.h"
#include "bench_counts.h"
#include "imagefixtures.h"

#include <qimagescale_p.h>
#include <qpixmap.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

constexpr int kScreenW = 240;
constexpr int kScreenH = 320;

// One file per size, written once into a directory of this run.
struct Photo
{
    std::vector<unsigned char> bytes;
    std::string path;
};

const Photo* photoOf(int w, int h, std::string* error)
{
    // Removed with the program's end.
    static TempDir dir("nubesko-bench-wallpaper-");
    static std::map<std::pair<int, int>, Photo> photos;
    auto it = photos.find({ w, h });
    if (it != photos.end())
        return &it->second;
    Photo p;
    fixtures::JpegDescription description;
    description.width = w;
    description.height = h;
    description.quality = 85;
    description.photo = true;
    p.bytes = fixtures::encodeJpeg(description);
    p.path = dir.path("photo-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
    std::string content(p.bytes.begin(), p.bytes.end());
    if (dir.root().empty() || !writeFile(p.path, content)) {
        *error = "cannot write " + p.path;
        return nullptr;
    }
    return &photos.emplace(std::make_pair(w, h), std::move(p)).first->second;
}

const Photo* photo(benchmark::State& state, int w, int h)
{
    std::string error;
    const Photo* p = photoOf(w, h, &error);
    if (!p)
        benchFail(state, error);
    return p;
}

void BM_LoadWallpaperJpeg(benchmark::State& state)
{
    const Photo* p = photo(state, int(state.range(0)), int(state.range(1)));
    if (!p)
        return;
    for (auto _ : state) {
        QPixmap wallpaper;
        std::string error;
        if (!qt_loadToCover(p->path.c_str(), kScreenW, kScreenH, &wallpaper, &error)) {
            benchFail(state, p->path + ": " + error);
            break;
        }
        benchmark::DoNotOptimize(wallpaper.constBits());
    }
}
BENCHMARK(BM_LoadWallpaperJpeg)->ArgNames({ "w", "h" })->Args({ 240, 320 })->Args({ 4000, 3000 });

// libjpeg alone, from the bytes in memory, at the scale n/8 that the load uses for the size.
void BM_FloorDecodeWallpaperJpeg(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const Photo* p = photo(state, w, h);
    if (!p)
        return;
    const unsigned num = w >= kScreenW * 8 && h >= kScreenH * 8 ? 1 : 8;
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, p->bytes.data(), static_cast<unsigned long>(p->bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRA;
        cinfo.scale_num = num;
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        pixels.resize(size_t(cinfo.output_width) * cinfo.output_height * 4);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorDecodeWallpaperJpeg)->ArgNames({ "w", "h" })->Args({ 240, 320 })->Args({ 4000, 3000 });

} // namespace

BenchWork wallpaperWork(int w, int h, std::string* error)
{
    const Photo* p = photoOf(w, h, error);
    if (!p)
        return BenchWork();
    return [p](std::string* error) {
        QPixmap wallpaper;
        if (!qt_loadToCover(p->path.c_str(), kScreenW, kScreenH, &wallpaper, error))
            return false;
        benchmark::DoNotOptimize(wallpaper.constBits());
        return true;
    };
}
