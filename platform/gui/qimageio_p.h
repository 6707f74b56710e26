#ifndef QIMAGEIO_P_H
#define QIMAGEIO_P_H

// Internal: decoding PNG and JPEG from memory and writing PNG, for QPixmap.
//
// Input is never trusted: the format comes from the data's first bytes (never from a file
// name), the image's dimensions are checked against the limits below before a pixel buffer
// is allocated, and every decoder failure (corrupt, truncated, oversized, unsupported, a
// checksum anywhere up to the end of the file, or a warning from libjpeg) yields false and
// an empty image. The decoders are pure functions of
// their input, so a fuzz target can call qt_decodeImage directly.

#include "qcolor.h"
#include "qglobal.h"
#include "qraster_p.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QImageLimits {
// The limits bound the memory a hostile file can make us allocate. They bound the pixels,
// not the sides: a 5000 × 20 strip is as harmless as a 100 × 1000 one.
constexpr size_t MaxDecodedBytes = size_t(64) << 20;   // width * height * 4
constexpr size_t MaxPixels = MaxDecodedBytes / 4;
constexpr size_t MaxFileBytes = size_t(64) << 20;      // what load() reads from disk at most
// libspng: largest single chunk and the total it may cache for ancillary chunks.
constexpr size_t MaxPngChunkBytes = size_t(16) << 20;
constexpr size_t MaxPngChunkCacheBytes = size_t(32) << 20;
// libjpeg's working memory (a progressive picture of MaxPixels needs about 100 MiB of
// coefficients).
constexpr long MaxJpegWorkBytes = long(160) << 20;
}

enum class QImageFormat { Unknown, Png, Jpeg };

struct QDecodedImage
{
    int width { 0 };
    int height { 0 };
    QPixelVector pixels; // width * height, rows top to bottom, not premultiplied

    bool isNull() const { return width == 0 || height == 0; }
};

// A pixmap that takes over the image's pixels without copying them; `image` is left null.
// Null for a null image or one beyond a pixmap's size limit.
class QPixmap;
QPixmap qt_pixmapFromImage(QDecodedImage& image);

// The format that the data's signature announces.
Q_EXPORT QImageFormat qt_detectImageFormat(const uchar* data, size_t size);

// Decodes PNG (any bit depth, palette, grey, interlaced) or JPEG (baseline or progressive,
// RGB or grey) to ARGB32. On failure `out` is left null and `error`, if given, says why.
Q_EXPORT bool qt_decodeImage(const uchar* data, size_t size, QDecodedImage* out, std::string* error = nullptr);

// As qt_decodeImage, for a picture that is to be shrunk until it just covers a box of
// coverWidth × coverHeight: a JPEG comes out at the smallest of libjpeg's DCT scales (n/8)
// that is still at least that wide and that high, which skips most of a large photo's work;
// a PNG, or a JPEG that does not reach the box, comes out whole. 0 for either side: whole.
Q_EXPORT bool qt_decodeImageToCover(const uchar* data, size_t size, int coverWidth, int coverHeight,
                                    QDecodedImage* out, std::string* error = nullptr);

// The PNG decoders behind qt_decodeImage, for the tests and fuzz targets that hold them side by
// side. Fast reads only what the pictures written here are made of (8-bit grey, grey with
// alpha, RGB or RGBA, not interlaced, no chunks but IHDR, IDAT and IEND, nothing after IEND)
// and fails on everything else, a damaged file included; General is libspng. Auto, which
// qt_decodeImage uses, gives every file that Fast fails to General, so a file is accepted or
// refused, and for what reason, as libspng alone would decide.
enum class QPngDecoder { Auto, General, Fast };
Q_EXPORT bool qt_decodePng(QPngDecoder decoder, const uchar* data, size_t size, QDecodedImage* out,
                           std::string* error = nullptr);

// Encodes ARGB32 pixels as an 8-bit RGBA PNG. The same pixels always give the same bytes.
Q_EXPORT bool qt_encodePng(const QRgb* pixels, int width, int height, int stride, std::vector<uchar>* out,
                  std::string* error = nullptr);

// Reads a whole regular file of at most QImageLimits::MaxFileBytes.
Q_EXPORT bool qt_readImageFile(const char* path, std::vector<uchar>* out, std::string* error = nullptr);
// Writes a file completely or, on failure, removes what it wrote.
Q_EXPORT bool qt_writeFile(const char* path, const std::vector<uchar>& data, std::string* error = nullptr);

#endif
