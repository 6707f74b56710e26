/*
 * Implements the shared storage behind QByteArray and QCString, together with C string helpers
 * that accept null pointers. A handle's m_d points to a counted block holding a std::vector or
 * std::string, and a null m_d is the null value. Reads go straight to the block through bytes() or
 * text(). Writes first call detach() or mutableData(), which copy a block that other handles still
 * share, so a change shows in one handle only. adopt() is where a handle switches blocks, and
 * callers build the new block before calling it.
 */
#include "qcstring.h"

#include "qstring.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a QByteArrayData or a QCStringData counts: the value its handles share.
template <typename Data, typename Value>
struct Counted : Data {
    // Forwards to the value's constructor alone; the Data base, its count included, starts fresh
    // even when the value is copied from another block.
    template <typename... Args>
    explicit Counted(Args&&... args) : value(std::forward<Args>(args)...) {}

    Value value;
};

}

// ---------------------------------------------------------------------------------------
// C string helpers

uint qstrlen(const char* s)
{
    return s ? uint(std::strlen(s)) : 0;
}

int qstrcmp(const char* s1, const char* s2)
{
    // Two nulls are equal, and a null sorts before any string, even an empty one: null against ""
    // gives 0 - 1 = -1.
    if (!s1 || !s2)
        return (s1 ? 1 : 0) - (s2 ? 1 : 0);
    return std::strcmp(s1, s2);
}

int qstrncmp(const char* s1, const char* s2, uint len)
{
    if (!s1 || !s2)
        return (s1 ? 1 : 0) - (s2 ? 1 : 0);
    return std::strncmp(s1, s2, len);
}

int qstricmp(const char* s1, const char* s2)
{
    // uint(-1) is the largest uint, so in practice the terminator ends the comparison, not the
    // limit.
    return qstrnicmp(s1, s2, uint(-1));
}

int qstrnicmp(const char* s1, const char* s2, uint len)
{
    if (!s1 || !s2)
        return (s1 ? 1 : 0) - (s2 ? 1 : 0);
    for (uint i = 0; i < len; ++i) {
        // tolower() is undefined for negative values other than EOF, which a plain char above 127
        // may be; uchar keeps the argument in range.
        const int c1 = std::tolower(uchar(s1[i]));
        const int c2 = std::tolower(uchar(s2[i]));
        if (c1 != c2)
            return c1 - c2;
        if (!c1)
            break;
    }
    return 0;
}

char* qstrdup(const char* s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s) + 1;
    // Allocated with new[], so the caller owns the copy and must free it with delete[].
    char* d = new char[n];
    std::memcpy(d, s, n);
    return d;
}

// ---------------------------------------------------------------------------------------
// QByteArray

namespace {

using QByteArrayBytes = Counted<QByteArrayData, std::vector<char>>;

// The cast holds only for a non-null block allocated as QByteArrayBytes; callers test m_d or the
// size first.
std::vector<char>& bytes(QByteArrayData* d)
{
    return static_cast<QByteArrayBytes*>(d)->value;
}

}

void QByteArray::destroy(QByteArrayData* d)
{
    delete static_cast<QByteArrayBytes*>(d);
}

void QByteArray::adopt(QByteArrayData* d)
{
    // The new block is in place before the old one is released. Its count is not touched here, so
    // the handle takes over the count the block was created with.
    QByteArrayData* old = m_d;
    m_d = d;
    release(old);
}

uint QByteArray::size() const
{
    return m_d ? uint(bytes(m_d).size()) : 0;
}

const char* QByteArray::data() const
{
    return m_d ? bytes(m_d).data() : nullptr;
}

QByteArray::QByteArray(int size)
{
    if (size > 0)
        adopt(new QByteArrayBytes(size_t(size), char(0)));
}

void QByteArray::detach()
{
    if (m_d && m_d->count > 1)
        adopt(new QByteArrayBytes(bytes(m_d)));
}

bool QByteArray::resize(uint newSize)
{
    // Size 0 becomes the null array, so resizing never leaves a block without bytes; operator==
    // depends on that.
    if (newSize == 0) {
        adopt(nullptr);
        return true;
    }
    if (!m_d)
        adopt(new QByteArrayBytes());
    else
        detach();
    bytes(m_d).resize(newSize, char(0));
    return true;
}

