#include "qimageio_p.h"

#include "qinflatecheck_p.h"

#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

bool withinLimits(unsigned long w, unsigned long h, std::string* error)
{
    if (w == 0 || h == 0) {
        setError(error, "image has no pixels");
        return false;
    }
    // The bound is the memory the pixels take, not the length of a side: a picture far wider
    // than the screen but a few rows high is cut when drawn, not refused.
    if (w > QImageLimits::MaxPixels || h > QImageLimits::MaxPixels
        || size_t(w) * size_t(h) > QImageLimits::MaxPixels) {
        setError(error, "image of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the size limits");
        return false;
    }
    return true;
}

// ---- PNG ----------------------------------------------------------------------------------

struct SpngCtx
{
    spng_ctx* ctx;
    explicit SpngCtx(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngCtx() { spng_ctx_free(ctx); }
    SpngCtx(const SpngCtx&) = delete;
    SpngCtx& operator=(const SpngCtx&) = delete;
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SSSE3__)
// With SSSE3 (every x86-64 CPU of the last fifteen years, but not the baseline the code is
// built for) one byte shuffle moves red and blue of four pixels, where SSE2 takes six
// operations. Converts whole groups of four and returns how many pixels that was.
__attribute__((target("ssse3"))) size_t rgbaToArgbSsse3(const uchar* in, QRgb* out, size_t n)
{
    typedef char Bytes16 __attribute__((vector_size(16)));
    typedef long long Words2 __attribute__((vector_size(16), aligned(1)));
    const Bytes16 order = { 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15 };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Words2 v = *reinterpret_cast<const Words2*>(in + i * 4);
        *reinterpret_cast<Words2*>(out + i) = Words2(__builtin_ia32_pshufb128(Bytes16(v), order));
    }
    return i;
}
bool haveSsse3()
{
    // Before main the CPU's features may not have been read yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
const bool g_haveSsse3 = haveSsse3();
#endif

// RGBA bytes as libspng writes them to 0xAARRGGBB. Read as a host-order word on a little-endian
// machine the bytes are 0xAABBGGRR, so only red and blue trade places.
void rgbaToArgb(const uchar* in, QRgb* out, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < n; ++i) {
        const uchar* p = in + i * 4;
        out[i] = qRgba(p[0], p[1], p[2], p[3]);
    }
#else
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SSSE3__)
    if (g_haveSsse3)
        i = rgbaToArgbSsse3(in, out, n);
#endif
#if defined(__SSE2__) || defined(__ARM_NEON)
    // The same expression on four words at once; the compiler's own vectoriser leaves the
    // loop alone at -O2, since in and out could overlap.
    using U32x4 = uint32_t __attribute__((vector_size(16)));
    for (; i + 4 <= n; i += 4) {
        U32x4 v;
        std::memcpy(&v, in + i * 4, sizeof v);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(out + i, &v, sizeof v);
    }
#endif
#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
    // Where a word cannot be loaded from any address (ARMv5), the four-byte memcpy of an
    // unaligned row is a call per pixel; four byte loads put together in the new order take
    // seven instructions.
    for (; i < n; ++i) {
        const uchar* p = in + i * 4;
        out[i] = (QRgb(p[3]) << 24) | (QRgb(p[0]) << 16) | (QRgb(p[1]) << 8) | QRgb(p[2]);
    }
#else
    for (; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, in + i * 4, 4);
        out[i] = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
    }
#endif
#endif
}

// Whether the complete IEND chunk (length 0, type, CRC) occurs in the data; it is searched from
// the end because bytes may follow it.
bool endsWithIend(const uchar* data, size_t size)
{
    static const uchar iend[12] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82 };
    for (size_t end = size; end >= sizeof iend; --end) {
        if (std::memcmp(data + end - sizeof iend, iend, sizeof iend) == 0)
            return true;
    }
    return false;
}

bool pngFailed(int rc, std::string* error)
{
    setError(error, std::string("PNG: ") + spng_strerror(rc));
    return false;
}

