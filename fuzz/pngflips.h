#ifndef NUBESKO_FUZZ_PNGFLIPS_H
#define NUBESKO_FUZZ_PNGFLIPS_H

// Damaged compressed data in otherwise sound PNGs: the pictures nubesko-png-flips and the seed
// corpus start from, and the damage done to them.

#include <qimageio_p.h>

#include <cstdint>
#include <vector>

namespace pngflips {

using Bytes = std::vector<unsigned char>;

struct Picture
{
    Bytes png;
    QPixelVector pixels; // as the readers decode it
};

// Small pictures in each of the fast reader's forms: RGBA from the project's encoder, and grey,
// grey with alpha, RGB and RGBA with every row filter, in one IDAT and in IDATs of 7 bytes.
std::vector<Picture> pictures();

// Flips 1 to 4 bits (chosen by `seed`) inside the IDAT chunks' data and makes their CRCs
// right again.
void flipInsideIdat(Bytes* png, uint64_t seed);

// Damaged copies of pictures() that libdeflate and zlib judge differently (one inflates the
// stream, the other refuses it), or whose stream only its Adler-32 shows to be damaged: what
// one PNG reader took and the other refused before both walked the stream alike and checked
// it to its end. At most `each` of either kind, from a fixed sequence of flips.
std::vector<Bytes> streamsOneReaderTook(size_t each);

// Whether every chunk's CRC is right.
bool chunkCrcsRight(const Bytes& png);
// Whether `png` is `original` with at most its IDAT chunks' data (and their CRCs) changed, and
// whether that data was changed.
bool changedOnlyInsideIdat(const Bytes& png, const Bytes& original, bool* changed);

// Whether zlib inflates the IDAT chunks' stream to its end with its Adler-32 right.
bool zlibAcceptsStream(const Bytes& png);

} // namespace pngflips

#endif
