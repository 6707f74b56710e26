/*
 * Holds a picture's pixels in a reference-counted block that copies of a pixmap share, and loads,
 * changes and saves them. makeData() gives cleared blocks, decoding swaps its own buffer in, and
 * detach() copies a block that is shared. Code that changes pixels detaches first or puts a new
 * block in place, so other pixmaps on the old block keep their picture. A null m_data is the null
 * pixmap. Painting works directly on the block, through the target that targetOf() builds over it.
 */
#include "qpixmap.h"

#include "qfile.h"
#include "qimageio_p.h"
#include "qraster_p.h"

#include <cstring>
#include <strings.h>
#include <vector>

// Rows lie top to bottom without padding: pixels holds width * height values, and pixel (x, y) is
// at y * width + x. The lookups index by this without checking pixels.size(), so whoever fills a
// block must keep the three fields in step.
struct QPixmap::Data : QShared
{
    Data() = default;
    // The pixels in one block move: the allocator's element-wise copy is a slower loop, and
    // a detach copies a whole picture.
    Data(const Data& other) : QShared(other), width(other.width), height(other.height)
    {
        pixels.resize(other.pixels.size());
        if (!pixels.empty())
            QRaster::copyBlock(pixels.data(), other.pixels.data(), pixels.size() * sizeof(QRgb));
    }
    Data& operator=(const Data&) = delete;

    int width { 0 };
    int height { 0 };
    QPixelVector pixels;
};

namespace {

// Pixmaps made by code (not decoded) may be larger than decoded images, but not absurdly so:
// a mistaken size must give a null pixmap and a warning, not an exhausted machine.
constexpr size_t MaxPixmapPixels = size_t(1) << 28;

// Without a format, whatever was detected will do; a name other than the ones below matches
// nothing, so the load fails.
bool formatMatches(const char* format, QImageFormat actual)
{
    if (!format)
        return true;
    if (strcasecmp(format, "PNG") == 0)
        return actual == QImageFormat::Png;
    if (strcasecmp(format, "JPEG") == 0 || strcasecmp(format, "JPG") == 0)
        return actual == QImageFormat::Jpeg;
    return false;
}

// The weights add up to 1000, so the luma stays within 0..255. Pure red gives (76245 + 500) / 1000
// = 76 and turns black; pure green gives 150 and turns white.
QRgb toMono(QRgb p)
{
    // Integer Rec. 601 luma; 128 and above is white.
    const uint luma = (uint(qRed(p)) * 299 + uint(qGreen(p)) * 587 + uint(qBlue(p)) * 114 + 500) / 1000;
    return (p & 0xff000000u) | (luma >= 128 ? 0x00ffffffu : 0u);
}

} // namespace

QRefPtr<QPixmap::Data> QPixmap::makeData(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    if (size_t(w) * size_t(h) > MaxPixmapPixels) {
        qWarning("QPixmap: %dx%d is too large", w, h);
        return {};
    }
    QRefPtr<Data> d(new Data);
    d->width = w;
    d->height = h;
    // assign() and not resize(), which would leave the pixels uninitialised: resizing a pixmap and
    // fromArgb32() without a source count on zeros where they write nothing.
    d->pixels.assign(size_t(w) * size_t(h), 0u);
    return d;
}

// Takes over the image's buffer without copying it and leaves the image empty. An image that fails
// the checks stays as it was and gives a null pixmap.
QPixmap qt_pixmapFromImage(QDecodedImage& image)
{
    QPixmap pm;
    if (image.isNull() || image.pixels.size() != size_t(image.width) * size_t(image.height)
        || image.pixels.size() > MaxPixmapPixels)
        return pm;
    QRefPtr<QPixmap::Data> d(new QPixmap::Data);
    d->width = image.width;
    d->height = image.height;
    d->pixels.swap(image.pixels);
    image = QDecodedImage();
    pm.m_data = d;
    return pm;
}

QPixmap::QPixmap() = default;

QPixmap::QPixmap(int w, int h, int)
    : m_data(makeData(w, h))
{
}

QPixmap::QPixmap(const QSize& size, int)
    : m_data(makeData(size.width(), size.height()))
{
}

QPixmap::QPixmap(const QString& fileName, const char* format, ColorMode mode)
{
    load(fileName, format, mode);
}

QPixmap::QPixmap(const QPixmap& other) = default;
QPixmap& QPixmap::operator=(const QPixmap& other) = default;
QPixmap::~QPixmap() = default;

int QPixmap::width() const
{
    return m_data ? m_data->width : 0;
}

int QPixmap::height() const
{
    return m_data ? m_data->height : 0;
}

// paintTarget() calls this on null pixmaps too, so it relies on isShared() being false when there
// is no block.
void QPixmap::detach()
{
    if (m_data.isShared())
        m_data = QRefPtr<Data>(new Data(*m_data));
}

