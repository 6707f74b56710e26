/*
 * Turns values into bytes on a device and back again, with every typed value passing through two
 * primitives, readRaw and writeRaw. Integers are put in byte order by shifting, bools and
 * floating-point values travel as integers of a fixed width, and strings and arrays go as a 32-bit
 * length followed by a payload. All operators share one status: readRaw refuses to touch the
 * device once it is not Ok and hands out zeros instead, so later reads in a failed frame fall
 * through harmlessly. A device must be set before reading or writing, otherwise the status turns
 * to an error.
 */
#include "qdatastream.h"

#include "qbuffer.h"
#include "qiodevice.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A length field larger than this is read in pieces, so memory grows only with the bytes
// really delivered.
constexpr Q_UINT32 kChunk = 65536;

// Being odd, this marker can never be the byte count of a UTF-16 text.
constexpr Q_UINT32 kNullString = 0xffffffffu;

} // namespace

QDataStream::QDataStream() = default;

QDataStream::QDataStream(QIODevice* device)
    : m_device(device)
{
}

// The buffer is also stored as the plain device, so the reading and writing code needs no separate
// case for arrays.
QDataStream::QDataStream(QByteArray& array, int mode)
    : m_ownBuffer(new QBuffer(array))
{
    m_ownBuffer->open(mode);
    m_device = m_ownBuffer;
}

QDataStream::~QDataStream()
{
    delete m_ownBuffer;
}

void QDataStream::setDevice(QIODevice* device)
{
    m_device = device;
    // Passing the stream's own buffer back in keeps it alive; any other device, or null, ends its
    // life. The status is left as it was.
    if (m_ownBuffer && device != m_ownBuffer) {
        delete m_ownBuffer;
        m_ownBuffer = nullptr;
    }
}

bool QDataStream::atEnd() const
{
    return !m_device || m_device->atEnd();
}

// All len bytes of p are set whatever happens, which lets callers ignore the result and still use
// the memory.
bool QDataStream::readRaw(void* p, uint len)
{
    char* out = static_cast<char*>(p);
    if (m_status != Ok || !m_device) {
        if (m_status == Ok)
            m_status = ReadPastEnd;
        std::memset(out, 0, len);
        return false;
    }
    uint done = 0;
    // A device may deliver less than asked, so reading goes on until it gives nothing more or an
    // error. If 8 bytes are wanted and 5 arrive, bytes 5 to 7 become zero and the read fails.
    while (done < len) {
        const int n = m_device->readBlock(out + done, len - done);
        if (n <= 0)
            break;
        done += uint(n);
    }
    if (done < len) {
        std::memset(out + done, 0, len - done);
        m_status = ReadPastEnd;
        return false;
    }
    return true;
}

void QDataStream::writeRaw(const void* p, uint len)
{
    if (!m_device) {
        m_status = WriteFailed;
        return;
    }
    // A zero length skips the device, so a null pointer is acceptable with it. A partial write
    // counts as a failure.
    if (len && m_device->writeBlock(static_cast<const char*>(p), len) != int(len))
        m_status = WriteFailed;
}

template <typename T>
QDataStream& QDataStream::readInt(T& v)
{
    typedef typename std::make_unsigned<T>::type U;
    uchar b[sizeof(T)];
    // No check is needed: a failed read leaves zeros here, or zeros after the bytes that came, and
    // the status tells.
    readRaw(b, sizeof b);
    U u = 0;
    // Takes the most significant byte first. For a 16-bit 0x1234, big-endian bytes 12 34 are
    // visited as k = 0, 1 and little-endian bytes 34 12 as k = 1, 0; both build 0x12, then 0x1234.
    for (size_t i = 0; i < sizeof b; ++i) {
        const size_t k = m_byteOrder == BigEndian ? i : sizeof b - 1 - i;
        u = U((u << 8) | b[k]);
    }
    std::memcpy(&v, &u, sizeof v);
    return *this;
}