uint32_t readBigEndian32(const uchar* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The bytes the compressed stream of a picture with this header must give: each row (of each
// interlace pass) with its filter byte.
size_t inflatedPngSize(const spng_ihdr& ihdr)
{
    static const unsigned channelsOf[7] = { 1, 0, 3, 1, 2, 0, 4 };
    const size_t bitsPerPixel = size_t(channelsOf[ihdr.color_type < 7 ? ihdr.color_type : 1]) * ihdr.bit_depth;
    auto rows = [&](size_t w, size_t h) { return w && h ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0; };
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE)
        return rows(ihdr.width, ihdr.height);
    const size_t w = ihdr.width, h = ihdr.height;
    return rows((w + 7) / 8, (h + 7) / 8) + rows((w + 3) / 8, (h + 7) / 8) + rows((w + 3) / 4, (h + 3) / 8)
        + rows((w + 1) / 4, (h + 3) / 4) + rows((w + 1) / 2, (h + 1) / 4) + rows(w / 2, (h + 1) / 2) + rows(w, h / 2);
}

// libspng stops inflating once it has the last row, so the end of the stream (its last codes
// and its Adler-32) would go unread and a damaged stream could be shown. Here the whole stream
// of the IDAT chunks (whose CRCs libspng has checked) is inflated again through a small buffer
// to its end, with its checksum, and walked as the fast reader walks it, so that both readers
// refuse the same streams.
bool compressedStreamSound(const uchar* data, size_t size, const spng_ihdr& ihdr, std::string* error)
{
    std::vector<uchar> stream;
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = readBigEndian32(data + at);
        if (length > size - at - 12)
            break;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
        at += 12 + size_t(length);
    }
    z_stream z {};
    if (inflateInit(&z) != Z_OK) {
        setError(error, "out of memory");
        return false;
    }
    const size_t expected = inflatedPngSize(ihdr);
    uchar buffer[16384];
    size_t inflated = 0;
    int rc = Z_OK;
    z.next_in = stream.data();
    z.avail_in = uInt(stream.size());
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        inflated += sizeof buffer - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_out == 0)
            rc = Z_OK;
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0 && inflated == expected;
    inflateEnd(&z);
    if (!whole || !qt_zlibStreamIsSound(stream.data(), stream.size())) {
        setError(error, "PNG: compressed data damaged or of the wrong length");
        return false;
    }
    return true;
}

bool decodePngGeneral(const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    SpngCtx png(0);
    if (!png.ctx) {
        setError(error, "out of memory");
        return false;
    }
    spng_set_image_limits(png.ctx, QImageLimits::MaxPixels, QImageLimits::MaxPixels);
    spng_set_chunk_limits(png.ctx, QImageLimits::MaxPngChunkBytes, QImageLimits::MaxPngChunkCacheBytes);
    // A damaged ancillary chunk fails the file too: it is a damaged download, whatever the
    // pixels look like.
    spng_set_crc_action(png.ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    int rc = spng_set_png_buffer(png.ctx, data, size);
    spng_ihdr ihdr {};
    if (rc == 0)
        rc = spng_get_ihdr(png.ctx, &ihdr);
    if (rc != 0)
        return pngFailed(rc, error);
    if (!withinLimits(ihdr.width, ihdr.height, error))
        return false;
    const size_t w = ihdr.width, h = ihdr.height;
    size_t len = 0;
    rc = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &len);
    if (rc != 0 || len != w * h * 4) {
        setError(error, std::string("PNG: ") + (rc ? spng_strerror(rc) : "unexpected decoded size"));
        return false;
    }
    // Every pixel is written below, so the buffer is not cleared first.
    QPixelVector pixels(w * h);
    rc = spng_decode_image(png.ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (rc != 0)
        return pngFailed(rc, error);
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        // Row by row through a buffer that stays in the cache, converted as it comes: one
        // pass over the picture's memory.
        std::vector<uchar> row(w * 4);
        do {
            spng_row_info info {};
            rc = spng_get_row_info(png.ctx, &info);
            if (rc == 0)
                rc = spng_decode_row(png.ctx, row.data(), row.size());
            if (rc == 0 || rc == SPNG_EOI)
                rgbaToArgb(row.data(), pixels.data() + size_t(info.row_num) * w, w);
        } while (rc == 0);
    } else {
        // Each pass writes its pixels into the full rows they belong to, so the rows are
        // decoded in place as RGBA and converted once every pass is done.
        uchar* bytes = reinterpret_cast<uchar*>(pixels.data());
        do {
            spng_row_info info {};
            rc = spng_get_row_info(png.ctx, &info);
            if (rc == 0)
                rc = spng_decode_row(png.ctx, bytes + size_t(info.row_num) * w * 4, w * 4);
        } while (rc == 0);
        if (rc == SPNG_EOI)
            rgbaToArgb(bytes, pixels.data(), w * h);
    }
    if (rc != SPNG_EOI)
        return pngFailed(rc, error);
    // The rows can all be there before the stream's Adler-32, the last IDAT's CRC or the
    // chunks up to IEND have been read: a file damaged or cut there would otherwise show.
    rc = spng_decode_chunks(png.ctx);
    if (rc != 0)
        return pngFailed(rc, error);
    // libspng stops at IEND's type without reading its CRC, so a file cut inside those last
    // four bytes would pass. IEND is always the same twelve bytes; it must be there whole.
    if (!endsWithIend(data, size)) {
        setError(error, "PNG: data ends inside the IEND chunk");
        return false;
    }
    if (!compressedStreamSound(data, size, ihdr, error))
        return false;
    out->width = int(w);
    out->height = int(h);
    out->pixels.swap(pixels);
    return true;
}

