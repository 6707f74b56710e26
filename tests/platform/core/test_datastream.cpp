// QDataStream: the Qt 2 wire format, round trips, and reading frames that lie about lengths.

#include "qbuffer.h"
#include "qdatastream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Checks the exact bytes a QDataStream writes into a QByteArray and what it reads back from one.
// The round-trip tests write through one stream, compare the array through bytesOf(), then open a
// second stream on the same array for reading. Malformed input is built from literal bytes with
// arrayOf(), so that a length field can disagree with the data behind it. The format carries no
// type tags, so a reader must repeat the types, sequence and byte order of the writer.
std::vector<uchar> bytesOf(const QByteArray& a)
{
    const uchar* p = reinterpret_cast<const uchar*>(a.data());
    return std::vector<uchar>(p, p + a.size());
}

// duplicate() copies the bytes, so the array stays valid after a temporary vector passed in here
// is gone.
QByteArray arrayOf(const std::vector<uchar>& bytes)
{
    QByteArray a;
    a.duplicate(reinterpret_cast<const char*>(bytes.data()), uint(bytes.size()));
    return a;
}

} // namespace

TEST(QDataStream, PluginNamePayloadIsExactly18Bytes)
{
    QByteArray data;
    QDataStream stream(data, IO_WriteOnly);
    stream << QString("Nubesko");
    // The first four bytes give the length in bytes, not characters: 7 characters of 2 bytes make
    // 14, or 0x0E. Each character follows with its high byte first, so 'N' is 00 4E, and 4 + 14
    // gives 18.
    const std::vector<uchar> expected = { 0x00, 0x00, 0x00, 0x0E, 0x00, 0x4E, 0x00, 0x75, 0x00,
                                          0x62, 0x00, 0x65, 0x00, 0x73, 0x00, 0x6B, 0x00, 0x6F };
    EXPECT_EQ(bytesOf(data), expected);
    EXPECT_FALSE(stream.hasError());
}

TEST(QDataStream, StringEncodings)
{
    struct Case {
        const char* name;
        QString value;
        QDataStream::ByteOrder order;
        std::vector<uchar> bytes;
    };
    // A null string is marked by the length 0xffffffff, while an empty one has length 0. The euro
    // sign is three bytes in UTF-8 but one 16-bit unit, 0x20AC, hence length 2. Little-endian
    // order swaps the length as well as the characters.
    const Case cases[] = {
        { "null string", QString(), QDataStream::BigEndian, { 0xff, 0xff, 0xff, 0xff } },
        { "empty string", QString(""), QDataStream::BigEndian, { 0, 0, 0, 0 } },
        { "non-Latin-1", QString::fromUtf8("\xe2\x82\xac"), QDataStream::BigEndian, { 0, 0, 0, 2, 0x20, 0xac } },
        { "little-endian", QString("Ab"), QDataStream::LittleEndian, { 4, 0, 0, 0, 'A', 0, 'b', 0 } },
    };
    for (const Case& c : cases) {
        QByteArray data;
        QDataStream out(data, IO_WriteOnly);
        out.setByteOrder(c.order);
        out << c.value;
        EXPECT_EQ(bytesOf(data), c.bytes) << c.name;

        QDataStream in(data, IO_ReadOnly);
        in.setByteOrder(c.order);
        // Starts out neither null nor empty, so a read that leaves the string untouched fails the
        // null and empty cases too.
        QString back("sentinel");
        in >> back;
        EXPECT_FALSE(in.hasError()) << c.name;
        EXPECT_EQ(back.isNull(), c.value.isNull()) << c.name;
        EXPECT_TRUE(back == c.value) << c.name;
        // Shows that the reader consumed exactly what the writer produced, with no bytes left
        // over.
        EXPECT_TRUE(in.atEnd()) << c.name;
    }
}

TEST(QDataStream, CStringAndByteArrayFormat)
{
    QByteArray data;
    QDataStream out(data, IO_WriteOnly);
    QByteArray raw;
    raw.duplicate("\x01\x02", 2);
    // The cast selects the overload for C strings; a plain 0 would be taken as a number.
    out << QCString("hi") << (const char*)0 << QCString() << raw << QByteArray();
    const std::vector<uchar> expected = {
        0, 0, 0, 3, 'h', 'i', 0, // length counts the NUL
        0, 0, 0, 0, // null pointer
        0, 0, 0, 0, // null QCString
        0, 0, 0, 2, 1, 2, // byte array
        0, 0, 0, 0, // empty byte array
    };
    EXPECT_EQ(bytesOf(data), expected);

    QDataStream in(data, IO_ReadOnly);
    QCString hi, nullPointer, nullString;
    QByteArray rawBack, emptyBack;
    in >> hi >> nullPointer >> nullString >> rawBack >> emptyBack;
    EXPECT_FALSE(in.hasError());
    EXPECT_STREQ(hi, "hi");
    EXPECT_TRUE(nullPointer.isNull());
    EXPECT_TRUE(nullString.isNull());
    EXPECT_TRUE(rawBack == raw);
    // Length 0 comes back as a null array. The null pointer and the null QCString above are stored
    // the same way, so a reader cannot tell them apart.
    EXPECT_TRUE(emptyBack.isNull());
}

