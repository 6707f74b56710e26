// QFile and QBuffer: opening, modes, CRLF translation, positions, and failure cases.

#include "tempdir.h"
#include "qbuffer.h"
#include "qfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads from the device's present position to its end. The size is passed on, so zero bytes in the
// content survive. A null array has no data pointer, and std::string must not be built from a null
// one even with length 0, so it becomes "".
std::string readAllOf(QIODevice& d)
{
    const QByteArray a = d.readAll();
    return std::string(a.data() ? a.data() : "", a.size());
}

} // namespace

TEST(QFile, OpenFailures)
{
    TempDir dir;
    QFile missing(QString::fromUtf8(dir.path("missing").c_str()));
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.open(IO_ReadOnly));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.status(), IO_OpenError);
    EXPECT_EQ(missing.handle(), -1);
    // A closed device answers -1, which keeps it apart from an open file at its end, where
    // EmptyFile gets 0.
    EXPECT_EQ(missing.readBlock(nullptr, 0), -1);

    // The temporary directory itself: exists() is true for it, yet open() must refuse. The
    // system's open() accepts a directory for reading, so the refusal has to come from QFile.
    QFile directory(QString::fromUtf8(dir.path("").c_str()));
    EXPECT_TRUE(directory.exists());
    EXPECT_FALSE(directory.open(IO_ReadOnly));

    QFile noName;
    EXPECT_FALSE(noName.open(IO_ReadOnly));

    // IO_WriteOnly creates a missing file, as WriteModes shows, but not the directories above it.
    QFile inMissingDir(QString::fromUtf8(dir.path("no/such/file").c_str()));
    EXPECT_FALSE(inMissingDir.open(IO_WriteOnly));

    if (::geteuid() != 0) { // root reads anything
        const std::string locked = dir.write("locked", "secret");
        ::chmod(locked.c_str(), 0);
        QFile f(QString::fromUtf8(locked.c_str()));
        EXPECT_FALSE(f.open(IO_ReadOnly));
    }
}

TEST(QFile, StatusFileModeTranslatesCrLf)
{
    TempDir dir;
    // Two CR LF pairs, a CR with no LF after it and a bare LF. With translation the pairs lose
    // their CR and the other two stay as they are.
    const std::string p = dir.write("status", "12:30 01/02\r\nsecond\r\nlone\rcr\n");
    QFile f(QString::fromUtf8(p.c_str()));
    // The plain number, compared with the named flags on the next line, ties the flags to the
    // value 17.
    ASSERT_TRUE(f.open(17)); // IO_ReadOnly | IO_Translate
    EXPECT_EQ(f.mode(), IO_ReadOnly | IO_Translate);
    EXPECT_EQ(readAllOf(f), "12:30 01/02\nsecond\nlone\rcr\n");
    EXPECT_TRUE(f.atEnd());
    f.close();

    // The same object reopened without IO_Translate returns the bytes unchanged, so translation
    // depends on the mode of the open and leaves nothing behind in the object.
    ASSERT_TRUE(f.open(IO_ReadOnly));
    EXPECT_EQ(readAllOf(f), "12:30 01/02\r\nsecond\r\nlone\rcr\n");
}

TEST(QFile, TranslationAcrossTheReadBuffer)
{
    // A CR at the very end of one buffer fill, its LF at the start of the next.
    TempDir dir;
    // The letters fill offsets 0 to 16382, so the first CR is byte 16384 of the file and its LF is
    // the next one. The reader has to remember the CR across the two fills. The second CR is the
    // last byte of the file: nothing follows to pair with it, and it must still come out.
    std::string content(16383, 'a');
    content += "\r\nb\r";
    const std::string p = dir.write("big", content);
    QFile f(QString::fromUtf8(p.c_str()));
    ASSERT_TRUE(f.open(IO_ReadOnly | IO_Translate));
    const std::string got = readAllOf(f);
    EXPECT_EQ(got, std::string(16383, 'a') + "\nb\r");
}

