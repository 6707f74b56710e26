/*
 * A small value type pairing a colour with a style that says whether to fill at all.
 */
#ifndef QBRUSH_H
#define QBRUSH_H

#include "qcolor.h"
#include "qglobal.h"

// Fill of shapes drawn by a painter: none or a solid colour.
class Q_EXPORT QBrush
{
public:
    enum BrushStyle { NoBrush = 0, SolidPattern = 1 };

    QBrush() = default;
    // Not explicit, so a bare style converts to a brush; its colour stays black.
    QBrush(BrushStyle style) : m_style(style) {}
    QBrush(const QColor& color, BrushStyle style = SolidPattern) : m_color(color), m_style(style) {}

    BrushStyle style() const { return m_style; }
    void setStyle(BrushStyle style) { m_style = style; }
    const QColor& color() const { return m_color; }
    // Leaves the style alone: a NoBrush brush still fills nothing afterwards.
    void setColor(const QColor& color) { m_color = color; }

    // Colours count even when neither brush fills.
    bool operator==(const QBrush& o) const { return m_style == o.m_style && m_color == o.m_color; }
    bool operator!=(const QBrush& o) const { return !(*this == o); }

private:
    QColor m_color { 0, 0, 0 };
    BrushStyle m_style { NoBrush };
};

#endif