bool QByteArray::fill(char c, int newSize)
{
    // A negative newSize keeps the present size. A newSize of 0 makes the array null, and the test
    // below then skips the fill.
    if (newSize >= 0)
        resize(uint(newSize));
    if (m_d) {
        detach();
        std::fill(bytes(m_d).begin(), bytes(m_d).end(), c);
    }
    return true;
}

QByteArray& QByteArray::duplicate(const char* data, uint len)
{
    if (!data || len == 0) {
        adopt(nullptr);
    } else {
        // The bytes are copied before adopt() lets go of the old block, so data may point into
        // this same array.
        adopt(new QByteArrayBytes(data, data + len));
    }
    return *this;
}

QByteArray QByteArray::copy() const
{
    QByteArray r;
    if (m_d)
        r.adopt(new QByteArrayBytes(bytes(m_d)));
    return r;
}

char* QByteArray::data()
{
    if (!m_d)
        return nullptr;
    // Detaches even if the caller only reads, because the returned pointer allows writing.
    detach();
    return bytes(m_d).data();
}

char& QByteArray::operator[](int i)
{
    Q_ASSERT(i >= 0 && uint(i) < size());
    detach();
    return (bytes(m_d))[size_t(i)];
}

char QByteArray::at(uint i) const
{
    Q_ASSERT(i < size());
    return (bytes(m_d))[i];
}

int QByteArray::find(char c, int index) const
{
    for (uint i = uint(QMAX(index, 0)); i < size(); ++i) {
        if ((bytes(m_d))[i] == c)
            return int(i);
    }
    return -1;
}

int QByteArray::contains(char c) const
{
    return m_d ? int(std::count(bytes(m_d).begin(), bytes(m_d).end(), c)) : 0;
}

bool operator==(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // The sizes match here, and a block holds at least one byte, so when a has a block b has one
    // too and both can be dereferenced.
    return a.m_d == b.m_d || !a.m_d || bytes(a.m_d) == bytes(b.m_d);
}

// ---------------------------------------------------------------------------------------
// QCString

namespace {

using QCStringText = Counted<QCStringData, std::string>;

std::string& text(QCStringData* d)
{
    return static_cast<QCStringText*>(d)->value;
}

}

void QCString::destroy(QCStringData* d)
{
    delete static_cast<QCStringText*>(d);
}

void QCString::adopt(QCStringData* d)
{
    QCStringData* old = m_d;
    m_d = d;
    release(old);
}

uint QCString::size() const
{
    // Counts the terminator: "abc" gives 4, an empty string 1 and a null one 0.
    return m_d ? uint(text(m_d).size()) + 1 : 0;
}

const char* QCString::data() const
{
    return m_d ? text(m_d).c_str() : nullptr;
}

QCString::QCString(int size)
{
    if (size > 0)
        adopt(new QCStringText(size_t(size - 1), '\0'));
}

QCString::QCString(const char* str)
{
    if (str)
        adopt(new QCStringText(str));
}

QCString::QCString(const char* str, uint maxlen)
{
    // maxlen includes room for the terminator: "hello" with maxlen 3 stops at n = 2 and gives
    // "he". No byte past the first maxlen - 1 is read, so str need not be terminated within them.
    if (str && maxlen > 0) {
        size_t n = 0;
        while (n + 1 < maxlen && str[n])
            ++n;
        adopt(new QCStringText(str, n));
    }
}

QCString& QCString::operator=(const char* str)
{
    if (str)
        adopt(new QCStringText(str));
    else
        adopt(nullptr);
    return *this;
}

QCStringData* QCString::mutableData()
{
    // Turns a null string into an empty one, so callers that must keep null as null test m_d
    // before coming here.
    if (!m_d)
        adopt(new QCStringText());
    else if (m_d->count > 1)
        adopt(new QCStringText(text(m_d)));
    return m_d;
}

bool QCString::resize(uint newSize)
{
    if (newSize == 0) {
        adopt(nullptr);
        return true;
    }
    // newSize counts the terminator. Growing "abc" to 6 stores five bytes, the last two NUL, and
    // the appending and inserting methods cut such padding off before they add text.
    text(mutableData()).resize(newSize - 1, '\0');
    return true;
}

