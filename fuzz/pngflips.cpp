/*
 * Makes small PNG pictures, damages their compressed data in a repeatable way and judges the
 * result. pictures() gives valid files with the pixels they decode to; flipInsideIdat() flips bits
 * in a copy and repairs the chunk CRCs, so that the damage reaches the decompressor.
 * chunkCrcsRight() and changedOnlyInsideIdat() confirm that nothing else was touched, and
 * zlibAcceptsStream() gives zlib's verdict on the joined IDAT data. streamsOneReaderTook() runs
 * these steps in a loop to collect telling inputs. Nothing is kept between calls, so the same seed
 * gives the same file.
 */
#include "pngflips.h"

#include "imagefixtures.h"

#include <qimageio_p.h>

#include <algorithm>
#include <cstring>

#include <libdeflate.h>

#include <zlib.h>

namespace pngflips {

namespace {

using fixtures::readBigEndian32;
using Span = fixtures::ChunkSpan;

// The offsets of every IDAT chunk's data and their lengths, in order.
std::vector<Span> idatSpans(const Bytes& png)
{
    std::vector<Span> spans;
    // A chunk starts at its length field: the type is 4 bytes in and the data 8. The spans
    // returned here start at the data instead, so the two kinds must not be mixed.
    for (const Span& chunk : fixtures::chunkSpans(png))
        if (std::memcmp(&png[chunk.at + 4], "IDAT", 4) == 0)
            spans.push_back({ chunk.at + 8, chunk.length });
    return spans;
}

// PNG treats the data of all IDAT chunks as one zlib stream, wherever the cuts fall, so it is
// joined before a decompressor sees it. Without an IDAT the result is empty.
Bytes idatStream(const Bytes& png)
{
    Bytes stream;
    for (const Span& s : idatSpans(png))
        stream.insert(stream.end(), png.begin() + long(s.at), png.begin() + long(s.at + s.length));
    return stream;
}

void fixCrcs(Bytes* png)
{
    for (const Span& chunk : fixtures::chunkSpans(*png)) {
        // The CRC covers the type and the data but not the length, hence 4 + length bytes from at
        // + 4. It is stored high byte first.
        const uint32_t crc = fixtures::crc32(&(*png)[chunk.at + 4], 4 + chunk.length);
        for (int i = 0; i < 4; ++i)
            (*png)[chunk.at + 8 + chunk.length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    }
}

// The same file with its one IDAT cut into chunks of `piece` bytes.
Bytes splitIdat(const Bytes& png, size_t piece)
{
    // A file with no IDAT or several comes back as it is. The piece must not be 0, or the loop
    // would never advance; 20 bytes in pieces of 7 become 7, 7 and 6.
    const std::vector<Span> spans = idatSpans(png);
    if (spans.size() != 1)
        return png;
    // Stops 8 bytes before the data, leaving out the old chunk's length and type; its 4-byte CRC
    // is skipped after the loop.
    Bytes out(png.begin(), png.begin() + long(spans[0].at - 8));
    for (size_t done = 0; done < spans[0].length; done += piece) {
        const size_t n = std::min(piece, spans[0].length - done);
        fixtures::appendChunk(out, "IDAT", Bytes(png.begin() + long(spans[0].at + done),
                                                 png.begin() + long(spans[0].at + done + n)));
    }
    out.insert(out.end(), png.begin() + long(spans[0].at + spans[0].length + 4), png.end());
    return out;
}

uint64_t next(uint64_t* state)
{
    // splitmix64: cheap, and every seed gives its own sequence.
    uint64_t z = (*state += 0x9e3779b97f4a7c15ull);
    // The products wrap modulo 2^64 as intended. The mixing matters because callers pass seeds
    // that differ by 1.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps a picture only if the General reader decodes it, and takes that reader's pixels as the
// reference. Anything else is dropped silently, so the number of pictures is not fixed.
void add(std::vector<Picture>* out, const Bytes& png)
{
    QDecodedImage image;
    if (png.empty() || !qt_decodePng(QPngDecoder::General, png.data(), png.size(), &image))
        return;
    out->push_back({ png, image.pixels });
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;
    // A sun and a translucent band, as the weather pictures are, from the project's encoder.
    const int w = 24, h = 12;
    std::vector<QRgb> pixels(size_t(w) * h);
    // A disc of radius 4 around (6, 5) is drawn over a band that starts at row 8. The rest has
    // alpha 0 but varied colours, so a reader that loses hidden colour gives different pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + size_t(x)] = (x - 6) * (x - 6) + (y - 5) * (y - 5) < 16 ? qRgba(255, 200, 0, 255)
                : y > 7                                                          ? qRgba(230, 230, 240, 160)
                                                                                 : qRgba(x * 10, y * 20, 0, 0);
    Bytes encoded;
    if (qt_encodePng(pixels.data(), w, h, w, &encoded)) {
        add(&out, encoded);
        add(&out, splitIdat(encoded, 7));
    }
    // A larger one, whose stream has the long matches of a screen's picture.
    std::vector<QRgb> large(size_t(64) * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            large[size_t(y) * 64 + size_t(x)] = (x - 20) * (x - 20) + (y - 14) * (y - 14) < 100 ? qRgba(255, 200, 0, 255)
                : y > 20                                                               ? qRgba(230, 230, 240, 220)
                                                                                       : 0;
    if (qt_encodePng(large.data(), 64, 32, 64, &encoded))
        add(&out, encoded);
    // PNG's own colour type numbers with their samples per pixel: grey, grey with alpha, RGB,
    // RGBA.
    const struct { int colorType; int channels; } forms[] = { { 0, 1 }, { 4, 2 }, { 2, 3 }, { 6, 4 } };
    for (const auto& form : forms) {
        fixtures::PngDescription d;
        d.width = 13;
        d.height = 9;
        d.colorType = form.colorType;
        // Here x counts bytes, not pixels: a row has 13 of them for grey and 52 for RGBA.
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width * form.channels; ++x)
                d.raw.push_back(uint8_t((x * 37 + y * 11) ^ (x * y)));
        const Bytes filtered = fixtures::encodePngWithFilters(d, 1);
        add(&out, filtered);
        add(&out, splitIdat(filtered, 7));
    }
    return out;
}

bool chunkCrcsRight(const Bytes& png)
{
    // A file that is cut off fails even if the chunks found in it are right.
    bool cut = false;
    for (const Span& chunk : fixtures::chunkSpans(png, &cut))
        if (fixtures::crc32(&png[chunk.at + 4], 4 + chunk.length) != readBigEndian32(&png[chunk.at + 8 + chunk.length]))
            return false;
    return !cut;
}

// The return value says whether everything outside the IDAT data and its CRCs is the same;
// *changed says whether the data differs, and counts only when the return value is true.
bool changedOnlyInsideIdat(const Bytes& png, const Bytes& original, bool* changed)
{
    *changed = false;
    // The offsets of the original are used in both files, so the sizes must agree before anything
    // is compared.
    if (png.size() != original.size())
        return false;
    const std::vector<Span> spans = idatSpans(original);
    size_t at = 0;
    for (const Span& s : spans) {
        // Up to the data: the chunks before and this one's length and type; the CRC after it
        // may differ.
        if (!std::equal(png.begin() + long(at), png.begin() + long(s.at), original.begin() + long(at)))
            return false;
        if (!std::equal(png.begin() + long(s.at), png.begin() + long(s.at + s.length), original.begin() + long(s.at)))
            *changed = true;
        at = s.at + s.length + 4;
    }
    // The rest after the last IDAT, or the whole file if there is none.
    return std::equal(png.begin() + long(at), png.end(), original.begin() + long(at));
}

// The output is thrown away; only the final verdict counts. Bytes after the end of the stream do
// not change it.
bool zlibAcceptsStream(const Bytes& png)
{
    Bytes stream = idatStream(png);
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    unsigned char buffer[4096];
    z.next_in = stream.data();
    z.avail_in = uInt(stream.size());
    int rc = Z_OK;
    // Z_STREAM_END comes only after the Adler-32 has matched. Damaged data gives an error, and a
    // stream that stops early gives Z_BUF_ERROR once no progress is possible, so the loop ends in
    // each case.
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Returns up to `each` files on which libdeflate and zlib disagree, in either direction, followed
// by up to `each` that both refuse for the checksum alone. The list is shorter when the tries run
// out, and empty without a decompressor.
std::vector<Bytes> streamsOneReaderTook(size_t each)
{
    const std::vector<Picture> all = pictures();
    std::vector<Bytes> lenient, checksumOnly;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // The largest picture unpacks to 32 rows of 1 + 64 * 4 bytes, 8224 in all, so 65536 leaves
    // ample room.
    Bytes out(1 << 16);
    for (uint64_t i = 0; decompressor && i < 2000000 && (lenient.size() < each || checksumOnly.size() < each); ++i) {
        Bytes png = all[i % all.size()].png;
        // Seeds count up from a fixed base, so each run tries the same files in the same order.
        flipInsideIdat(&png, 0x5eed0000 + i);
        const Bytes stream = idatStream(png);
        size_t n = 0;
        const bool deflateOk = libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), out.data(),
                                                          out.size(), &n) == LIBDEFLATE_SUCCESS;
        const bool zlibOk = zlibAcceptsStream(png);
        if (deflateOk != zlibOk && lenient.size() < each)
            lenient.push_back(png);
        // A stream that inflates whole but whose bytes no longer match its Adler-32.
        if (!deflateOk && !zlibOk && checksumOnly.size() < each && stream.size() > 6) {
            n = 0;
            // Leaves out the 2-byte zlib header and the 4-byte Adler-32, 6 bytes together. Raw
            // deflate has no checksum, so success here means the compressed data itself is whole.
            const bool inflates = libdeflate_deflate_decompress(decompressor, stream.data() + 2, stream.size() - 6,
                                                                out.data(), out.size(), &n) == LIBDEFLATE_SUCCESS;
            const unsigned char* end = stream.data() + stream.size() - 4;
            const uint32_t stored = (uint32_t(end[0]) << 24) | (uint32_t(end[1]) << 16) | (uint32_t(end[2]) << 8) | end[3];
            // If the checksum matched, the refusal had another cause, such as a damaged header,
            // and the file is passed over.
            if (inflates && libdeflate_adler32(1, out.data(), n) != stored)
                checksumOnly.push_back(png);
        }
    }
    libdeflate_free_decompressor(decompressor);
    lenient.insert(lenient.end(), checksumOnly.begin(), checksumOnly.end());
    return lenient;
}

// Flips 1 to 4 bits chosen by the seed and leaves the file's size and chunk layout alone. Without
// IDAT data the file stays as it is.
void flipInsideIdat(Bytes* png, uint64_t seed)
{
    const std::vector<Span> spans = idatSpans(*png);
    size_t total = 0;
    for (const Span& s : spans)
        total += s.length;
    if (total == 0)
        return;
    uint64_t state = seed;
    const int flips = 1 + int(next(&state) % 4);
    for (int f = 0; f < flips; ++f) {
        // One bit number runs across all the IDAT data. With two chunks of 7 bytes, bit 60 is past
        // the first 56, so it becomes bit 4 of the second chunk's first byte. The same bit can be
        // drawn twice, which undoes the flip.
        size_t bit = size_t(next(&state) % (total * 8));
        for (const Span& s : spans) {
            if (bit < s.length * 8) {
                (*png)[s.at + bit / 8] ^= uint8_t(1u << (bit % 8));
                break;
            }
            bit -= s.length * 8;
        }
    }
    // Without this a reader could refuse the file at the chunk CRC and never get to the damaged
    // stream.
    fixCrcs(png);
}

} // namespace pngflips
