/*
 * Builds PNG and JPEG files in memory by two routes: through the libspng and libjpeg encoders, and
 * by hand from single PNG chunks. On the second route appendChunk frames data with appendBigEndian
 * and crc32, pngWithHeader strings chunks into a whole file, and encodePngWithFilters filters and
 * compresses rows itself before handing them there. chunkSpans walks a finished file the other
 * way, from bytes to chunk positions. No function keeps state between calls, so equal descriptions
 * give equal samples.
 */
#include "imagefixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <libdeflate.h>

namespace fixtures {

Bytes encodePng(const PngDescription& description)
{
    Bytes out;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx)
        return out;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr {};
    ihdr.width = uint32_t(description.width);
    ihdr.height = uint32_t(description.height);
    ihdr.bit_depth = uint8_t(description.bitDepth);
    ihdr.color_type = uint8_t(description.colorType);
    ihdr.interlace_method = description.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    // From here `ok` chains the steps: the first one libspng refuses skips the rest, and `out`
    // goes back empty. The header is set first because libspng checks the palette and its alpha
    // against it.
    bool ok = spng_set_ihdr(ctx, &ihdr) == 0;
    if (ok && !description.palette.empty()) {
        spng_plte plte {};
        plte.n_entries = uint32_t(description.palette.size());
        for (size_t i = 0; i < description.palette.size() && i < 256; ++i)
            plte.entries[i] = description.palette[i];
        ok = spng_set_plte(ctx, &plte) == 0;
    }
    if (ok && !description.paletteAlpha.empty()) {
        spng_trns trns {};
        trns.n_type3_entries = uint32_t(description.paletteAlpha.size());
        std::memcpy(trns.type3_alpha, description.paletteAlpha.data(), std::min(description.paletteAlpha.size(), sizeof trns.type3_alpha));
        ok = spng_set_trns(ctx, &trns) == 0;
    }
    Bytes raw = description.raw;
    // SPNG_FMT_PNG says that the rows already have the layout the header names, so no samples are
    // converted; FINALIZE also writes the closing IEND.
    if (ok && spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        int rc = 0;
        unsigned char* buffer = static_cast<unsigned char*>(spng_get_png_buffer(ctx, &size, &rc));
        if (buffer && rc == 0)
            out.assign(buffer, buffer + size);
        // spng_get_png_buffer hands the buffer over to the caller, so freeing the context would
        // not release it. A null pointer is fine here.
        std::free(buffer);
    }
    spng_ctx_free(ctx);
    return out;
}