// The fast reader: the whole compressed stream inflated at once by libdeflate, several times
// faster than zlib's inflate a row at a time, which is most of a decode. It is stricter than
// libspng everywhere (a file it is unsure of goes to libspng, which then accepts or refuses
// it), so its checks only have to be sufficient, never the same as libspng's.

struct PngChunk
{
    uint32_t length { 0 };
    const uchar* type { nullptr };
    const uchar* data { nullptr };

    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The chunk at `*at`, its length within the limits and the data and its CRC-32 right; `*at`
// then names the next one.
bool nextPngChunk(const uchar* data, size_t size, size_t* at, PngChunk* chunk, std::string* error)
{
    if (size - *at < 12) {
        setError(error, "PNG: data ends inside a chunk");
        return false;
    }
    const uchar* p = data + *at;
    chunk->length = readBigEndian32(p);
    if (chunk->length > QImageLimits::MaxPngChunkBytes || chunk->length > size - *at - 12) {
        setError(error, "PNG: chunk too long");
        return false;
    }
    chunk->type = p + 4;
    chunk->data = p + 8;
    if (libdeflate_crc32(0, chunk->type, 4 + size_t(chunk->length)) != readBigEndian32(chunk->data + chunk->length)) {
        setError(error, "PNG: chunk checksum mismatch");
        return false;
    }
    *at += 12 + size_t(chunk->length);
    return true;
}

struct DeflateDecompressor
{
    libdeflate_decompressor* decompressor { libdeflate_alloc_decompressor() };
    DeflateDecompressor() = default;
    ~DeflateDecompressor() { libdeflate_free_decompressor(decompressor); }
    DeflateDecompressor(const DeflateDecompressor&) = delete;
    DeflateDecompressor& operator=(const DeflateDecompressor&) = delete;
};

uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes a row's filter in place. `prev` is the row above, already unfiltered, or null for the
// first row (whose row above counts as zeros).
template<size_t Bpp>
bool unfilterRow(uint8_t filter, uint8_t* cur, const uint8_t* prev, size_t n)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = Bpp; i < n; ++i)
            cur[i] = uint8_t(cur[i] + cur[i - Bpp]);
        return true;
    case 2:
        if (prev)
            for (size_t i = 0; i < n; ++i)
                cur[i] = uint8_t(cur[i] + prev[i]);
        return true;
    case 3:
        if (prev) {
            for (size_t i = 0; i < Bpp; ++i)
                cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
            for (size_t i = Bpp; i < n; ++i)
                cur[i] = uint8_t(cur[i] + ((unsigned(cur[i - Bpp]) + prev[i]) >> 1));
        } else {
            for (size_t i = Bpp; i < n; ++i)
                cur[i] = uint8_t(cur[i] + (cur[i - Bpp] >> 1));
        }
        return true;
    case 4:
        if (prev) {
            for (size_t i = 0; i < Bpp; ++i)
                cur[i] = uint8_t(cur[i] + prev[i]);
            for (size_t i = Bpp; i < n; ++i)
                cur[i] = uint8_t(cur[i] + paeth(cur[i - Bpp], prev[i], prev[i - Bpp]));
        } else {
            // With zeros above, Paeth's predictor is the left neighbour: Sub.
            for (size_t i = Bpp; i < n; ++i)
                cur[i] = uint8_t(cur[i] + cur[i - Bpp]);
        }
        return true;
    default:
        return false;
    }
}

