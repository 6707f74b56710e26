/*
 * Provides default positioning, line reading and reading to the end, built on the getch(),
 * readBlock() and size() of the subclass.
 */
#include "qiodevice.h"

#include <vector>

QIODevice::~QIODevice() = default;

bool QIODevice::at(int pos)
{
    // The end itself is a valid position: with size 10, 10 is accepted and 11 is not.
    if (pos < 0 || uint(pos) > size())
        return false;
    m_ioIndex = pos;
    return true;
}

bool QIODevice::atEnd() const
{
    return !isOpen() || uint(at()) >= size();
}

int QIODevice::readLine(char* data, uint maxlen)
{
    if (maxlen == 0)
        return 0;
    uint n = 0;
    // One byte stays free for the NUL, so maxlen 4 stores at most three characters.
    while (n + 1 < maxlen) {
        const int c = getch();
        if (c < 0)
            break;
        data[n++] = char(c);
        if (c == '\n')
            break;
    }
    data[n] = 0;
    return n == 0 && status() != IO_Ok ? -1 : int(n);
}

QByteArray QIODevice::readAll()
{
    std::vector<char> all;
    char chunk[16384];
    for (;;) {
        const int n = readBlock(chunk, sizeof chunk);
        if (n <= 0)
            break;
        all.insert(all.end(), chunk, chunk + n);
    }
    QByteArray a;
    a.duplicate(all.data(), uint(all.size()));
    return a;
}
