#ifndef NUBESKO_TEST_IMAGEFIXTURES_H
#define NUBESKO_TEST_IMAGEFIXTURES_H

// Picture files made on the spot, for the image tests and the fuzz seed corpus: PNGs in any
// colour type (the project itself writes only 32-bit RGBA) and JPEGs, through libspng and
// libjpeg, and the pieces for building broken PNGs by hand. Nothing here needs GoogleTest.

#include <spng.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// A PNG picture as the encoder is to write it: its header fields, rows and palette.
struct PngDescription
{
    int width { 0 };
    int height { 0 };
    int bitDepth { 8 };
    int colorType { SPNG_COLOR_TYPE_TRUECOLOR_ALPHA };
    bool interlaced { false };
    Bytes raw; // rows in the PNG's own layout: packed, no filter bytes, height × row bytes
    std::vector<spng_plte_entry> palette;
    Bytes paletteAlpha;
};

// Empty when libspng refuses the picture so described.
Bytes encodePng(const PngDescription& description);

// An 8-bit, non-interlaced grey, grey-alpha, RGB or RGBA picture (no palette) written with a
// filter of our choosing: row y gets filter (firstFilter + y) mod 5 (None, Sub, Up, Average,
// Paeth), so a few rows exercise every filter, which libspng's encoder picks for itself. The
// stream, compressed by libdeflate, is one IDAT. Empty for any other form.
Bytes encodePngWithFilters(const PngDescription& description, int firstFilter);

// A JPEG picture as the encoder is to write it.
struct JpegDescription
{
    int width { 0 };
    int height { 0 };
    bool grey { false };
    int quality { 75 };
    bool progressive { false };
    // 0: flat colour (200, 100, 50), or grey 90; otherwise pseudo-random samples from this
    // seed, which compress badly and so make a long file.
    unsigned noiseSeed { 0 };
    // Instead: a photo-like picture, smooth gradients with a fine grain over them, which
    // compresses and decodes as a real photograph does (a flat one decodes unrealistically
    // fast). Colour only.
    bool photo { false };
};

Bytes encodeJpeg(const JpegDescription& description);

// The PNG checksum (CRC-32) of `size` bytes.
uint32_t crc32(const unsigned char* data, size_t size);
void appendBigEndian(Bytes& out, uint32_t value);
uint32_t readBigEndian32(const unsigned char* p);
// Where each chunk after the signature lies, in order: `at` is its length field, `length` its
// data's. The walk stops at a chunk that runs past the end, and sets *cut when there is one.
struct ChunkSpan
{
    size_t at;
    size_t length;
};
std::vector<ChunkSpan> chunkSpans(const Bytes& png, bool* cut = nullptr);
// A chunk: length, type, data, checksum over type and data.
void appendChunk(Bytes& png, const char* type, const Bytes& data);
// The eight signature bytes and a well-formed IHDR announcing width × height (8-bit, of
// `colorType`: 6 is RGBA), then `idat` as the only IDAT (none when empty) and IEND.
Bytes pngWithHeader(uint32_t width, uint32_t height, const Bytes& idat = Bytes(), int colorType = 6);

} // namespace fixtures

#endif