void greyToArgb(const uchar* in, QRgb* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = 0xff000000u | (QRgb(in[i]) * 0x010101u);
}

void greyAlphaToArgb(const uchar* in, QRgb* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = (QRgb(in[2 * i + 1]) << 24) | (QRgb(in[2 * i]) * 0x010101u);
}

void rgbToArgb(const uchar* in, QRgb* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = qRgb(in[3 * i], in[3 * i + 1], in[3 * i + 2]);
}

template<size_t Bpp>
bool unfilterAndConvert(uchar* filtered, size_t w, size_t h, QRgb* pixels,
                        void (*convert)(const uchar*, QRgb*, size_t))
{
    const size_t rowBytes = w * Bpp;
    const uchar* prev = nullptr;
    for (size_t y = 0; y < h; ++y) {
        uchar* row = filtered + y * (rowBytes + 1);
        if (!unfilterRow<Bpp>(row[0], row + 1, prev, rowBytes))
            return false;
        convert(row + 1, pixels + y * w, w);
        prev = row + 1;
    }
    return true;
}

#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
// RGBA where bytes are loaded one at a time (ARMv5): for the rows filtered with None, Sub or
// Up, which are most of a screen's picture, each byte is unfiltered in a register and the
// pixel put together from the registers, instead of a store and a second load per byte for
// the conversion. The unfiltered bytes are stored back only when the next row's filter reads
// the row above (Up, Average, Paeth). Other filters take the general path.
// One unfiltered RGBA pixel out as ARGB; kept in the row too when the next row is filtered
// against it.
template<bool Keep>
inline void putUnfiltered(uchar* cur, QRgb* out, unsigned r, unsigned g, unsigned b, unsigned a)
{
    *out = (a << 24) | (r << 16) | (g << 8) | b;
    if (Keep) {
        cur[0] = uchar(r);
        cur[1] = uchar(g);
        cur[2] = uchar(b);
        cur[3] = uchar(a);
    }
}

template<bool Keep>
void subRowToArgb(uchar* cur, QRgb* out, size_t w)
{
    unsigned r = 0, g = 0, b = 0, a = 0;
    for (size_t x = 0; x < w; ++x, cur += 4) {
        r = (r + cur[0]) & 0xffu;
        g = (g + cur[1]) & 0xffu;
        b = (b + cur[2]) & 0xffu;
        a = (a + cur[3]) & 0xffu;
        putUnfiltered<Keep>(cur, out + x, r, g, b, a);
    }
}

template<bool Keep>
void upRowToArgb(uchar* cur, const uchar* above, QRgb* out, size_t w)
{
    for (size_t x = 0; x < w; ++x, cur += 4, above += 4) {
        const unsigned r = (cur[0] + above[0]) & 0xffu, g = (cur[1] + above[1]) & 0xffu;
        const unsigned b = (cur[2] + above[2]) & 0xffu, a = (cur[3] + above[3]) & 0xffu;
        putUnfiltered<Keep>(cur, out + x, r, g, b, a);
    }
}

