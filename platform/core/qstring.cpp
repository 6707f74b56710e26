/*
 * Implements the Unicode character and string classes: classification and case mapping of single
 * characters, and shared, copy-on-write text with editing, searching, number conversion and
 * %1-style substitution. A string is a counted pointer to a block holding its characters plus a
 * lazily built Latin-1 copy. A null pointer means a null string, which has length 0 but stays
 * distinct from an empty one. Code that changes text in place first calls mutableData(), which
 * creates or unshares the block and invalidates the Latin-1 copy; other code fills a fresh block
 * and hands it to adopt().
 */
#include "qstring.h"

#include "qutf8_p.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The text behind a QStringData.
struct QStringText : QStringData {
    std::vector<QChar> text;
    // Cache filled by latin1() on const strings, hence mutable; it is meaningful only while
    // latin1Valid is true.
    mutable std::string latin1;
    mutable bool latin1Valid { false };
};

// The cast is unchecked: it holds because the blocks made here are QStringText objects. A null
// string has no block, so callers test m_d, or a length above 0, before reading through the
// result.
static QStringText* textOf(QStringData* d)
{
    return static_cast<QStringText*>(d);
}

// ---------------------------------------------------------------------------------------
// QChar

const QChar QChar::null;
const QChar QChar::replacement(ushort(0xfffd));
const QChar QChar::byteOrderMark(ushort(0xfeff));
const QChar QChar::nbsp(ushort(0x00a0));

bool QChar::isSpace() const
{
    const ushort c = m_ucs;
    if (c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0)
        return true;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029
        || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool QChar::isDigit() const
{
    return m_ucs >= '0' && m_ucs <= '9';
}

int QChar::digitValue() const
{
    return isDigit() ? m_ucs - '0' : -1;
}

// In the Latin-1 range the multiplication and division signs (0xd7, 0xf7) sit among the letters
// and are excluded, while the ordinal signs and the micro sign count as letters.
bool QChar::isLetter() const
{
    const ushort c = m_ucs;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    if (c < 0x80)
        return false;
    if (c < 0x100)
        return c == 0xaa || c == 0xb5 || c == 0xba || (c >= 0xc0 && c != 0xd7 && c != 0xf7);
    // Beyond Latin-1, the alphabetic blocks a phone's texts use: Latin extensions, Greek,
    // Cyrillic, Armenian, Hebrew, Arabic, kana, CJK and Hangul syllables.
    return (c >= 0x0100 && c <= 0x02af) || (c >= 0x0370 && c <= 0x03ff && c != 0x037e && c != 0x0387)
        || (c >= 0x0400 && c <= 0x0481) || (c >= 0x048a && c <= 0x052f) || (c >= 0x0531 && c <= 0x0587)
        || (c >= 0x05d0 && c <= 0x05ea) || (c >= 0x0620 && c <= 0x064a) || (c >= 0x1e00 && c <= 0x1fff)
        || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30a1 && c <= 0x30fa) || (c >= 0x3400 && c <= 0x4dbf)
        || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff);
}

bool QChar::isPunct() const
{
    const ushort c = m_ucs;
    // The C library is asked only about ASCII, because ispunct() is defined just for unsigned char
    // values and EOF.
    if (c < 0x80)
        return std::ispunct(c) != 0;
    return c == 0xa1 || c == 0xa7 || c == 0xab || c == 0xb6 || c == 0xb7 || c == 0xbb || c == 0xbf
        || (c >= 0x2010 && c <= 0x2027) || (c >= 0x3001 && c <= 0x3003);
}

bool QChar::isPrint() const
{
    // Half of a surrogate pair is not printable on its own, so characters stored as two units
    // answer false for both.
    const ushort c = m_ucs;
    return !(c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff)
             || c == 0xfffe || c == 0xffff);
}

// Case mapping covers ASCII and Latin-1 only, where the two cases lie 0x20 apart: 0xc0 becomes
// 0xe0. Any other character comes back unchanged, which also limits case-insensitive searching to
// this range.
QChar QChar::lower() const
{
    const ushort c = m_ucs;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7))
        return QChar(ushort(c + 0x20));
    return *this;
}

