/*
 * Implements a device whose storage is the byte array behind m_array, with m_ioIndex as the one
 * position shared by reading, writing and pushing back. open() has to come first, since it sets
 * the mode and starting index that the block and character calls check and then advance. putch()
 * goes through writeBlock(), the one place that grows the array, and close() resets the position
 * but leaves the bytes in place.
 */
#include "qbuffer.h"

#include <cstring>

QBuffer::QBuffer()
{
    setType(IO_Direct);
}

QBuffer::QBuffer(QByteArray& array)
    : m_array(&array)
{
    setType(IO_Direct);
}

QBuffer::~QBuffer()
{
    close();
}

bool QBuffer::setBuffer(QByteArray& array)
{
    if (isOpen()) {
        qWarning("QBuffer::setBuffer: Buffer is open");
        return false;
    }
    m_array = &array;
    return true;
}

bool QBuffer::open(int mode)
{
    if (isOpen()) {
        qWarning("QBuffer::open: Buffer already open");
        return false;
    }
    if (mode & IO_Append)
        mode |= IO_WriteOnly;
    setMode(mode);
    if (mode & IO_Truncate)
        m_array->resize(0);
    // With 5 bytes in the array, append mode starts at index 5 and other modes at 0. Truncation
    // comes first, so append with truncate starts at 0.
    m_ioIndex = (mode & IO_Append) ? int(m_array->size()) : 0;
    setState(IO_Open);
    resetStatus();
    return true;
}

void QBuffer::close()
{
    if (isOpen()) {
        setFlags(IO_Direct);
        m_ioIndex = 0;
    }
}

bool QBuffer::at(int pos)
{
    // A position equal to the size is accepted: reads there find nothing and writes extend the
    // array.
    if (!isOpen() || pos < 0 || uint(pos) > m_array->size())
        return false;
    m_ioIndex = pos;
    return true;
}

int QBuffer::readBlock(char* data, uint maxlen)
{
    if (!isOpen() || !isReadable()) {
        setStatus(IO_ReadError);
        return -1;
    }
    const uint size = m_array->size();
    // The array can be shrunk through buffer() while open, leaving the index past its end; that
    // counts as nothing left instead of wrapping to a huge unsigned value.
    const uint left = uint(m_ioIndex) < size ? size - uint(m_ioIndex) : 0;
    const uint n = QMIN(maxlen, left);
    if (n) {
        std::memcpy(data, static_cast<const QByteArray*>(m_array)->data() + m_ioIndex, n);
        m_ioIndex += int(n);
    }
    return int(n);
}

int QBuffer::writeBlock(const char* data, uint len)
{
    if (!isOpen() || !isWritable()) {
        setStatus(IO_WriteError);
        return -1;
    }
    if (len == 0)
        return 0;
    const uint end = uint(m_ioIndex) + len;
    // An unsigned sum that wraps comes out smaller than the index, so the write is refused before
    // the array is touched.
    if (end < uint(m_ioIndex)) {
        setStatus(IO_ResourceError);
        return -1;
    }
    if (end > m_array->size())
        m_array->resize(end);
    std::memmove(m_array->data() + m_ioIndex, data, len);
    m_ioIndex = int(end);
    return int(len);
}

int QBuffer::readLine(char* data, uint maxlen)
{
    return QIODevice::readLine(data, maxlen);
}

int QBuffer::getch()
{
    if (!isOpen() || !isReadable()) {
        setStatus(IO_ReadError);
        return -1;
    }
    if (uint(m_ioIndex) >= m_array->size())
        return -1;
    // The cast keeps byte 0xFF as 255, distinct from the -1 that means end or error.
    return uchar(static_cast<const QByteArray*>(m_array)->data()[m_ioIndex++]);
}

int QBuffer::putch(int ch)
{
    const char c = char(ch);
    return writeBlock(&c, 1) == 1 ? uchar(c) : -1;
}

int QBuffer::ungetch(int ch)
{
    if (!isOpen() || !isReadable() || ch < 0 || m_ioIndex == 0)
        return -1;
    const char c = char(ch);
    const bool same = static_cast<const QByteArray*>(m_array)->data()[m_ioIndex - 1] == c;
    // Pushing back a different byte changes the array; a read-only buffer refuses that.
    if (!same && !isWritable())
        return -1;
    --m_ioIndex;
    if (!same)
        (*m_array)[m_ioIndex] = c;
    return uchar(c);
}