template <typename T>
QDataStream& QDataStream::writeInt(T v)
{
    typedef typename std::make_unsigned<T>::type U;
    U u;
    std::memcpy(&u, &v, sizeof u);
    uchar b[sizeof(T)];
    // Peels off the least significant byte first, so big-endian fills b from its end and
    // little-endian from its start.
    for (size_t i = 0; i < sizeof b; ++i) {
        const size_t k = m_byteOrder == BigEndian ? sizeof b - 1 - i : i;
        b[k] = uchar(u & 0xff);
        u = U(u >> 8);
    }
    writeRaw(b, sizeof b);
    return *this;
}

QDataStream& QDataStream::operator>>(Q_INT8& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_UINT8& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_INT16& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_UINT16& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_INT32& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_UINT32& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_INT64& i) { return readInt(i); }
QDataStream& QDataStream::operator>>(Q_UINT64& i) { return readInt(i); }

QDataStream& QDataStream::operator<<(Q_INT8 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_UINT8 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_INT16 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_UINT16 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_INT32 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_UINT32 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_INT64 i) { return writeInt(i); }
QDataStream& QDataStream::operator<<(Q_UINT64 i) { return writeInt(i); }

QDataStream& QDataStream::operator>>(bool& b)
{
    Q_INT8 v = 0;
    *this >> v;
    b = v != 0;
    return *this;
}

QDataStream& QDataStream::operator<<(bool b)
{
    return *this << Q_INT8(b ? 1 : 0);
}

QDataStream& QDataStream::operator>>(float& f)
{
    Q_UINT32 u = 0;
    *this >> u;
    std::memcpy(&f, &u, sizeof f);
    return *this;
}

QDataStream& QDataStream::operator<<(float f)
{
    // Copying the bits into an integer of the same width gives the float the stream's byte order
    // without converting its value.
    Q_UINT32 u;
    std::memcpy(&u, &f, sizeof u);
    return *this << u;
}

QDataStream& QDataStream::operator>>(double& f)
{
    Q_UINT64 u = 0;
    *this >> u;
    std::memcpy(&f, &u, sizeof f);
    return *this;
}

QDataStream& QDataStream::operator<<(double f)
{
    Q_UINT64 u;
    std::memcpy(&u, &f, sizeof u);
    return *this << u;
}

// Also false when the stream had already failed; len is then 0.
bool QDataStream::readLength(Q_UINT32& len)
{
    len = 0;
    *this >> len;
    return m_status == Ok;
}

// On failure out is empty, never partly filled, and the status is set.
template <typename Bytes>
bool QDataStream::readPayload(Bytes& out, Q_UINT32 len)
{
    out.clear();
    if (m_status != Ok || !m_device) {
        if (m_status == Ok)
            m_status = ReadPastEnd;
        return false;
    }
    // With direct access the remaining size is known, so an impossible length fails before
    // anything is allocated or read. At position 10 of 50 bytes, 40 are left and a length of 100
    // is refused.
    if (m_device->isDirectAccess()) {
        const int at = m_device->at();
        const uint size = m_device->size();
        const uint left = at >= 0 && uint(at) < size ? size - uint(at) : 0;
        if (len > left) {
            m_status = ReadPastEnd;
            return false;
        }
    }
    while (out.size() < len) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const size_t piece = QMIN(size_t(kChunk), size_t(len) - out.size());
        const size_t old = out.size();
        out.resize(old + piece);
        if (!readRaw(&out[old], uint(piece))) {
            out.clear();
            return false;
        }
    }
    return true;
}

QDataStream& QDataStream::readBytes(char*& s, uint& l)
{
    s = nullptr;
    l = 0;
    Q_UINT32 len;
    std::string bytes;
    // readLength must come first, as it gives len its value. The caller's array is allocated only
    // once the whole payload has arrived, so a failure leaves nothing to free.
    if (!readLength(len) || len == 0 || !readPayload(bytes, len))
        return *this;
    s = new char[len];
    std::memcpy(s, bytes.data(), len);
    l = len;
    return *this;
}

QDataStream& QDataStream::writeBytes(const char* s, uint len)
{
    *this << Q_UINT32(len);
    if (len)
        writeRaw(s, len);
    return *this;
}

QDataStream& QDataStream::readRawBytes(char* s, uint len)
{
    readRaw(s, len);
    return *this;
}