QChar QChar::upper() const
{
    const ushort c = m_ucs;
    // 0xff is left out because its capital lies outside Latin-1, and 0xf7 because it is the
    // division sign.
    if ((c >= 'a' && c <= 'z') || (c >= 0xe0 && c <= 0xfe && c != 0xf7))
        return QChar(ushort(c - 0x20));
    return *this;
}

// A character is lower case only if upper() changes it, so digits, 0xdf and letters beyond Latin-1
// are neither lower nor upper.
bool QChar::isLower() const
{
    return upper() != *this;
}

bool QChar::isUpper() const
{
    return lower() != *this;
}

// ---------------------------------------------------------------------------------------
// QString: construction and storage

const QString QString::null;

QString::QString(QChar c)
{
    setRaw(&c, 1);
}

QString::QString(const QChar* unicode, uint length)
{
    // A null pointer with a length gives an empty (not null) string, as in Qt.
    if (unicode)
        setRaw(unicode, length);
    else if (length)
        setRaw(nullptr, 0);
}

QString::QString(const char* latin1)
{
    setLatin1(latin1);
}

QString::QString(const QCString& latin1)
{
    setLatin1(latin1.data());
}

QString& QString::operator=(const char* latin1)
{
    return setLatin1(latin1);
}

QString& QString::operator=(const QCString& latin1)
{
    return setLatin1(latin1.data());
}

QString& QString::operator=(QChar c)
{
    setRaw(&c, 1);
    return *this;
}

QString& QString::operator=(char c)
{
    return *this = QChar(c);
}

// Deletes through the derived type, so that the text and the Latin-1 cache are freed with the
// block.
void QString::destroy(QStringData* d)
{
    delete textOf(d);
}

// Takes over the one count that d already carries, without adding another; d may be null, which
// makes the string null. The old block is released last, after m_d has stopped pointing at it.
void QString::adopt(QStringData* d)
{
    QStringData* old = m_d;
    m_d = d;
    release(old);
}

// Replaces the text with a new block and leaves the string non-null even for a null p. The
// characters are copied before the old block is released, so p may point into this string's own
// text.
void QString::setRaw(const QChar* p, uint len)
{
    std::unique_ptr<QStringText> d(new QStringText);
    if (p)
        d->text.assign(p, p + len);
    adopt(d.release());
}

// Gives this string a block of its own when others share it. Only the text is copied; the new
// block starts without a valid Latin-1 cache.
void QString::detach()
{
    if (m_d && m_d->count > 1) {
        std::unique_ptr<QStringText> d(new QStringText);
        d->text = textOf(m_d)->text;
        adopt(d.release());
    }
}

// Must run before any in-place change: without it the edit would show in every string sharing the
// block, and latin1() would go on returning the old bytes. It turns a null string into an empty
// one. The returned pointer goes stale once the text is resized.
QChar* QString::mutableData()
{
    if (!m_d)
        m_d = new QStringText;
    else
        detach();
    textOf(m_d)->latin1Valid = false;
    return textOf(m_d)->text.data();
}

uint QString::length() const
{
    return m_d ? uint(textOf(m_d)->text.size()) : 0;
}

void QString::truncate(uint newLength)
{
    if (newLength < length())
        setLength(newLength);
}

// Growing appends default-constructed characters. Length 0 leaves a null string null, but makes
// any other string empty and non-null.
void QString::setLength(uint newLength)
{
    if (!m_d && newLength == 0)
        return;
    mutableData();
    textOf(m_d)->text.resize(newLength);
}

// A negative len keeps the current length. The result is non-null even for len 0; called on a
// temporary QString(), this is how arg() and the justify methods make their padding.
QString& QString::fill(QChar c, int len)
{
    if (len < 0)
        len = int(length());
    mutableData();
    textOf(m_d)->text.assign(size_t(len), c);
    return *this;
}

const QChar* QString::unicode() const
{
    if (!m_d)
        return nullptr;
    // A non-null empty string still answers a non-null pointer.
    static const QChar empty;
    return textOf(m_d)->text.empty() ? &empty : textOf(m_d)->text.data();
}

