// QTextStream: reading the first line of a status file, decoding, writing.

#include "tempdir.h"
#include "qbuffer.h"
#include "qfile.h"
#include "qtextstream.h"

#include <gtest/gtest.h>

namespace {

// The status-file read: open with mode 17, take the first line, close.
QString firstLineOf(const std::string& path)
{
    QFile f(QString::fromUtf8(path.c_str()));
    // A failed open gives the null string, which callers can tell from an empty first line.
    if (!f.open(IO_ReadOnly | IO_Translate))
        return QString();
    QTextStream t(&f);
    // The line is read before close(), because the stream takes its data from f.
    const QString line = t.readLine();
    f.close();
    return line;
}

// Spells the null string as a visible marker, so that a comparison tells it from an empty one.
std::string utf8(const QString& s) { return s.isNull() ? "<null>" : std::string(s.utf8().data()); }

} // namespace

TEST(QTextStream, FirstLineOfStatusFile)
{
    struct Case {
        const char* name;
        const char* content;
        const char* firstLine; // "<null>" for the null string
    };
    // A byte that is not valid UTF-8 is taken as Latin-1: e9 before the line end becomes U+00E9,
    // or c3 a9 when encoded again. Some literals are split before "e" because a hex escape would
    // otherwise take that letter as another digit.
    const Case cases[] = {
        { "LF", "12:30 05/06/2024\nsecond line\n", "12:30 05/06/2024" },
        { "CRLF", "12:30 05/06/2024\r\nsecond\r\n", "12:30 05/06/2024" },
        { "no line end", "12:30", "12:30" },
        { "empty first line", "\nsecond\n", "" },
        { "empty file", "", "<null>" },
        { "lone CR stays", "a\rb\n", "a\rb" },
        { "UTF-8", "Gr\xc3\xbc\xc3\x9f" "e\n", "Gr\xc3\xbc\xc3\x9f" "e" },
        { "Latin-1 byte", "caf\xe9\n", "caf\xc3\xa9" },
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string p = dir.write("zNubesko", c.content);
        EXPECT_EQ(utf8(firstLineOf(p)), c.firstLine) << c.name;
    }
    TempDir dir;
    EXPECT_TRUE(firstLineOf(dir.path("missing")).isNull());
}

TEST(QTextStream, EmptyLineIsNotNull)
{
    QByteArray data;
    data.duplicate("\nx", 2);
    QTextStream t(data, IO_ReadOnly);
    const QString first = t.readLine();
    // Null is kept for the end of the data, so a reading loop can stop on isNull() without
    // stopping at a blank line.
    EXPECT_FALSE(first.isNull());
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(utf8(t.readLine()), "x");
    EXPECT_TRUE(t.atEnd());
    EXPECT_TRUE(t.readLine().isNull());
    EXPECT_TRUE(t.read().isNull());
}

TEST(QTextStream, InvalidUtf8KeepsEveryByte)
{
    // A broken sequence followed by valid text: the stream must not swallow the text.
    QByteArray data;
    // The ten bytes are a lone e2, a bracket, a two-byte and a four-byte character, and an
    // unfinished e2 82. They decode to 1 + 1 + 1 + 2 + 2 = 7 units, as each broken byte becomes
    // one unit of its own.
    data.duplicate("\xe2(\xc3\xa9\xf0\x9f\x98\x80\xe2\x82", 10);
    QTextStream t(data, IO_ReadOnly);
    const QString s = t.read();
    ASSERT_EQ(s.length(), 7u);
    EXPECT_EQ(s.at(0).unicode(), 0xe2);
    EXPECT_EQ(s.at(1).unicode(), '(');
    EXPECT_EQ(s.at(2).unicode(), 0xe9);
    // U+1F600 needs a surrogate pair: less 0x10000 it is 0xf600, whose upper ten bits give d800 +
    // 3d and lower ten dc00 + 200.
    EXPECT_EQ(s.at(3).unicode(), 0xd83d);
    EXPECT_EQ(s.at(4).unicode(), 0xde00);
    EXPECT_EQ(s.at(5).unicode(), 0xe2); // cut off at the end
    EXPECT_EQ(s.at(6).unicode(), 0x82);
}

TEST(QTextStream, WritesUtf8ToDevice)
{
    TempDir dir;
    const std::string p = dir.path("written");
    {
        QFile f(QString::fromUtf8(p.c_str()));
        ASSERT_TRUE(f.open(IO_WriteOnly));
        // Declared after f, the stream is destroyed before the file it writes to, and both are
        // gone before the file is read back.
        QTextStream t(&f);
        t << QString::fromUtf8("\xe2\x82\xac") << ' ' << 42 << " " << -3L << endl;
        t << "caf\xe9" << QCString("!") << QChar('?') << 2.5 << endl;
        // The number base stays in force until changed, so dec is needed before the second 255.
        t << hex << 255 << dec << ' ' << 255u << endl;
    }
    EXPECT_EQ(dir.read("written"), "\xe2\x82\xac 42 -3\ncaf\xc3\xa9!?2.5\nff 255\n");
}

TEST(QTextStream, Latin1Encoding)
{
    QByteArray data;
    {
        QTextStream t(data, IO_WriteOnly);
        t.setEncoding(QTextStream::Latin1);
        // U+00E9 fits in one Latin-1 byte, but the euro sign has no Latin-1 code and is written as
        // a question mark.
        t << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac");
    }
    EXPECT_EQ(std::string(data.data(), data.size()), "caf\xe9 ?");
    QTextStream r(data, IO_ReadOnly);
    r.setEncoding(QTextStream::Latin1);
    EXPECT_EQ(r.readLine().at(3).unicode(), 0xe9);
}

TEST(QTextStream, OnAString)
{
    QString target("old");
    {
        // Without IO_Append the old content is replaced; with it, as below, writing continues at
        // the end.
        QTextStream t(&target, IO_WriteOnly);
        t << "n=" << 5;
    }
    EXPECT_EQ(target, "n=5");
    {
        QTextStream t(&target, IO_WriteOnly | IO_Append);
        t << '!';
    }
    EXPECT_EQ(target, "n=5!");

    QString text("  12 word\nnext line\n");
    QTextStream in(&text, IO_ReadOnly);
    int n = 0;
    QString word;
    in >> n >> word;
    EXPECT_EQ(n, 12);
    EXPECT_EQ(word, "word");
    // Extraction skipped the leading blanks and stopped right after the word, so the line end was
    // still unread.
    EXPECT_EQ(in.readLine(), ""); // the rest of the first line
    EXPECT_EQ(in.readLine(), "next line");
    EXPECT_TRUE(in.atEnd());
}