TEST(QFile, ReadLineAndGetch)
{
    TempDir dir;
    const std::string p = dir.write("lines", "first\nsecond\n");
    QFile f(QString::fromUtf8(p.c_str()));
    ASSERT_TRUE(f.open(IO_ReadOnly));
    char buf[64];
    // The count includes the newline but not the terminating zero: five letters and "\n" make 6.
    EXPECT_EQ(f.readLine(buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "first\n");
    EXPECT_EQ(f.at(), 6);
    EXPECT_EQ(f.getch(), 's');
    // getch() moved the position from 6 to 7, and putting the character back returns it to 6, so
    // the next readLine() starts with the "s" again.
    EXPECT_EQ(f.ungetch('s'), 's');
    EXPECT_EQ(f.at(), 6);
    char small[4];
    EXPECT_EQ(f.readLine(small, sizeof small), 3); // cut to maxlen - 1
    EXPECT_STREQ(small, "sec");
    // The cut line goes on where the small buffer ended, so "sec" and "ond\n" together give the
    // whole line.
    EXPECT_EQ(f.readLine(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ond\n");
    EXPECT_EQ(f.readLine(buf, sizeof buf), 0);
    EXPECT_EQ(f.getch(), -1);
    EXPECT_TRUE(f.atEnd());

    // With an argument at() seeks. Going back must also end the end-of-file state reached above;
    // offset 1 is the "i" of "first".
    EXPECT_TRUE(f.at(1));
    EXPECT_EQ(f.getch(), 'i');
    EXPECT_EQ(f.size(), 13u);
}

TEST(QFile, EmptyFile)
{
    TempDir dir;
    const std::string p = dir.write("empty", "");
    QFile f(QString::fromUtf8(p.c_str()));
    ASSERT_TRUE(f.open(IO_ReadOnly | IO_Translate));
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.size(), 0u);
    char c;
    // An open file with nothing to read gives 0, not -1, and readAll() gives a null array, the
    // case that readAllOf() guards against.
    EXPECT_EQ(f.readBlock(&c, 1), 0);
    EXPECT_TRUE(f.readAll().isNull());
}

TEST(QFile, WriteModes)
{
    TempDir dir;
    const std::string p = dir.path("out");
    const QString name = QString::fromUtf8(p.c_str());
    {
        // Each QFile in these blocks ends with its block, so its data is in the file before
        // dir.read() looks at it.
        QFile f(name);
        ASSERT_TRUE(f.open(IO_WriteOnly));
        EXPECT_EQ(f.writeBlock("hello world", 11), 11);
        EXPECT_EQ(f.at(), 11);
    } // the destructor closes
    EXPECT_EQ(dir.read("out"), "hello world");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(IO_WriteOnly)); // writing alone replaces the content
        f.writeBlock("bye", 3);
    }
    EXPECT_EQ(dir.read("out"), "bye");
    {
        QFile f(name);
        // IO_Append by itself makes the file writable and starts at its end, so the three bytes of
        // "bye" stay in front.
        ASSERT_TRUE(f.open(IO_Append));
        EXPECT_TRUE(f.isWritable());
        EXPECT_EQ(f.putch('!'), '!');
    }
    EXPECT_EQ(dir.read("out"), "bye!");
    {
        QFile f(name);
        // Reading and writing together keep the content. After getch() the position is 1, so "Y"
        // replaces the "y"; the write moves it to 2, where the next getch() must find "e" although
        // the buffer was filled before the write.
        ASSERT_TRUE(f.open(IO_ReadWrite));
        EXPECT_EQ(f.getch(), 'b');
        f.writeBlock("Y", 1); // at the logical position, not where the buffer read to
        EXPECT_EQ(f.getch(), 'e');
    }
    EXPECT_EQ(dir.read("out"), "bYe!");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(IO_ReadWrite | IO_Truncate));
        EXPECT_EQ(f.size(), 0u);
    }
    QFile ro(name);
    ASSERT_TRUE(ro.open(IO_ReadOnly));
    EXPECT_EQ(ro.writeBlock("x", 1), -1);
    EXPECT_EQ(ro.status(), IO_WriteError);
}

TEST(QFile, ExistsRemoveAndName)
{
    TempDir dir;
    const std::string p = dir.write("gone", "x");
    const QString name = QString::fromUtf8(p.c_str());
    EXPECT_TRUE(QFile::exists(name));
    QFile f(name);
    EXPECT_EQ(f.name(), name);
    // The size of a closed file has to come from the file system, as there is no descriptor to
    // ask.
    EXPECT_EQ(f.size(), 1u); // also when closed
    ASSERT_TRUE(f.open(IO_ReadOnly));
    f.setName("other"); // ignored while open
    EXPECT_EQ(f.name(), name);
    EXPECT_TRUE(f.remove()); // closes first
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.exists());
    EXPECT_FALSE(QFile::remove(name));
    EXPECT_FALSE(QFile::exists(QString()));
}

