// QChar and QString: null versus empty, arg, numbers, sharing, encodings, searching.

#include "qstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <string>
#include <vector>

namespace {

// Captures qWarning output for the length of a scope.
class WarningCapture
{
public:
    // The list is cleared first because it is static and still holds what an earlier capture
    // recorded. The previous handler is kept so that the destructor can put it back. Captures must
    // not overlap: they share one list, and a second one would empty it.
    WarningCapture() { s_messages.clear(); m_old = qInstallMsgHandler(&handler); }
    ~WarningCapture() { qInstallMsgHandler(m_old); }
    const std::vector<std::string>& messages() const { return s_messages; }

private:
    // The handler has to be static to be passed as a plain function pointer, which is why the
    // messages are static too. Messages of other types are dropped while a capture is active.
    static void handler(QtMsgType type, const char* msg)
    {
        if (type == QtWarningMsg)
            s_messages.emplace_back(msg);
    }
    static std::vector<std::string> s_messages;
    QtMsgHandler m_old;
};
std::vector<std::string> WarningCapture::s_messages;

// Null is printed as a visible marker, so a comparison through this helper can tell a null string
// from an empty one. The text is copied into the std::string before the temporary from utf8() is
// destroyed.
std::string str(const QString& s) { return s.utf8().isNull() ? std::string("<null>") : std::string(s.utf8().data()); }

} // namespace

TEST(QChar, ClassifiesAndMapsCase)
{
    EXPECT_TRUE(QChar().isNull());
    EXPECT_TRUE(QChar(' ').isSpace());
    EXPECT_TRUE(QChar('\t').isSpace());
    // 0xa0 is the no-break space, which counts as white space here.
    EXPECT_TRUE(QChar(ushort(0xa0)).isSpace());
    EXPECT_FALSE(QChar('x').isSpace());
    EXPECT_TRUE(QChar('7').isDigit());
    EXPECT_EQ(QChar('7').digitValue(), 7);
    EXPECT_EQ(QChar('x').digitValue(), -1);
    EXPECT_TRUE(QChar('q').isLetter());
    EXPECT_TRUE(QChar(ushort(0xe9)).isLetter()); // é
    EXPECT_FALSE(QChar(ushort(0xd7)).isLetter()); // ×
    EXPECT_FALSE(QChar('3').isLetter());
    EXPECT_EQ(QChar('A').lower(), QChar('a'));
    EXPECT_EQ(QChar('z').upper(), QChar('Z'));
    EXPECT_EQ(QChar(ushort(0xc9)).lower(), QChar(ushort(0xe9)));
    EXPECT_EQ(QChar('1').upper(), QChar('1'));
    // A character with no Latin-1 code gives 0 here, whereas QString::latin1() writes a question
    // mark for it.
    EXPECT_EQ(QChar(ushort(0x263a)).latin1(), 0);
    // The expected value is cast to char because char may be signed, in which case a plain 0xe9
    // would not compare equal.
    EXPECT_EQ(QChar(uchar(0xe9)).latin1(), char(0xe9));
    EXPECT_TRUE(QChar('a') == 'a');
    EXPECT_TRUE(QChar('a') < QChar('b'));
}

TEST(QString, NullAndEmptyOnConstruction)
{
    struct Case {
        const char* name;
        QString s;
        bool null;
        bool empty;
    };
    // Null comes from having no source at all: a null pointer, a null QCString or the default
    // constructor. A source that exists but has no characters gives a string that is empty and not
    // null. The casts on the zero pointers pick the overload under test.
    const Case cases[] = {
        { "default", QString(), true, true },
        { "null char pointer", QString((const char*)0), true, true },
        { "static null", QString::null, true, true },
        { "empty literal", QString(""), false, true },
        { "fromLatin1 empty", QString::fromLatin1(""), false, true },
        { "fromLatin1 null", QString::fromLatin1(0), true, true },
        { "fromUtf8 null", QString::fromUtf8(0), true, true },
        { "null QCString", QString(QCString()), true, true },
        { "empty QCString", QString(QCString("")), false, true },
        { "unicode null pointer, no length", QString((const QChar*)0, 0), true, true },
        { "text", QString("Nubesko"), false, false },
        { "one char", QString(QChar('x')), false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.isNull(), c.null) << c.name;
        EXPECT_EQ(c.s.isEmpty(), c.empty) << c.name;
    }
}

