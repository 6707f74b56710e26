#include "qimageio_p.h"

#include <spng.h>

#include <cerrno>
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
    if (w > unsigned(QImageLimits::MaxWidth) || h > unsigned(QImageLimits::MaxHeight)
        || size_t(w) * size_t(h) * 4 > QImageLimits::MaxDecodedBytes) {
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

bool decodePng(const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    SpngCtx png(0);
    if (!png.ctx) {
        setError(error, "out of memory");
        return false;
    }
    spng_set_image_limits(png.ctx, QImageLimits::MaxWidth, QImageLimits::MaxHeight);
    spng_set_chunk_limits(png.ctx, QImageLimits::MaxPngChunkBytes, QImageLimits::MaxPngChunkCacheBytes);
    int rc = spng_set_png_buffer(png.ctx, data, size);
    spng_ihdr ihdr {};
    if (rc == 0)
        rc = spng_get_ihdr(png.ctx, &ihdr);
    if (rc != 0) {
        setError(error, std::string("PNG: ") + spng_strerror(rc));
        return false;
    }
    if (!withinLimits(ihdr.width, ihdr.height, error))
        return false;
    size_t len = 0;
    rc = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &len);
    if (rc != 0 || len != size_t(ihdr.width) * size_t(ihdr.height) * 4) {
        setError(error, std::string("PNG: ") + (rc ? spng_strerror(rc) : "unexpected decoded size"));
        return false;
    }
    std::vector<QRgb> pixels(size_t(ihdr.width) * size_t(ihdr.height));
    rc = spng_decode_image(png.ctx, pixels.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (rc != 0) {
        setError(error, std::string("PNG: ") + spng_strerror(rc));
        return false;
    }
    // RGBA bytes to 0xAARRGGBB, in place: each pixel keeps its four bytes.
    uchar* bytes = reinterpret_cast<uchar*>(pixels.data());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uchar* p = bytes + i * 4;
        pixels[i] = qRgba(p[0], p[1], p[2], p[3]);
    }
    out->width = int(ihdr.width);
    out->height = int(ihdr.height);
    out->pixels.swap(pixels);
    return true;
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
    JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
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
bool decodeJpegInto(const uchar* data, size_t size, std::vector<QRgb>& pixels, int* width, int* height,
                    std::string* error)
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
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height
        || cinfo.output_components != 4) {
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

bool decodeJpeg(const uchar* data, size_t size, QDecodedImage* out, std::string* error)
{
    if (size > QImageLimits::MaxFileBytes) {
        setError(error, "JPEG: data too large");
        return false;
    }
    std::vector<QRgb> pixels;
    int w = 0, h = 0;
    if (!decodeJpegInto(data, size, pixels, &w, &h, error))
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
    *out = QDecodedImage();
    QDecodedImage result;
    bool ok = false;
    switch (qt_detectImageFormat(data, size)) {
    case QImageFormat::Png:
        ok = decodePng(data, size, &result, error);
        break;
    case QImageFormat::Jpeg:
        ok = decodeJpeg(data, size, &result, error);
        break;
    case QImageFormat::Unknown:
        setError(error, size == 0 ? "empty data" : "not a PNG or JPEG image");
        break;
    }
    if (ok)
        *out = std::move(result);
    return ok;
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
