/*
 * Stores colours as opaque pixel values, clamping separate channels to 0..255.
 */
#include "qcolor.h"

#include <cstdio>

static int clampChannel(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

void QColor::setRgb(int r, int g, int b)
{
    m_rgb = qRgb(clampChannel(r), clampChannel(g), clampChannel(b));
    m_valid = true;
}

void QColor::setRgb(QRgb rgb)
{
    // Forces full alpha: 0x00ff0000 is stored as 0xffff0000.
    m_rgb = rgb | 0xff000000u;
    m_valid = true;
}

void QColor::rgb(int* r, int* g, int* b) const
{
    if (r)
        *r = red();
    if (g)
        *g = green();
    if (b)
        *b = blue();
}

QString QColor::name() const
{
    // Seven characters and the terminator fit exactly.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red(), green(), blue());
    return QString(buf);
}
