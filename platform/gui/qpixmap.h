#ifndef QPIXMAP_H
#define QPIXMAP_H

#include "qcolor.h"
#include "qglobal.h"
#include "qpaintdevice.h"
#include "qrect.h"
#include "qshared.h"
#include "qsize.h"
#include "qstring.h"

// An off-screen picture of 32-bit ARGB pixels (QRgb, not premultiplied).
//
// Implicitly shared: copies share pixels until one of them is changed (painted on, filled,
// resized, setPixel, bits()), which then takes a private copy. So after `picture = background`
// painting on `picture` never changes `background`.
//
// A new pixmap of a given size is fully transparent (0x00000000); fill() makes it opaque.
// A pixmap without pixels is null: QPixmap(), a failed load(), or a zero or negative size.
class Q_EXPORT QPixmap : public QPaintDevice
{
public:
    enum ColorMode { Auto, Color, Mono };

    QPixmap();
    QPixmap(int w, int h, int depth = -1);
    QPixmap(const QSize& size, int depth = -1);
    QPixmap(const QString& fileName, const char* format = 0, ColorMode mode = Auto);
    QPixmap(const QPixmap& other);
    QPixmap& operator=(const QPixmap& other);
    ~QPixmap() override;

    bool isNull() const { return !m_data; }
    int width() const;
    int height() const;
    QSize size() const { return QSize(width(), height()); }
    QRect rect() const { return QRect(0, 0, width(), height()); }
    int depth() const { return isNull() ? 0 : 32; }
    static int defaultDepth() { return 32; }

    // Opaque fill; Qt 2's default colour is white.
    void fill(const QColor& color = QColor(255, 255, 255));
    // Keeps the overlap with the old contents at the top left; new pixels are transparent.
    // A zero or negative size makes the pixmap null.
    void resize(int w, int h);
    void resize(const QSize& size) { resize(size.width(), size.height()); }

    // The format comes from the file's content. A given `format` ("PNG", "JPEG" or "JPG", any
    // case) must match it. Mono turns every pixel black or white by its luminance, keeping
    // alpha. On failure the pixmap becomes null and false is returned.
    bool load(const QString& fileName, const char* format = 0, ColorMode mode = Auto);
    bool loadFromData(const uchar* data, uint len, const char* format = 0, ColorMode mode = Auto);
    // Only "PNG" (any case) is written; other formats and null pixmaps give false.
    bool save(const QString& fileName, const char* format, int quality = -1) const;

    // Stand-in additions for tests and screenshots.
    QRgb pixel(int x, int y) const;          // 0 outside the pixmap
    void setPixel(int x, int y, QRgb value); // ignored outside the pixmap
    QRgb* bits();                            // detaches; null for a null pixmap
    const QRgb* constBits() const;
    int bytesPerLine() const { return width() * 4; }
    static QPixmap fromArgb32(const QRgb* pixels, int w, int h, int stride = -1);

    void detach();
    bool isSharedWith(const QPixmap& other) const { return m_data && m_data == other.m_data; }

    int devType() const override { return Pixmap; }
    QPaintTarget paintTarget() override;
    QPaintTarget sourceTarget() const override;

private:
    friend QPixmap qt_pixmapFromImage(struct QDecodedImage& image);

    struct Data;
    static QPaintTarget targetOf(Data* d);
    QRefPtr<Data> m_data;

    static QRefPtr<Data> makeData(int w, int h);
    bool setFromData(const uchar* data, size_t size, const char* format, ColorMode mode);
};

#endif