// Characters above 0xff become '?', one byte per character, so the byte count equals length(). The
// pointer belongs to the block and holds only until the text changes or the block is freed.
const char* QString::latin1() const
{
    if (!m_d)
        return "";
    if (!textOf(m_d)->latin1Valid) {
        std::string& s = textOf(m_d)->latin1;
        s.clear();
        s.reserve(textOf(m_d)->text.size());
        for (QChar c : textOf(m_d)->text)
            s += c.unicode() > 0xff ? '?' : char(c.unicode());
        textOf(m_d)->latin1Valid = true;
    }
    return textOf(m_d)->latin1.c_str();
}

QCString QString::utf8() const
{
    if (!m_d)
        return QCString();
    return QCString(QUtf8::encode(textOf(m_d)->text.data(), textOf(m_d)->text.size()).c_str());
}

QCString QString::local8Bit() const
{
    return utf8();
}

// A null str gives a null string, while "" gives an empty, non-null one; other methods use
// fromLatin1("") for exactly that. A negative len means str ends at its terminator.
QString QString::fromLatin1(const char* str, int len)
{
    QString s;
    if (!str)
        return s;
    const size_t n = len < 0 ? std::strlen(str) : size_t(len);
    s.mutableData();
    // Each byte is the character of the same number: converted as the text is filled, with
    // no clearing of it first.
    const uchar* bytes = reinterpret_cast<const uchar*>(str);
    // Reading the bytes as unsigned matters: 0xe9 must become U+00E9, whereas a signed char would
    // be extended to 0xffe9.
    textOf(s.m_d)->text.assign(bytes, bytes + n);
    return s;
}

QString QString::fromUtf8(const char* str, int len)
{
    QString s;
    if (!str)
        return s;
    const size_t n = len < 0 ? std::strlen(str) : size_t(len);
    s.mutableData();
    QUtf8::decode(str, n, textOf(s.m_d)->text);
    return s;
}

QString QString::fromLocal8Bit(const char* str, int len)
{
    return fromUtf8(str, len);
}

// Null with length 0 makes the string null, but null with a length gives that many default
// characters, unlike the constructor, which gives an empty string.
QString& QString::setUnicode(const QChar* unicode, uint len)
{
    if (!unicode && len == 0) {
        adopt(nullptr);
    } else {
        // Built aside first, since unicode may point into the text that is about to be replaced.
        std::vector<QChar> text;
        if (unicode)
            text.assign(unicode, unicode + len);
        else
            text.assign(len, QChar());
        mutableData();
        textOf(m_d)->text = std::move(text);
    }
    return *this;
}

QString& QString::setLatin1(const char* str, int len)
{
    return *this = fromLatin1(str, len);
}

// Reading past the end is allowed and answers the null character, also for a null string.
QChar QString::at(uint i) const
{
    return i < length() ? textOf(m_d)->text[i] : QChar::null;
}

// Unlike at(), an index past the end lengthens the string to reach it. The reference is good only
// until the string is next resized or detached.
QChar& QString::ref(uint i)
{
    if (i >= length())
        setLength(i + 1);
    mutableData();
    return textOf(m_d)->text[i];
}

// ---------------------------------------------------------------------------------------
// QString: arg and numbers

namespace {

// The first occurrence of the lowest-numbered %0..%9.
bool findArg(const QString& s, uint* pos)
{
    int lowest = -1;
    const uint len = s.length();
    const QChar* text = s.unicode();
    // Written as i + 1 < len because len - 1 would wrap round for an empty string. Only one digit
    // is read, so "%10" counts as %1 followed by '0'.
    for (uint i = 0; i + 1 < len; ++i) {
        if (text[i] != '%')
            continue;
        const int d = text[i + 1].digitValue();
        // The strict comparison keeps the first of equal markers: in "%2 %1 %1" the position goes
        // from 0 to 3 and stays there.
        if (d >= 0 && (lowest < 0 || d < lowest)) {
            lowest = d;
            *pos = i;
        }
    }
    return lowest >= 0;
}

// Writes the digits backwards from the end of the buffer: 255 in base 16 stores 'f', then 'f'
// before it. The do-while makes 0 come out as "0".
QString unsignedToString(unsigned long long n, int base, bool negative)
{
    Q_ASSERT(base >= 2 && base <= 36);
    // The longest result is 64 binary digits, a sign and the terminator, 66 bytes in all.
    char buf[80];
    char* p = buf + sizeof buf;
    *--p = 0;
    do {
        const int d = int(n % unsigned(base));
        *--p = char(d < 10 ? '0' + d : 'a' + d - 10);
        n /= unsigned(base);
    } while (n);
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p);
}