TEST(QFile, Utf8FileName)
{
    TempDir dir;
    // The literal is split because "e" is a hexadecimal digit: unsplit, it would become part of
    // the \x9f escape.
    const std::string p = dir.write("gr\xc3\xbc\xc3\x9f" "e", "ok");
    QFile f(QString::fromUtf8(p.c_str()));
    ASSERT_TRUE(f.open(IO_ReadOnly));
    EXPECT_EQ(readAllOf(f), "ok");
}

TEST(QFile, AdoptedDescriptorStaysOpen)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        QFile f;
        ASSERT_TRUE(f.open(IO_WriteOnly, fds[1]));
        EXPECT_TRUE(f.isSequentialAccess());
        EXPECT_EQ(f.writeBlock("pi", 2), 2);
    }
    // The result 2 shows that the destructor left the adopted descriptor open. The order "pi",
    // "pe" read back below also shows that the QFile's bytes had left its buffer before this
    // write.
    EXPECT_EQ(::write(fds[1], "pe", 2), 2); // still open after the QFile went
    ::close(fds[1]);
    // The write end was closed just before. While a write end is open, reading a pipe to its end
    // would block instead of returning.
    QFile r;
    ASSERT_TRUE(r.open(IO_ReadOnly, fds[0]));
    EXPECT_EQ(readAllOf(r), "pipe");
    EXPECT_TRUE(r.atEnd());
    r.close();
    ::close(fds[0]);
}

TEST(QBuffer, ReadsAndWritesThatArray)
{
    QByteArray data;
    QBuffer buffer(data);
    EXPECT_FALSE(buffer.isOpen());
    ASSERT_TRUE(buffer.open(IO_WriteOnly));
    EXPECT_EQ(buffer.writeBlock("abc", 3), 3);
    EXPECT_EQ(buffer.putch('d'), 'd');
    // The buffer works on the caller's array, so the bytes are visible in `data` while the buffer
    // is still open.
    EXPECT_EQ(std::string(data.data(), data.size()), "abcd");
    buffer.close();

    ASSERT_TRUE(buffer.open(IO_ReadOnly));
    char two[2];
    EXPECT_EQ(buffer.readBlock(two, 2), 2);
    EXPECT_EQ(buffer.at(), 2);
    EXPECT_EQ(buffer.getch(), 'c');
    // Putting back the byte that is already there changes nothing and is allowed. It moves the
    // position from 3 to 2, which is why the rest reads "cd".
    EXPECT_EQ(buffer.ungetch('c'), 'c');
    EXPECT_EQ(buffer.ungetch('X'), -1); // a read-only buffer does not change its array
    EXPECT_EQ(readAllOf(buffer), "cd");
    EXPECT_TRUE(buffer.atEnd());
    EXPECT_EQ(buffer.getch(), -1);
    EXPECT_EQ(buffer.writeBlock("x", 1), -1);
    buffer.close();

    ASSERT_TRUE(buffer.open(IO_Append));
    buffer.writeBlock("e", 1);
    buffer.close();
    EXPECT_EQ(std::string(data.data(), data.size()), "abcde");

    // Truncation makes the caller's array null too, not just the buffer's view of it.
    ASSERT_TRUE(buffer.open(IO_WriteOnly | IO_Truncate));
    EXPECT_TRUE(data.isNull());
    buffer.close();

    QByteArray other;
    ASSERT_TRUE(buffer.open(IO_ReadOnly));
    EXPECT_FALSE(buffer.setBuffer(other)); // not while open
    buffer.close();
    EXPECT_TRUE(buffer.setBuffer(other));
}

TEST(QBuffer, SeekAndReadLine)
{
    QByteArray data;
    // Seven bytes without a terminating zero, so the reads must stop by the array's size.
    data.duplicate("one\ntwo", 7);
    QBuffer buffer(data);
    ASSERT_TRUE(buffer.open(IO_ReadWrite));
    char line[16];
    EXPECT_EQ(buffer.readLine(line, sizeof line), 4);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(buffer.readLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "two");
    // Position 7 is the end of the seven bytes and valid, since writing there appends; 8 would
    // leave a gap and is refused.
    EXPECT_FALSE(buffer.at(8));
    EXPECT_TRUE(buffer.at(7));
    buffer.writeBlock("!", 1);
    EXPECT_TRUE(buffer.at(0));
    EXPECT_EQ(readAllOf(buffer), "one\ntwo!");
}
