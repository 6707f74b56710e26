// Image files: PNG and JPEG decoding of valid and broken data, limits, PNG writing.

#include "gui_test_util.h"
#include "imagefixtures.h"

#include "qimageio_p.h"
#include "qpixmap.h"
#include "qstring.h"

#include <libdeflate.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include <sys/stat.h>
#include <unistd.h>


// The largest single allocation through operator new, so a test can show that an oversized
// header never reaches the pixel buffer. The replacement pairs malloc with free throughout;
// the compiler cannot see that every new in this program is this one and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static size_t g_maxAllocation = 0;

void* operator new(size_t size)
{
    if (size > g_maxAllocation)
        g_maxAllocation = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// ---- fixtures ----------------------------------------------------------------------------------

using namespace fixtures;

// Offset of the first chunk of `type` (its length field), or 0.
size_t findChunk(const Bytes& png, const char* type)
{
    size_t at = 8;
    while (at + 8 <= png.size()) {
        const uint32_t len = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8)
            | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0)
            return at;
        at += 12 + len;
    }
    return 0;
}

struct Chunk
{
    std::string type;
    Bytes data;
    uint32_t crc;
};

// The chunks after the signature, as stored (the CRC as read, right or wrong).
std::vector<Chunk> chunksOf(const Bytes& png)
{
    std::vector<Chunk> out;
    for (const ChunkSpan& s : chunkSpans(png)) {
        const auto data = png.begin() + long(s.at + 8);
        out.push_back({ std::string(data - 4, data), Bytes(data, data + long(s.length)),
                        readBigEndian32(&png[s.at + 8 + s.length]) });
    }
    return out;
}

uint32_t chunkCrc(const Chunk& c)
{
    Bytes typed(c.type.begin(), c.type.end());
    typed.insert(typed.end(), c.data.begin(), c.data.end());
    return crc32(typed.data(), typed.size());
}

Bytes pngOf(const std::vector<Chunk>& chunks)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    for (const Chunk& c : chunks) {
        appendBigEndian(png, uint32_t(c.data.size()));
        png.insert(png.end(), c.type.begin(), c.type.end());
        png.insert(png.end(), c.data.begin(), c.data.end());
        appendBigEndian(png, c.crc);
    }
    return png;
}

// The same image with its compressed stream spread over IDAT chunks of at most `piece`
// bytes, and `extra` chunks put between the last IDAT and IEND; every CRC is right.
Bytes rechunked(const Bytes& png, size_t piece, const std::vector<Chunk>& extra = {})
{
    std::vector<Chunk> in = chunksOf(png), out;
    Bytes stream;
    for (const Chunk& c : in)
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
    for (const Chunk& c : in) {
        if (c.type == "IDAT") {
            if (!stream.empty()) {
                for (size_t at = 0; at < stream.size(); at += piece) {
                    Chunk idat { "IDAT", Bytes(stream.begin() + long(at),
                                               stream.begin() + long(std::min(stream.size(), at + piece))), 0 };
                    idat.crc = chunkCrc(idat);
                    out.push_back(idat);
                }
                stream.clear();
                for (Chunk e : extra) {
                    e.crc = chunkCrc(e);
                    out.push_back(e);
                }
            }
        } else {
            out.push_back(c);
        }
    }
    return pngOf(out);
}

// Flips one bit at `offset` into the data of the last chunk of `type` (from its end when
// negative); with fixCrc the chunk's CRC is made to match again, so only a check of the
// content itself can notice.
Bytes flipped(const Bytes& png, const char* type, long offset, bool fixCrc)
{
    std::vector<Chunk> chunks = chunksOf(png);
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        if (it->type != type)
            continue;
        if (it->data.empty()) {
            it->crc ^= 0x00010000u;
        } else {
            const size_t at = offset < 0 ? it->data.size() - size_t(-offset) : size_t(offset);
            it->data[at] ^= 0x10;
            if (fixCrc)
                it->crc = chunkCrc(*it);
        }
        break;
    }
    return pngOf(chunks);
}

// An RGB noise image: its IDAT is long enough to cut in the middle.
Bytes noisePng(int w, int h)
{
    PngDescription s { w, h, 8, SPNG_COLOR_TYPE_TRUECOLOR, false, {}, {}, {} };
    unsigned state = 7;
    for (int i = 0; i < w * h * 3; ++i) {
        state = state * 1103515245u + 12345u;
        s.raw.push_back(static_cast<unsigned char>(state >> 16));
    }
    return encodePng(s);
}

QPixmap decode(const Bytes& data)
{
    QPixmap pm;
    pm.loadFromData(data.data(), uint(data.size()));
    return pm;
}

// ---- valid files -------------------------------------------------------------------------------

struct ValidPng
{
    const char* name;
    PngDescription description;
    std::vector<QRgb> expected;
};

