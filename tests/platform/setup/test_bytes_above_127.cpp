// Bytes above 127 through the text conversions and the settings API. Plain char is signed on
// x86 and unsigned on ARM, so a byte such as 0xE9 is -23 on one and 233 on the other; code that
// compares, widens or indexes with a plain char gives different results on the two. This test
// is built twice (see CMakeLists.txt): against the code as the host compiles it, and against
// the same code compiled with the other signedness, so that either host shows what the other
// would do. Expected values are written as numbers, never derived from a plain char.

#include "SETUP_SET_Manager.h"
#include "ZConfig.h"
#include "qcstring.h"
#include "qfile.h"
#include "qstring.h"
#include "qtextstream.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The byte b as a one-character C string, built from its value.
std::string byte(unsigned b) { return std::string(1, static_cast<char>(static_cast<unsigned char>(b))); }

std::vector<unsigned> bytesOf(const char* data)
{
    std::vector<unsigned> out;
    for (const char* p = data; p && *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

std::vector<unsigned> unitsOf(const QString& text)
{
    std::vector<unsigned> out;
    for (uint i = 0; i < text.length(); ++i)
        out.push_back(text.unicode()[i].unicode());
    return out;
}

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

// ---- Text conversions --------------------------------------------------------------------------

TEST(BytesAbove127, Latin1IsTheByteValueBothWays)
{
    for (unsigned b = 0x80; b <= 0xff; ++b) {
        SCOPED_TRACE(b);
        const std::string one = byte(b);
        EXPECT_EQ(unitsOf(QString::fromLatin1(one.c_str())), std::vector<unsigned> { b });
        EXPECT_EQ(unitsOf(QString(one.c_str())), std::vector<unsigned> { b });
        const QChar c(one[0]);
        EXPECT_EQ(c.unicode(), b);
        EXPECT_EQ(static_cast<unsigned char>(c.latin1()), b);
        EXPECT_TRUE(c == one[0]);
        EXPECT_TRUE(one[0] == c);
        EXPECT_EQ(bytesOf(QString(QChar(ushort(b))).latin1()), std::vector<unsigned> { b });
    }
}

TEST(BytesAbove127, Utf8EncodesLatin1CharactersInTwoBytesAndDecodesThem)
{
    for (unsigned b = 0x80; b <= 0xff; ++b) {
        SCOPED_TRACE(b);
        const QString text { QChar(ushort(b)) };
        const std::vector<unsigned> encoded { 0xc0 | (b >> 6), 0x80 | (b & 0x3f) };
        EXPECT_EQ(bytesOf(text.utf8().data()), encoded);
        EXPECT_EQ(bytesOf(text.local8Bit().data()), encoded);
        const std::string bytes = byte(encoded[0]) + byte(encoded[1]);
        EXPECT_EQ(unitsOf(QString::fromUtf8(bytes.c_str())), std::vector<unsigned> { b });
        EXPECT_EQ(unitsOf(QString::fromLocal8Bit(bytes.c_str())), std::vector<unsigned> { b });
        // A byte that begins no valid sequence is kept as the Latin-1 character of its value.
        EXPECT_EQ(unitsOf(QString::fromUtf8(byte(b).c_str())), std::vector<unsigned> { b });
        EXPECT_EQ(unitsOf(QString::fromLocal8Bit(byte(b).c_str())), std::vector<unsigned> { b });
    }
    // Beyond Latin-1: three and four bytes, the latter a surrogate pair.
    EXPECT_EQ(unitsOf(QString::fromUtf8("\xE2\x82\xAC")), std::vector<unsigned> { 0x20ac });
    EXPECT_EQ(unitsOf(QString::fromUtf8("\xF0\x9F\x8C\xA7")), (std::vector<unsigned> { 0xd83c, 0xdf27 }));
    EXPECT_EQ(bytesOf(QString::fromUtf8("\xF0\x9F\x8C\xA7").utf8().data()),
              (std::vector<unsigned> { 0xf0, 0x9f, 0x8c, 0xa7 }));
}

TEST(BytesAbove127, CharacterClassesAndOrderLookAtTheValue)
{
    const struct
    {
        unsigned value;
        bool space, digit, letter;
        unsigned lower, upper;
    } rows[] = {
        { 0xa0, true, false, false, 0xa0, 0xa0 },  // no-break space
        { 0x85, true, false, false, 0x85, 0x85 },  // next line
        { 0xb2, false, false, false, 0xb2, 0xb2 }, // superscript two: no decimal digit
        { 0xc9, false, false, true, 0xe9, 0xc9 },
        { 0xe9, false, false, true, 0xe9, 0xc9 },
        { 0xd7, false, false, false, 0xd7, 0xd7 }, // multiplication sign
        { 0xff, false, false, true, 0xff, 0xff },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const QChar c(byte(row.value)[0]);
        EXPECT_EQ(c.isSpace(), row.space);
        EXPECT_EQ(c.isDigit(), row.digit);
        EXPECT_EQ(c.digitValue(), -1);
        EXPECT_EQ(c.isLetter(), row.letter);
        EXPECT_EQ(c.lower().unicode(), row.lower);
        EXPECT_EQ(c.upper().unicode(), row.upper);
        // Above every ASCII character, in QString and in QCString alike.
        EXPECT_GT(QString(byte(row.value).c_str()), QString("z"));
        EXPECT_GT(qstrcmp(byte(row.value).c_str(), "z"), 0);
        EXPECT_GT(qstricmp(byte(row.value).c_str(), "Z"), 0);
        EXPECT_TRUE(QCString("z") < QCString(byte(row.value).c_str()));
    }
    bool ok = true;
    EXPECT_EQ(QString("1\xB2").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    // Bytes above 127 are neither blanks nor letters to QCString, whose case mapping and
    // trimming are ASCII only.
    EXPECT_EQ(bytesOf(QCString("\xA0" "a\xC9" "\x85").stripWhiteSpace().data()),
              (std::vector<unsigned> { 0xa0, 'a', 0xc9, 0x85 }));
    EXPECT_EQ(bytesOf(QCString("a\xC9").upper().data()), (std::vector<unsigned> { 'A', 0xc9 }));
    EXPECT_EQ(bytesOf(QCString("A\xE9").lower().data()), (std::vector<unsigned> { 'a', 0xe9 }));
    EXPECT_EQ(QCString("x\xE9y").find(byte(0xe9)[0]), 1);
    EXPECT_EQ(QCString("x\xE9y\xE9").contains(byte(0xe9)[0]), 2);
}

TEST(BytesAbove127, FilesGiveBytesAsValuesAndLinesAsUtf8WithLatin1Bytes)
{
    TempDir dir;
    dir.write("t.txt", "caf\xC3\xA9\r\ncaf\xE9\n\xA0\n");
    QFile file(dir.path("t.txt").c_str());
    ASSERT_TRUE(file.open(IO_ReadOnly | IO_Translate));
    QTextStream stream(&file);
    EXPECT_EQ(unitsOf(stream.readLine()), (std::vector<unsigned> { 'c', 'a', 'f', 0xe9 }));
    EXPECT_EQ(unitsOf(stream.readLine()), (std::vector<unsigned> { 'c', 'a', 'f', 0xe9 }));
    EXPECT_EQ(unitsOf(stream.readLine()), std::vector<unsigned> { 0xa0 });
    file.close();

    // Bytes come back as 0..255, so that 0xFF is not the end of the file (-1).
    dir.write("b.bin", "\xFF\xE9");
    QFile bytes(dir.path("b.bin").c_str());
    ASSERT_TRUE(bytes.open(IO_ReadOnly));
    EXPECT_EQ(bytes.getch(), 0xff);
    EXPECT_EQ(bytes.getch(), 0xe9);
    EXPECT_EQ(bytes.ungetch(0xe9), 0xe9);
    EXPECT_EQ(bytes.getch(), 0xe9);
    EXPECT_EQ(bytes.getch(), -1);
}

// The file-name codec gives back whatever bytes it decoded: a name in Latin-1, in UTF-8, or
// broken UTF-8, as the file system may hold any of them.
TEST(BytesAbove127, FileNamesRoundTripEveryByte)
{
    for (unsigned b = 1; b <= 0xff; ++b) {
        const std::string one = byte(b);
        ASSERT_EQ(bytesOf(QFile::encodeName(QFile::decodeName(one.c_str())).data()), std::vector<unsigned> { b })
            << b;
    }
    for (unsigned a = 0x80; a <= 0xff; ++a) {
        for (unsigned b = 0x80; b <= 0xff; ++b) {
            const std::string two = byte(a) + byte(b);
            ASSERT_EQ(bytesOf(QFile::encodeName(QFile::decodeName(two.c_str())).data()),
                      (std::vector<unsigned> { a, b }))
                << a << " " << b;
        }
    }
    const struct
    {
        const char* name;
        const char* bytes;
        std::vector<unsigned> units;
    } rows[] = {
        { "UTF-8 is decoded", "d\xC3\xA9", { 'd', 0xe9 } },
        { "a Latin-1 byte is kept apart from the character of its value", "d\xE9", { 'd', 0xdce9 } },
        { "a sequence cut short", "\xE2\x82/", { 0xdce2, 0xdc82, '/' } },
        { "an overlong form", "\xC0\xAF", { 0xdcc0, 0xdcaf } },
        { "four bytes", "\xF0\x9F\x8C\xA7\xE9", { 0xd83c, 0xdf27, 0xdce9 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QFile::decodeName(row.bytes);
        EXPECT_EQ(unitsOf(text), row.units);
        EXPECT_EQ(bytesOf(QFile::encodeName(text).data()), bytesOf(row.bytes));
    }
    // Text that did not come from a file name goes out as UTF-8.
    EXPECT_EQ(bytesOf(QFile::encodeName(QString("d\xE9")).data()), (std::vector<unsigned> { 'd', 0xc3, 0xa9 }));
    EXPECT_TRUE(QFile::decodeName(QCString()).isNull());
    EXPECT_TRUE(QFile::encodeName(QString()).isNull());
    EXPECT_FALSE(QFile::decodeName("").isNull());
}

// ---- The settings API --------------------------------------------------------------------------

const char* const highBytesFile =
    "# caf\xE9 \xC3\xA9t\xC3\xA9\n"
    "[Gr\xC3\xBCppe]\n"
    "K\xC3\xA9y = \xC3\xA9t\xC3\xA9\n"
    "Latin = caf\xE9\n"
    "Nbsp = \xA0x\xA0\n"
    "Nel = a\x85" "b\n"
    "Sup = 1\xB2\n"
    "Arabic = \xD9\xA3\n"
    "Bool = tru\xC3\xA9\n"
    "K\xE9y = latin-1 key\n"
    "[G\xE9]\n"
    "n = 5\n";

TEST(BytesAbove127, SettingsReadBytesAbove127AsText)
{
    TempDir dir;
    dir.write("s.cfg", highBytesFile);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    const QString group = q("Gr\xC3\xBCppe");
    const struct
    {
        const char* key;  // UTF-8
        std::vector<unsigned> units;
    } texts[] = {
        { "K\xC3\xA9y", { 0xe9, 't', 0xe9 } },
        { "Latin", { 'c', 'a', 'f', 0xe9 } },       // not UTF-8: the Latin-1 character of each byte
        { "Nbsp", { 0xa0, 'x', 0xa0 } },            // a no-break space is no blank to trim
        { "Nel", { 'a', 0x85, 'b' } },              // nor is next line a line break
    };
    for (const auto& row : texts) {
        QString value;
        store.getSettingInfo(group, q(row.key), value, QString(), false);
        EXPECT_EQ(unitsOf(value), row.units) << row.key;
    }
    // Digits and words of other scripts are no numbers and no bools.
    for (const char* key : { "Sup", "Arabic", "Bool" }) {
        int number = 0;
        store.getSettingInfo(group, q(key), number, -7);
        EXPECT_EQ(number, -7) << key;
        bool flag = false;
        store.getSettingInfo(group, q(key), flag, true);
        EXPECT_TRUE(flag) << key;
    }
    int n = 0;
    store.getSettingInfo(q("G\xC3\xA9"), q("n"), n, -1);
    EXPECT_EQ(n, -1) << "a group named in Latin-1 bytes is not the group of the UTF-8 name";
}

TEST(BytesAbove127, SettingsWriteUtf8AndKeepEveryOtherByte)
{
    TempDir dir;
    dir.write("s.cfg", highBytesFile);
    {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        store.setSettingInfo(q("Gr\xC3\xBCppe"), q("Latin"), QString("th\xE9"), false);
        store.setSettingInfo(q("Gr\xC3\xBCppe"), q("Nbsp"), q("\xC2\xA0y\xC2\xA0"), false);
        store.setSettingInfo(q("\xD0\x9C\xD1\x96\xD0\xBD\xD1\x81\xD0\xBA"), q("\xC3\xA9"), 1);
        ASSERT_TRUE(store.flush()) << store.errorString().utf8().data();
    }
    std::string expected = highBytesFile;
    expected.replace(expected.find("caf\xE9\nNbsp"), 4, "th\xC3\xA9");
    expected.replace(expected.find("\xA0x\xA0"), 3, "\xC2\xA0y\xC2\xA0");
    expected += "\n[\xD0\x9C\xD1\x96\xD0\xBD\xD1\x81\xD0\xBA]\n\xC3\xA9 = 1\n";
    EXPECT_EQ(dir.read("s.cfg"), expected);

    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    QString value;
    store.getSettingInfo(q("Gr\xC3\xBCppe"), q("Latin"), value, QString(), false);
    EXPECT_EQ(unitsOf(value), (std::vector<unsigned> { 't', 'h', 0xe9 }));
    int n = 0;
    store.getSettingInfo(q("\xD0\x9C\xD1\x96\xD0\xBD\xD1\x81\xD0\xBA"), q("\xC3\xA9"), n, -1);
    EXPECT_EQ(n, 1);
}

// A settings file in a directory whose name has bytes above 127, named as the plug-in names it:
// the directory's bytes decoded with the file-name codec. The store reads, saves and locks in
// that very directory, and in no other.
TEST(BytesAbove127, SettingsLiveInTheDirectoryTheBytesName)
{
    const struct
    {
        const char* name;
        const char* directory;
        const char* file;
    } rows[] = {
        { "Latin-1 directory", "caf\xE9", "s.cfg" },
        { "UTF-8 directory", "caf\xC3\xA9", "s.cfg" },
        { "Latin-1 file name", "plain", "s\xE9.cfg" },
        { "broken UTF-8 in both", "\xC3(\xE2\x82", "\xF0\x9F.cfg" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.path(row.directory).c_str(), 0700), 0);
        const std::string relative = std::string(row.directory) + "/" + row.file;
        const QString path = QFile::decodeName(dir.path(relative).c_str());
        {
            SETUP_SET_Manager store(path, false);
            store.setSettingInfo(q("G"), q("Activated"), false);
            ASSERT_TRUE(store.flush()) << store.errorString().utf8().data();
        }
        EXPECT_EQ(dir.read(relative), "[G]\nActivated = false\n");
        EXPECT_EQ(dir.entries(), std::vector<std::string> { row.directory });
        EXPECT_EQ(dir.entries(row.directory), (std::vector<std::string> { "." + std::string(row.file) + ".lock", row.file }));

        SETUP_SET_Manager store(path, false);
        bool activated = true;
        store.getSettingInfo(q("G"), q("Activated"), activated, true);
        EXPECT_FALSE(activated);
        ZConfig config(path, false);
        EXPECT_FALSE(config.readBoolEntry(q("G"), q("Activated"), true));
    }
}

} // namespace
