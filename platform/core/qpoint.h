/*
 * Holds a point, or the offset between two points, as a pair of ints. The compound assignments
 * change the point in place. The binary operators return a new point, and those that round or
 * divide copy the point and call the compound form, so both forms give the same result. Sums and
 * products are not checked for overflow.
 */
#ifndef QPOINT_H
#define QPOINT_H

#include "qglobal.h"

class Q_EXPORT QPoint
{
public:
    constexpr QPoint() = default;
    constexpr QPoint(int x, int y) : m_x(x), m_y(y) {}

    // True for the origin, which is also the default point, so the two cannot be told apart.
    constexpr bool isNull() const { return m_x == 0 && m_y == 0; }
    constexpr int x() const { return m_x; }
    constexpr int y() const { return m_y; }
    void setX(int x) { m_x = x; }
    void setY(int y) { m_y = y; }
    int& rx() { return m_x; }
    int& ry() { return m_y; }
    int manhattanLength() const;

    QPoint& operator+=(const QPoint& p) { m_x += p.m_x; m_y += p.m_y; return *this; }
    QPoint& operator-=(const QPoint& p) { m_x -= p.m_x; m_y -= p.m_y; return *this; }
    QPoint& operator*=(int c) { m_x *= c; m_y *= c; return *this; }
    // Rounds to the nearest integer.
    QPoint& operator*=(double c);
    // Division by zero is a programmer error.
    QPoint& operator/=(int c);
    QPoint& operator/=(double c);

    friend constexpr bool operator==(const QPoint& a, const QPoint& b) { return a.m_x == b.m_x && a.m_y == b.m_y; }
    friend constexpr bool operator!=(const QPoint& a, const QPoint& b) { return !(a == b); }
    friend constexpr QPoint operator+(const QPoint& a, const QPoint& b) { return QPoint(a.m_x + b.m_x, a.m_y + b.m_y); }
    friend constexpr QPoint operator-(const QPoint& a, const QPoint& b) { return QPoint(a.m_x - b.m_x, a.m_y - b.m_y); }
    friend constexpr QPoint operator-(const QPoint& p) { return QPoint(-p.m_x, -p.m_y); }
    friend constexpr QPoint operator*(const QPoint& p, int c) { return QPoint(p.m_x * c, p.m_y * c); }
    friend constexpr QPoint operator*(int c, const QPoint& p) { return QPoint(p.m_x * c, p.m_y * c); }
    friend QPoint operator*(const QPoint& p, double c) { QPoint r(p); r *= c; return r; }
    friend QPoint operator*(double c, const QPoint& p) { QPoint r(p); r *= c; return r; }
    // Truncates toward zero where the double version rounds: (5, -5) / 2 is (2, -2), but (5, -5) /
    // 2.0 is (3, -3).
    friend QPoint operator/(const QPoint& p, int c) { QPoint r(p); r /= c; return r; }
    friend QPoint operator/(const QPoint& p, double c) { QPoint r(p); r /= c; return r; }

private:
    int m_x { 0 };
    int m_y { 0 };
};

#endif
