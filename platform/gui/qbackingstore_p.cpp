#include "qbackingstore_p.h"

void QBackingStore::setSize(const QSize& size)
{
    if (size == m_size)
        return;
    // A size with one empty side, such as 0x20, is stored as 0x0.
    m_size = size.isEmpty() ? QSize(0, 0) : size;
    if (m_size.isEmpty())
        m_pixels = QPixmap();
    else if (!m_pixels.isNull())
        m_pixels.resize(m_size.width(), m_size.height());
}

void QBackingStore::makePixels()
{
    m_pixels = QPixmap(m_size.width(), m_size.height());
}
