#include "qfile.h"

#include "qutf8_p.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 16384;

} // namespace

QFile::QFile()
{
    setType(IO_Direct);
}

QFile::QFile(const QString& name)
    : m_name(name)
{
    setType(IO_Direct);
}

QFile::~QFile()
{
    close();
}

void QFile::setName(const QString& name)
{
    if (isOpen()) {
        qWarning("QFile::setName: File is open: %s", m_name.latin1());
        return;
    }
    m_name = name;
}

/*
 * File names are bytes to the system and text to the program. They go out as UTF-8, the
 * locale's encoding here, and come back in such a way that every byte string survives
 * decodeName() then encodeName() unchanged, valid UTF-8 or not: a byte that does not begin a
 * valid UTF-8 sequence becomes the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF), which no
 * valid UTF-8 decodes to, and encodeName() turns such a surrogate back into its byte. So a
 * directory whose name is Latin-1 on a UTF-8 system (or UTF-8 read by a Latin-1 reader) is
 * found again under its own bytes instead of under a re-encoding that names nothing. Other
 * lone surrogates, which no decoded name holds, go out as U+FFFD.
 */
QCString QFile::encodeName(const QString& fileName)
{
    if (fileName.isNull())
        return QCString();
    const QChar* text = fileName.unicode();
    const uint length = fileName.length();
    // Most names are ASCII, whose bytes are their characters: one pass into a buffer on the
    // stack, without the general path's growing string.
    char ascii[256];
    if (length < sizeof ascii) {
        uint i = 0;
        for (; i < length && text[i].unicode() < 0x80 && text[i].unicode() != 0; ++i)
            ascii[i] = char(text[i].unicode());
        if (i == length) {
            ascii[length] = '\0';
            return QCString(ascii);
        }
    }
    std::string bytes;
    bytes.reserve(length);
    for (uint i = 0; i < length; ++i) {
        uint c = text[i].unicode();
        const bool high = c >= 0xd800 && c <= 0xdbff;
        if (high && i + 1 < length && text[i + 1].unicode() >= 0xdc00 && text[i + 1].unicode() <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1].unicode() - 0xdc00u);
            ++i;
        } else if (c >= 0xdc80 && c <= 0xdcff) {
            bytes += char(c - 0xdc00);
            continue;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd;
        }
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xc0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            bytes += char(0xe0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3f));
            bytes += char(0x80 | (c & 0x3f));
        } else {
            bytes += char(0xf0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3f));
            bytes += char(0x80 | ((c >> 6) & 0x3f));
            bytes += char(0x80 | (c & 0x3f));
        }
    }
    return QCString(bytes.c_str());
}

