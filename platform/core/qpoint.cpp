/*
 * Holds QPoint's out-of-line arithmetic: scaling by a double rounds each coordinate, halves going
 * away from zero, while dividing by an int truncates.
 */
#include "qpoint.h"

#include <cmath>
#include <cstdlib>

int QPoint::manhattanLength() const
{
    return std::abs(m_x) + std::abs(m_y);
}

QPoint& QPoint::operator*=(double c)
{
    m_x = int(std::lround(m_x * c));
    m_y = int(std::lround(m_y * c));
    return *this;
}

QPoint& QPoint::operator/=(int c)
{
    Q_ASSERT(c != 0);
    m_x /= c;
    m_y /= c;
    return *this;
}

QPoint& QPoint::operator/=(double c)
{
    Q_ASSERT(c != 0.0);
    m_x = int(std::lround(m_x / c));
    m_y = int(std::lround(m_y / c));
    return *this;
}