QDataStream& QDataStream::writeRawBytes(const char* s, uint len)
{
    writeRaw(s, len);
    return *this;
}

QDataStream& QDataStream::operator>>(char*& s)
{
    s = nullptr;
    Q_UINT32 len;
    std::string bytes;
    if (!readLength(len) || len == 0 || !readPayload(bytes, len))
        return *this;
    // The NUL is part of the length; one more guards against a frame that left it out.
    s = new char[size_t(len) + 1];
    std::memcpy(s, bytes.data(), len);
    s[len] = 0;
    return *this;
}

QDataStream& QDataStream::operator>>(QCString& s)
{
    s = QCString();
    Q_UINT32 len;
    std::string bytes;
    if (!readLength(len) || len == 0 || !readPayload(bytes, len))
        return *this;
    // Stops at the first NUL in the payload; std::string supplies one if the frame had none.
    s = bytes.c_str();
    return *this;
}

QDataStream& QDataStream::operator<<(const char* s)
{
    // Length 0 is kept for null: "" is written as length 1 and a NUL, "abc" as length 4.
    if (!s)
        return *this << Q_UINT32(0);
    const uint len = qstrlen(s) + 1;
    return writeBytes(s, len);
}

QDataStream& QDataStream::operator<<(const QCString& s)
{
    return *this << s.data();
}

QDataStream& QDataStream::operator>>(QString& s)
{
    s = QString();
    // Version 1 carries text as an 8-bit string, in the QCString layout.
    if (m_version == 1) {
        QCString latin1;
        *this >> latin1;
        s = QString(latin1);
        return *this;
    }
    Q_UINT32 len;
    // The null marker has to be tested before the parity check below, which would otherwise report
    // it as corrupt.
    if (!readLength(len) || len == kNullString)
        return *this;
    if (len % 2) {
        m_status = ReadCorruptData;
        return *this;
    }
    std::string bytes;
    if (!readPayload(bytes, len))
        return *this;
    std::vector<QChar> text(len / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // The uchar casts keep bytes of 0x80 and above from being sign-extended and spoiling the
        // other half of the character.
        const uchar a = uchar(bytes[2 * i]);
        const uchar b = uchar(bytes[2 * i + 1]);
        text[i] = m_byteOrder == BigEndian ? QChar(ushort((a << 8) | b)) : QChar(ushort((b << 8) | a));
    }
    // A non-null empty string when len is 0.
    s = QString(text.data(), uint(text.size()));
    if (s.isNull())
        s = QString::fromLatin1("");
    return *this;
}

QDataStream& QDataStream::operator<<(const QString& s)
{
    if (m_version == 1)
        return *this << s.latin1();
    if (s.isNull())
        return *this << kNullString;
    const uint len = s.length();
    // Two bytes a character, and the count must stay below the null marker.
    if (len > 0x7fffffffu) {
        // Nothing has been written yet, not even the length. The longest text allowed gives
        // 0xfffffffe bytes, one below the marker.
        m_status = WriteFailed;
        return *this;
    }
    std::string bytes(size_t(len) * 2, '\0');
    const QChar* u = s.unicode();
    for (uint i = 0; i < len; ++i) {
        const ushort c = u[i].unicode();
        const char hi = char(c >> 8);
        const char lo = char(c & 0xff);
        // U+0041 becomes 00 41 in big-endian order and 41 00 in little-endian.
        bytes[2 * i] = m_byteOrder == BigEndian ? hi : lo;
        bytes[2 * i + 1] = m_byteOrder == BigEndian ? lo : hi;
    }
    *this << Q_UINT32(len * 2);
    writeRaw(bytes.data(), uint(bytes.size()));
    return *this;
}

QDataStream& QDataStream::operator>>(QByteArray& a)
{
    // Cleared first, so a zero length or a failed read leaves the array null.
    a = QByteArray();
    Q_UINT32 len;
    std::string bytes;
    if (!readLength(len) || len == 0 || !readPayload(bytes, len))
        return *this;
    a.duplicate(bytes.data(), len);
    return *this;
}

QDataStream& QDataStream::operator<<(const QByteArray& a)
{
    return writeBytes(a.data(), a.size());
}