std::vector<ValidPng> validPngs()
{
    std::vector<ValidPng> v;
    v.push_back({ "rgba_with_transparency",
                  { 3, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, false,
                    { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0 }, {}, {} },
                  { 0xffff0000u, 0x8000ff00u, 0x000000ffu } });
    v.push_back({ "palette_with_trns",
                  { 3, 1, 8, SPNG_COLOR_TYPE_INDEXED, false, { 2, 0, 1 },
                    { { 10, 20, 30, 0 }, { 40, 50, 60, 0 }, { 70, 80, 90, 0 } }, { 255, 64 } },
                  { 0xff46505au, 0xff0a141eu, 0x4028323cu } });
    v.push_back({ "grey_8bit", { 2, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE, false, { 0, 200 }, {}, {} },
                  { 0xff000000u, 0xffc8c8c8u } });
    v.push_back({ "grey_16bit",
                  { 3, 1, 16, SPNG_COLOR_TYPE_GRAYSCALE, false, { 0x00, 0x00, 0xff, 0xff, 0x80, 0x80 }, {}, {} },
                  { 0xff000000u, 0xffffffffu, 0xff808080u } });
    v.push_back({ "grey_alpha", { 1, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, false, { 100, 50 }, {}, {} },
                  { 0x32646464u } });
    // Adam7 needs at least 8x8 to fill every pass.
    ValidPng interlaced { "interlaced_rgb", { 9, 9, 8, SPNG_COLOR_TYPE_TRUECOLOR, true, {}, {}, {} }, {} };
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int r = x * 28, g = y * 28, b = (x * 9 + y) % 256;
            interlaced.description.raw.insert(interlaced.description.raw.end(),
                                       { (unsigned char)r, (unsigned char)g, (unsigned char)b });
            interlaced.expected.push_back(qRgb(r, g, b));
        }
    }
    v.push_back(interlaced);
    return v;
}

TEST(ImageIO, ValidPngsDecodeToExactArgb)
{
    TempDir dir;
    for (const ValidPng& c : validPngs()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(std::string(c.name) + ".png");
        ASSERT_TRUE(writeBytes(path, encodePng(c.description)));
        QPixmap pm;
        ASSERT_TRUE(pm.load(QString(path.c_str())));
        ASSERT_EQ(pm.width(), c.description.width);
        ASSERT_EQ(pm.height(), c.description.height);
        EXPECT_EQ(pm.depth(), 32);
        for (int i = 0; i < int(c.expected.size()); ++i)
            EXPECT_EQ(hex(pm.pixel(i % c.description.width, i / c.description.width)), hex(c.expected[size_t(i)])) << "pixel " << i;
    }
}

TEST(ImageIO, JpegDecodesOpaqueWithinCodingError)
{
    struct Case { const char* name; bool grey; int r, g, b; };
    const Case cases[] = { { "rgb", false, 200, 100, 50 }, { "grey", true, 90, 90, 90 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap pm = decode(encodeJpeg({ 16, 8, c.grey, 95 }));
        ASSERT_FALSE(pm.isNull());
        ASSERT_EQ(pm.width(), 16);
        ASSERT_EQ(pm.height(), 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb p = pm.pixel(x, y);
                EXPECT_EQ(qAlpha(p), 255);
                EXPECT_NEAR(qRed(p), c.r, 3);
                EXPECT_NEAR(qGreen(p), c.g, 3);
                EXPECT_NEAR(qBlue(p), c.b, 3);
            }
        }
    }
}

TEST(ImageIO, FormatComesFromContentNotName)
{
    TempDir dir;
    const Bytes png = encodePng(validPngs()[0].description);
    const Bytes jpeg = encodeJpeg({ 4, 4, false, 90 });
    ASSERT_TRUE(writeBytes(dir.path("picture.jpg"), png));
    ASSERT_TRUE(writeBytes(dir.path("photo.png"), jpeg));
    ASSERT_TRUE(writeBytes(dir.path("noextension"), png));

    QPixmap pm;
    EXPECT_TRUE(pm.load(QString(dir.path("picture.jpg").c_str()), 0, QPixmap::Auto));
    EXPECT_EQ(pm.width(), 3);
    EXPECT_TRUE(pm.load(QString(dir.path("photo.png").c_str())));
    EXPECT_EQ(pm.width(), 4);
    EXPECT_TRUE(pm.load(QString(dir.path("noextension").c_str())));

    // An explicit format must agree with the content.
    EXPECT_TRUE(pm.load(QString(dir.path("picture.jpg").c_str()), "png"));
    EXPECT_FALSE(pm.load(QString(dir.path("picture.jpg").c_str()), "JPEG"));
    EXPECT_TRUE(pm.isNull());
    EXPECT_FALSE(pm.load(QString(dir.path("photo.png").c_str()), "BMP"));
}

TEST(ImageIO, MonoModeKeepsAlphaAndThresholdsLuma)
{
    PngDescription s { 3, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, false, { 200, 255, 50, 128, 128, 0 }, {}, {} };
    const Bytes png = encodePng(s);
    QPixmap pm;
    ASSERT_TRUE(pm.loadFromData(png.data(), uint(png.size()), 0, QPixmap::Mono));
    EXPECT_EQ(hex(pm.pixel(0, 0)), hex(0xffffffffu));
    EXPECT_EQ(hex(pm.pixel(1, 0)), hex(0x80000000u));
    EXPECT_EQ(hex(pm.pixel(2, 0)), hex(0x00ffffffu));
}

// ---- broken files ------------------------------------------------------------------------------

struct BrokenCase
{
    std::string name;
    Bytes data;
};