QString QFile::decodeName(const QCString& localFileName)
{
    const char* data = localFileName.data();
    if (!data)
        return QString();
    const uchar* bytes = reinterpret_cast<const uchar*>(data);
    const size_t length = std::strlen(data);
    if (length == 0)
        return QString("");
    // ASCII decodes to itself.
    size_t ascii = 0;
    while (ascii < length && bytes[ascii] < 0x80)
        ++ascii;
    if (ascii == length && length <= size_t(INT_MAX))
        return QString::fromLatin1(data, int(length));
    std::vector<QChar> text;
    text.reserve(length);
    for (size_t i = 0; i < length;) {
        uint cp = 0;
        const int n = QUtf8::decodeOne(bytes + i, length - i, &cp);
        if (n <= 0) {
            text.push_back(QChar(ushort(0xdc00 + bytes[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            text.push_back(QChar(ushort(0xd800 | (cp >> 10))));
            text.push_back(QChar(ushort(0xdc00 | (cp & 0x3ff))));
        } else {
            text.push_back(QChar(ushort(cp)));
        }
        i += size_t(n);
    }
    return QString(text.data(), uint(text.size()));
}

bool QFile::exists() const
{
    return exists(m_name);
}

bool QFile::exists(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    struct stat st;
    return ::stat(encodeName(fileName).data(), &st) == 0;
}

bool QFile::remove()
{
    close();
    return remove(m_name);
}

bool QFile::remove(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    return ::unlink(encodeName(fileName).data()) == 0;
}

bool QFile::open(int mode)
{
    if (isOpen()) {
        qWarning("QFile::open: File already open: %s", m_name.latin1());
        return false;
    }
    if (m_name.isEmpty()) {
        qWarning("QFile::open: No file name specified");
        setStatus(IO_OpenError);
        return false;
    }
    if (mode & IO_Append)
        mode |= IO_WriteOnly;
    const bool readable = mode & IO_ReadOnly;
    const bool writable = mode & IO_WriteOnly;
    if (!readable && !writable) {
        setStatus(IO_OpenError);
        return false;
    }
    int oflags = O_CLOEXEC | (readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY);
    if (writable) {
        oflags |= O_CREAT;
        // Writing alone replaces the file's content, as Qt does.
        if ((mode & IO_Truncate) || (!readable && !(mode & IO_Append)))
            oflags |= O_TRUNC;
        else if (mode & IO_Append)
            oflags |= O_APPEND;
    }
    int fd;
    do {
        fd = ::open(encodeName(m_name).data(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setStatus(IO_OpenError);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        setStatus(IO_OpenError);
        return false;
    }
    // The status just read serves as the adopted descriptor's: no second fstat per open.
    adopt(mode, fd, S_ISREG(st.st_mode));
    m_ownsFd = true;
    return true;
}

bool QFile::open(int mode, int fd)
{
    if (isOpen() || fd < 0) {
        setStatus(IO_OpenError);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        setStatus(IO_OpenError);
        return false;
    }
    adopt(mode, fd, S_ISREG(st.st_mode));
    return true;
}

void QFile::adopt(int mode, int fd, bool regular)
{
    if (mode & IO_Append)
        mode |= IO_WriteOnly;
    setFlags(regular ? IO_Direct : IO_Sequential);
    setMode(mode);
    setState(IO_Open);
    resetStatus();
    m_fd = fd;
    m_ownsFd = false;
    m_bufPos = m_bufEnd = 0;
    m_ioIndex = 0;
    if (mode & IO_Append) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        m_ioIndex = end > 0 ? int(end) : 0;
    }
}

void QFile::close()
{
    if (!isOpen())
        return;
    flush();
    if (m_ownsFd)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = true;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_bufPos = m_bufEnd = 0;
    m_ioIndex = 0;
    setFlags(IO_Direct);
}

void QFile::flush()
{
    // Writes are not buffered here; nothing to push out.
}

uint QFile::size() const
{
    struct stat st;
    if (isOpen()) {
        if (::fstat(m_fd, &st) != 0)
            return 0;
    } else if (m_name.isEmpty() || ::stat(encodeName(m_name).data(), &st) != 0) {
        return 0;
    }
    return uint(st.st_size);
}

int QFile::at() const
{
    return m_ioIndex;
}

bool QFile::at(int pos)
{
    if (!isOpen() || pos < 0)
        return false;
    if (::lseek(m_fd, pos, SEEK_SET) < 0)
        return false;
    m_bufPos = m_bufEnd = 0;
    m_ioIndex = pos;
    return true;
}

bool QFile::atEnd() const
{
    if (!isOpen())
        return true;
    if (m_bufPos < m_bufEnd)
        return false;
    if (!isReadable())
        return uint(m_ioIndex) >= size();
    // Trying to read is the only answer that also holds for pipes and growing files; what
    // is read stays in the buffer.
    return !const_cast<QFile*>(this)->fill();
}

bool QFile::fill()
{
    if (m_bufPos < m_bufEnd)
        return true;
    m_bufPos = m_bufEnd = 0;
    if (m_buffer.size() < kBufferSize)
        m_buffer.resize(kBufferSize);
    ssize_t n;
    do {
        n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        setStatus(IO_ReadError);
        return false;
    }
    m_bufEnd = size_t(n);
    return n > 0;
}

bool QFile::dropReadBuffer()
{
    if (m_bufPos == m_bufEnd) {
        m_bufPos = m_bufEnd = 0;
        return true;
    }
    m_bufPos = m_bufEnd = 0;
    // The descriptor is ahead of what the caller has read; move it back.
    return isSequentialAccess() || ::lseek(m_fd, m_ioIndex, SEEK_SET) >= 0;
}

int QFile::rawGetch()
{
    if (m_bufPos == m_bufEnd && !fill())
        return -1;
    ++m_ioIndex;
    return uchar(m_buffer[m_bufPos++]);
}

int QFile::readBlock(char* data, uint maxlen)
{
    if (!isOpen() || !isReadable()) {
        setStatus(IO_ReadError);
        return -1;
    }
    uint n = 0;
    if (isTranslated()) {
        while (n < maxlen) {
            const int c = getch();
            if (c < 0)
                break;
            data[n++] = char(c);
        }
    } else {
        while (n < maxlen) {
            if (m_bufPos == m_bufEnd) {
                if (maxlen - n >= kBufferSize || isRaw()) {
                    // A large read goes straight into the caller's memory, and so does every
                    // read of a raw file, which must not take in more than it was asked for.
                    ssize_t r;
                    do {
                        r = ::read(m_fd, data + n, maxlen - n);
                    } while (r < 0 && errno == EINTR);
                    if (r < 0)
                        setStatus(IO_ReadError);
                    if (r <= 0)
                        break;
                    n += uint(r);
                    m_ioIndex += int(r);
                    continue;
                }
                if (!fill())
                    break;
            }
            const size_t k = QMIN(size_t(maxlen - n), m_bufEnd - m_bufPos);
            std::memcpy(data + n, m_buffer.data() + m_bufPos, k);
            m_bufPos += k;
            n += uint(k);
            m_ioIndex += int(k);
        }
    }
    if (n == 0 && status() == IO_ReadError)
        return -1;
    return int(n);
}

int QFile::writeBlock(const char* data, uint len)
{
    if (!isOpen() || !isWritable()) {
        setStatus(IO_WriteError);
        return -1;
    }
    if (!dropReadBuffer()) {
        setStatus(IO_WriteError);
        return -1;
    }
    uint done = 0;
    while (done < len) {
        const ssize_t r = ::write(m_fd, data + done, len - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            setStatus(IO_WriteError);
            break;
        }
        done += uint(r);
    }
    if (mode() & IO_Append) {
        const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
        m_ioIndex = pos >= 0 ? int(pos) : m_ioIndex + int(done);
    } else {
        m_ioIndex += int(done);
    }
    return done == 0 && len > 0 ? -1 : int(done);
}

int QFile::readLine(char* data, uint maxlen)
{
    return QIODevice::readLine(data, maxlen);
}

int QFile::readLine(QString& s, uint maxlen)
{
    std::vector<char> buf(size_t(maxlen) + 1);
    const int n = readLine(buf.data(), maxlen + 1);
    if (n >= 0)
        s = QString::fromUtf8(buf.data(), n);
    return n;
}

int QFile::getch()
{
    if (!isOpen() || !isReadable()) {
        setStatus(IO_ReadError);
        return -1;
    }
    const int c = rawGetch();
    if (c == '\r' && isTranslated()) {
        const int next = rawGetch();
        if (next == '\n')
            return next;
        if (next >= 0)
            ungetch(next);
    }
    return c;
}

int QFile::putch(int ch)
{
    const char c = char(ch);
    return writeBlock(&c, 1) == 1 ? uchar(c) : -1;
}

int QFile::ungetch(int ch)
{
    if (!isOpen() || !isReadable() || ch < 0)
        return -1;
    if (m_bufPos > 0) {
        m_buffer[--m_bufPos] = char(ch);
    } else {
        m_buffer.insert(m_buffer.begin(), char(ch));
        ++m_bufEnd;
    }
    if (m_ioIndex > 0)
        --m_ioIndex;
    return uchar(ch);
}
