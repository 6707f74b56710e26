// The image decoder that QPixmap::load uses: PNG and JPEG from untrusted bytes.
//
// Checks: a decode either fails with an empty image and a reason, or gives pixels within the
// limits for a format that the signature names; the fast PNG reader decodes a file only where
// libspng does, to the same pixels; a PNG is decoded only where zlib inflates its stream to the
// end with its checksum right; a small decoded image survives a PNG
// encode and decode unchanged (the encoder is lossless for ARGB32).

#include "fuzzcheck.h"
#include "pngflips.h"

#include <qimageio_p.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDecodedImage image;
    std::string error;
    const bool decoded = qt_decodeImage(data, size, &image, &error);
    if (!decoded) {
        // A file refused as a whole is refused by each PNG reader alone.
        QDecodedImage alone;
        FUZZ_CHECK(!qt_decodePng(QPngDecoder::Fast, data, size, &alone));
        FUZZ_CHECK(!qt_decodePng(QPngDecoder::General, data, size, &alone));
        FUZZ_CHECK(image.isNull());
        FUZZ_CHECK(image.pixels.empty());
        FUZZ_CHECK(!error.empty());
        return 0;
    }

    // The fast PNG reader takes a file only where libspng takes it too, to the same pixels.
    if (qt_detectImageFormat(data, size) == QImageFormat::Png) {
        QDecodedImage fast, general;
        const bool fastOk = qt_decodePng(QPngDecoder::Fast, data, size, &fast, &error);
        const bool generalOk = qt_decodePng(QPngDecoder::General, data, size, &general, &error);
        FUZZ_CHECK(generalOk || !fastOk);
        FUZZ_CHECK(pngflips::zlibAcceptsStream(pngflips::Bytes(data, data + size)));
        FUZZ_CHECK(!fastOk || (fast.width == image.width && fast.height == image.height && fast.pixels == image.pixels));
        FUZZ_CHECK(!generalOk || (general.width == image.width && general.height == image.height
                                  && general.pixels == image.pixels));
    }

    FUZZ_CHECK(qt_detectImageFormat(data, size) != QImageFormat::Unknown);
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
    FUZZ_CHECK(image.pixels.size() * 4 <= QImageLimits::MaxDecodedBytes);

    // Small images only: a few hundred bytes of input can legally decode to 64 MiB, and
    // encoding that again would make each run take seconds.
    if (image.pixels.size() > 64 * 64)
        return 0;
    std::vector<uchar> png;
    FUZZ_CHECK(qt_encodePng(image.pixels.data(), image.width, image.height, image.width, &png, &error));
    QDecodedImage again;
    FUZZ_CHECK(qt_decodeImage(png.data(), png.size(), &again, &error));
    FUZZ_CHECK(again.width == image.width && again.height == image.height);
    FUZZ_CHECK(again.pixels == image.pixels);
    return 0;
}