bool QCString::truncate(uint pos)
{
    if (pos < length())
        text(mutableData()).resize(pos);
    return true;
}

char* QCString::data()
{
    return m_d ? &text(mutableData())[0] : nullptr;
}

namespace {

int findIn(const char* hay, uint hayLen, const char* needle, uint index, bool cs)
{
    const uint n = qstrlen(needle);
    if (index > hayLen)
        return -1;
    // Adding n to i, rather than subtracting it from hayLen, avoids unsigned wraparound when the
    // needle is longer than the text. An empty needle matches at index itself, even at the very
    // end.
    for (uint i = index; i + n <= hayLen; ++i) {
        if (cs ? std::strncmp(hay + i, needle, n) == 0 : qstrnicmp(hay + i, needle, n) == 0)
            return int(i);
    }
    return -1;
}

bool byteEq(char a, char b, bool cs)
{
    return cs ? a == b : std::tolower(uchar(a)) == std::tolower(uchar(b));
}

} // namespace

int QCString::find(char c, int index, bool cs) const
{
    const uint l = length();
    for (uint i = uint(QMAX(index, 0)); i < l; ++i) {
        if (byteEq(text(m_d)[i], c, cs))
            return int(i);
    }
    return -1;
}

int QCString::find(const char* str, int index, bool cs) const
{
    // Unlike the search for a single char, which starts at 0 for a negative index, this one finds
    // nothing.
    if (index < 0)
        return -1;
    return findIn(data() ? data() : "", length(), str, uint(index), cs);
}

int QCString::findRev(char c, int index, bool cs) const
{
    const int l = int(length());
    // A negative index means the last byte, while one past the end finds nothing instead of being
    // clamped. With an empty string index stays -1 and the loop does not run.
    if (index < 0)
        index = l - 1;
    if (index >= l)
        return -1;
    for (int i = index; i >= 0; --i) {
        if (byteEq(text(m_d)[size_t(i)], c, cs))
            return i;
    }
    return -1;
}

int QCString::contains(char c, bool cs) const
{
    int count = 0;
    for (uint i = 0; i < length(); ++i) {
        if (byteEq(text(m_d)[i], c, cs))
            ++count;
    }
    return count;
}

int QCString::contains(const char* str, bool cs) const
{
    // An empty needle would match at every position, so it counts as absent.
    if (qstrlen(str) == 0)
        return 0;
    int count = 0;
    int i = -1;
    // Each search resumes one byte after the last match began, so overlaps count: "ana" in
    // "banana" matches at 1 and 3, giving 2.
    while ((i = find(str, i + 1, cs)) >= 0)
        ++count;
    return count;
}

QCString QCString::left(uint len) const
{
    if (isEmpty())
        return QCString();
    return QCString(text(m_d).substr(0, len).c_str());
}

QCString QCString::right(uint len) const
{
    if (isEmpty())
        return QCString();
    const uint l = length();
    // The comparison comes first because l - len would wrap for a larger len. For "hello" and len
    // 2 the copy starts at offset 3, giving "lo".
    return QCString(len >= l ? data() : data() + (l - len));
}

QCString QCString::mid(uint index, uint len) const
{
    const uint l = length();
    if (isEmpty() || index >= l)
        return QCString();
    // Limiting len to l - index avoids the sum index + len, which could overflow when a huge len
    // asks for the rest.
    return QCString(text(m_d).substr(index, QMIN(len, l - index)).c_str());
}

QCString QCString::lower() const
{
    QCString r(*this);
    if (r.m_d) {
        // r shares this string's block until mutableData() copies it, so the original keeps its
        // case.
        for (char& c : text(r.mutableData()))
            c = char(std::tolower(uchar(c)));
    }
    return r;
}

QCString QCString::upper() const
{
    QCString r(*this);
    if (r.m_d) {
        for (char& c : text(r.mutableData()))
            c = char(std::toupper(uchar(c)));
    }
    return r;
}

