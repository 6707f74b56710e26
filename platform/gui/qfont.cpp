/*
 * Builds and compares font requests, dropping the cached engine when the size changes.
 */
#include "qfont.h"

QString QFont::defaultFamily()
{
    return QString("DejaVu Sans");
}

QFont::QFont()
    : m_family(defaultFamily())
{
}

QFont::QFont(const QString& family, int pointSize, int weight, bool italic)
    : m_family(family), m_weight(weight), m_italic(italic)
{
    setPointSize(pointSize);
}

void QFont::setPointSize(int pointSize)
{
    m_pointSize = pointSize < 1 ? 1 : pointSize;
    m_engine = nullptr;
}

bool QFont::operator==(const QFont& o) const
{
    // m_engine is left out: it is only a cache, and equal requests may differ in whether it is
    // filled yet.
    return m_family == o.m_family && m_pointSize == o.m_pointSize && m_weight == o.m_weight
        && m_italic == o.m_italic;
}
