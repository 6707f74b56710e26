// The QDataStream reader: the text and byte-array fields of QCop frames and messages.
//
// The first byte chooses the stream's settings and the order of the reads: bit 0 the byte
// order (little-endian when set), bit 1 the stream version (1 when set, else 3), bits 2 to 4
// the kind read first and bits 5 and 6 the step between kinds (see kinds below). The rest is
// the stream. Checks: every value read without error is written again and reads back
// equal; once the stream has failed it reads only nulls.

#include "fuzzcheck.h"

#include <qbuffer.h>
#include <qdatastream.h>

#include <cstdint>
#include <cstring>

namespace {

enum Kind { String, CString, ByteArray, CharArray, Bytes, KindCount };

void setUp(QDataStream& stream, uint8_t mode)
{
    stream.setByteOrder(mode & 1 ? QDataStream::LittleEndian : QDataStream::BigEndian);
    stream.setVersion(mode & 2 ? 1 : 3);
}

// Version 1 writes a QString as Latin-1 text, which has no null apart from the empty text.
template <typename T>
void checkRoundTrip(const T& value, uint8_t mode, bool keepsNull = true)
{
    QByteArray bytes;
    {
        QDataStream out(bytes, IO_WriteOnly);
        setUp(out, mode);
        out << value;
        FUZZ_CHECK(out.status() == QDataStream::Ok);
    }
    QDataStream in(bytes, IO_ReadOnly);
    setUp(in, mode);
    T copy;
    in >> copy;
    FUZZ_CHECK(in.status() == QDataStream::Ok);
    FUZZ_CHECK(in.atEnd());
    if (keepsNull) {
        FUZZ_CHECK(copy == value);
        FUZZ_CHECK(copy.isNull() == value.isNull());
    } else {
        FUZZ_CHECK(copy == value || (copy.isEmpty() && value.isEmpty()));
    }
}

// Reads one value of `kind`; returns whether it was null, checking it when it was read well.
bool readOne(QDataStream& in, Kind kind, uint8_t mode)
{
    switch (kind) {
    case String: {
        QString s;
        in >> s;
        if (!in.hasError())
            checkRoundTrip(s, mode, in.version() != 1);
        return s.isNull();
    }
    case CString: {
        QCString s;
        in >> s;
        if (!in.hasError())
            checkRoundTrip(s, mode);
        return s.isNull();
    }
    case ByteArray: {
        QByteArray a;
        in >> a;
        if (!in.hasError())
            checkRoundTrip(a, mode);
        return a.isNull();
    }
    case CharArray: {
        char* s = nullptr;
        in >> s;
        const bool null = s == nullptr;
        delete[] s;
        return null;
    }
    case Bytes: {
        char* s = nullptr;
        uint len = 1;
        in.readBytes(s, len);
        const bool null = s == nullptr;
        if (s) {
            FUZZ_CHECK(len > 0);
            // Touch every byte, so that a length beyond the allocation is caught.
            volatile char sum = 0;
            for (uint i = 0; i < len; ++i)
                sum = char(sum + s[i]);
        }
        delete[] s;
        return null;
    }
    case KindCount:
        break;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    QByteArray bytes;
    bytes.duplicate(reinterpret_cast<const char*>(data + 1), uint(size - 1));
    QDataStream in(bytes, IO_ReadOnly);
    setUp(in, mode);

    const int first = (mode >> 2) % KindCount;
    // 1 to 4: each is prime to the number of kinds, so every kind comes round.
    const int step = 1 + ((mode >> 5) & 3);
    // Each read takes at least four bytes, so the input runs out long before the bound.
    for (int i = 0; i < 4096 && !in.atEnd() && !in.hasError(); ++i)
        readOne(in, Kind((first + i * step) % KindCount), mode);

    if (in.hasError()) {
        for (int kind = 0; kind < KindCount; ++kind)
            FUZZ_CHECK(readOne(in, Kind(kind), mode));
        FUZZ_CHECK(in.hasError());
    }
    return 0;
}