void QPixmap::fill(const QColor& color)
{
    if (!m_data)
        return;
    if (m_data.isShared()) {
        // Every pixel is replaced: no need to copy the shared ones first.
        QRefPtr<Data> d(new Data);
        d->width = m_data->width;
        d->height = m_data->height;
        m_data = d;
    }
    m_data->pixels.assign(size_t(m_data->width) * size_t(m_data->height), color.rgb());
}

void QPixmap::resize(int w, int h)
{
    if (m_data && w == m_data->width && h == m_data->height)
        return;
    // The old block is replaced last, as its pixels are still needed for the copy. Going from 240
    // × 320 to 320 × 240 keeps the top left 240 × 240. A size that makeData() refuses, too large
    // included, leaves the pixmap null.
    QRefPtr<Data> d = makeData(w, h);
    if (d && m_data) {
        const int cw = w < m_data->width ? w : m_data->width;
        const int ch = h < m_data->height ? h : m_data->height;
        QRaster::copyRect(d->pixels.data(), w, m_data->pixels.data(), m_data->width, cw, ch);
    }
    m_data = d;
}

bool QPixmap::load(const QString& fileName, const char* format, ColorMode mode)
{
    std::vector<uchar> bytes;
    if (fileName.isEmpty() || !qt_readImageFile(QFile::encodeName(fileName).data(), &bytes)) {
        m_data.reset();
        return false;
    }
    return setFromData(bytes.data(), bytes.size(), format, mode);
}

bool QPixmap::loadFromData(const uchar* data, uint len, const char* format, ColorMode mode)
{
    return setFromData(data, len, format, mode);
}

bool QPixmap::setFromData(const uchar* data, size_t size, const char* format, ColorMode mode)
{
    // Dropped before anything can fail, so that each false return below leaves a null pixmap.
    m_data.reset();
    if (!formatMatches(format, qt_detectImageFormat(data, size)))
        return false;
    QDecodedImage image;
    if (!qt_decodeImage(data, size, &image))
        return false;
    QRefPtr<Data> d(new Data);
    d->width = image.width;
    d->height = image.height;
    d->pixels.swap(image.pixels);
    // The block is not in m_data yet and nobody shares it, so it is changed in place.
    if (mode == Mono) {
        for (QRgb& p : d->pixels)
            p = toMono(p);
    }
    m_data = d;
    return true;
}

bool QPixmap::save(const QString& fileName, const char* format, int) const
{
    if (!m_data || !format || strcasecmp(format, "PNG") != 0 || fileName.isEmpty())
        return false;
    std::vector<uchar> bytes;
    // The second width is the stride, in pixels: rows have no padding.
    if (!qt_encodePng(m_data->pixels.data(), m_data->width, m_data->height, m_data->width, &bytes))
        return false;
    return qt_writeFile(QFile::encodeName(fileName).data(), bytes);
}

QRgb QPixmap::pixel(int x, int y) const
{
    if (!m_data || x < 0 || y < 0 || x >= m_data->width || y >= m_data->height)
        return 0;
    return m_data->pixels[size_t(y) * size_t(m_data->width) + size_t(x)];
}

void QPixmap::setPixel(int x, int y, QRgb value)
{
    // Tested before detach(), so an ignored write does not cost a copy of a shared picture.
    if (!m_data || x < 0 || y < 0 || x >= m_data->width || y >= m_data->height)
        return;
    detach();
    m_data->pixels[size_t(y) * size_t(m_data->width) + size_t(x)] = value;
}

// The pointer belongs to the block as it is now. A copy of the pixmap made later shares that
// block, so call bits() again before writing more.
QRgb* QPixmap::bits()
{
    if (!m_data)
        return nullptr;
    detach();
    return m_data->pixels.data();
}

const QRgb* QPixmap::constBits() const
{
    return m_data ? m_data->pixels.data() : nullptr;
}

QPixmap QPixmap::fromArgb32(const QRgb* pixels, int w, int h, int stride)
{
    QPixmap pm;
    // The stride counts pixels, not bytes, and a negative one means rows of w without gaps. Null
    // pixels leave the new pixmap transparent.
    pm.m_data = makeData(w, h);
    if (pm.m_data && pixels)
        QRaster::copyRect(pm.m_data->pixels.data(), w, pixels, stride < 0 ? w : stride, w, h);
    return pm;
}

// Every field written once: filling in a cleared target field by field made the compiler
// read back part of what it had just stored, which stalls the copy that follows.
inline QPaintTarget QPixmap::targetOf(Data* d)
{
    if (!d)
        return {};
    const int w = d->width, h = d->height;
    const QRasterRect all { 0, 0, w, h };
    return { d->pixels.data(), w, 0, 0, w, h, all, all };
}

// Not by way of sourceTarget(), which is virtual: a call more in every widget's paint target.
QPaintTarget QPixmap::paintTarget()
{
    detach();
    return targetOf(m_data.get());
}

// Does not detach, so the target may point at pixels that other pixmaps share: use it for reading
// only.
QPaintTarget QPixmap::sourceTarget() const
{
    return targetOf(m_data.get());
}
