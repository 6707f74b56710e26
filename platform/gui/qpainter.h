#ifndef QPAINTER_H
#define QPAINTER_H

#include "qbrush.h"
#include "qcolor.h"
#include "qfont.h"
#include "qfontmetrics.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qpen.h"
#include "qpoint.h"
#include "qrect.h"
#include "qstring.h"

class QPaintDevice;
class QPixmap;

// Draws on a paint device: fills, one-pixel lines, pixmaps (source-over) and anti-aliased
// text. Everything is clipped to the device, to the device's own clip (a widget's visible
// part) and, when clipping is on, to the painter's clip rectangle, given in device
// coordinates and not moved by translate(). The blend arithmetic is the platform library's.
//
// The painter fetches the device's pixels afresh for each operation, so copying or resizing
// a pixmap while a painter is open on it is safe.
class Q_EXPORT QPainter : public Qt
{
public:
    QPainter() = default;
    QPainter(QPaintDevice* device);
    ~QPainter();
    QPainter(const QPainter&) = delete;
    QPainter& operator=(const QPainter&) = delete;

    bool begin(QPaintDevice* device);
    bool end();
    bool isActive() const { return m_device != nullptr; }
    QPaintDevice* device() const { return m_device; }

    void setPen(const QColor& color);
    void setPen(const QPen& pen);
    void setPen(QPen::PenStyle style);
    const QPen& pen() const { return m_pen; }
    void setBrush(const QBrush& brush) { m_brush = brush; }
    void setBrush(const QColor& color) { m_brush = QBrush(color); }
    void setBrush(QBrush::BrushStyle style) { m_brush.setStyle(style); }
    const QBrush& brush() const { return m_brush; }
    void setFont(const QFont& font) { m_font = font; }
    const QFont& font() const { return m_font; }
    QFontMetrics fontMetrics() const { return QFontMetrics(m_font); }

    void setClipRect(const QRect& rect);
    void setClipRect(int x, int y, int w, int h) { setClipRect(QRect(x, y, w, h)); }
    void setClipping(bool enable) { m_clipping = enable; }
    bool hasClipping() const { return m_clipping; }

    void translate(int dx, int dy) { m_dx += dx; m_dy += dy; }
    void resetXForm() { m_dx = m_dy = 0; }

    void fillRect(int x, int y, int w, int h, const QColor& color);
    void fillRect(const QRect& rect, const QColor& color);
    void fillRect(int x, int y, int w, int h, const QBrush& brush);
    void fillRect(const QRect& rect, const QBrush& brush);
    void eraseRect(int x, int y, int w, int h) { fillRect(x, y, w, h, QColor(255, 255, 255)); }
    // Outline in the pen along the rectangle's edge pixels, inside filled with the brush.
    void drawRect(int x, int y, int w, int h);
    void drawRect(const QRect& rect);
    // Both end points are drawn.
    void drawLine(int x1, int y1, int x2, int y2);
    void drawLine(const QPoint& p1, const QPoint& p2) { drawLine(p1.x(), p1.y(), p2.x(), p2.y()); }
    void drawPoint(int x, int y);
    void drawPoint(const QPoint& p) { drawPoint(p.x(), p.y()); }

    // Source-over; a null pixmap draws nothing. sw/sh of -1 mean "to the pixmap's edge".
    void drawPixmap(int x, int y, const QPixmap& pixmap, int sx = 0, int sy = 0, int sw = -1, int sh = -1);
    void drawPixmap(const QPoint& p, const QPixmap& pixmap);
    void drawPixmap(const QPoint& p, const QPixmap& pixmap, const QRect& source);

    // Baseline at y, starting at x; newlines are not interpreted.
    void drawText(int x, int y, const QString& text, int len = -1);
    void drawText(const QPoint& p, const QString& text, int len = -1) { drawText(p.x(), p.y(), text, len); }
    // Laid out inside `rect` by Qt's alignment flags (AlignLeft/Right/HCenter,
    // AlignTop/Bottom/VCenter) and clipped to it unless DontClip is given. Without
    // SingleLine each '\n' starts a new line; words are not wrapped.
    void drawText(const QRect& rect, int flags, const QString& text, int len = -1);
    void drawText(int x, int y, int w, int h, int flags, const QString& text, int len = -1)
    {
        drawText(QRect(x, y, w, h), flags, text, len);
    }

private:
    struct Frame;
    bool frame(Frame* f) const;
    void drawTextLine(const Frame& f, int x, int y, const QString& text, int len, bool extraClip, int cx0,
                      int cy0, int cx1, int cy1);

    QPaintDevice* m_device { nullptr };
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QRect m_clipRect;
    bool m_clipping { false };
    int m_dx { 0 };
    int m_dy { 0 };
};

#endif
