/*
 * Holds a width and a height as plain ints, negative values included. The state tests tell apart a
 * size never set, one with no area and a usable one. The operators work on each side separately,
 * and those that round or divide go through the compound assignments.
 */
#ifndef QSIZE_H
#define QSIZE_H

#include "qglobal.h"

class Q_EXPORT QSize
{
public:
    // The default size is invalid (-1 x -1), as in Qt.
    constexpr QSize() = default;
    constexpr QSize(int w, int h) : m_w(w), m_h(h) {}

    // The three tests differ: the default -1 x -1 is empty but neither null nor valid, 0 x 5 is
    // empty and valid but not null, and 0 x 0 is all three.
    constexpr bool isNull() const { return m_w == 0 && m_h == 0; }
    constexpr bool isEmpty() const { return m_w <= 0 || m_h <= 0; }
    constexpr bool isValid() const { return m_w >= 0 && m_h >= 0; }

    constexpr int width() const { return m_w; }
    constexpr int height() const { return m_h; }
    void setWidth(int w) { m_w = w; }
    void setHeight(int h) { m_h = h; }
    int& rwidth() { return m_w; }
    int& rheight() { return m_h; }
    void transpose() { int t = m_w; m_w = m_h; m_h = t; }

    // Each side is chosen separately, so the result may equal neither operand: 10 x 4 and 6 x 8
    // expand to 10 x 8 and are bounded to 6 x 4.
    QSize expandedTo(const QSize& o) const { return QSize(QMAX(m_w, o.m_w), QMAX(m_h, o.m_h)); }
    QSize boundedTo(const QSize& o) const { return QSize(QMIN(m_w, o.m_w), QMIN(m_h, o.m_h)); }

    QSize& operator+=(const QSize& s) { m_w += s.m_w; m_h += s.m_h; return *this; }
    QSize& operator-=(const QSize& s) { m_w -= s.m_w; m_h -= s.m_h; return *this; }
    QSize& operator*=(int c) { m_w *= c; m_h *= c; return *this; }
    QSize& operator*=(double c); // rounds
    QSize& operator/=(int c); // division by zero is a programmer error
    QSize& operator/=(double c);

    friend constexpr bool operator==(const QSize& a, const QSize& b) { return a.m_w == b.m_w && a.m_h == b.m_h; }
    friend constexpr bool operator!=(const QSize& a, const QSize& b) { return !(a == b); }
    friend constexpr QSize operator+(const QSize& a, const QSize& b) { return QSize(a.m_w + b.m_w, a.m_h + b.m_h); }
    friend constexpr QSize operator-(const QSize& a, const QSize& b) { return QSize(a.m_w - b.m_w, a.m_h - b.m_h); }
    friend constexpr QSize operator*(const QSize& s, int c) { return QSize(s.m_w * c, s.m_h * c); }
    friend constexpr QSize operator*(int c, const QSize& s) { return QSize(s.m_w * c, s.m_h * c); }
    friend QSize operator*(const QSize& s, double c) { QSize r(s); r *= c; return r; }
    friend QSize operator/(const QSize& s, int c) { QSize r(s); r /= c; return r; }
    friend QSize operator/(const QSize& s, double c) { QSize r(s); r /= c; return r; }

private:
    int m_w { -1 };
    int m_h { -1 };
};

#endif