QString signedToString(long long n, int base)
{
    // The magnitude of LLONG_MIN does not fit the signed type; negate as unsigned.
    const bool negative = n < 0;
    // For -5 the conversion gives 2^64 - 5, and subtracting that from 0 wraps to 5.
    const unsigned long long mag = negative ? 0ull - (unsigned long long)n : (unsigned long long)n;
    return unsignedToString(mag, base, negative);
}

// The sign is kept apart from the magnitude so that one parser serves every integer type, each
// caller applying its own range. The magnitude means something only when ok is true.
struct ParsedInt {
    bool ok { false };
    bool negative { false };
    unsigned long long magnitude { 0 };
};

// Accepts optional white space, one sign, digits in the given base and trailing white space, and
// fails if anything else is left. No prefix is understood: in base 16, "0x1f" stops at the 'x' and
// fails. Without allowMinus even "-0" is refused.
ParsedInt parseInt(const QString& s, int base, bool allowMinus)
{
    Q_ASSERT(base >= 2 && base <= 36);
    ParsedInt r;
    const uint len = s.length();
    uint i = 0;
    while (i < len && s.at(i).isSpace())
        ++i;
    if (i < len && (s.at(i) == '+' || s.at(i) == '-')) {
        r.negative = s.at(i) == '-';
        if (r.negative && !allowMinus)
            return r;
        ++i;
    }
    uint digits = 0;
    for (; i < len; ++i) {
        const ushort c = s.at(i).unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base)
            break;
        // The overflow test is rearranged so that it cannot overflow itself: it asks whether
        // magnitude * base + d would exceed ULLONG_MAX before computing it.
        if (r.magnitude > (ULLONG_MAX - unsigned(d)) / unsigned(base))
            return ParsedInt();
        r.magnitude = r.magnitude * unsigned(base) + unsigned(d);
        ++digits;
    }
    while (i < len && s.at(i).isSpace())
        ++i;
    r.ok = digits > 0 && i == len;
    return r;
}

template <typename T>
T toSigned(const QString& s, bool* ok, int base, long long min, long long max)
{
    const ParsedInt p = parseInt(s, base, true);
    long long v = 0;
    bool good = p.ok;
    if (good) {
        if (p.negative) {
            // Computes the magnitude of min without negating min, which may not fit. For short,
            // -(-32768 + 1) + 1 gives 32768.
            good = p.magnitude <= (unsigned long long)(-(min + 1)) + 1;
            // Subtracting 1 first keeps the value inside long long: 32768 becomes -32767 - 1 =
            // -32768. Zero, as in "-0", is handled apart because 0 - 1 would wrap.
            if (good)
                v = p.magnitude == 0 ? 0 : -(long long)(p.magnitude - 1) - 1;
        } else {
            good = p.magnitude <= (unsigned long long)max;
            if (good)
                v = (long long)p.magnitude;
        }
    }
    if (ok)
        *ok = good;
    return good ? T(v) : T(0);
}

template <typename T>
T toUnsigned(const QString& s, bool* ok, int base, unsigned long long max)
{
    const ParsedInt p = parseInt(s, base, false);
    const bool good = p.ok && p.magnitude <= max;
    if (ok)
        *ok = good;
    return good ? T(p.magnitude) : T(0);
}

QString doubleToString(double n, char fmt, int prec)
{
    // strchr() also finds the terminating zero, so a zero fmt needs its own test.
    if (!std::strchr("eEfgG", fmt) || fmt == 0) {
        qWarning("QString::setNum: Invalid format char '%c'", fmt);
        fmt = 'g';
    }
    if (prec < 0)
        prec = 6;
    if (prec > 99)
        prec = 99;
    const char format[] = { '%', '.', '*', fmt, 0 };
    // 'f' of a large value needs more than 300 digits; ask for the size first.
    const int needed = std::snprintf(nullptr, 0, format, prec, n);
    // One byte more than the digits for the terminator: 3.14159 with 'f' and precision 2 needs 4,
    // so the buffer holds 5. Should the measuring call fail, one zero byte remains and the result
    // is empty.
    std::vector<char> buf(size_t(needed > 0 ? needed : 0) + 1);
    std::snprintf(buf.data(), buf.size(), format, prec, n);
    return QString::fromLatin1(buf.data());
}

} // namespace

