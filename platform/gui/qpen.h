#ifndef QPEN_H
#define QPEN_H

#include "qcolor.h"
#include "qglobal.h"

// Outline and text colour of a painter. Only solid pens and no pen are drawn; width is kept
// for callers that set it, lines are always one pixel wide.
class Q_EXPORT QPen
{
public:
    enum PenStyle { NoPen = 0, SolidLine = 1 };

    QPen() = default;
    QPen(PenStyle style) : m_style(style) {}
    QPen(const QColor& color, uint width = 0, PenStyle style = SolidLine)
        : m_color(color), m_width(width), m_style(style) {}

    PenStyle style() const { return m_style; }
    void setStyle(PenStyle style) { m_style = style; }
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    uint width() const { return m_width; }
    void setWidth(uint width) { m_width = width; }

    bool operator==(const QPen& o) const { return m_style == o.m_style && m_width == o.m_width && m_color == o.m_color; }
    bool operator!=(const QPen& o) const { return !(*this == o); }

private:
    QColor m_color { 0, 0, 0 };
    uint m_width { 0 };
    PenStyle m_style { SolidLine };
};

#endif