bool unfilterAndConvertRgba(uchar* filtered, size_t w, size_t h, QRgb* pixels)
{
    const size_t rowBytes = w * 4;
    const uchar* prev = nullptr;
    for (size_t y = 0; y < h; ++y) {
        uchar* row = filtered + y * (rowBytes + 1);
        const uint8_t filter = row[0];
        uchar* cur = row + 1;
        QRgb* out = pixels + y * w;
        const bool keep = y + 1 < h && row[rowBytes + 1] >= 2;
        if (filter == 0) {
            for (size_t x = 0; x < w; ++x, cur += 4)
                out[x] = (QRgb(cur[3]) << 24) | (QRgb(cur[0]) << 16) | (QRgb(cur[1]) << 8) | QRgb(cur[2]);
        } else if (filter == 1 || (filter == 2 && prev)) {
            if (filter == 1 && keep)
                subRowToArgb<true>(cur, out, w);
            else if (filter == 1)
                subRowToArgb<false>(cur, out, w);
            else if (keep)
                upRowToArgb<true>(cur, prev, out, w);
            else
                upRowToArgb<false>(cur, prev, out, w);
        } else {
            if (!unfilterRow<4>(filter, cur, prev, rowBytes))
                return false;
            rgbaToArgb(cur, out, w);
        }
        prev = row + 1;
    }
    return true;
}
#endif

// What the fast reader takes of a header: the size and the bytes per pixel of its four forms.
struct FastPngHeader
{
    size_t width { 0 };
    size_t height { 0 };
    size_t bpp { 0 };
};

// The signature, then IHDR first, in a form the fast reader takes; `*at` then names the chunk
// after IHDR.
bool readFastPngHeader(const uchar* data, size_t size, size_t* at, FastPngHeader* header, std::string* error)
{
    static const uchar signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (size < 8 || std::memcmp(data, signature, 8) != 0) {
        setError(error, "PNG: no signature");
        return false;
    }
    *at = 8;
    PngChunk chunk;
    if (!nextPngChunk(data, size, at, &chunk, error))
        return false;
    if (!chunk.is("IHDR") || chunk.length != 13) {
        setError(error, "PNG: no header first");
        return false;
    }
    const uint32_t width = readBigEndian32(chunk.data), height = readBigEndian32(chunk.data + 4);
    const uint8_t bitDepth = chunk.data[8], colorType = chunk.data[9];
    if (width > 0x7fffffffu || height > 0x7fffffffu || !withinLimits(width, height, error))
        return false;
    size_t bpp = 0;
    switch (colorType) {
    case 0: bpp = 1; break;
    case 2: bpp = 3; break;
    case 4: bpp = 2; break;
    case 6: bpp = 4; break;
    }
    // Compression, filter method and interlacing: 0 is the only value of the first two and
    // no interlacing.
    if (bitDepth != 8 || bpp == 0 || chunk.data[10] != 0 || chunk.data[11] != 0 || chunk.data[12] != 0) {
        setError(error, "PNG: a form the fast reader does not take");
        return false;
    }
    header->width = width;
    header->height = height;
    header->bpp = bpp;
    return true;
}

// The IDAT chunks, one after another from `at`, then IEND and nothing after it. The stream is
// handed over in place when it is one chunk, as the encoder here writes a picture of a
// screen's size; several are joined in `joined`.
bool gatherFastPngStream(const uchar* data, size_t size, size_t at, std::vector<uchar>* joined,
                         const uchar** stream, size_t* streamSize, std::string* error)
{
    *stream = nullptr;
    *streamSize = 0;
    PngChunk chunk;
    for (;;) {
        if (!nextPngChunk(data, size, &at, &chunk, error))
            return false;
        if (!chunk.is("IDAT"))
            break;
        if (!*stream) {
            *stream = chunk.data;
            *streamSize = chunk.length;
            continue;
        }
        if (joined->empty())
            joined->assign(*stream, *stream + *streamSize);
        joined->insert(joined->end(), chunk.data, chunk.data + chunk.length);
        *stream = joined->data();
        *streamSize = joined->size();
    }
    if (!*stream || *streamSize == 0 || !chunk.is("IEND") || chunk.length != 0 || at != size) {
        setError(error, "PNG: chunks the fast reader does not take");
        return false;
    }
    return true;
}