// Replaces one marker per call, the first of the lowest number, so chained calls fill %1, then %2:
// "%1 of %2" with "3" gives "3 of %2". Inserted text is searched by the next call too, so a marker
// inside a is filled in turn.
QString QString::arg(const QString& a, int fieldwidth) const
{
    uint pos = 0;
    if (fieldwidth == 0 && findArg(*this, &pos)) {
        // The common case in one piece: the text before the marker, a, the text after it.
        const std::vector<QChar>& text = textOf(m_d)->text;
        const uint alen = a.length();
        QString r;
        r.mutableData();
        std::vector<QChar>& out = textOf(r.m_d)->text;
        out.reserve(text.size() - 2 + alen);
        out.insert(out.end(), text.begin(), text.begin() + pos);
        if (alen)
            out.insert(out.end(), a.unicode(), a.unicode() + alen);
        out.insert(out.end(), text.begin() + pos + 2, text.end());
        return r;
    }
    QString r = *this;
    uint len = 2;
    if (!findArg(r, &pos)) {
        qWarning("QString::arg(): Argument missing: %s, %s", latin1(), a.latin1());
        // The text must at least appear somewhere.
        r += ' ';
        // With no marker, a goes after the added space and replaces nothing: "Total" with "5"
        // becomes "Total 5".
        pos = r.length();
        len = 0;
    }
    r.replace(pos, len, a);
    const uint alen = a.length();
    // A negative width pads after the text and a positive one before it: "42" in width 5 gets
    // three leading spaces, in -5 three trailing ones. Text longer than the width is never cut.
    if (fieldwidth < 0) {
        const uint w = uint(-(long)fieldwidth);
        if (w > alen)
            r.insert(pos + alen, QString().fill(' ', int(w - alen)));
    } else if (fieldwidth > 0) {
        if (uint(fieldwidth) > alen)
            r.insert(pos, QString().fill(' ', int(uint(fieldwidth) - alen)));
    }
    return r;
}

QString QString::arg(long a, int fieldwidth, int base) const { return arg(number(a, base), fieldwidth); }
QString QString::arg(ulong a, int fieldwidth, int base) const { return arg(number(a, base), fieldwidth); }
QString QString::arg(int a, int fieldwidth, int base) const { return arg(number(a, base), fieldwidth); }
QString QString::arg(uint a, int fieldwidth, int base) const { return arg(number(a, base), fieldwidth); }
QString QString::arg(short a, int fieldwidth, int base) const { return arg(number(int(a), base), fieldwidth); }
QString QString::arg(ushort a, int fieldwidth, int base) const { return arg(number(uint(a), base), fieldwidth); }
// A char is inserted as a character, not as its number.
QString QString::arg(char a, int fieldwidth) const { return arg(QString(QChar(a)), fieldwidth); }
QString QString::arg(QChar a, int fieldwidth) const { return arg(QString(a), fieldwidth); }

QString QString::arg(double a, int fieldwidth, char fmt, int prec) const
{
    return arg(number(a, fmt, prec), fieldwidth);
}

QString QString::number(long n, int base) { return signedToString(n, base); }
QString QString::number(ulong n, int base) { return unsignedToString(n, base, false); }
QString QString::number(int n, int base) { return signedToString(n, base); }
QString QString::number(uint n, int base) { return unsignedToString(n, base, false); }
QString QString::number(double n, char fmt, int prec) { return doubleToString(n, fmt, prec); }

QString& QString::setNum(long n, int base) { return *this = number(n, base); }
QString& QString::setNum(ulong n, int base) { return *this = number(n, base); }
QString& QString::setNum(double n, char fmt, int prec) { return *this = number(n, fmt, prec); }

// Each type passes its own limits, and a value outside them fails and returns 0 rather than being
// cut: "40000" fails for toShort() but is read by toUShort().
short QString::toShort(bool* ok, int base) const { return toSigned<short>(*this, ok, base, SHRT_MIN, SHRT_MAX); }
ushort QString::toUShort(bool* ok, int base) const { return toUnsigned<ushort>(*this, ok, base, USHRT_MAX); }
int QString::toInt(bool* ok, int base) const { return toSigned<int>(*this, ok, base, INT_MIN, INT_MAX); }
uint QString::toUInt(bool* ok, int base) const { return toUnsigned<uint>(*this, ok, base, UINT_MAX); }
long QString::toLong(bool* ok, int base) const { return toSigned<long>(*this, ok, base, LONG_MIN, LONG_MAX); }
ulong QString::toULong(bool* ok, int base) const { return toUnsigned<ulong>(*this, ok, base, ULONG_MAX); }

