// QByteArray and QCString: null versus empty, sharing, null-safe comparisons.

#include "qcstring.h"
#include "qstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

// For a QByteArray, size 0 and null are one state: constructing with 0 or resizing to 0 both give
// a null array. QCString differs, since "" is empty but not null.
TEST(QByteArray, NullIsEmpty)
{
    QByteArray a;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_TRUE(QByteArray(0).isNull());

    QByteArray b(4);
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(b.size(), 4u);
    for (uint i = 0; i < b.size(); ++i)
        EXPECT_EQ(b[int(i)], 0);
    b.resize(0);
    EXPECT_TRUE(b.isNull());
}

TEST(QByteArray, ResizeFillDuplicateCompare)
{
    QByteArray a;
    a.resize(3);
    a[0] = 'a';
    a[1] = 'b';
    a[2] = 'c';
    // Growing from 3 to 5 keeps "abc" and must zero the two new bytes; memcmp is used because a
    // string comparison would stop at the first of them.
    a.resize(5);
    EXPECT_EQ(std::memcmp(a.data(), "abc\0\0", 5), 0);
    a.resize(2);
    EXPECT_EQ(a.size(), 2u);

    QByteArray f;
    f.fill('x', 3);
    EXPECT_EQ(std::memcmp(f.data(), "xxx", 3), 0);
    // Without a size, fill keeps the current length, here 3.
    f.fill('y');
    EXPECT_EQ(std::memcmp(f.data(), "yyy", 3), 0);

    QByteArray d;
    // The length is passed explicitly, so the zero byte counts as data: size 3, with 'b' at index
    // 2.
    d.duplicate("a\0b", 3);
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.at(2), 'b');
    EXPECT_EQ(d.find('b'), 2);
    EXPECT_EQ(d.find('z'), -1);
    EXPECT_EQ(d.contains('\0'), 1);

    QByteArray e;
    e.duplicate("a\0b", 3);
    EXPECT_TRUE(d == e);
    e[2] = 'c';
    EXPECT_TRUE(d != e);
    EXPECT_TRUE(QByteArray() == QByteArray());
    EXPECT_TRUE(QByteArray() != d);
}

// Three ways of writing to a copy are tried: operator[], resize() and the raw pointer from data().
// Each must give the copy its own bytes first, or the change would show up in a.
TEST(QByteArray, CopiesAreIndependent)
{
    QByteArray a;
    a.duplicate("abc", 3);
    QByteArray b = a;
    b[0] = 'X';
    EXPECT_EQ(a[0], 'a');
    EXPECT_EQ(b[0], 'X');

    QByteArray c = a;
    c.resize(10);
    EXPECT_EQ(a.size(), 3u);

    QByteArray d = a;
    std::memcpy(d.data(), "zzz", 3);
    EXPECT_EQ(std::memcmp(a.data(), "abc", 3), 0);
}

