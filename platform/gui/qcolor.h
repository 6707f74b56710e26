#ifndef QCOLOR_H
#define QCOLOR_H

#include "qglobal.h"
#include "qstring.h"

// A pixel value: 0xAARRGGBB, not premultiplied. Pixmaps store these.
typedef unsigned int QRgb;

inline QRgb qRgba(int r, int g, int b, int a)
{
    return ((QRgb(a) & 0xffu) << 24) | ((QRgb(r) & 0xffu) << 16) | ((QRgb(g) & 0xffu) << 8) | (QRgb(b) & 0xffu);
}
inline QRgb qRgb(int r, int g, int b) { return qRgba(r, g, b, 255); }
inline int qRed(QRgb rgb) { return int((rgb >> 16) & 0xff); }
inline int qGreen(QRgb rgb) { return int((rgb >> 8) & 0xff); }
inline int qBlue(QRgb rgb) { return int(rgb & 0xff); }
inline int qAlpha(QRgb rgb) { return int(rgb >> 24); }

// An opaque RGB colour. As in Qt 2 a colour carries no transparency: the alpha bits of a
// QRgb handed to the constructor or setRgb are ignored and rgb() always reports 255.
// QColor() is the invalid colour; it paints as black.
class Q_EXPORT QColor
{
public:
    QColor() = default;
    QColor(int r, int g, int b) { setRgb(r, g, b); }
    QColor(QRgb rgb) { setRgb(rgb); }

    bool isValid() const { return m_valid; }

    QRgb rgb() const { return m_rgb; }
    void setRgb(int r, int g, int b);
    void setRgb(QRgb rgb);
    void rgb(int* r, int* g, int* b) const;

    int red() const { return qRed(m_rgb); }
    int green() const { return qGreen(m_rgb); }
    int blue() const { return qBlue(m_rgb); }

    // "#rrggbb", lower case.
    QString name() const;

    bool operator==(const QColor& other) const { return m_valid == other.m_valid && m_rgb == other.m_rgb; }
    bool operator!=(const QColor& other) const { return !(*this == other); }

private:
    QRgb m_rgb { 0xff000000u };
    bool m_valid { false };
};

#endif