std::vector<BrokenCase> brokenFiles()
{
    std::vector<BrokenCase> v;
    const Bytes png = noisePng(64, 64);
    const Bytes jpeg = encodeJpeg({ 64, 64, false, 90, false, 11 });

    v.push_back({ "empty", {} });
    const std::string text = "this is a text file, not a picture\n";
    v.push_back({ "text_named_png", Bytes(text.begin(), text.end()) });
    v.push_back({ "png_signature_only", Bytes(png.begin(), png.begin() + 8) });
    v.push_back({ "png_truncated_in_idat", Bytes(png.begin(), png.begin() + long(png.size() / 2)) });
    v.push_back({ "png_without_iend_and_last_bytes", Bytes(png.begin(), png.end() - 20) });

    Bytes badCrc = png;
    badCrc[8 + 8 + 13] ^= 0x01; // first CRC byte of IHDR
    v.push_back({ "png_bad_ihdr_crc", badCrc });

    // Garbage in the compressed stream under a correct CRC, so the inflater has to notice.
    Bytes badData = png;
    const size_t idat = findChunk(badData, "IDAT");
    EXPECT_NE(idat, 0u);
    const uint32_t idatLen = (uint32_t(badData[idat]) << 24) | (uint32_t(badData[idat + 1]) << 16)
        | (uint32_t(badData[idat + 2]) << 8) | badData[idat + 3];
    for (size_t i = 2; i < 40; ++i)
        badData[idat + 8 + i] = 0xff;
    const uint32_t crc = crc32(&badData[idat + 4], 4 + idatLen);
    for (int k = 0; k < 4; ++k)
        badData[idat + 8 + idatLen + size_t(k)] = static_cast<unsigned char>(crc >> (24 - 8 * k));
    v.push_back({ "png_corrupt_idat", badData });

    // Damage near the end of the compressed stream, where a decoder that stops once it has
    // every row never looks: one bit of the last IDAT flipped (its CRC then fails), the same
    // with the CRC made to match (the stream's own Adler-32 fails), for the stream in one
    // chunk and spread over many.
    const Bytes split = rechunked(png, 1000);
    EXPECT_GT(chunksOf(split).size(), 5u);
    v.push_back({ "png_bit_flipped_in_last_idat", flipped(split, "IDAT", -1, false) });
    v.push_back({ "png_bit_flipped_in_last_idat_crc_fixed", flipped(split, "IDAT", -1, true) });
    v.push_back({ "png_bit_flipped_in_only_idat_tail", flipped(png, "IDAT", -2, false) });
    v.push_back({ "png_bad_adler32", flipped(png, "IDAT", -3, true) });
    // A picture that compresses well ends its stream with a few bytes that hold no pixels.
    PngDescription smooth { 64, 64, 8, SPNG_COLOR_TYPE_GRAYSCALE, false, Bytes(64 * 64, 90), {}, {} };
    const Bytes flat = encodePng(smooth);
    v.push_back({ "png_smooth_bit_flipped_in_idat_tail", flipped(flat, "IDAT", -1, false) });
    v.push_back({ "png_smooth_bad_adler32", flipped(flat, "IDAT", -2, true) });
    v.push_back({ "png_smooth_bit_flipped_in_last_of_many_idat", flipped(rechunked(flat, 8), "IDAT", 0, false) });
    v.push_back({ "png_bad_iend_crc", flipped(png, "IEND", 0, false) });
    // Partial downloads: cut before the last checksum, wherever that falls.
    v.push_back({ "png_cut_in_iend_crc", Bytes(png.begin(), png.end() - 2) });
    v.push_back({ "png_without_iend", Bytes(png.begin(), png.end() - 12) });
    v.push_back({ "png_cut_in_last_idat_crc", Bytes(split.begin(), split.end() - 14) });
    // Chunks after the image: a damaged ancillary one, an unknown critical one, and image
    // data resumed after another chunk.
    const Chunk comment { "tEXt", { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i' }, 0 };
    v.push_back({ "png_bad_crc_in_text_after_image", flipped(rechunked(png, 1 << 20, { comment }), "tEXt", 8, false) });
    v.push_back({ "png_unknown_critical_chunk_after_image", rechunked(png, 1 << 20, { { "ZZZZ", { 1, 2, 3 }, 0 } }) });
    std::vector<Chunk> resumed = chunksOf(split);
    const Chunk lastIdat = resumed[resumed.size() - 2];
    resumed[resumed.size() - 2] = comment;
    resumed[resumed.size() - 2].crc = chunkCrc(comment);
    resumed.insert(resumed.end() - 1, lastIdat);
    v.push_back({ "png_idat_resumed_after_text", pngOf(resumed) });

    // A well-formed header claiming 100000 x 100000 pixels.
    const Bytes huge = pngWithHeader(100000, 100000, { 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
    v.push_back({ "png_header_100000x100000", huge });

    // Headers just past the pixel bound (64 MiB of pixels), square and as a strip.
    const auto resized = [&huge](uint32_t w, uint32_t h) {
        Bytes b = huge;
        for (int k = 0; k < 4; ++k) {
            b[16 + size_t(k)] = static_cast<unsigned char>(w >> (24 - 8 * k));
            b[20 + size_t(k)] = static_cast<unsigned char>(h >> (24 - 8 * k));
        }
        const uint32_t crc = crc32(&b[12], 17);
        for (int k = 0; k < 4; ++k)
            b[29 + size_t(k)] = static_cast<unsigned char>(crc >> (24 - 8 * k));
        return b;
    };
    v.push_back({ "png_header_4097x4096", resized(4097, 4096) });
    v.push_back({ "png_header_16777217x1", resized(16777217, 1) });

    v.push_back({ "jpeg_soi_only", { 0xff, 0xd8, 0xff } });
    v.push_back({ "jpeg_truncated", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)) });
    v.push_back({ "jpeg_without_eoi", Bytes(jpeg.begin(), jpeg.end() - 2) });

    // The frame header (SOF0: FF C0, length, precision, height, width) claims 60000 x 60000.
    Bytes bigJpeg = jpeg;
    for (size_t i = 2; i + 8 < bigJpeg.size(); ++i) {
        if (bigJpeg[i] == 0xff && bigJpeg[i + 1] == 0xc0) {
            bigJpeg[i + 5] = 0xea; bigJpeg[i + 6] = 0x60;
            bigJpeg[i + 7] = 0xea; bigJpeg[i + 8] = 0x60;
            break;
        }
    }
    v.push_back({ "jpeg_header_60000x60000", bigJpeg });
    return v;
}

// Valid files whose compressed stream is split over many chunks, or that carry ancillary
// chunks after the image, decode to the same pixels as the plain file.
TEST(ImageIO, ChunksAfterImageAreReadAndValidOnesKept)
{
    const Bytes png = noisePng(64, 64);
    const QPixmap plain = decode(png);
    ASSERT_FALSE(plain.isNull());
    const Chunk comment { "tEXt", { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i' }, 0 };
    const Chunk time { "tIME", { 0x07, 0xd7, 12, 17, 14, 5, 9 }, 0 };
    const struct { const char* name; Bytes data; } cases[] = {
        { "idat_in_1000_byte_pieces", rechunked(png, 1000) },
        { "idat_in_1_byte_pieces", rechunked(png, 1) },
        { "text_and_time_after_image", rechunked(png, 1 << 20, { comment, time }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap pm = decode(c.data);
        ASSERT_EQ(pm.width(), 64);
        ASSERT_EQ(pm.height(), 64);
        EXPECT_EQ(std::memcmp(pm.constBits(), plain.constBits(), 64 * 64 * 4), 0);
    }
}

TEST(ImageIO, BrokenFilesGiveNullPixmapAndFalse)
{
    TempDir dir;
    for (const BrokenCase& c : brokenFiles()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(c.name + ".png");
        ASSERT_TRUE(writeBytes(path, c.data));

        QPixmap pm(5, 5); // a previous picture must not survive a failed load
        g_maxAllocation = 0;
        EXPECT_FALSE(pm.load(QString(path.c_str()), 0, QPixmap::Auto));
        EXPECT_TRUE(pm.isNull());
        EXPECT_EQ(pm.width(), 0);
        // Nothing near the claimed size was allocated: the files are at most a few kB and
        // a 64x64 picture needs 16 kB.
        EXPECT_LT(g_maxAllocation, size_t(1) << 20);

        QDecodedImage image;
        std::string error;
        EXPECT_FALSE(qt_decodeImage(c.data.data(), c.data.size(), &image, &error));
        EXPECT_TRUE(image.isNull());
        EXPECT_FALSE(error.empty());
        for (QPngDecoder decoder : { QPngDecoder::Fast, QPngDecoder::General })
            EXPECT_FALSE(qt_decodePng(decoder, c.data.data(), c.data.size(), &image, &error));

        EXPECT_TRUE(QPixmap(QString(path.c_str())).isNull());
    }
}

TEST(ImageIO, UnreadablePathsGiveNullPixmap)
{
    TempDir dir;
    const std::string cases[] = { dir.path("missing.png"), dir.path(""), "/dev/zero", "" };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        QPixmap pm(2, 2);
        EXPECT_FALSE(pm.load(QString(path.c_str())));
        EXPECT_TRUE(pm.isNull());
    }
    QPixmap pm;
    EXPECT_FALSE(pm.load(QString()));
    EXPECT_FALSE(pm.loadFromData(nullptr, 0));
}

// A FIFO with no writer must be refused, not waited on: the load runs in a child process with
// an alarm so that a hang fails the test instead of stalling it.
TEST(ImageIO, FifoIsRefusedWithoutBlocking)
{
    TempDir dir;
    const std::string path = dir.path("pipe.png");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            ::alarm(5);
            QPixmap pm(2, 2);
            const bool loaded = pm.load(QString(path.c_str()));
            std::exit(!loaded && pm.isNull() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- writing -----------------------------------------------------------------------------------

TEST(ImageIO, SaveLoadRoundTripIsExactAndDeterministic)
{
    TempDir dir;
    QPixmap pm(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            pm.setPixel(x, y, qRgba(x * 36, y * 50, 255 - x * 20, (x * 40 + y * 13) % 256));
    const std::string a = dir.path("a.png"), b = dir.path("b.png");
    ASSERT_TRUE(pm.save(QString(a.c_str()), "PNG"));
    ASSERT_TRUE(pm.save(QString(b.c_str()), "png"));
    EXPECT_EQ(readBytes(a), readBytes(b));

    QPixmap back(QString(a.c_str()));
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(hex(back.pixel(x, y)), hex(pm.pixel(x, y))) << x << "," << y;
}

TEST(ImageIO, SaveRefusesWhatItCannotWrite)
{
    TempDir dir;
    QPixmap pm(2, 2);
    pm.fill(QColor(1, 2, 3));
    EXPECT_FALSE(pm.save(QString(dir.path("x.jpg").c_str()), "JPEG"));
    EXPECT_FALSE(pm.save(QString(dir.path("x.png").c_str()), 0));
    EXPECT_FALSE(QPixmap().save(QString(dir.path("null.png").c_str()), "PNG"));
    EXPECT_FALSE(pm.save(QString(dir.path("no/such/dir.png").c_str()), "PNG"));
    EXPECT_TRUE(readBytes(dir.path("x.jpg")).empty());
}

// ---- the fast PNG reader beside libspng --------------------------------------------------------

// Decodes with both readers, which must agree on every pixel; Auto, the one loads use, too.
void expectSameDecodes(const Bytes& png)
{
    QDecodedImage fast, general, automatic;
    std::string error;
    ASSERT_TRUE(qt_decodePng(QPngDecoder::Fast, png.data(), png.size(), &fast, &error)) << error;
    ASSERT_TRUE(qt_decodePng(QPngDecoder::General, png.data(), png.size(), &general, &error)) << error;
    ASSERT_TRUE(qt_decodePng(QPngDecoder::Auto, png.data(), png.size(), &automatic, &error)) << error;
    ASSERT_EQ(fast.width, general.width);
    ASSERT_EQ(fast.height, general.height);
    EXPECT_TRUE(fast.pixels == general.pixels);
    EXPECT_TRUE(automatic.pixels == general.pixels);
}

Bytes samples(size_t n, unsigned seed, bool smooth)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<unsigned char>(smooth ? (i * 7 + (seed >> 28)) : (seed >> 16));
    }
    return out;
}

// Every form the fast reader takes, in sizes from one pixel up, with every filter in every
// row position (the first row's filters see zeros above), noisy and smooth; then the same forms
// as libspng's encoder writes them, its stream in one IDAT and spread over many.
TEST(ImageIO, FastPngReaderDecodesAsLibspngDoes)
{
    const struct { const char* name; int colorType; size_t channels; } forms[] = {
        { "grey", SPNG_COLOR_TYPE_GRAYSCALE, 1 },
        { "grey_alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 2 },
        { "rgb", SPNG_COLOR_TYPE_TRUECOLOR, 3 },
        { "rgba", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4 },
    };
    const struct { int w, h; } sizes[] = { { 1, 1 }, { 2, 3 }, { 17, 9 }, { 64, 33 } };
    for (const auto& form : forms) {
        for (const auto& size : sizes) {
            for (bool smooth : { false, true }) {
                const PngDescription d { size.w, size.h, 8, form.colorType, false,
                                         samples(size_t(size.w * size.h) * form.channels, 5, smooth), {}, {} };
                const std::string name = std::string(form.name) + " " + std::to_string(size.w) + "x"
                    + std::to_string(size.h) + (smooth ? " smooth" : " noise");
                for (int filter = 0; filter < 5; ++filter) {
                    SCOPED_TRACE(name + " first filter " + std::to_string(filter));
                    const Bytes png = encodePngWithFilters(d, filter);
                    ASSERT_FALSE(png.empty());
                    expectSameDecodes(png);
                }
                SCOPED_TRACE(name + " by libspng");
                const Bytes png = encodePng(d);
                ASSERT_FALSE(png.empty());
                expectSameDecodes(png);
                expectSameDecodes(rechunked(png, 7));
            }
        }
    }
}

// What the fast reader does not take goes to libspng whole: the same pixels or the same refusal.
TEST(ImageIO, FormsOutsideTheFastReaderGoToLibspng)
{
    std::vector<std::pair<std::string, Bytes>> cases;
    for (const ValidPng& c : validPngs())
        if (c.description.bitDepth != 8 || c.description.interlaced || c.description.colorType == SPNG_COLOR_TYPE_INDEXED)
            cases.push_back({ c.name, encodePng(c.description) });
    const Chunk comment { "tEXt", { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i' }, 0 };
    cases.push_back({ "text_after_image", rechunked(noisePng(8, 8), 1 << 20, { comment }) });
    Bytes trailing = noisePng(8, 8);
    trailing.insert(trailing.end(), { 'm', 'o', 'r', 'e' });
    cases.push_back({ "bytes_after_iend", trailing });
    for (const auto& [name, png] : cases) {
        SCOPED_TRACE(name);
        QDecodedImage fast, general, automatic;
        std::string error;
        EXPECT_FALSE(qt_decodePng(QPngDecoder::Fast, png.data(), png.size(), &fast, &error));
        EXPECT_TRUE(fast.isNull());
        ASSERT_TRUE(qt_decodePng(QPngDecoder::General, png.data(), png.size(), &general, &error)) << error;
        ASSERT_TRUE(qt_decodePng(QPngDecoder::Auto, png.data(), png.size(), &automatic, &error)) << error;
        EXPECT_TRUE(automatic.pixels == general.pixels);
    }
}

// The PNG with its inflated rows changed by `change` and compressed again (the CRCs right),
// and with `tail` after the compressed stream inside the IDAT.
Bytes withRows(const Bytes& png, const std::function<void(Bytes&)>& change, const Bytes& tail = {})
{
    std::vector<Chunk> chunks = chunksOf(png);
    for (Chunk& c : chunks) {
        if (c.type != "IDAT")
            continue;
        Bytes rows(1 << 20);
        size_t n = 0;
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        EXPECT_EQ(libdeflate_zlib_decompress(decompressor, c.data.data(), c.data.size(), rows.data(), rows.size(), &n),
                  LIBDEFLATE_SUCCESS);
        libdeflate_free_decompressor(decompressor);
        rows.resize(n);
        change(rows);
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
        c.data.resize(libdeflate_zlib_compress_bound(compressor, rows.size()));
        c.data.resize(libdeflate_zlib_compress(compressor, rows.data(), rows.size(), c.data.data(), c.data.size()));
        libdeflate_free_compressor(compressor);
        c.data.insert(c.data.end(), tail.begin(), tail.end());
        c.crc = chunkCrc(c);
    }
    return pngOf(chunks);
}

// Damage that only the rows' own structure shows, beside the broken files above: the fast
// reader refuses it, and so then does a load.
TEST(ImageIO, FastPngReaderRefusesDamagedRows)
{
    PngDescription d { 16, 4, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, false, samples(16 * 4 * 4, 3, false), {}, {} };
    const Bytes png = encodePngWithFilters(d, 0);
    const size_t rowBytes = 1 + 16 * 4;
    const struct { const char* name; Bytes data; } cases[] = {
        { "unknown_filter_5", withRows(png, [&](Bytes& r) { r[rowBytes] = 5; }) },
        { "rows_one_byte_short", withRows(png, [](Bytes& r) { r.pop_back(); }) },
        { "rows_one_row_short", withRows(png, [&](Bytes& r) { r.resize(r.size() - rowBytes); }) },
        { "no_rows", withRows(png, [](Bytes& r) { r.clear(); }) },
        { "empty_idat", pngOf({ chunksOf(png)[0], { "IDAT", {}, chunkCrc({ "IDAT", {}, 0 }) }, chunksOf(png).back() }) },
        { "no_idat", pngOf({ chunksOf(png)[0], chunksOf(png).back() }) },
    };
    // Each of the readers refuses `data`; what they left in the image is given back.
    const auto everyReaderRefuses = [](const Bytes& data) {
        QDecodedImage image;
        std::string error;
        EXPECT_FALSE(qt_decodePng(QPngDecoder::Fast, data.data(), data.size(), &image, &error));
        EXPECT_FALSE(qt_decodePng(QPngDecoder::General, data.data(), data.size(), &image, &error));
        EXPECT_FALSE(qt_decodeImage(data.data(), data.size(), &image, &error));
        return image;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(everyReaderRefuses(c.data).isNull());
    }
    // More than the rows, or bytes after the stream inside the IDAT: libspng alone takes the
    // rows and ignores the rest, but the stream is not what the header announces, so every
    // reader refuses it.
    const struct { const char* name; Bytes data; } overlong[] = {
        { "rows_one_row_long", withRows(png, [&](Bytes& r) { r.resize(r.size() + rowBytes, 0); }) },
        { "bytes_after_the_stream", withRows(png, [](Bytes&) {}, { 0, 0, 0 }) },
    };
    for (const auto& c : overlong) {
        SCOPED_TRACE(c.name);
        everyReaderRefuses(c.data);
    }
}

// Files laid out otherwise than the project's encoder writes them (IHDR, one IDAT, IEND): one
// verdict whichever reader takes them, and when accepted, the picture's own pixels.
TEST(ImageIO, ChunkLayoutsGetOneVerdict)
{
    QPixelVector pixels(size_t(24) * 10);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = qRgba(int(i * 7 % 256), int(i * 3 % 256), 90, int(i % 3 == 0 ? 255 : i % 256));
    Bytes encoded;
    ASSERT_TRUE(qt_encodePng(pixels.data(), 24, 10, 24, &encoded));
    const std::vector<Chunk> base = chunksOf(encoded);
    ASSERT_EQ(base.size(), 3u);
    const Chunk ihdr = base[0], idat = base[1], iend = base[2];
    auto chunk = [](const char* type, Bytes data) {
        Chunk c { type, std::move(data), 0 };
        c.crc = chunkCrc(c);
        return c;
    };
    const Chunk text = chunk("tEXt", { 'T', 'i', 't', 'l', 'e', 0, 's', 'u', 'n' });
    const Chunk time = chunk("tIME", { 0x07, 0xe3, 1, 2, 3, 4, 5 });
    const Chunk privateAncillary = chunk("prVt", { 1, 2, 3 });
    const Chunk unknownCritical = chunk("ABCD", { 1, 2, 3 });
    const Chunk emptyIdat = chunk("IDAT", {});
    // The stream cut into IDATs of `piece` bytes.
    auto split = [&](size_t piece) {
        std::vector<Chunk> out;
        for (size_t at = 0; at < idat.data.size(); at += piece)
            out.push_back(chunk("IDAT", Bytes(idat.data.begin() + long(at),
                                              idat.data.begin() + long(std::min(idat.data.size(), at + piece)))));
        return out;
    };
    auto layout = [&](std::initializer_list<std::vector<Chunk>> parts) {
        std::vector<Chunk> all;
        for (const std::vector<Chunk>& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return pngOf(all);
    };
    std::vector<Chunk> halves = split(idat.data.size() / 2 + 1);
    halves.insert(halves.begin() + 1, emptyIdat);
    std::vector<Chunk> interrupted = split(idat.data.size() / 2 + 1);
    interrupted.insert(interrupted.begin() + 1, text);
    Bytes trailing = layout({ { ihdr, idat, iend } });
    trailing.insert(trailing.end(), { 0, 0, 0, 0 });
    enum Verdict { Accepted, Refused };
    const struct { const char* name; Bytes png; Verdict verdict; } cases[] = {
        { "as_written", encoded, Accepted },
        { "text_after_the_image_data", layout({ { ihdr, idat, text, iend } }), Accepted },
        { "time_and_private_chunk_after_the_image_data", layout({ { ihdr, idat, time, privateAncillary, iend } }), Accepted },
        { "text_before_the_image_data", layout({ { ihdr, text, idat, iend } }), Accepted },
        { "idat_split_in_one_byte_chunks", layout({ { ihdr }, split(1), { iend } }), Accepted },
        { "idat_split_in_many_chunks", layout({ { ihdr }, split(5), { iend } }), Accepted },
        { "zero_length_idat_first", layout({ { ihdr, emptyIdat, idat, iend } }), Accepted },
        { "zero_length_idat_between", layout({ { ihdr }, halves, { iend } }), Accepted },
        { "zero_length_idat_last", layout({ { ihdr, idat, emptyIdat, iend } }), Accepted },
        { "unknown_critical_chunk_before_the_image_data", layout({ { ihdr, unknownCritical, idat, iend } }), Refused },
        { "unknown_critical_chunk_after_the_image_data", layout({ { ihdr, idat, unknownCritical, iend } }), Refused },
        { "image_data_interrupted_by_text", layout({ { ihdr }, interrupted, { iend } }), Refused },
        { "iend_missing", layout({ { ihdr, idat } }), Refused },
        { "iend_missing_after_text", layout({ { ihdr, idat, text } }), Refused },
        { "bytes_after_iend", trailing, Accepted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDecodedImage fast, general, automatic;
        std::string error;
        const bool fastOk = qt_decodePng(QPngDecoder::Fast, c.png.data(), c.png.size(), &fast, &error);
        const bool generalOk = qt_decodePng(QPngDecoder::General, c.png.data(), c.png.size(), &general, &error);
        const bool automaticOk = qt_decodePng(QPngDecoder::Auto, c.png.data(), c.png.size(), &automatic, &error);
        EXPECT_EQ(generalOk, c.verdict == Accepted) << error;
        EXPECT_EQ(automaticOk, generalOk);
        EXPECT_TRUE(generalOk || !fastOk) << "taken by the fast reader only";
        if (fastOk) {
            EXPECT_TRUE(fast.pixels == pixels);
        }
        if (generalOk) {
            EXPECT_TRUE(general.pixels == pixels);
        }
        if (automaticOk) {
            EXPECT_TRUE(automatic.pixels == pixels);
        }
        else
            EXPECT_TRUE(automatic.isNull());
    }
}

// Pictures are bounded by their pixels, not their sides: long strips decode (the refused
// sizes are among the broken files).
TEST(ImageIO, LongStripsDecode)
{
    const struct { int w, h; } cases[] = { { 5000, 20 }, { 20, 5000 }, { 65536, 1 }, { 4097, 64 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PngDescription s { c.w, c.h, 8, SPNG_COLOR_TYPE_GRAYSCALE, false, Bytes(size_t(c.w) * size_t(c.h), 30), {}, {} };
        s.raw.back() = 200;
        const QPixmap back = decode(encodePng(s));
        ASSERT_EQ(back.width(), c.w);
        ASSERT_EQ(back.height(), c.h);
        EXPECT_EQ(hex(back.pixel(c.w - 1, c.h - 1)), hex(qRgb(200, 200, 200)));
        EXPECT_EQ(hex(back.pixel(0, 0)), hex(qRgb(30, 30, 30)));
    }
}

} // namespace

// ---- compressed streams that zlib refuses and libdeflate takes ---------------------------------

namespace {

// Bits as deflate packs them: the first bit in the lowest place of each byte; Huffman codes
// go most significant bit first.
struct BitWriter
{
    Bytes bytes;
    unsigned used { 8 };
    void bits(uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= uint8_t(((value >> i) & 1u) << used++);
        }
    }
    void code(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            bits((code >> i) & 1u, 1);
    }
};

// The canonical code words of a table of lengths.
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {};
    for (int l : lengths)
        ++count[l];
    count[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (int l = 1; l < 16; ++l) {
        code = (code + uint32_t(count[l - 1])) << 1;
        next[l] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

struct CodeLengthSymbol
{
    int symbol;
    unsigned extraBits;
    uint32_t extra;
};

// A zlib stream of one dynamic block: the code-length code (lengths for the 19 symbols), the
// sequence of code lengths it writes, the literal/length and distance lengths that sequence
// means, and the literals to write before the end of the block.
Bytes dynamicStream(unsigned nlen, unsigned ndist, const std::vector<int>& codeLengthLengths,
                    const std::vector<CodeLengthSymbol>& sequence, const std::vector<int>& literalLengths,
                    const Bytes& literals)
{
    static const int order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    BitWriter w;
    w.bits(1, 1); // last block
    w.bits(2, 2); // dynamic codes
    w.bits(nlen - 257, 5);
    w.bits(ndist - 1, 5);
    w.bits(19 - 4, 4);
    for (int s : order)
        w.bits(uint32_t(codeLengthLengths[size_t(s)]), 3);
    const std::vector<uint32_t> clen = canonicalCodes(codeLengthLengths);
    for (const CodeLengthSymbol& c : sequence) {
        w.code(clen[size_t(c.symbol)], unsigned(codeLengthLengths[size_t(c.symbol)]));
        w.bits(c.extra, c.extraBits);
    }
    const std::vector<uint32_t> lit = canonicalCodes(literalLengths);
    for (uint8_t b : literals)
        w.code(lit[b], unsigned(literalLengths[b]));
    w.code(lit[256], unsigned(literalLengths[256]));
    // The zlib header, the block, the Adler-32 (reserved whole: GCC 12 warns of a bound it
    // imagines when a two-byte vector grows by insert).
    Bytes stream;
    stream.reserve(2 + w.bytes.size() + 4);
    stream.push_back(0x78);
    stream.push_back(0x01);
    stream.insert(stream.end(), w.bytes.begin(), w.bytes.end());
    appendBigEndian(stream, libdeflate_adler32(1, literals.data(), literals.size()));
    return stream;
}

} // namespace

// A 2x1 grey picture (rows: filter 0, then the two samples 65 and 0) whose one dynamic block
// has codes that libdeflate takes and zlib refuses. Both readers refuse each, so that a picture
// is shown or not whichever takes it; the sound stream beside them is taken by both.
TEST(ImageIO, StreamsZlibRefusesAreRefusedByBothReaders)
{
    const Bytes rows { 0, 65, 0 };
    // Literal/length lengths: 0 and 65 and the end of block, as `lengths` gives them.
    auto literalLengths = [](int zero, int a, int end, unsigned nlen) {
        std::vector<int> l(nlen, 0);
        l[0] = zero;
        l[65] = a;
        l[256] = end;
        return l;
    };
    std::vector<int> clen(19, 0);
    clen[1] = clen[2] = clen[17] = clen[18] = 2; // four symbols, a complete code
    // The lengths of 0 and 65, the runs of zeros, the end of block's, then the distances'.
    auto sequence = [](int zero, int a, int end, std::vector<CodeLengthSymbol> tail) {
        std::vector<CodeLengthSymbol> s { { zero, 0, 0 }, { 18, 7, 64 - 11 }, { a, 0, 0 },
                                          { 18, 7, 138 - 11 }, { 18, 7, 52 - 11 }, { end, 0, 0 } };
        s.insert(s.end(), tail.begin(), tail.end());
        return s;
    };
    const struct { const char* name; Bytes stream; bool sound; bool libdeflateTakes; } cases[] = {
        { "sound", dynamicStream(257, 1, clen, sequence(1, 2, 2, { { 1, 0, 0 } }), literalLengths(1, 2, 2, 257), rows),
          true, true },
        // Three code words of length 2: a quarter of the code space unused.
        { "incomplete_literal_code",
          dynamicStream(257, 1, clen, sequence(2, 2, 2, { { 1, 0, 0 } }), literalLengths(2, 2, 2, 257), rows), false,
          false },
        // Two distance lengths, then a run of three zeros where one length is left.
        { "repeat_past_the_table",
          dynamicStream(257, 2, clen, sequence(1, 2, 2, { { 1, 0, 0 }, { 17, 3, 0 } }), literalLengths(1, 2, 2, 257),
                        rows),
          false, true },
        // 287 literal/length codes, one more than the format has symbols for.
        { "too_many_length_codes",
          dynamicStream(287, 1, clen, sequence(1, 2, 2, { { 18, 7, 30 - 11 }, { 1, 0, 0 } }),
                        literalLengths(1, 2, 2, 287), rows),
          false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(16);
        size_t n = 0;
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        const libdeflate_result rc = libdeflate_zlib_decompress(d, c.stream.data(), c.stream.size(), out.data(), out.size(), &n);
        libdeflate_free_decompressor(d);
        // libdeflate alone takes the last two: only the walk tells them from the sound one.
        EXPECT_EQ(rc == LIBDEFLATE_SUCCESS, c.libdeflateTakes);
        if (rc == LIBDEFLATE_SUCCESS) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(n)), rows);
        }
        const Bytes png = pngOf({ chunksOf(pngWithHeader(2, 1, c.stream, SPNG_COLOR_TYPE_GRAYSCALE)) });
        QDecodedImage fast, general, automatic;
        EXPECT_EQ(qt_decodePng(QPngDecoder::Fast, png.data(), png.size(), &fast), c.sound);
        EXPECT_EQ(qt_decodePng(QPngDecoder::General, png.data(), png.size(), &general), c.sound);
        EXPECT_EQ(qt_decodePng(QPngDecoder::Auto, png.data(), png.size(), &automatic), c.sound);
        if (c.sound) {
            EXPECT_EQ(hex(general.pixels[0]), hex(qRgb(65, 65, 65)));
        }
    }
}
