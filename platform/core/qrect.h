#ifndef QRECT_H
#define QRECT_H

#include "qglobal.h"
#include "qpoint.h"
#include "qsize.h"

// A rectangle kept as its left, top, right and bottom coordinates, corners inclusive:
// QRect(20, 90, 200, 100) has right() 219 and bottom() 189, and width() is
// right - left + 1. The default rectangle is null: (0, 0) to (-1, -1), width and height 0.
class Q_EXPORT QRect
{
public:
    constexpr QRect() = default;
    constexpr QRect(const QPoint& topLeft, const QPoint& bottomRight)
        : m_x1(topLeft.x()), m_y1(topLeft.y()), m_x2(bottomRight.x()), m_y2(bottomRight.y()) {}
    constexpr QRect(const QPoint& topLeft, const QSize& size)
        : m_x1(topLeft.x()), m_y1(topLeft.y()), m_x2(topLeft.x() + size.width() - 1),
          m_y2(topLeft.y() + size.height() - 1) {}
    constexpr QRect(int left, int top, int width, int height)
        : m_x1(left), m_y1(top), m_x2(left + width - 1), m_y2(top + height - 1) {}

    // Width and height both 0.
    constexpr bool isNull() const { return m_x2 == m_x1 - 1 && m_y2 == m_y1 - 1; }
    // No pixel inside: left > right or top > bottom.
    constexpr bool isEmpty() const { return m_x1 > m_x2 || m_y1 > m_y2; }
    constexpr bool isValid() const { return m_x1 <= m_x2 && m_y1 <= m_y2; }
    // The same rectangle with left <= right and top <= bottom.
    QRect normalize() const;

    constexpr int left() const { return m_x1; }
    constexpr int top() const { return m_y1; }
    constexpr int right() const { return m_x2; }
    constexpr int bottom() const { return m_y2; }
    constexpr int x() const { return m_x1; }
    constexpr int y() const { return m_y1; }
    constexpr int width() const { return m_x2 - m_x1 + 1; }
    constexpr int height() const { return m_y2 - m_y1 + 1; }
    constexpr QSize size() const { return QSize(width(), height()); }
    int& rLeft() { return m_x1; }
    int& rTop() { return m_y1; }
    int& rRight() { return m_x2; }
    int& rBottom() { return m_y2; }

    constexpr QPoint topLeft() const { return QPoint(m_x1, m_y1); }
    constexpr QPoint bottomRight() const { return QPoint(m_x2, m_y2); }
    constexpr QPoint topRight() const { return QPoint(m_x2, m_y1); }
    constexpr QPoint bottomLeft() const { return QPoint(m_x1, m_y2); }
    QPoint center() const;

    // These move one edge and keep the others.
    void setLeft(int pos) { m_x1 = pos; }
    void setTop(int pos) { m_y1 = pos; }
    void setRight(int pos) { m_x2 = pos; }
    void setBottom(int pos) { m_y2 = pos; }
    void setX(int x) { m_x1 = x; }
    void setY(int y) { m_y1 = y; }
    void setTopLeft(const QPoint& p) { m_x1 = p.x(); m_y1 = p.y(); }
    void setBottomRight(const QPoint& p) { m_x2 = p.x(); m_y2 = p.y(); }
    void setTopRight(const QPoint& p) { m_x2 = p.x(); m_y1 = p.y(); }
    void setBottomLeft(const QPoint& p) { m_x1 = p.x(); m_y2 = p.y(); }

    // These keep the top-left corner.
    void setWidth(int w) { m_x2 = m_x1 + w - 1; }
    void setHeight(int h) { m_y2 = m_y1 + h - 1; }
    void setSize(const QSize& s) { setWidth(s.width()); setHeight(s.height()); }

    void setRect(int x, int y, int w, int h) { m_x1 = x; m_y1 = y; setWidth(w); setHeight(h); }
    void rect(int* x, int* y, int* w, int* h) const;
    void setCoords(int x1, int y1, int x2, int y2) { m_x1 = x1; m_y1 = y1; m_x2 = x2; m_y2 = y2; }
    void coords(int* x1, int* y1, int* x2, int* y2) const;

    // These keep the size.
    void moveBy(int dx, int dy) { m_x1 += dx; m_x2 += dx; m_y1 += dy; m_y2 += dy; }
    void moveTopLeft(const QPoint& p);
    void moveBottomRight(const QPoint& p);
    void moveTopRight(const QPoint& p);
    void moveBottomLeft(const QPoint& p);
    void moveCenter(const QPoint& p);

    // proper: strictly inside, not on an edge.
    bool contains(const QPoint& p, bool proper = FALSE) const;
    bool contains(int x, int y, bool proper = FALSE) const { return contains(QPoint(x, y), proper); }
    bool contains(const QRect& r, bool proper = FALSE) const;
    // The bounding rectangle; an empty operand does not count.
    QRect unite(const QRect& r) const;
    // The common part; empty (isEmpty) when they do not overlap.
    QRect intersect(const QRect& r) const;
    bool intersects(const QRect& r) const;

    QRect operator|(const QRect& r) const { return unite(r); }
    QRect operator&(const QRect& r) const { return intersect(r); }
    QRect& operator|=(const QRect& r) { return *this = unite(r); }
    QRect& operator&=(const QRect& r) { return *this = intersect(r); }

    friend constexpr bool operator==(const QRect& a, const QRect& b)
    {
        return a.m_x1 == b.m_x1 && a.m_y1 == b.m_y1 && a.m_x2 == b.m_x2 && a.m_y2 == b.m_y2;
    }
    friend constexpr bool operator!=(const QRect& a, const QRect& b) { return !(a == b); }

private:
    int m_x1 { 0 };
    int m_y1 { 0 };
    int m_x2 { -1 };
    int m_y2 { -1 };
};

#endif