static bool isSpaceByte(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QCString QCString::stripWhiteSpace() const
{
    if (isEmpty())
        return *this;
    const char* s = data();
    uint start = 0;
    uint end = length();
    while (start < end && isSpaceByte(s[start]))
        ++start;
    while (end > start && isSpaceByte(s[end - 1]))
        --end;
    return QCString(std::string(s + start, end - start).c_str());
}

QCString QCString::simplifyWhiteSpace() const
{
    if (isEmpty())
        return *this;
    std::string out;
    bool pendingSpace = false;
    for (const char* s = data(); *s; ++s) {
        if (isSpaceByte(*s)) {
            // Blanks are only remembered, and written when more text follows. Leading ones are
            // forgotten because out is still empty, trailing ones are never written: "  a \t b "
            // becomes "a b".
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace)
                out += ' ';
            pendingSpace = false;
            out += *s;
        }
    }
    return QCString(out.c_str());
}

QCString& QCString::insert(uint index, const char* s)
{
    // Copied first, since s may point into this string's own buffer, which the changes below can
    // move or overwrite.
    const std::string piece(s ? s : "");
    if (piece.empty())
        return *this;
    std::string& t = text(mutableData());
    t.resize(qstrlen(t.c_str()));
    // An index past the end is reached by padding with spaces: inserting "x" at 4 in "ab" gives
    // "ab", two spaces, then "x".
    if (index > t.size())
        t.resize(index, ' ');
    t.insert(index, piece);
    return *this;
}

QCString& QCString::insert(uint index, char c)
{
    const char s[2] = { c, 0 };
    return insert(index, s);
}

QCString& QCString::remove(uint index, uint len)
{
    const uint l = length();
    if (index >= l || len == 0)
        return *this;
    std::string& t = text(mutableData());
    t.resize(l);
    t.erase(index, len);
    return *this;
}

QCString& QCString::replace(uint index, uint len, const char* s)
{
    // Removing 3 bytes at 1 from "hello" leaves "ho", and inserting "ey" there gives "heyo". With
    // an index past the end nothing is removed, but insert() still pads up to it.
    remove(index, len);
    return insert(index, s);
}

QCString& QCString::operator+=(const char* s)
{
    const std::string piece(s ? s : "");
    // Appending null changes nothing, while appending "" goes on and turns a null string into an
    // empty one.
    if (piece.empty() && !s)
        return *this;
    std::string& t = text(mutableData());
    t.resize(qstrlen(t.c_str()));
    t += piece;
    return *this;
}

QCString& QCString::operator+=(char c)
{
    std::string& t = text(mutableData());
    t.resize(qstrlen(t.c_str()));
    t += c;
    return *this;
}

short QCString::toShort(bool* ok) const { return QString(data()).toShort(ok); }
ushort QCString::toUShort(bool* ok) const { return QString(data()).toUShort(ok); }
int QCString::toInt(bool* ok) const { return QString(data()).toInt(ok); }
uint QCString::toUInt(bool* ok) const { return QString(data()).toUInt(ok); }
long QCString::toLong(bool* ok) const { return QString(data()).toLong(ok); }
ulong QCString::toULong(bool* ok) const { return QString(data()).toULong(ok); }
float QCString::toFloat(bool* ok) const { return QString(data()).toFloat(ok); }
double QCString::toDouble(bool* ok) const { return QString(data()).toDouble(ok); }

// The assignment copies the digits into a block of this string's own, so they outlive the
// temporary QString.
QCString& QCString::setNum(long n) { return *this = QString::number(n).latin1(); }
QCString& QCString::setNum(ulong n) { return *this = QString::number(n).latin1(); }
QCString& QCString::setNum(double n, char fmt, int prec) { return *this = QString::number(n, fmt, prec).latin1(); }

QCString operator+(const QCString& a, const QCString& b)
{
    // r starts out sharing a's block, and the append copies it before writing, which leaves a
    // unchanged.
    QCString r(a);
    r += b;
    return r;
}

QCString operator+(const QCString& a, const char* b)
{
    QCString r(a);
    r += b;
    return r;
}

QCString operator+(const char* a, const QCString& b)
{
    QCString r(a);
    r += b;
    return r;
}

QCString operator+(const QCString& a, char c)
{
    QCString r(a);
    r += c;
    return r;
}

QCString operator+(char c, const QCString& b)
{
    QCString r;
    r += c;
    r += b;
    return r;
}