TEST(QString, NullIsNotEqualToEmpty)
{
    // Equality separates null from empty, but compare() does not, so a result of 0 from compare()
    // does not imply that operator== holds.
    EXPECT_TRUE(QString::null != QString(""));
    EXPECT_FALSE(QString() == QString(""));
    EXPECT_TRUE(QString() == QString());
    EXPECT_TRUE(QString("") == QString::fromLatin1(""));
    EXPECT_TRUE(QString() == (const char*)0);
    EXPECT_FALSE(QString() == "");
    EXPECT_TRUE(QString("") == "");
    EXPECT_TRUE(QString("abc") == "abc");
    EXPECT_TRUE("abc" == QString("abc"));
    EXPECT_TRUE(QString("abc") != "abd");
    // Ordering treats null as empty.
    EXPECT_EQ(QString::compare(QString(), QString("")), 0);
    EXPECT_LT(QString("abc"), QString("abd"));
    // A string that is a prefix of another sorts before it.
    EXPECT_LT(QString("ab"), QString("abc"));
    EXPECT_LT(QString(), QString("a"));
    EXPECT_GT(QString("b"), "a");
}

TEST(QString, ConcatenationAndNullness)
{
    // A concatenation is null only when both operands are null; a single empty operand is enough
    // to make the result non-null.
    EXPECT_TRUE((QString() + QString()).isNull());
    EXPECT_FALSE((QString() + QString("")).isNull());
    EXPECT_FALSE((QString("") + QString()).isNull());
    EXPECT_EQ(QString() + "x", QString("x"));
    EXPECT_EQ("a" + QString("b") + 'c' + QChar('d'), QString("abcd"));

    QString s;
    s += QString();
    EXPECT_TRUE(s.isNull());
    // Appending a null pointer counts as appending a null string and changes nothing, while
    // appending an empty literal turns the null string into an empty one.
    s += (const char*)0;
    EXPECT_TRUE(s.isNull());
    s += "";
    EXPECT_FALSE(s.isNull());
    EXPECT_TRUE(s.isEmpty());

    QString t;
    t += 'x';
    EXPECT_EQ(t, "x");
    QString u;
    // append() and prepend() return the string itself, so the calls chain and work on u in order:
    // ab, then <ab, then <ab>.
    u.append(QString("ab")).prepend("<").append('>');
    EXPECT_EQ(u, "<ab>");

    // Appending a string to itself.
    QString self("ab");
    // Source and destination are the same text here, so growing the string must not lose the
    // characters still to be copied.
    self += self;
    EXPECT_EQ(self, "abab");
}

TEST(QString, Latin1OfNullIsEmptyText)
{
    const QString null;
    // latin1() gives a usable empty C string even for a null string, whereas unicode() below
    // returns a null pointer. Code that needs to see the difference must ask isNull() or
    // unicode().
    ASSERT_NE(null.latin1(), nullptr);
    EXPECT_STREQ(null.latin1(), "");
    EXPECT_STREQ(QString("").latin1(), "");
    EXPECT_STREQ(QString("Update: ").latin1(), "Update: ");
    EXPECT_EQ(null.unicode(), nullptr);
    EXPECT_NE(QString("").unicode(), nullptr);

    // Characters outside Latin-1 become '?'.
    QString s = QString::fromUtf8("a\xe2\x98\xba" "b");
    // Five bytes decode to three characters, because e2 98 ba is a single one. The literal is
    // split in two since the b would otherwise be read as part of the hex escape.
    EXPECT_EQ(s.length(), 3u);
    EXPECT_STREQ(s.latin1(), "a?b");
    EXPECT_STREQ(s.ascii(), "a?b");

    // The pointer follows the string's changes.
    QString t("one");
    EXPECT_STREQ(t.latin1(), "one");
    t += "two";
    EXPECT_STREQ(t.latin1(), "onetwo");
}

