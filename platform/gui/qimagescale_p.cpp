#include "qimagescale_p.h"

#include "qimageio_p.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

struct PixmanImage
{
    pixman_image_t* image;
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage()
    {
        if (image)
            pixman_image_unref(image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

// pixman works on premultiplied pixels; premultiplied colour is also the colour laid over
// black, which is what the wallpaper wants. Rounded down, as the enlarging path below lays
// its pixels over black.
inline QRgb premultiplied(QRgb p)
{
    const uint a = p >> 24;
    if (a == 255)
        return p;
    const uint r = ((p >> 16) & 0xff) * a / 255;
    const uint g = ((p >> 8) & 0xff) * a / 255;
    const uint b = (p & 0xff) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Enlarging (or keeping the size) in integer arithmetic, bilinear between the four source
// pixels around each output pixel's centre, 8-bit weights. pixman's bilinear filter does the
// same with 7-bit weights, a step of 1 in a channel apart from these pixels, which would move
// every screenshot taken over an enlarged wallpaper; this keeps them.
void enlargeBilinear(const QRgb* in, int sw, int sh, QRgb* out, int width, int height)
{
    // The scale as the ratio num / den of output to source pixels; the source window of the
    // box's proportions is centred.
    long long num, den;
    if (static_cast<long long>(width) * sh >= static_cast<long long>(height) * sw) {
        num = width;
        den = sw;
    } else {
        num = height;
        den = sh;
    }
    // Source coordinates in 16.16 fixed point: step per output pixel and the offset of the
    // centred window, sampling at pixel centres.
    const long long step = (den << 16) / num;
    const long long windowW = (static_cast<long long>(width) * den << 16) / num;
    const long long windowH = (static_cast<long long>(height) * den << 16) / num;
    const long long originX = ((static_cast<long long>(sw) << 16) - windowW) / 2;
    const long long originY = ((static_cast<long long>(sh) << 16) - windowH) / 2;

    auto channel = [](QRgb p, int shift) { return int((p >> shift) & 0xff); };
    for (int y = 0; y < height; ++y) {
        long long fy = originY + step * y + step / 2 - (1 << 15);
        fy = std::max(0LL, std::min(fy, static_cast<long long>(sh - 1) << 16));
        const int y0 = int(fy >> 16);
        const int y1 = std::min(y0 + 1, sh - 1);
        const int ty = int((fy >> 8) & 0xff);
        for (int x = 0; x < width; ++x) {
            long long fx = originX + step * x + step / 2 - (1 << 15);
            fx = std::max(0LL, std::min(fx, static_cast<long long>(sw - 1) << 16));
            const int x0 = int(fx >> 16);
            const int x1 = std::min(x0 + 1, sw - 1);
            const int tx = int((fx >> 8) & 0xff);
            const QRgb p00 = in[size_t(y0) * size_t(sw) + size_t(x0)], p01 = in[size_t(y0) * size_t(sw) + size_t(x1)];
            const QRgb p10 = in[size_t(y1) * size_t(sw) + size_t(x0)], p11 = in[size_t(y1) * size_t(sw) + size_t(x1)];
            int v[4];
            for (int c = 0; c < 4; ++c) {
                const int shift = c == 3 ? 24 : 16 - 8 * c;
                const int top = channel(p00, shift) * (256 - tx) + channel(p01, shift) * tx;
                const int bottom = channel(p10, shift) * (256 - tx) + channel(p11, shift) * tx;
                v[c] = (top * (256 - ty) + bottom * ty + (1 << 15)) >> 16;
            }
            out[size_t(y) * size_t(width) + size_t(x)] =
                premultiplied(qRgba(v[0], v[1], v[2], v[3])) | 0xff000000u;
        }
    }
}

} // namespace

namespace {

bool allOpaque(const QRgb* pixels, size_t n)
{
    QRgb all = 0xff000000u;
    for (size_t i = 0; i < n; ++i)
        all &= pixels[i];
    return (all >> 24) == 255;
}

// `from` laid over black into `to` (which may be `from`). An opaque picture, as every JPEG
// is, stays as it is: the check costs a fraction of the multiplications it saves.
void layOverBlack(const QRgb* from, QRgb* to, size_t n)
{
    if (allOpaque(from, n)) {
        if (to != from)
            std::copy(from, from + n, to);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        to[i] = premultiplied(from[i]) | 0xff000000u;
}

enum class Axis { X, Y };

// One axis of the shrink: `in` (w × h) into `out` (ow × oh), scaled by `scale` (output pixels
// per source pixel, below 1) along `axis` from `origin` on, copied along the other.
bool shrinkPass(QRgb* in, int w, int h, QRgb* out, int ow, int oh, double scale, double origin, Axis axis)
{
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, in, w * 4));
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, ow, oh, out, ow * 4));
    if (!src.image || !dst.image)
        return false;
    const bool x = axis == Axis::X;
    // pixman maps each output pixel's centre through the transform into the source.
    pixman_f_transform f;
    pixman_f_transform_init_scale(&f, x ? 1 / scale : 1, x ? 1 : 1 / scale);
    pixman_f_transform_translate(&f, nullptr, x ? origin : 0, x ? 0 : origin);
    pixman_transform t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src.image, &t);
    // The edge pixels continue outwards, so the filter's reach past the border does not
    // darken it.
    pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
    // Box reconstruction and a tent twice the footprint's width for sampling: each output pixel
    // is a weighted mean of the source pixels around it. A box of the footprint alone (the
    // plain mean) still lets one-pixel stripes through as a ripple of a third of their
    // contrast; the tent, about a sixth. 4 subsample bits keep the filter's phases within
    // 1/16 of a source pixel. Along the other axis one tap: the pixel itself.
    const pixman_fixed_t step = pixman_double_to_fixed(1 / scale), one = pixman_int_to_fixed(1);
    const pixman_kernel_t reconstructX = PIXMAN_KERNEL_BOX;
    const pixman_kernel_t sampleX = x ? PIXMAN_KERNEL_LINEAR : PIXMAN_KERNEL_IMPULSE;
    const pixman_kernel_t reconstructY = PIXMAN_KERNEL_BOX;
    const pixman_kernel_t sampleY = x ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_LINEAR;
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, x ? step : one, x ? one : step, reconstructX, reconstructY, sampleX, sampleY, x ? 4 : 0, x ? 0 : 4);
    if (!params)
        return false;
    const bool set = pixman_image_set_filter(src.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    std::free(params);
    if (!set)
        return false;
    pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, ow, oh);
    return true;
}

