/*
 * Scales a QSize in place: double factors and divisors round each side, an int divisor truncates
 * toward zero.
 */
#include "qsize.h"

#include <cmath>

QSize& QSize::operator*=(double c)
{
    m_w = int(std::lround(m_w * c));
    m_h = int(std::lround(m_h * c));
    return *this;
}

QSize& QSize::operator/=(int c)
{
    Q_ASSERT(c != 0);
    m_w /= c;
    m_h /= c;
    return *this;
}

QSize& QSize::operator/=(double c)
{
    Q_ASSERT(c != 0.0);
    m_w = int(std::lround(m_w / c));
    m_h = int(std::lround(m_h / c));
    return *this;
}