// Inflates the stream into `filtered`, which must take exactly the filtered rows.
// libdeflate checks the zlib header and the Adler-32 of what it inflated. A stream that gives
// more or fewer bytes than the rows hold, or ends before the data does, fails, and so does
// one that zlib would refuse (qinflatecheck_p.h), as the general path does.
bool inflateFastPngRows(const uchar* stream, size_t streamSize, uchar* filtered, size_t filteredSize,
                        std::string* error)
{
    DeflateDecompressor inflater;
    if (!inflater.decompressor) {
        setError(error, "out of memory");
        return false;
    }
    size_t streamUsed = 0, inflated = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(inflater.decompressor, stream, streamSize, filtered,
                                                               filteredSize, &streamUsed, &inflated);
    if (rc != LIBDEFLATE_SUCCESS || streamUsed != streamSize || inflated != filteredSize
        || !qt_zlibStreamIsSound(stream, streamSize)) {
        setError(error, "PNG: compressed data damaged or of the wrong length");
        return false;
    }
    return true;
}

// Each row unfiltered and converted to the pixels, by the row loop of the form. Out of line:
// inlined into decodePngFast, GCC's armel code for the row loops took 2.5 % more instructions
// (3.13 M against 3.05 M for a 240x320 overlay, more than libspng's 3.06 M); x86's is the same
// either way.
__attribute__((noinline)) bool unfilterFastPngRows(size_t bpp, uchar* filtered, size_t w, size_t h, QRgb* pixels, std::string* error)
{
    bool ok = false;
    switch (bpp) {
    case 1: ok = unfilterAndConvert<1>(filtered, w, h, pixels, greyToArgb); break;
    case 2: ok = unfilterAndConvert<2>(filtered, w, h, pixels, greyAlphaToArgb); break;
    case 3: ok = unfilterAndConvert<3>(filtered, w, h, pixels, rgbToArgb); break;
#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
    case 4: ok = unfilterAndConvertRgba(filtered, w, h, pixels); break;
#else
    case 4: ok = unfilterAndConvert<4>(filtered, w, h, pixels, rgbaToArgb); break;
#endif
    }
    if (!ok)
        setError(error, "PNG: unknown row filter");
    return ok;
}

bool decodePngFast(const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    size_t at = 0;
    FastPngHeader header;
    if (!readFastPngHeader(data, size, &at, &header, error))
        return false;
    const uchar* stream = nullptr;
    size_t streamSize = 0;
    std::vector<uchar> joined;
    if (!gatherFastPngStream(data, size, at, &joined, &stream, &streamSize, error))
        return false;

    // The rows are inflated into the end of the pixel buffer and each is converted to the
    // pixels at its start once unfiltered, so the picture needs no second buffer. Row y's
    // pixels end at 4·w·(y+1); they must not reach row y's own filtered bytes, which the next
    // row's filter reads: the gap in front of the rows (`offset`) is what the worst row needs,
    // the first when a filtered row is longer than a row of pixels, the last otherwise.
    const size_t w = header.width, h = header.height;
    const size_t rowBytes = w * header.bpp;
    const size_t filteredSize = h * (rowBytes + 1);
    const size_t offset = rowBytes + 1 >= 4 * w ? 4 * w - 1 : 4 * w * h - (h - 1) * (rowBytes + 1) - 1;
    const size_t totalBytes = offset + filteredSize;
    QPixelVector pixels((totalBytes + 3) / 4);
    uchar* filtered = reinterpret_cast<uchar*>(pixels.data()) + offset;
    if (!inflateFastPngRows(stream, streamSize, filtered, filteredSize, error)
        || !unfilterFastPngRows(header.bpp, filtered, w, h, pixels.data(), error))
        return false;
    pixels.resize(w * h);
    out->width = int(w);
    out->height = int(h);
    out->pixels.swap(pixels);
    return true;
}