// Each call replaces one marker, the first occurrence of the lowest number still present. With "%2
// then %1", the first call yields "%2 then a" and the second "b then a". The order of the
// arguments therefore follows the marker numbers and not their position in the text.
TEST(QString, ArgReplacesLowestMarker)
{
    struct Case {
        const char* name;
        QString result;
        const char* expected;
    };
    // The second argument of arg() is a field width: positive pads on the left, negative on the
    // right, and text longer than the field is kept whole. For integers the base follows, so 255
    // in base 16 gives ff. Zero counts as a marker number and is lower than 1, so "%1%0" becomes
    // "%1a".
    const Case cases[] = {
        { "plugin name", QString("%1Plugin").arg("Nubesko"), "NubeskoPlugin" },
        { "config path", QString("/setup/plg_idle_%1.cfg").arg("Nubesko"), "/setup/plg_idle_Nubesko.cfg" },
        { "two markers, in order", QString("%1 and %2").arg("a").arg("b"), "a and b" },
        { "two markers, reversed", QString("%2 then %1").arg("a").arg("b"), "b then a" },
        { "only the first of equal markers", QString("%1-%1").arg("x"), "x-%1" },
        { "int", QString("n=%1").arg(42), "n=42" },
        { "negative int", QString("%1").arg(-7), "-7" },
        { "uint hex", QString("%1").arg(255u, 0, 16), "ff" },
        { "long", QString("%1").arg(123456789L), "123456789" },
        { "char", QString("[%1]").arg('c'), "[c]" },
        { "QChar", QString("[%1]").arg(QChar('q')), "[q]" },
        { "right aligned", QString("[%1]").arg("ab", 5), "[   ab]" },
        { "left aligned", QString("[%1]").arg("ab", -5), "[ab   ]" },
        { "field narrower than text", QString("[%1]").arg("abcdef", 3), "[abcdef]" },
        { "double", QString("%1").arg(2.5), "2.5" },
        { "double fixed", QString("%1").arg(3.14159, 0, 'f', 2), "3.14" },
        { "percent not followed by digit stays", QString("100% %1").arg("sure"), "100% sure" },
        { "null argument", QString("%1Plugin").arg(QString()), "Plugin" },
        { "marker %0", QString("%1%0").arg("a"), "%1a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(c.result), c.expected) << c.name;
}

TEST(QString, ArgWithoutMarkerWarnsAndAppends)
{
    WarningCapture warnings;
    // With no marker to replace, the argument is appended after a space. A null template behaves
    // the same, which leaves just the space and the argument.
    EXPECT_EQ(str(QString("abc").arg("x")), "abc x");
    EXPECT_EQ(str(QString().arg("x")), " x");
    // One warning is expected per call. The assertion stops the test on a mismatch, because the
    // next line reads the first element.
    ASSERT_EQ(warnings.messages().size(), 2u);
    EXPECT_NE(warnings.messages()[0].find("Argument missing"), std::string::npos);
}

TEST(QString, ArgResultIsNeverNull)
{
    // Replacing the only marker with a null argument leaves text of length zero, and that result
    // is empty but not null.
    EXPECT_FALSE(QString("%1").arg(QString()).isNull());
    EXPECT_TRUE(QString("%1").arg(QString()).isEmpty());
    EXPECT_FALSE(QString("%1").arg(QString("")).isNull());
}

TEST(QString, Number)
{
    EXPECT_EQ(str(QString::number(0)), "0");
    EXPECT_EQ(str(QString::number(-7)), "-7");
    // The magnitude 2147483648 does not fit in an int, so a conversion that simply negated the
    // value would overflow.
    EXPECT_EQ(str(QString::number(INT_MIN)), "-2147483648");
    // The width of long differs between platforms, so the expected text is computed and not
    // written out.
    EXPECT_EQ(str(QString::number(LONG_MIN)), std::to_string(LONG_MIN));
    EXPECT_EQ(str(QString::number(ULONG_MAX)), std::to_string(ULONG_MAX));
    EXPECT_EQ(str(QString::number(255, 16)), "ff");
    EXPECT_EQ(str(QString::number(5, 2)), "101");
    // Negative values in other bases get a minus sign and the digits of the magnitude, not a two's
    // complement pattern.
    EXPECT_EQ(str(QString::number(-255, 16)), "-ff");
    EXPECT_EQ(str(QString::number(1.5)), "1.5");
    EXPECT_EQ(str(QString::number(0.1, 'f', 3)), "0.100");
    // The default format keeps six significant digits and switches to an exponent for larger
    // values, so 1234567 is rounded to 1.23457e+06.
    EXPECT_EQ(str(QString::number(1234567.0)), "1.23457e+06");
    // Written in full, 1e300 has 301 digits, so the conversion cannot rely on a short fixed
    // buffer.
    EXPECT_EQ(str(QString::number(1e300, 'f', 0)).size(), 301u);
    QString s;
    EXPECT_EQ(str(s.setNum(60)), "60");
    EXPECT_EQ(str(s.setNum(2.0, 'f', 1)), "2.0");
}

TEST(QString, ToInt)
{
    struct Case {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // White space around the number and one leading sign are accepted; after that the whole text
    // must be digits of the given base. An 0x prefix is refused even in base 16. Values just past
    // INT_MAX or INT_MIN fail instead of wrapping, and a failure returns 0. In base 8, 777 is 7 *
    // 64 + 7 * 8 + 7 = 511.
    const Case cases[] = {
        { "1", 10, true, 1 },
        { "0", 10, true, 0 },
        { " 42 ", 10, true, 42 },
        { "\t42\n", 10, true, 42 },
        { "-7", 10, true, -7 },
        { "+7", 10, true, 7 },
        { "2147483647", 10, true, INT_MAX },
        { "-2147483648", 10, true, INT_MIN },
        { "ff", 16, true, 255 },
        { "FF", 16, true, 255 },
        { "777", 8, true, 511 },
        { "abc", 10, false, 0 },
        { "12abc", 10, false, 0 },
        { "1 2", 10, false, 0 },
        { "", 10, false, 0 },
        { "   ", 10, false, 0 },
        { "-", 10, false, 0 },
        { "+", 10, false, 0 },
        { "--1", 10, false, 0 },
        { "2147483648", 10, false, 0 },
        { "-2147483649", 10, false, 0 },
        { "99999999999999999999999", 10, false, 0 },
        { "8", 8, false, 0 },
        { "0x10", 16, false, 0 },
        { "1.5", 10, false, 0 },
    };
    for (const Case& c : cases) {
        // The flag starts with the opposite of the expected value, so the check fails if toInt()
        // leaves it untouched.
        bool ok = !c.ok;
        EXPECT_EQ(QString(c.text).toInt(&ok, c.base), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
    bool ok = true;
    // A result of 0 is ambiguous, as the text "0" gives it too; only the flag tells a failure
    // apart.
    EXPECT_EQ(QString().toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QString("5").toInt(), 5); // ok pointer may be absent
}

TEST(QString, ToOtherNumbers)
{
    bool ok = false;
    EXPECT_EQ(QString("4294967295").toUInt(&ok), 4294967295u);
    EXPECT_TRUE(ok);
    // This is one above the largest 32-bit unsigned value and must fail, not wrap to 0 with
    // success. The flag is what proves it, since the returned value would be 0 either way.
    EXPECT_EQ(QString("4294967296").toUInt(&ok), 0u);
    EXPECT_FALSE(ok);
    // A negative number is refused for unsigned types and is not converted to a large positive
    // one.
    EXPECT_EQ(QString("-1").toUInt(&ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QString("+3").toULong(&ok), 3ul);
    EXPECT_TRUE(ok);
    EXPECT_EQ(QString(std::to_string(LONG_MIN).c_str()).toLong(&ok), LONG_MIN);
    EXPECT_TRUE(ok);
    // 32768 fits in an int but is one above the largest short, so the range of the narrower type
    // has to be checked as well.
    EXPECT_EQ(QString("32768").toShort(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QString("-32768").toShort(&ok), -32768);
    EXPECT_TRUE(ok);

    EXPECT_DOUBLE_EQ(QString(" 2.5 ").toDouble(&ok), 2.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(QString("-1e3").toDouble(&ok), -1000.0);
    EXPECT_TRUE(ok);
    // A valid start is not enough: the 2.5 is discarded because of the trailing x.
    EXPECT_EQ(QString("2.5x").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QString("").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    // Overflow is reported as a failure with 0, not as infinity.
    EXPECT_EQ(QString("1e999").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    // A character outside Latin-1 must not pass as a digit.
    EXPECT_EQ(QString::fromUtf8("1\xe2\x98\xba").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(QString("0.25").toFloat(&ok), 0.25f);
    EXPECT_TRUE(ok);
    // 1e100 is a fine double but lies beyond the float range of about 3.4e38, so it must fail when
    // narrowed.
    EXPECT_EQ(QString("1e100").toFloat(&ok), 0.0f);
    EXPECT_FALSE(ok);
}

TEST(QString, CopiesAreIndependent)
{
    QString a("shared");
    QString b = a;
    // Each block copies a and then writes to the copy by a different route. Every route that
    // modifies text has to separate it from the other owners first, or the change would show up in
    // a.
    b += "!";
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(b, "shared!");

    QString c = a;
    // ref() hands out a writable reference, so the copy must get its own text before the reference
    // is returned; a later write through it can no longer be noticed.
    c.ref(0) = 'S';
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(c, "Shared");

    QString d = a;
    const char* before = a.latin1();
    d.replace(0, 1, "X");
    EXPECT_STREQ(before, "shared"); // a did not change, so its pointer holds
    EXPECT_EQ(d, "Xhared");

    QString e = a;
    // Without a length, fill() keeps the current one, so all six characters are overwritten.
    e.fill('z');
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(e, "zzzzzz");

    QString f = a;
    EXPECT_EQ(f.lower(), "shared");
    EXPECT_EQ(a.upper(), "SHARED");
    EXPECT_EQ(a, "shared");
}

// Copies share one text until one of them writes; moves and self-assignment keep the count
// right (the sanitizer build sees a count that frees too early or never).
TEST(QString, SharingFollowsOwners)
{
    QString a("shared");
    QString b = a;
    // Equal unicode() addresses show that the two strings share one text; after the write through
    // ref() the addresses must differ.
    EXPECT_EQ(a.unicode(), b.unicode());
    b.ref(0) = 'S';
    EXPECT_NE(a.unicode(), b.unicode());

    const QString& self = a;
    // At this point a is the only owner of its text, so an assignment that released the old text
    // before taking the new one would free what it is about to use.
    a = self;
    EXPECT_EQ(a, "shared");

    // A move hands the text over and leaves the source null, which the test relies on when it
    // inspects b and later moved.
    QString moved(std::move(b));
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(moved, "Shared");
    b = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(b, "Shared");

    // The last owner goes while a copy made from it lives on.
    QString* first = new QString(QString::fromLatin1(""));
    // The copy must hold its own share of the text, so that deleting the first string lowers the
    // count without freeing what survivor still uses.
    const QString survivor = *first;
    delete first;
    EXPECT_FALSE(survivor.isNull());
    EXPECT_TRUE(survivor.isEmpty());

    QString null;
    // Assigning a null string makes the target null, not merely empty, and drops its former text.
    b = null;
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(b == QString::null);
}

TEST(QString, Utf8RoundTripAndInvalidBytes)
{
    const char* text = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"; // Grüße € 😀
    const QString s = QString::fromUtf8(text);
    EXPECT_EQ(s.length(), 10u); // the emoji takes two units
    EXPECT_EQ(s.at(2).unicode(), 0xfc);
    EXPECT_EQ(s.at(6).unicode(), 0x20ac);
    // Characters above U+FFFF are stored as a surrogate pair. For U+1F600, subtracting 0x10000
    // leaves 0xf600; its upper ten bits, 0x3d, give 0xd83d and its lower ten bits, 0x200, give
    // 0xde00.
    EXPECT_EQ(s.at(8).unicode(), 0xd83d);
    EXPECT_EQ(s.at(9).unicode(), 0xde00);
    EXPECT_STREQ(s.utf8().data(), text);
    // The local 8-bit encoding is expected to be UTF-8, so the bytes match those from utf8().
    EXPECT_STREQ(s.local8Bit().data(), text);
    EXPECT_EQ(QString::fromLocal8Bit(text), s);

    struct Case {
        const char* name;
        const char* bytes;
        std::vector<ushort> units;
    };
    // A byte that cannot be decoded becomes the character with the same value, and decoding
    // resumes at the next byte. So "caf\xe9" still yields é, and in the last row the bracket after
    // the bad lead byte is kept. The pair c0 af would spell a slash in more bytes than needed, ed
    // a0 80 would be the surrogate U+D800 and f4 90 80 80 would be U+110000, so none of them may
    // decode as a sequence.
    const Case cases[] = {
        { "lone continuation", "a\x80z", { 'a', 0x80, 'z' } },
        { "Latin-1 word", "caf\xe9", { 'c', 'a', 'f', 0xe9 } },
        { "truncated sequence", "\xe2\x82", { 0xe2, 0x82 } },
        { "overlong slash", "\xc0\xaf", { 0xc0, 0xaf } },
        { "encoded surrogate", "\xed\xa0\x80", { 0xed, 0xa0, 0x80 } },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", { 0xf4, 0x90, 0x80, 0x80 } },
        { "bad second byte", "\xe2(x", { 0xe2, '(', 'x' } },
    };
    for (const Case& c : cases) {
        const QString d = QString::fromUtf8(c.bytes);
        // The assertion ends the test on a length mismatch, so the loop below compares strings of
        // equal length.
        ASSERT_EQ(d.length(), c.units.size()) << c.name;
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(d.at(uint(i)).unicode(), c.units[i]) << c.name << " at " << i;
    }

    // Nullness carries over into the encoded form, and the str() helper above depends on that.
    EXPECT_TRUE(QString().utf8().isNull());
    EXPECT_FALSE(QString("").utf8().isNull());
    // A lone surrogate cannot be encoded; it becomes U+FFFD.
    const QChar lone(ushort(0xd800));
    EXPECT_STREQ(QString(&lone, 1).utf8().data(), "\xef\xbf\xbd");
}

TEST(QString, Latin1Construction)
{
    // Construction from a C string reads the bytes as Latin-1, one character per byte, so UTF-8
    // text has to go through fromUtf8().
    const QString s("caf\xe9");
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(s.at(3).unicode(), 0xe9);
    // The length argument limits how many bytes are taken.
    EXPECT_EQ(QString::fromLatin1("abcdef", 3), "abc");
    QString t;
    t = "x";
    EXPECT_EQ(t, "x");
    // Assigning a null pointer resets a string that held text to null, matching construction from
    // a null pointer.
    t = (const char*)0;
    EXPECT_TRUE(t.isNull());
    t = QCString("cs");
    EXPECT_EQ(t, "cs");
}

TEST(QString, AtOutsideIsNullChar)
{
    const QString s("ab");
    EXPECT_EQ(s.at(1), QChar('b'));
    // Index 2 equals the length and is already outside. Reading there gives a null character, so
    // callers can look one past the end without checking the length first.
    EXPECT_TRUE(s.at(2).isNull());
    EXPECT_TRUE(s[5].isNull());
    EXPECT_TRUE(QString().at(0).isNull());
}

TEST(QString, Searching)
{
    const QString s("one two one");
    EXPECT_EQ(s.find('o'), 0);
    // The start index is included in the search. In this text the letter o stands at 0, 6 and 8,
    // so starting at 1 finds 6.
    EXPECT_EQ(s.find('o', 1), 6);
    EXPECT_EQ(s.find("one", 1), 8);
    // FALSE switches off case sensitivity.
    EXPECT_EQ(s.find("ONE", 0, FALSE), 0);
    EXPECT_EQ(s.find("ONE"), -1);
    EXPECT_EQ(s.find('x'), -1);
    EXPECT_EQ(s.find('o', 100), -1);
    // A negative start counts back from the end: -1 is the last character, index 10.
    EXPECT_EQ(s.find('e', -1), 10);
    EXPECT_EQ(s.findRev('o'), 8);
    EXPECT_EQ(s.findRev("one"), 8);
    // The index limits where a match may begin when searching backwards. The occurrence at 8
    // starts after 7, so the one at 0 is found.
    EXPECT_EQ(s.findRev("one", 7), 0);
    EXPECT_EQ(s.findRev('w', 4), -1); // 'w' at 5 lies after index 4
    EXPECT_EQ(s.findRev('t', 4), 4);
    EXPECT_EQ(s.contains('o'), 3);
    EXPECT_EQ(s.contains("one"), 2);
    EXPECT_EQ(QString("aaa").contains("aa"), 2); // overlapping
    EXPECT_EQ(s.contains("ONE", FALSE), 2);
    EXPECT_TRUE(s.startsWith("one "));
    EXPECT_FALSE(s.startsWith("two"));
    EXPECT_TRUE(s.endsWith(" one"));
    // A null prefix matches, as it has no characters that could differ.
    EXPECT_TRUE(s.startsWith(QString()));
    EXPECT_EQ(QString().find('a'), -1);
    EXPECT_EQ(QString().findRev("a"), -1);
}

TEST(QString, PiecesKeepQtNullRules)
{
    const QString s("Nubesko");
    EXPECT_EQ(s.left(3), "Nub");
    EXPECT_EQ(s.right(3), "sko");
    EXPECT_EQ(s.mid(2, 3), "bes");
    EXPECT_EQ(s.mid(2), "besko");
    EXPECT_EQ(s.left(100), s);
    EXPECT_EQ(s.right(100), s);
    // A length reaching past the end is cut to what is there.
    EXPECT_EQ(s.mid(5, 100), "ko");

    // The result is null when the source is null or empty, or when the start is at the end of the
    // text, here 7. Asking for zero characters from within existing text gives an empty string
    // that is not null.
    EXPECT_TRUE(s.mid(7).isNull());
    EXPECT_TRUE(QString().left(2).isNull());
    EXPECT_TRUE(QString("").left(2).isNull());
    EXPECT_FALSE(s.left(0).isNull());
    EXPECT_TRUE(s.left(0).isEmpty());
    EXPECT_FALSE(s.mid(1, 0).isNull());

    EXPECT_EQ(QString("ab").leftJustify(4, '.'), "ab..");
    EXPECT_EQ(QString("ab").rightJustify(4, '.'), "..ab");
    // TRUE allows cutting text that is longer than the width; without it, as in the next line, the
    // text is returned whole.
    EXPECT_EQ(QString("abcdef").leftJustify(3, '.', TRUE), "abc");
    EXPECT_EQ(QString("abcdef").rightJustify(3), "abcdef");
}

TEST(QString, WhiteSpace)
{
    EXPECT_EQ(QString("  a b \t\n").stripWhiteSpace(), "a b");
    EXPECT_EQ(QString("ab").stripWhiteSpace(), "ab");
    EXPECT_TRUE(QString().stripWhiteSpace().isNull());
    // Text made up only of blanks shrinks to an empty string, while a null string stays null.
    // simplifyWhiteSpace() follows the same rule.
    EXPECT_FALSE(QString("   ").stripWhiteSpace().isNull());
    EXPECT_TRUE(QString("   ").stripWhiteSpace().isEmpty());
    // Runs of blanks inside the text shrink to one space, whichever white space characters they
    // contain, and those at the ends vanish.
    EXPECT_EQ(QString("  a \t b\n\nc  ").simplifyWhiteSpace(), "a b c");
    EXPECT_TRUE(QString("  ").simplifyWhiteSpace().isEmpty());
    EXPECT_FALSE(QString("  ").simplifyWhiteSpace().isNull());
    EXPECT_TRUE(QString().simplifyWhiteSpace().isNull());
}

TEST(QString, Editing)
{
    QString s("hello");
    s.insert(0, "[");
    // The text is "[hello" by now, six characters long, so inserting at 6 appends.
    s.insert(6, ']');
    EXPECT_EQ(s, "[hello]");
    s.remove(1, 2);
    EXPECT_EQ(s, "[llo]");
    // A count past the end is cut to the remaining characters, and a start past the end, as in the
    // next removal, changes nothing.
    s.remove(3, 100);
    EXPECT_EQ(s, "[ll");
    s.remove(10, 1);
    EXPECT_EQ(s, "[ll");
    s.replace(1, 2, QString("ee"));
    EXPECT_EQ(s, "[ee");
    // The replacement may be longer than the part it replaces; the rest of the text, here the last
    // e, moves up.
    s.replace(1, 1, QString("XYZ"));
    EXPECT_EQ(s, "[XYZe");
    s.insert(8, "!"); // past the end: padded with spaces
    EXPECT_EQ(s, "[XYZe   !");
    s.truncate(2);
    EXPECT_EQ(s, "[X");
    // Cutting existing text to length zero leaves it empty but not null.
    s.truncate(0);
    EXPECT_FALSE(s.isNull());
    EXPECT_TRUE(s.isEmpty());

    QString n;
    // Truncating, removing from or inserting null into a null string must leave it null and not
    // create an empty text.
    n.truncate(0);
    EXPECT_TRUE(n.isNull());
    n.remove(0, 3);
    EXPECT_TRUE(n.isNull());
    n.insert(0, QString());
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(QString().fill('-', 3), "---");

    QString self("ab");
    // The string is its own source, so the insertion must use the text as it was before: a, then
    // ab, then b.
    self.insert(1, self);
    EXPECT_EQ(self, "aabb");
}
