// The image decoder that QPixmap::load uses: PNG and JPEG from untrusted bytes.
//
// Checks: a decode either fails with an empty image and a reason, or gives pixels within the
// limits for a format that the signature names; a small decoded image survives a PNG
// encode and decode unchanged (the encoder is lossless for ARGB32).

#include "fuzzcheck.h"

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
        FUZZ_CHECK(image.isNull());
        FUZZ_CHECK(image.pixels.empty());
        FUZZ_CHECK(!error.empty());
        return 0;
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
