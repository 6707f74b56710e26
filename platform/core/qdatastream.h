#ifndef QDATASTREAM_H
#define QDATASTREAM_H

#include "qcstring.h"
#include "qglobal.h"
#include "qiodevice.h"
#include "qstring.h"

class QIODevice;
class QBuffer;

// Binary serialisation in the Qt 2 stream format (version 3), big-endian unless set
// otherwise:
//   integers          their size, in the byte order
//   bool              Q_INT8
//   float, double     IEEE 754 bits, in the byte order
//   const char*, QCString   Q_UINT32 length including the NUL, the bytes and the NUL;
//                     a null string is length 0
//   QString           Q_UINT32 byte count (2 x length) and UTF-16 in the byte order; a null
//                     string is 0xFFFFFFFF, an empty one 0
//   QByteArray        Q_UINT32 size and the bytes
//
// Reading trusts no length: a length beyond what the device still holds fails the read,
// leaves the value null and the stream in a failed status. Once failed, a stream reads only
// zeros and nulls until resetStatus(), so a reader may check once at the end of a frame.
class Q_EXPORT QDataStream
{
public:
    enum ByteOrder { BigEndian, LittleEndian };
    enum Status { Ok, ReadPastEnd, ReadCorruptData, WriteFailed };

    QDataStream();
    explicit QDataStream(QIODevice* device);
    // Over that very array, through a buffer the stream owns, opened in mode.
    QDataStream(QByteArray& array, int mode);
    ~QDataStream();
    QDataStream(const QDataStream&) = delete;
    QDataStream& operator=(const QDataStream&) = delete;

    QIODevice* device() const { return m_device; }
    void setDevice(QIODevice* device);
    void unsetDevice() { setDevice(0); }

    // True without a device, or when the device has nothing left to read.
    bool atEnd() const;
    bool eof() const { return atEnd(); }

    ByteOrder byteOrder() const { return m_byteOrder; }
    void setByteOrder(ByteOrder order) { m_byteOrder = order; }
    int version() const { return m_version; }
    void setVersion(int v) { m_version = v; }
    bool isPrintableData() const { return false; }

    Status status() const { return m_status; }
    bool hasError() const { return m_status != Ok; }
    void resetStatus() { m_status = Ok; }

    QDataStream& operator>>(Q_INT8& i);
    QDataStream& operator>>(Q_UINT8& i);
    QDataStream& operator>>(Q_INT16& i);
    QDataStream& operator>>(Q_UINT16& i);
    QDataStream& operator>>(Q_INT32& i);
    QDataStream& operator>>(Q_UINT32& i);
    QDataStream& operator>>(Q_INT64& i);
    QDataStream& operator>>(Q_UINT64& i);
    QDataStream& operator>>(char& c) { return *this >> reinterpret_cast<Q_INT8&>(c); }
    QDataStream& operator>>(bool& b);
    QDataStream& operator>>(float& f);
    QDataStream& operator>>(double& f);
    // A new[] array the caller deletes; 0 for a null string.
    QDataStream& operator>>(char*& s);
    QDataStream& operator>>(QCString& s);
    QDataStream& operator>>(QString& s);
    QDataStream& operator>>(QByteArray& a);

    QDataStream& operator<<(Q_INT8 i);
    QDataStream& operator<<(Q_UINT8 i);
    QDataStream& operator<<(Q_INT16 i);
    QDataStream& operator<<(Q_UINT16 i);
    QDataStream& operator<<(Q_INT32 i);
    QDataStream& operator<<(Q_UINT32 i);
    QDataStream& operator<<(Q_INT64 i);
    QDataStream& operator<<(Q_UINT64 i);
    QDataStream& operator<<(char c) { return *this << Q_INT8(c); }
    QDataStream& operator<<(bool b);
    QDataStream& operator<<(float f);
    QDataStream& operator<<(double f);
    QDataStream& operator<<(const char* s);
    QDataStream& operator<<(const QCString& s);
    QDataStream& operator<<(const QString& s);
    QDataStream& operator<<(const QByteArray& a);

    // A Q_UINT32 length and that many bytes; readBytes gives a new[] array (0 when empty).
    QDataStream& readBytes(char*& s, uint& len);
    QDataStream& writeBytes(const char* s, uint len);
    // Bytes as they are, no length.
    QDataStream& readRawBytes(char* s, uint len);
    QDataStream& writeRawBytes(const char* s, uint len);

private:
    bool readRaw(void* p, uint len); // fails the stream on a short read
    void writeRaw(const void* p, uint len);
    bool readLength(Q_UINT32& len);
    template <typename T> QDataStream& readInt(T& v);
    template <typename T> QDataStream& writeInt(T v);
    // Reads len bytes into out, growing it as bytes arrive, so that a forged length costs
    // no more memory than the bytes really there.
    template <typename Bytes> bool readPayload(Bytes& out, Q_UINT32 len);

    QIODevice* m_device { nullptr };
    QBuffer* m_ownBuffer { nullptr }; // the buffer over an array given to the constructor
    ByteOrder m_byteOrder { BigEndian };
    int m_version { 3 };
    Status m_status { Ok };
};

#endif