TEST(QCString, NullAndEmpty)
{
    const QCString null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_EQ(null.data(), nullptr);
    EXPECT_EQ(static_cast<const char*>(null), nullptr);
    EXPECT_EQ(null.length(), 0u);
    EXPECT_EQ(null.size(), 0u);
    EXPECT_TRUE(QCString((const char*)0).isNull());

    const QCString empty("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_STREQ(empty.data(), "");
    // For a QCString, size() counts the terminating NUL and length() does not: "" has size 1 and
    // length 0, "EZX/System" has 11 and 10, and a null string has 0 for both.
    EXPECT_EQ(empty.size(), 1u);

    const QCString text("EZX/System");
    EXPECT_EQ(text.length(), 10u);
    EXPECT_EQ(text.size(), 11u);
    EXPECT_STREQ(text, "EZX/System");

    EXPECT_TRUE(QCString(0).isNull());
    // A size alone gives a buffer of that many bytes that starts with a NUL, hence length 0 but
    // size 5.
    QCString sized(5);
    EXPECT_FALSE(sized.isNull());
    EXPECT_EQ(sized.length(), 0u);
    EXPECT_EQ(sized.size(), 5u);
    // The second argument is a buffer size including the terminator, so 4 leaves room for three
    // characters.
    EXPECT_STREQ(QCString("abcdef", 4), "abc");
}

TEST(QCString, ComparisonsNeverDereferenceNull)
{
    const QCString null;
    // The operators treat null and "" as equal, while qstrcmp below orders a null pointer before
    // "". Code that must tell the two apart needs isNull() or qstrcmp.
    EXPECT_TRUE(null == "");
    EXPECT_TRUE(null == (const char*)0);
    EXPECT_TRUE("" == null);
    EXPECT_TRUE(null == QCString(""));
    EXPECT_TRUE(null != "x");
    EXPECT_TRUE(QCString("LCDOn") == "LCDOn");
    EXPECT_TRUE(QCString("LCDOn") != "LCDOff");
    EXPECT_TRUE(QCString("a") < "b");
    EXPECT_TRUE(QCString("a") < QCString("b"));
    EXPECT_TRUE(QCString("b") >= "a");

    EXPECT_EQ(qstrcmp(0, 0), 0);
    EXPECT_LT(qstrcmp(0, ""), 0);
    EXPECT_GT(qstrcmp("", 0), 0);
    EXPECT_EQ(qstrcmp("abc", "abc"), 0);
    EXPECT_LT(qstrcmp("abc", "abd"), 0);
    EXPECT_EQ(qstrlen(0), 0u);
    EXPECT_EQ(qstricmp("HeLLo", "hello"), 0);
    EXPECT_EQ(qstrncmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(qstrdup(0), nullptr);
    char* dup = qstrdup("copy");
    EXPECT_STREQ(dup, "copy");
    // qstrdup allocates with new[], so the caller releases the copy with delete[], not free().
    delete[] dup;
}

TEST(QCString, AppendingAndSharing)
{
    QCString s;
    // Appending a null pointer leaves a null string null, but appending "" turns it into an empty,
    // non-null one.
    s += (const char*)0;
    EXPECT_TRUE(s.isNull());
    s += "";
    EXPECT_FALSE(s.isNull());
    s += "abc";
    s += 'd';
    s += QCString("ef");
    EXPECT_STREQ(s, "abcdef");

    QCString copy = s;
    copy.data()[0] = 'X';
    EXPECT_STREQ(s, "abcdef");
    EXPECT_STREQ(copy, "Xbcdef");

    EXPECT_TRUE((QCString() + QCString()).isNull());
    EXPECT_STREQ(QCString("a") + "b" + 'c', "abc");
    EXPECT_STREQ("x" + QCString("y"), "xy");

    QCString self("ab");
    // The source is the very buffer being extended, so its two characters must still be readable
    // while the result is built.
    self += self;
    EXPECT_STREQ(self, "abab");
}

// Copies share the bytes until one of them writes; moves and self-assignment keep the count
// right (the sanitizer build sees a count that frees too early or never).
TEST(QCString, SharingFollowsOwners)
{
    QCString a("bytes");
    QCString b = a;
    // The casts select the const data(), which leaves the sharing alone. The non-const one
    // detaches, and the two pointers would then differ.
    EXPECT_EQ(static_cast<const QCString&>(a).data(), static_cast<const QCString&>(b).data());
    b.data()[0] = 'B';
    EXPECT_STREQ(a, "bytes");

    const QCString& self = a;
    a = self;
    EXPECT_STREQ(a, "bytes");
    // b detached at the write above, so it owns "Bytes" by itself; the move hands that over and
    // leaves b null.
    QCString moved(std::move(b));
    EXPECT_TRUE(b.isNull());
    b = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_STREQ(b, "Bytes");
    b = QCString();
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(QCString("").isNull());

    QByteArray x;
    x.duplicate("xyz", 3);
    QByteArray y = x;
    EXPECT_EQ(static_cast<const QByteArray&>(x).data(), static_cast<const QByteArray&>(y).data());
    const QByteArray& selfArray = x;
    x = selfArray;
    QByteArray movedArray(std::move(y));
    EXPECT_TRUE(y.isNull());
    EXPECT_EQ(movedArray, x);
    // movedArray took over y's share of x's bytes. Emptying x must release only x's own share, so
    // movedArray keeps all three.
    x.resize(0);
    EXPECT_TRUE(x.isNull());
    EXPECT_EQ(movedArray.size(), 3u);
}

TEST(QCString, PiecesSearchAndNumbers)
{
    const QCString s("  Hello World  ");
    EXPECT_STREQ(s.stripWhiteSpace(), "Hello World");
    EXPECT_STREQ(QCString(" a  b ").simplifyWhiteSpace(), "a b");
    EXPECT_STREQ(s.stripWhiteSpace().lower(), "hello world");
    EXPECT_STREQ(s.stripWhiteSpace().upper(), "HELLO WORLD");
    const QCString t("abcabc");
    EXPECT_EQ(t.find('c'), 2);
    EXPECT_EQ(t.find("ca"), 2);
    // FALSE turns off case sensitivity, so "CA" matches the "ca" at index 2.
    EXPECT_EQ(t.find("CA", 0, FALSE), 2);
    EXPECT_EQ(t.findRev('a'), 3);
    EXPECT_EQ(t.contains('b'), 2);
    EXPECT_EQ(t.contains("abc"), 2);
    EXPECT_STREQ(t.left(2), "ab");
    EXPECT_STREQ(t.right(2), "bc");
    EXPECT_STREQ(t.mid(1, 3), "bca");
    // Starting at the end of the six characters gives a null string, not an empty one.
    EXPECT_TRUE(t.mid(6).isNull());
    EXPECT_TRUE(QCString().left(1).isNull());

    QCString e("abc");
    // The edits build on each other: "XY" goes in before index 1, remove drops "aX", replace swaps
    // the one character 'b' for two, and truncate keeps the first.
    e.insert(1, "XY");
    EXPECT_STREQ(e, "aXYbc");
    e.remove(0, 2);
    EXPECT_STREQ(e, "Ybc");
    e.replace(1, 1, "__");
    EXPECT_STREQ(e, "Y__c");
    e.truncate(1);
    EXPECT_STREQ(e, "Y");

    bool ok = false;
    EXPECT_EQ(QCString(" 42 ").toInt(&ok), 42);
    EXPECT_TRUE(ok);
    // Surrounding blanks are accepted but trailing letters are not: "4x" yields 0 with ok false,
    // not a partial 4.
    EXPECT_EQ(QCString("4x").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QCString().toInt(&ok), 0);
    EXPECT_FALSE(ok);
    QCString n;
    EXPECT_STREQ(n.setNum(-12), "-12");
    // setNum replaces the earlier "-12" instead of appending to it.
    EXPECT_STREQ(n.setNum(0.5), "0.5");
}

TEST(QCString, QStringConversions)
{
    EXPECT_TRUE(QString(QCString()).isNull());
    EXPECT_EQ(QString(QCString("abc")), "abc");
    // These two bytes encode one character in UTF-8; decoding and encoding again must give back
    // the same pair.
    EXPECT_STREQ(QString::fromUtf8("\xc3\xa9").utf8(), "\xc3\xa9");
}