double QString::toDouble(bool* ok) const
{
    const QString t = stripWhiteSpace();
    // Characters outside Latin-1 become '?' and so stop the conversion: no false success.
    const std::string s(t.latin1(), t.length());
    char* end = nullptr;
    errno = 0;
    const double v = s.empty() ? 0.0 : std::strtod(s.c_str(), &end);
    // The whole text must be consumed, so "1.5x" fails. ERANGE is also raised for values too small
    // to represent; those are accepted, and only overflow to infinity is refused.
    const bool good = !s.empty() && end == s.c_str() + s.size() && !(errno == ERANGE && std::isinf(v));
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

float QString::toFloat(bool* ok) const
{
    bool good = false;
    const double v = toDouble(&good);
    if (good && std::isfinite(v) && std::fabs(v) > FLT_MAX)
        good = false;
    if (ok)
        *ok = good;
    return good ? float(v) : 0.0f;
}

// ---------------------------------------------------------------------------------------
// QString: editing

QString& QString::insert(uint index, const QString& s)
{
    // s may be this very string: take its text before changing anything.
    const std::vector<QChar> copy = s.m_d ? textOf(s.m_d)->text : std::vector<QChar>();
    return insert(index, copy.data(), uint(copy.size()));
}

// An index past the end is first reached with spaces: inserting "x" at 4 in "ab" gives "ab", two
// spaces and "x". Inserting nothing changes nothing, not even a null string.
QString& QString::insert(uint index, const QChar* s, uint len)
{
    if (len == 0)
        return *this;
    // s may point into this string's text, which detaching, resizing or inserting can move.
    std::vector<QChar> copy(s, s + len);
    mutableData();
    std::vector<QChar>& t = textOf(m_d)->text;
    if (index > t.size())
        t.resize(index, QChar(' '));
    t.insert(t.begin() + index, copy.begin(), copy.end());
    return *this;
}

QString& QString::insert(uint index, QChar c)
{
    return insert(index, &c, 1);
}

QString& QString::remove(uint index, uint len)
{
    const uint l = length();
    if (index >= l || len == 0)
        return *this;
    // Compared by subtraction because index + len could wrap. In "hello", removing 10 from index 3
    // finds 2 left and cuts the string to "hel".
    if (len >= l - index) {
        setLength(index);
        return *this;
    }
    mutableData();
    textOf(m_d)->text.erase(textOf(m_d)->text.begin() + index, textOf(m_d)->text.begin() + index + len);
    return *this;
}

QString& QString::replace(uint index, uint len, const QString& s)
{
    const std::vector<QChar> copy = s.m_d ? textOf(s.m_d)->text : std::vector<QChar>();
    return replace(index, len, copy.data(), uint(copy.size()));
}

// Removes, then inserts at the same place: replacing 2 characters at 1 in "abcd" by "X" gives
// "aXd". Past the end nothing is removed and insert() pads with spaces. The copy is taken first
// because s may lie in the text being removed.
QString& QString::replace(uint index, uint len, const QChar* s, uint slen)
{
    std::vector<QChar> copy(s, s + slen);
    remove(index, len);
    return insert(index, copy.data(), uint(copy.size()));
}

QString& QString::operator+=(const QString& s)
{
    if (s.length()) {
        if (s.m_d == m_d) {
            // s is this string (or shares its text): take the text before it grows.
            const std::vector<QChar> copy = textOf(s.m_d)->text;
            mutableData();
            textOf(m_d)->text.insert(textOf(m_d)->text.end(), copy.begin(), copy.end());
            return *this;
        }
        // The reference stays good through mutableData() below, since s holds a different block
        // from this string here.
        const std::vector<QChar>& tail = textOf(s.m_d)->text;
        if (m_d && m_d->count > 1) {
            // A shared text is copied anyway: copy it at its new length at once.
            const std::vector<QChar>& head = textOf(m_d)->text;
            std::unique_ptr<QStringText> d(new QStringText);
            d->text.reserve(head.size() + tail.size());
            d->text.assign(head.begin(), head.end());
            d->text.insert(d->text.end(), tail.begin(), tail.end());
            adopt(d.release());
            return *this;
        }
        mutableData();
        textOf(m_d)->text.insert(textOf(m_d)->text.end(), tail.begin(), tail.end());
    } else if (!m_d && s.m_d) {
        // Appending an empty but non-null string to a null one makes it empty, no longer null.
        mutableData();
    }
    return *this;
}

QString& QString::operator+=(QChar c)
{
    mutableData();
    textOf(m_d)->text.push_back(c);
    return *this;
}

QString& QString::operator+=(char c)
{
    return *this += QChar(c);
}

// ---------------------------------------------------------------------------------------
// QString: searching

namespace {

bool charEq(QChar a, QChar b, bool cs)
{
    return cs ? a == b : a.lower() == b.lower();
}

// The caller makes sure that pos plus the needle's length stays within hay. An empty needle
// matches at once.
bool matchAt(const QString& hay, uint pos, const QString& needle, bool cs)
{
    const uint n = needle.length();
    for (uint k = 0; k < n; ++k) {
        if (!charEq(hay.at(pos + k), needle.at(k), cs))
            return false;
    }
    return true;
}

} // namespace

int QString::find(QChar c, int index, bool cs) const
{
    const int l = int(length());
    // Negative positions count from the end, -1 being the last character.
    if (index < 0)
        index += l;
    if (index < 0 || index >= l)
        return -1;
    for (int i = index; i < l; ++i) {
        if (charEq(textOf(m_d)->text[size_t(i)], c, cs))
            return i;
    }
    return -1;
}

int QString::find(const QString& s, int index, bool cs) const
{
    const int l = int(length());
    const int n = int(s.length());
    if (index < 0)
        index += l;
    // Unlike the character search, index may equal the length, so that an empty s is found at the
    // very end.
    if (index < 0 || index > l)
        return -1;
    for (int i = index; i + n <= l; ++i) {
        if (matchAt(*this, uint(i), s, cs))
            return i;
    }
    return -1;
}

int QString::findRev(QChar c, int index, bool cs) const
{
    const int l = int(length());
    if (index < 0)
        index += l;
    if (index < 0 || index >= l)
        return -1;
    for (int i = index; i >= 0; --i) {
        if (charEq(textOf(m_d)->text[size_t(i)], c, cs))
            return i;
    }
    return -1;
}

int QString::findRev(const QString& s, int index, bool cs) const
{
    const int l = int(length());
    const int n = int(s.length());
    if (index < 0)
        index += l;
    const int delta = l - n;
    if (index < 0 || index > l || delta < 0)
        return -1;
    // Moves the start back to the last place where s still fits: for "abc" in "abcabc", index 5
    // becomes 3, which matches.
    if (index > delta)
        index = delta;
    for (int i = index; i >= 0; --i) {
        if (matchAt(*this, uint(i), s, cs))
            return i;
    }
    return -1;
}

int QString::contains(QChar c, bool cs) const
{
    int count = 0;
    for (uint i = 0; i < length(); ++i) {
        if (charEq(textOf(m_d)->text[i], c, cs))
            ++count;
    }
    return count;
}

// Overlapping matches are counted: "aa" occurs three times in "aaaa". An empty s counts as 0,
// although find() would find it.
int QString::contains(const QString& s, bool cs) const
{
    const uint n = s.length();
    if (n == 0)
        return 0;
    int count = 0;
    for (uint i = 0; i + n <= length(); ++i) {
        if (matchAt(*this, i, s, cs))
            ++count;
    }
    return count;
}

bool QString::startsWith(const QString& s) const
{
    return s.length() <= length() && matchAt(*this, 0, s, true);
}

bool QString::endsWith(const QString& s) const
{
    // The length test comes first so that the unsigned subtraction cannot wrap.
    return s.length() <= length() && matchAt(*this, length() - s.length(), s, true);
}

// ---------------------------------------------------------------------------------------
// QString: pieces and transformations

QString QString::left(uint len) const
{
    if (isEmpty())
        return QString();
    if (len == 0)
        return fromLatin1("");
    if (len >= length())
        return *this;
    return QString(textOf(m_d)->text.data(), len);
}

QString QString::right(uint len) const
{
    if (isEmpty())
        return QString();
    if (len == 0)
        return fromLatin1("");
    const uint l = length();
    if (len >= l)
        return *this;
    return QString(textOf(m_d)->text.data() + (l - len), len);
}

QString QString::mid(uint index, uint len) const
{
    const uint l = length();
    if (isEmpty() || index >= l)
        return QString();
    if (len == 0)
        return fromLatin1("");
    // Clamped by subtraction so that a huge len cannot wrap: mid(3, 0xffffffff) of "hello" becomes
    // 2 characters, "lo".
    if (len > l - index)
        len = l - index;
    if (index == 0 && len == l)
        return *this;
    return QString(textOf(m_d)->text.data() + index, len);
}

QString QString::leftJustify(uint width, QChar fill, bool truncate) const
{
    const uint l = length();
    if (l < width) {
        QString r(*this);
        r += QString().fill(fill, int(width - l));
        return r;
    }
    return truncate ? left(width) : *this;
}

// Pads on the left, but when truncating a longer string it keeps the leftmost characters, just as
// leftJustify() does.
QString QString::rightJustify(uint width, QChar fill, bool truncate) const
{
    const uint l = length();
    if (l < width) {
        QString r = QString().fill(fill, int(width - l));
        r += *this;
        return r;
    }
    return truncate ? left(width) : *this;
}

QString QString::lower() const
{
    QString r(*this);
    if (r.m_d) {
        // The copy shares its block with this string until mutableData() detaches it, so the
        // pointer must be taken through that call.
        QChar* p = r.mutableData();
        for (size_t i = 0; i < textOf(r.m_d)->text.size(); ++i)
            p[i] = p[i].lower();
    }
    return r;
}

QString QString::upper() const
{
    QString r(*this);
    if (r.m_d) {
        QChar* p = r.mutableData();
        for (size_t i = 0; i < textOf(r.m_d)->text.size(); ++i)
            p[i] = p[i].upper();
    }
    return r;
}

QString QString::stripWhiteSpace() const
{
    if (isEmpty())
        return *this;
    const std::vector<QChar>& t = textOf(m_d)->text;
    size_t start = 0;
    size_t end = t.size();
    while (start < end && t[start].isSpace())
        ++start;
    while (end > start && t[end - 1].isSpace())
        --end;
    if (start == 0 && end == t.size())
        return *this;
    // Text made only of white space gives an empty string, not a null one.
    if (start == end)
        return fromLatin1("");
    return QString(t.data() + start, uint(end - start));
}

QString QString::simplifyWhiteSpace() const
{
    if (isEmpty())
        return *this;
    QString r = fromLatin1("");
    // Writing without mutableData() is fine here because r is the block's only owner and its
    // Latin-1 cache has not been built.
    std::vector<QChar>& out = textOf(r.m_d)->text;
    bool pendingSpace = false;
    for (QChar c : textOf(m_d)->text) {
        if (c.isSpace()) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing white space vanish and inner runs become one space.
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace)
                out.push_back(QChar(' '));
            pendingSpace = false;
            out.push_back(c);
        }
    }
    return r;
}

// Orders by character code, not by language rules, so 'a' comes after 'B'. When one string begins
// with the other, the shorter comes first. A null and an empty string compare as 0, although
// operator== tells them apart.
int QString::compare(const QString& s1, const QString& s2)
{
    const uint l1 = s1.length();
    const uint l2 = s2.length();
    const uint n = QMIN(l1, l2);
    for (uint i = 0; i < n; ++i) {
        const int d = int(textOf(s1.m_d)->text[i].unicode()) - int(textOf(s2.m_d)->text[i].unicode());
        if (d)
            return d;
    }
    return int(l1) - int(l2);
}

bool operator==(const QString& s1, const QString& s2)
{
    // A null string equals only another null string. Past this test both blocks exist, so the
    // texts can be read.
    if (s1.isNull() || s2.isNull())
        return s1.isNull() == s2.isNull();
    return s1.m_d == s2.m_d || textOf(s1.m_d)->text == textOf(s2.m_d)->text;
}