// Scales into `out` (width × height, written in full); false when pixman cannot be set up.
bool scaleInto(const QRgb* pixels, int w, int h, QRgb* out, int width, int height)
{
    const size_t count = size_t(width) * size_t(height);
    // Output pixels per source pixel: the larger of the two sides' ratios, so that both are
    // covered.
    const double scale = std::max(double(width) / w, double(height) / h);
    if (scale >= 1) {
        enlargeBilinear(pixels, w, h, out, width, height);
        return true;
    }

    // pixman reads premultiplied pixels; an opaque picture (every JPEG) is that already.
    QPixelVector premultipliedCopy;
    const QRgb* from = pixels;
    if (!allOpaque(pixels, size_t(w) * size_t(h))) {
        premultipliedCopy.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < premultipliedCopy.size(); ++i)
            premultipliedCopy[i] = premultiplied(pixels[i]);
        from = premultipliedCopy.data();
    }
    // The source window of the box's proportions is centred. The filter is separable, and
    // pixman applies a separable filter as its full square of taps per pixel: two passes, one
    // per axis, do the same work with the sum of the taps instead of their product.
    const double originX = (w - width / scale) / 2;
    const double originY = (h - height / scale) / 2;
    QPixelVector across(size_t(width) * size_t(h));
    // pixman does not write through the source image; its interface has no const.
    return shrinkPass(const_cast<QRgb*>(from), w, h, across.data(), width, h, scale, originX, Axis::X)
        && shrinkPass(across.data(), width, h, out, width, height, scale, originY, Axis::Y)
        && (std::for_each(out, out + count, [](QRgb& p) { p |= 0xff000000u; }), true);
}
} // namespace

QPixmap qt_scaledToCover(const QRgb* pixels, int w, int h, int width, int height)
{
    if (!pixels || w <= 0 || h <= 0 || width <= 0 || height <= 0)
        return QPixmap(width, height);
    if (size_t(width) * size_t(height) > QImageLimits::MaxPixels)
        return QPixmap();
    QDecodedImage result;
    result.width = width;
    result.height = height;
    // Written in full below, so not cleared first.
    result.pixels.resize(size_t(width) * size_t(height));
    if (w == width && h == height) {
        layOverBlack(pixels, result.pixels.data(), result.pixels.size());
    } else if (!scaleInto(pixels, w, h, result.pixels.data(), width, height)) {
        return QPixmap();
    }
    return qt_pixmapFromImage(result);
}


QPixmap qt_scaledToCover(const QPixmap& source, int width, int height)
{
    return qt_scaledToCover(source.constBits(), source.width(), source.height(), width, height);
}

bool qt_loadToCover(const char* path, int width, int height, QPixmap* out, std::string* error)
{
    *out = QPixmap();
    std::vector<uchar> bytes;
    if (!qt_readImageFile(path, &bytes, error))
        return false;
    QDecodedImage image;
    if (!qt_decodeImageToCover(bytes.data(), bytes.size(), width, height, &image, error))
        return false;
    // The file's bytes are not needed any more; a large photo's would double the peak.
    std::vector<uchar>().swap(bytes);
    if (image.width == width && image.height == height) {
        // The box's own size: the decoded pixels become the result, laid over black in place.
        layOverBlack(image.pixels.data(), image.pixels.data(), image.pixels.size());
        *out = qt_pixmapFromImage(image);
    } else {
        *out = qt_scaledToCover(image.pixels.data(), image.width, image.height, width, height);
    }
    if (out->isNull()) {
        if (error)
            *error = "cannot scale the picture";
        return false;
    }
    return true;
}