bool decodePng(QPngDecoder decoder, const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    switch (decoder) {
    case QPngDecoder::General:
        return decodePngGeneral(data, size, out, error);
    case QPngDecoder::Fast:
        return decodePngFast(data, size, out, error);
    case QPngDecoder::Auto:
        break;
    }
    // The general decoder's verdict and reason are the ones that count for a file the fast
    // reader does not take.
    return decodePngFast(data, size, out, nullptr) || decodePngGeneral(data, size, out, error);
}

// ---- JPEG ---------------------------------------------------------------------------------

// libjpeg reports errors through a callback that must not return; we jump back to the
// decoder's frame. Warnings (a truncated file is padded with a warning) are failures too.
struct JpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    // The manager is the first member of a JpegError, so this is a pointer to the whole one,
    // aligned as that is (jmp_buf wants 8 bytes on ARM, the manager alone only 4).
    JpegError* err = static_cast<JpegError*>(static_cast<void*>(cinfo->err));
    err->mgr.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0) // -1 is a warning; 0 and up are trace messages
        jpegErrorExit(cinfo);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kJpegArgbSpace = JCS_EXT_ARGB;
#else
// 0xAARRGGBB stored little-endian is the byte sequence B, G, R, A.
constexpr J_COLOR_SPACE kJpegArgbSpace = JCS_EXT_BGRA;
#endif

