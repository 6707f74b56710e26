/*
 * Does the geometry of inclusive-corner rectangles. The move functions work out how far one corner
 * or the center has to travel and leave the rest to moveBy(), which shifts both corners and so
 * keeps the size. The set operations take the smaller or larger of each pair of edges.
 */
#include "qrect.h"

QRect QRect::normalize() const
{
    QRect r;
    r.m_x1 = QMIN(m_x1, m_x2);
    r.m_x2 = QMAX(m_x1, m_x2);
    r.m_y1 = QMIN(m_y1, m_y2);
    r.m_y2 = QMAX(m_y1, m_y2);
    return r;
}

// The division drops the fraction: edges 0 and 3 have their center at 1.
QPoint QRect::center() const
{
    // Summed in 64 bits: two large coordinates must not overflow.
    return QPoint(int(((long long)m_x1 + m_x2) / 2), int(((long long)m_y1 + m_y2) / 2));
}

void QRect::rect(int* x, int* y, int* w, int* h) const
{
    *x = m_x1;
    *y = m_y1;
    *w = width();
    *h = height();
}

void QRect::coords(int* x1, int* y1, int* x2, int* y2) const
{
    *x1 = m_x1;
    *y1 = m_y1;
    *x2 = m_x2;
    *y2 = m_y2;
}

void QRect::moveTopLeft(const QPoint& p)
{
    moveBy(p.x() - m_x1, p.y() - m_y1);
}

void QRect::moveBottomRight(const QPoint& p)
{
    moveBy(p.x() - m_x2, p.y() - m_y2);
}

void QRect::moveTopRight(const QPoint& p)
{
    moveBy(p.x() - m_x2, p.y() - m_y1);
}

void QRect::moveBottomLeft(const QPoint& p)
{
    moveBy(p.x() - m_x1, p.y() - m_y2);
}

void QRect::moveCenter(const QPoint& p)
{
    const QPoint c = center();
    moveBy(p.x() - c.x(), p.y() - c.y());
}

bool QRect::contains(const QPoint& p, bool proper) const
{
    if (proper)
        return p.x() > m_x1 && p.x() < m_x2 && p.y() > m_y1 && p.y() < m_y2;
    return p.x() >= m_x1 && p.x() <= m_x2 && p.y() >= m_y1 && p.y() <= m_y2;
}

bool QRect::contains(const QRect& r, bool proper) const
{
    if (proper)
        return r.m_x1 > m_x1 && r.m_x2 < m_x2 && r.m_y1 > m_y1 && r.m_y2 < m_y2;
    return r.m_x1 >= m_x1 && r.m_x2 <= m_x2 && r.m_y1 >= m_y1 && r.m_y2 <= m_y2;
}

QRect QRect::unite(const QRect& r) const
{
    // An empty operand's coordinates would otherwise stretch the result.
    if (!isValid())
        return r;
    if (!r.isValid())
        return *this;
    QRect u;
    u.m_x1 = QMIN(m_x1, r.m_x1);
    u.m_x2 = QMAX(m_x2, r.m_x2);
    u.m_y1 = QMIN(m_y1, r.m_y1);
    u.m_y2 = QMAX(m_y2, r.m_y2);
    return u;
}

QRect QRect::intersect(const QRect& r) const
{
    // Rectangles that do not overlap give crossed edges: 0..9 and 20..29 give left 20, right 9,
    // which isEmpty() reports.
    QRect i;
    i.m_x1 = QMAX(m_x1, r.m_x1);
    i.m_x2 = QMIN(m_x2, r.m_x2);
    i.m_y1 = QMAX(m_y1, r.m_y1);
    i.m_y2 = QMIN(m_y2, r.m_y2);
    return i;
}

bool QRect::intersects(const QRect& r) const
{
    // The same edges as intersect(), tested without building the rectangle; an empty operand has
    // crossed edges and never intersects.
    return QMAX(m_x1, r.m_x1) <= QMIN(m_x2, r.m_x2) && QMAX(m_y1, r.m_y1) <= QMIN(m_y2, r.m_y2);
}