Bytes encodeJpeg(const JpegDescription& description)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard error manager prints a message and exits the process, so a picture libjpeg
    // refuses does not come back as empty bytes.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates one and enlarges it as needed. Pointer and size are
    // final only after jpeg_finish_compress, and the memory stays ours to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(description.width);
    cinfo.image_height = JDIMENSION(description.height);
    cinfo.input_components = description.grey ? 1 : 3;
    cinfo.in_color_space = description.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, description.quality, TRUE);
    if (description.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(description.width) * size_t(cinfo.input_components));
    unsigned state = description.noiseSeed;
    const int w = description.width;
    const int h = description.height;
    unsigned grain = 1;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (size_t i = 0; i < row.size(); ++i) {
            if (description.photo && !description.grey) {
                const int x = int(i / 3);
                // The grain advances once per pixel, at its red sample, so all three channels
                // shift by the same amount (-8 to 7) and the noise changes brightness rather than
                // hue.
                if (i % 3 == 0)
                    grain = grain * 1103515245u + 12345u;
                const int g = int((grain >> 16) & 15) - 8;
                // Red rises from left to right, green from top to bottom, and blue falls along
                // both. With w = h = 100, the pixel x = 50, y = 0 has 130, 40 and 135 before the
                // grain.
                const int value = i % 3 == 0 ? x * 200 / w + 30 : i % 3 == 1 ? y * 180 / h + 40 : 160 - (x + y) * 100 / (w + h);
                row[i] = JSAMPLE(std::min(255, std::max(0, value + g)));
            } else if (description.noiseSeed) {
                state = state * 1103515245u + 12345u;
                // Takes bits 16 to 23 of the state, since the lowest bits of such a generator
                // repeat after very few steps.
                row[i] = JSAMPLE(state >> 16);
            } else {
                row[i] = description.grey ? 90 : (i % 3 == 0 ? 200 : (i % 3 == 1 ? 100 : 50));
            }
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

uint32_t crc32(const unsigned char* data, size_t size)
{
    // The bitwise form of the reflected CRC-32: it starts at all ones and is inverted at the end,
    // so no bytes at all give 0.
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::vector<ChunkSpan> chunkSpans(const Bytes& png, bool* cut)
{
    std::vector<ChunkSpan> spans;
    if (cut)
        *cut = false;
    // Skips the signature, whose bytes are not checked. The 12 below is what a chunk needs besides
    // its data: length, type and checksum, four bytes each.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = readBigEndian32(&png[at]);
        // The loop condition keeps this subtraction from going below zero, and comparing this way
        // round avoids adding a huge announced length to `at`, which could wrap.
        if (length > png.size() - at - 12) {
            if (cut)
                *cut = true;
            break;
        }
        spans.push_back({ at, length });
        // An IHDR at 8 with 13 data bytes puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return spans;
}

void appendChunk(Bytes& png, const char* type, const Bytes& data)
{
    appendBigEndian(png, uint32_t(data.size()));
    // Type and data are joined because the checksum covers both, while the length field counts the
    // data alone. `type` must have at least four readable bytes.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    appendBigEndian(png, crc32(typed.data(), typed.size()));
}

Bytes pngWithHeader(uint32_t width, uint32_t height, const Bytes& idat, int colorType)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes ihdr;
    appendBigEndian(ihdr, width);
    appendBigEndian(ihdr, height);
    // After the two sizes come bit depth, colour type, compression, filter method and interlacing,
    // 13 bytes in all. Nothing compares the sizes with `idat`, so a header may announce a picture
    // its data does not hold.
    ihdr.insert(ihdr.end(), { 8, static_cast<unsigned char>(colorType), 0, 0, 0 });
    appendChunk(png, "IHDR", ihdr);
    if (!idat.empty())
        appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", {});
    return png;
}

Bytes encodePngWithFilters(const PngDescription& d, int firstFilter)
{
    int channels = 0;
    switch (d.colorType) {
    case SPNG_COLOR_TYPE_GRAYSCALE: channels = 1; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
    default: return {};
    }
    // Only 8-bit samples pass the check below, so the channel count is also the distance in bytes
    // to the same sample of the pixel on the left.
    const size_t bpp = size_t(channels), rowBytes = size_t(d.width) * bpp;
    if (d.bitDepth != 8 || d.interlaced || d.width <= 0 || d.height <= 0
        || d.raw.size() != rowBytes * size_t(d.height))
        return {};
    Bytes filtered;
    const Bytes zeros(rowBytes, 0);
    for (size_t y = 0; y < size_t(d.height); ++y) {
        const unsigned char* cur = d.raw.data() + y * rowBytes;
        // The first row has nothing above it, and PNG counts that as zeros.
        const unsigned char* up = y ? cur - rowBytes : zeros.data();
        const int filter = (firstFilter + int(y)) % 5;
        filtered.push_back(static_cast<unsigned char>(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left, above and above-left, taken from the unfiltered rows; beyond the left edge
            // they count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            int predictor = 0;
            switch (filter) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: {
                // Paeth picks the neighbour nearest to a + b - c, ties going to a, then b. For a =
                // 10, b = 20, c = 15 the estimate is 15, so c is chosen.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            }
            // The difference is kept modulo 256: 5 less a predictor of 10 is stored as 251, and a
            // decoder's addition wraps back to 5.
            filtered.push_back(static_cast<unsigned char>(cur[i] - predictor));
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    if (!compressor)
        return {};
    Bytes stream(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    // Shrinks the worst-case buffer to the bytes written. libdeflate returns 0 on failure, which
    // leaves the stream empty for the check below.
    stream.resize(libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    if (stream.empty())
        return {};
    return pngWithHeader(uint32_t(d.width), uint32_t(d.height), stream, d.colorType);
}

} // namespace fixtures