// Separate function so that nothing with a destructor lives in the frame that longjmp
// returns to, apart from `pixels`, which belongs to the caller.
bool decodeJpegInto(const uchar* data, size_t size, unsigned coverWidth, unsigned coverHeight, QPixelVector& pixels,
                    int* width, int* height, std::string* error)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegEmitMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        setError(error, std::string("JPEG: ") + err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = QImageLimits::MaxJpegWorkBytes;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!withinLimits(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = kJpegArgbSpace;
    // libjpeg scales by n/8 in its inverse DCT, working only the coefficients that the smaller
    // picture needs: the smallest scale whose output still covers the box.
    unsigned expectedWidth = cinfo.image_width, expectedHeight = cinfo.image_height;
    if (coverWidth > 0 && coverHeight > 0) {
        cinfo.scale_denom = 8;
        for (unsigned num = 1; num <= 8; ++num) {
            cinfo.scale_num = num;
            jpeg_calc_output_dimensions(&cinfo);
            if (cinfo.output_width >= coverWidth && cinfo.output_height >= coverHeight)
                break;
        }
        expectedWidth = cinfo.output_width;
        expectedHeight = cinfo.output_height;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != expectedWidth || cinfo.output_height != expectedHeight || cinfo.output_width == 0
        || cinfo.output_height == 0 || cinfo.output_components != 4) {
        setError(error, "JPEG: unexpected output format");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    pixels.resize(size_t(cinfo.output_width) * size_t(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            setError(error, "JPEG: data ends early");
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    *width = int(cinfo.output_width);
    *height = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool decodeJpeg(const uchar* data, size_t size, unsigned coverWidth, unsigned coverHeight, QDecodedImage* out,
                std::string* error)
{
    if (size > QImageLimits::MaxFileBytes) {
        setError(error, "JPEG: data too large");
        return false;
    }
    QPixelVector pixels;
    int w = 0, h = 0;
    if (!decodeJpegInto(data, size, coverWidth, coverHeight, pixels, &w, &h, error))
        return false;
    out->width = w;
    out->height = h;
    out->pixels.swap(pixels);
    return true;
}

} // namespace

QImageFormat qt_detectImageFormat(const uchar* data, size_t size)
{
    static const uchar pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (!data)
        return QImageFormat::Unknown;
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return QImageFormat::Png;
    // SOI marker followed by the start of another marker.
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return QImageFormat::Jpeg;
    return QImageFormat::Unknown;
}

bool qt_decodeImage(const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    return qt_decodeImageToCover(data, size, 0, 0, out, error);
}

bool qt_decodeImageToCover(const uchar* data, size_t size, int coverWidth, int coverHeight, QDecodedImage* out,
                           std::string* error)
{
    *out = QDecodedImage();
    QDecodedImage result;
    bool ok = false;
    switch (qt_detectImageFormat(data, size)) {
    case QImageFormat::Png:
        ok = decodePng(QPngDecoder::Auto, data, size, &result, error);
        break;
    case QImageFormat::Jpeg:
        ok = decodeJpeg(data, size, coverWidth > 0 ? unsigned(coverWidth) : 0u, coverHeight > 0 ? unsigned(coverHeight) : 0u,
                        &result, error);
        break;
    case QImageFormat::Unknown:
        setError(error, size == 0 ? "empty data" : "not a PNG or JPEG image");
        break;
    }
    if (ok)
        *out = std::move(result);
    return ok;
}

bool qt_decodePng(QPngDecoder decoder, const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    *out = QDecodedImage();
    QDecodedImage result;
    if (!data || !decodePng(decoder, data, size, &result, error)) {
        if (!data)
            setError(error, "empty data");
        return false;
    }
    *out = std::move(result);
    return true;
}

bool qt_encodePng(const QRgb* pixels, int width, int height, int stride, std::vector<uchar>* out,
                  std::string* error)
{
    out->clear();
    if (!pixels || width <= 0 || height <= 0 || stride < width) {
        setError(error, "no pixels to encode");
        return false;
    }
    std::vector<uchar> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = pixels + ptrdiff_t(y) * stride;
        uchar* o = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            o[0] = uchar(qRed(p));
            o[1] = uchar(qGreen(p));
            o[2] = uchar(qBlue(p));
            o[3] = uchar(qAlpha(p));
            o += 4;
        }
    }
    SpngCtx png(SPNG_CTX_ENCODER);
    if (!png.ctx) {
        setError(error, "out of memory");
        return false;
    }
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr {};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int rc = spng_set_ihdr(png.ctx, &ihdr);
    if (rc == 0)
        rc = spng_encode_image(png.ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (rc != 0) {
        setError(error, std::string("PNG: ") + spng_strerror(rc));
        return false;
    }
    size_t len = 0;
    void* buf = spng_get_png_buffer(png.ctx, &len, &rc);
    if (!buf || rc != 0) {
        std::free(buf);
        setError(error, std::string("PNG: ") + spng_strerror(rc));
        return false;
    }
    const uchar* bytes = static_cast<const uchar*>(buf);
    out->assign(bytes, bytes + len);
    std::free(buf);
    return true;
}

bool qt_readImageFile(const char* path, std::vector<uchar>* out, std::string* error)
{
    out->clear();
    if (!path || !*path) {
        setError(error, "no file name");
        return false;
    }
    // O_NONBLOCK so that opening a FIFO with no writer cannot block before the check below;
    // reads from a regular file ignore it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, std::string(path) + ": " + std::strerror(errno));
        return false;
    }
    struct stat st;
    // Only regular files: a FIFO or a device could block or never end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, std::string(path) + ": not a regular file");
        ::close(fd);
        return false;
    }
    if (st.st_size < 0 || size_t(st.st_size) > QImageLimits::MaxFileBytes) {
        setError(error, std::string(path) + ": file too large");
        ::close(fd);
        return false;
    }
    std::vector<uchar> data(size_t(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            setError(error, std::string(path) + ": " + std::strerror(err));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break; // the file shrank meanwhile: decode what there is
        done += size_t(n);
    }
    ::close(fd);
    data.resize(done);
    out->swap(data);
    return true;
}

bool qt_writeFile(const char* path, const std::vector<uchar>& data, std::string* error)
{
    if (!path || !*path) {
        setError(error, "no file name");
        return false;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        setError(error, std::string(path) + ": " + std::strerror(errno));
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        setError(error, std::string(path) + ": write failed");
        std::remove(path);
    }
    return ok;
}