TEST(QDataStream, NumbersRoundTripInBothByteOrders)
{
    for (QDataStream::ByteOrder order : { QDataStream::BigEndian, QDataStream::LittleEndian }) {
        QByteArray data;
        QDataStream out(data, IO_WriteOnly);
        out.setByteOrder(order);
        // The casts fix the width of each integer on the wire. The unsigned values lie above the
        // signed maximum of their width, such as 250 above 127, and so exercise the top bit.
        out << Q_INT8(-5) << Q_UINT8(250) << Q_INT16(-30000) << Q_UINT16(65000) << Q_INT32(-2000000000)
            << Q_UINT32(4000000000u) << Q_INT64(-9000000000000000000LL) << Q_UINT64(18000000000000000000ULL)
            << true << false << 1.5f << -2.25 << 'z';
        // The sum is 45: there is no padding or tag between values, and a bool takes one byte.
        EXPECT_EQ(data.size(), 1u + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 1 + 1 + 4 + 8 + 1);

        QDataStream in(data, IO_ReadOnly);
        in.setByteOrder(order);
        Q_INT8 i8;
        Q_UINT8 u8;
        Q_INT16 i16;
        Q_UINT16 u16;
        Q_INT32 i32;
        Q_UINT32 u32;
        Q_INT64 i64;
        Q_UINT64 u64;
        bool t, f;
        float fl;
        double d;
        char c;
        in >> i8 >> u8 >> i16 >> u16 >> i32 >> u32 >> i64 >> u64 >> t >> f >> fl >> d >> c;
        EXPECT_FALSE(in.hasError());
        EXPECT_EQ(i8, -5);
        EXPECT_EQ(u8, 250);
        EXPECT_EQ(i16, -30000);
        EXPECT_EQ(u16, 65000);
        EXPECT_EQ(i32, -2000000000);
        EXPECT_EQ(u32, 4000000000u);
        EXPECT_EQ(i64, -9000000000000000000LL);
        EXPECT_EQ(u64, 18000000000000000000ULL);
        EXPECT_TRUE(t);
        EXPECT_FALSE(f);
        // 1.5 and -2.25 have exact binary forms, so plain equality is enough.
        EXPECT_EQ(fl, 1.5f);
        EXPECT_EQ(d, -2.25);
        EXPECT_EQ(c, 'z');
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(QDataStream, BigEndianLayoutOfNumbers)
{
    QByteArray data;
    QDataStream out(data, IO_WriteOnly);
    out << Q_INT32(0x01020304) << Q_INT16(-2) << 1.0;
    // No byte order is set, so this also checks the default. -2 in 16 bits is ff fe, and 1.0 as an
    // IEEE 754 double is 3f f0 followed by six zero bytes.
    const std::vector<uchar> expected = { 1, 2, 3, 4, 0xff, 0xfe, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(bytesOf(data), expected);
}

TEST(QDataStream, LyingLengthsFailCleanly)
{
    struct Case {
        const char* name;
        std::vector<uchar> bytes;
        QDataStream::Status status;
    };
    // The status tells missing data from malformed data. 0x7ffffffe is even, so only the two bytes
    // that remain can refute it. The odd length 3 has all its bytes present, so it must be
    // rejected because 16-bit characters cannot fill it.
    const Case cases[] = {
        { "QString truncated body", { 0, 0, 0, 8, 0, 'a' }, QDataStream::ReadPastEnd },
        { "QString huge length", { 0x7f, 0xff, 0xff, 0xfe, 0, 'a' }, QDataStream::ReadPastEnd },
        { "QString odd length", { 0, 0, 0, 3, 0, 'a', 0 }, QDataStream::ReadCorruptData },
        { "QString length cut short", { 0, 0 }, QDataStream::ReadPastEnd },
        { "nothing at all", {}, QDataStream::ReadPastEnd },
    };
    for (const Case& c : cases) {
        QByteArray data = arrayOf(c.bytes);
        QDataStream in(data, IO_ReadOnly);
        QString s("sentinel");
        in >> s;
        EXPECT_TRUE(s.isNull()) << c.name;
        EXPECT_TRUE(in.hasError()) << c.name;
        EXPECT_EQ(in.status(), c.status) << c.name;
    }

    // Claims almost 4 GiB with three bytes behind it. The value differs from 0xffffffff, the null
    // marker of strings. Each reader below gets a stream of its own, because an error sticks to
    // the stream that met it.
    const std::vector<uchar> hugeArray = { 0xff, 0xff, 0xff, 0xf0, 1, 2, 3 };
    QByteArray data = arrayOf(hugeArray);
    {
        QDataStream in(data, IO_ReadOnly);
        QByteArray a;
        in >> a;
        EXPECT_TRUE(a.isNull());
        EXPECT_TRUE(in.hasError());
    }
    {
        QDataStream in(data, IO_ReadOnly);
        QCString s("x");
        in >> s;
        EXPECT_TRUE(s.isNull());
        EXPECT_TRUE(in.hasError());
    }
    {
        QDataStream in(data, IO_ReadOnly);
        // An invalid pointer that is not to be dereferenced: the failed read has to replace it
        // with null, so that a caller does not use or free a stale value.
        char* s = reinterpret_cast<char*>(1);
        in >> s;
        EXPECT_EQ(s, nullptr);
        EXPECT_TRUE(in.hasError());
    }
}

TEST(QDataStream, FailedStreamReadsZerosUntilReset)
{
    QByteArray data = arrayOf({ 0, 0, 0, 9, 'x', 0, 0, 0, 7 });
    QDataStream in(data, IO_ReadOnly);
    QString s;
    in >> s; // claims 9 bytes, only 5 remain
    ASSERT_TRUE(in.hasError());
    // Nonzero, so the check shows that a read on a failed stream stores 0 instead of leaving the
    // variable alone.
    Q_INT32 v = 123;
    in >> v;
    EXPECT_EQ(v, 0);
    // Clears the error but does not move the position: the next read starts right behind the four
    // length bytes.
    in.resetStatus();
    EXPECT_FALSE(in.hasError());
    Q_UINT8 b = 0;
    in >> b; // the length was read, the body was not
    EXPECT_EQ(b, 'x');
}

TEST(QDataStream, WritesIntoThatVeryArray)
{
    QByteArray data;
    QByteArray before = data;
    {
        QDataStream out(data, IO_WriteOnly);
        out << Q_UINT16(0xabcd);
    }
    EXPECT_EQ(bytesOf(data), (std::vector<uchar> { 0xab, 0xcd }));
    EXPECT_TRUE(before.isNull()); // a copy taken earlier is not written

    // Writing without truncation overwrites from the start and keeps the rest.
    QByteArray existing = arrayOf({ 1, 2, 3, 4 });
    {
        QDataStream out(existing, IO_WriteOnly);
        out << Q_UINT8(9);
    }
    EXPECT_EQ(bytesOf(existing), (std::vector<uchar> { 9, 2, 3, 4 }));

    QBuffer buffer;
    // The stream works on the device as it finds it, so the buffer is opened before anything is
    // written.
    buffer.open(IO_WriteOnly);
    QDataStream onDevice(&buffer);
    onDevice << Q_UINT8(7);
    EXPECT_EQ(bytesOf(buffer.buffer()), (std::vector<uchar> { 7 }));
}

TEST(QDataStream, RawBytesAndLengthPrefixedBytes)
{
    QByteArray data;
    QDataStream out(data, IO_WriteOnly);
    // Raw bytes go out without a length, so the reader has to know the 3 by itself; writeBytes()
    // puts a four-byte length in front.
    out.writeRawBytes("abc", 3);
    out.writeBytes("xy", 2);
    EXPECT_EQ(bytesOf(data), (std::vector<uchar> { 'a', 'b', 'c', 0, 0, 0, 2, 'x', 'y' }));

    QDataStream in(data, IO_ReadOnly);
    char raw[3];
    in.readRawBytes(raw, 3);
    EXPECT_EQ(std::memcmp(raw, "abc", 3), 0);
    char* bytes = nullptr;
    uint len = 0;
    in.readBytes(bytes, len);
    ASSERT_EQ(len, 2u);
    EXPECT_EQ(std::memcmp(bytes, "xy", 2), 0);
    // readBytes() allocates the buffer with new[] and hands it to the caller. The length is
    // asserted before the comparison so that memcmp() does not run past a shorter buffer.
    delete[] bytes;
    EXPECT_TRUE(in.atEnd());
}

TEST(QDataStream, WithoutDevice)
{
    QDataStream none;
    EXPECT_TRUE(none.atEnd());
    none << Q_INT32(1);
    EXPECT_EQ(none.status(), QDataStream::WriteFailed);
    // Clears the write failure, so that the error seen at the end can only come from the read.
    none.resetStatus();
    Q_INT32 v = 5;
    none >> v;
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(none.hasError());
}
