#ifndef QSTRING_H
#define QSTRING_H

#include "qglobal.h"
#include "qcstring.h"
#include "qshared.h"

// One UTF-16 code unit.
class Q_EXPORT QChar
{
public:
    constexpr QChar() = default;
    constexpr QChar(char c) : m_ucs(uchar(c)) {}
    constexpr QChar(uchar c) : m_ucs(c) {}
    constexpr QChar(uchar cell, uchar row) : m_ucs(ushort((row << 8) | cell)) {}
    constexpr QChar(ushort rc) : m_ucs(rc) {}
    constexpr QChar(short rc) : m_ucs(ushort(rc)) {}
    constexpr QChar(uint rc) : m_ucs(ushort(rc & 0xffff)) {}
    constexpr QChar(int rc) : m_ucs(ushort(rc & 0xffff)) {}

    static const QChar null;
    static const QChar replacement;
    static const QChar byteOrderMark;
    static const QChar nbsp;

    constexpr ushort unicode() const { return m_ucs; }
    constexpr uchar cell() const { return uchar(m_ucs & 0xff); }
    constexpr uchar row() const { return uchar(m_ucs >> 8); }
    // The Latin-1 byte, or 0 for a character outside Latin-1.
    constexpr char latin1() const { return m_ucs > 0xff ? 0 : char(m_ucs); }

    constexpr bool isNull() const { return m_ucs == 0; }
    bool isSpace() const;
    bool isDigit() const;
    bool isLetter() const;
    bool isNumber() const { return isDigit(); }
    bool isLetterOrNumber() const { return isLetter() || isDigit(); }
    bool isPunct() const;
    bool isPrint() const;
    bool isLower() const;
    bool isUpper() const;
    // Value of a decimal digit, -1 for anything else.
    int digitValue() const;
    // Case mapping covers ASCII and Latin-1.
    QChar lower() const;
    QChar upper() const;

    friend constexpr bool operator==(QChar a, QChar b) { return a.m_ucs == b.m_ucs; }
    friend constexpr bool operator!=(QChar a, QChar b) { return a.m_ucs != b.m_ucs; }
    friend constexpr bool operator<(QChar a, QChar b) { return a.m_ucs < b.m_ucs; }
    friend constexpr bool operator<=(QChar a, QChar b) { return a.m_ucs <= b.m_ucs; }
    friend constexpr bool operator>(QChar a, QChar b) { return a.m_ucs > b.m_ucs; }
    friend constexpr bool operator>=(QChar a, QChar b) { return a.m_ucs >= b.m_ucs; }
    friend constexpr bool operator==(QChar a, char b) { return a.m_ucs == uchar(b); }
    friend constexpr bool operator!=(QChar a, char b) { return a.m_ucs != uchar(b); }
    friend constexpr bool operator==(char a, QChar b) { return uchar(a) == b.m_ucs; }
    friend constexpr bool operator!=(char a, QChar b) { return uchar(a) != b.m_ucs; }

private:
    ushort m_ucs { 0 };
};

class QString;

// The shared part of a string. Only the count is seen here: the text and its Latin-1 cache
// belong to the platform library, so that nothing inline needs a container.
struct QStringData : QShared {
};

// Implicitly shared, copy-on-write UTF-16 text that tells a null text (no value) from an
// empty one: QString() and QString((const char*)0) are null, QString("") is empty but not
// null. isEmpty() is true for both, and is how callers test for "no text"; operator== tells
// them apart (QString::null != QString("")), as Qt does.
//
// As in Qt 2, a string and its copies may only be used from one thread: the copies share
// their text and a Latin-1 cache that latin1() fills in. Pass text to another thread as a
// deep copy (QString(s.unicode(), s.length())).
class Q_EXPORT QString
{
public:
    QString() = default;
    QString(QChar c);
    QString(const QString& other) : m_d(other.m_d) { if (m_d) m_d->ref(); }
    QString(QString&& other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    QString(const QChar* unicode, uint length);
    QString(const char* latin1); // null pointer gives a null string
    QString(const QCString& latin1);
    ~QString() { release(m_d); }

    QString& operator=(const QString& other)
    {
        if (other.m_d)
            other.m_d->ref();
        QStringData* old = m_d;
        m_d = other.m_d;
        release(old);
        return *this;
    }
    QString& operator=(QString&& other) noexcept
    {
        if (this != &other) {
            QStringData* old = m_d;
            m_d = other.m_d;
            other.m_d = nullptr;
            release(old);
        }
        return *this;
    }
    QString& operator=(const char* latin1);
    QString& operator=(const QCString& latin1);
    QString& operator=(QChar c);
    QString& operator=(char c);

    static const QString null;

    bool isNull() const { return !m_d; }
    bool isEmpty() const { return length() == 0; }
    uint length() const;
    // truncate only shortens; setLength also pads, with NUL characters. A null string
    // stays null at length 0.
    void truncate(uint newLength);
    void setLength(uint newLength);
    QString& fill(QChar c, int length = -1);

    // 0 for a null string; otherwise valid until the string changes or dies.
    const QChar* unicode() const;
    // The text as Latin-1, characters outside it as '?'. Never 0: "" for a null string.
    // Valid until the string changes or dies.
    const char* latin1() const;
    const char* ascii() const { return latin1(); }
    QCString utf8() const;
    QCString local8Bit() const; // the locale's encoding here is UTF-8

    static QString fromLatin1(const char* str, int len = -1);
    // Invalid UTF-8 bytes are taken as Latin-1 characters, so that no byte is lost.
    static QString fromUtf8(const char* str, int len = -1);
    static QString fromLocal8Bit(const char* str, int len = -1);
    QString& setUnicode(const QChar* unicode, uint length);
    QString& setLatin1(const char* str, int len = -1);

    // QChar::null outside the string.
    QChar at(uint i) const;
    QChar constref(uint i) const { return at(i); }
    QChar operator[](int i) const { return at(uint(i)); }
    // A writable reference; detaches, and extends the string if i is past its end.
    QChar& ref(uint i);

    // Replaces the first occurrence of the lowest-numbered marker %0..%9. A positive
    // fieldwidth right-aligns a in that many spaces, a negative one left-aligns it. With no
    // marker left, a warning is printed and a space and a are appended.
    QString arg(const QString& a, int fieldwidth = 0) const;
    QString arg(long a, int fieldwidth = 0, int base = 10) const;
    QString arg(ulong a, int fieldwidth = 0, int base = 10) const;
    QString arg(int a, int fieldwidth = 0, int base = 10) const;
    QString arg(uint a, int fieldwidth = 0, int base = 10) const;
    QString arg(short a, int fieldwidth = 0, int base = 10) const;
    QString arg(ushort a, int fieldwidth = 0, int base = 10) const;
    QString arg(char a, int fieldwidth = 0) const;
    QString arg(QChar a, int fieldwidth = 0) const;
    QString arg(double a, int fieldwidth = 0, char fmt = 'g', int prec = -1) const;
    QString arg(const char* a, int fieldwidth = 0) const { return arg(QString(a), fieldwidth); }
    QString arg(const QCString& a, int fieldwidth = 0) const { return arg(QString(a), fieldwidth); }

    static QString number(long n, int base = 10);
    static QString number(ulong n, int base = 10);
    static QString number(int n, int base = 10);
    static QString number(uint n, int base = 10);
    // fmt is one of e, E, f, g, G as for printf; a negative prec means 6.
    static QString number(double n, char fmt = 'g', int prec = 6);
    QString& setNum(short n, int base = 10) { return setNum(long(n), base); }
    QString& setNum(ushort n, int base = 10) { return setNum(ulong(n), base); }
    QString& setNum(int n, int base = 10) { return setNum(long(n), base); }
    QString& setNum(uint n, int base = 10) { return setNum(ulong(n), base); }
    QString& setNum(long n, int base = 10);
    QString& setNum(ulong n, int base = 10);
    QString& setNum(float n, char fmt = 'g', int prec = 6) { return setNum(double(n), fmt, prec); }
    QString& setNum(double n, char fmt = 'g', int prec = 6);

    // Whitespace around the number is allowed, a sign too (a '+' only for the unsigned
    // ones); anything else, an empty text or an overflow gives 0 and *ok = false.
    short toShort(bool* ok = 0, int base = 10) const;
    ushort toUShort(bool* ok = 0, int base = 10) const;
    int toInt(bool* ok = 0, int base = 10) const;
    uint toUInt(bool* ok = 0, int base = 10) const;
    long toLong(bool* ok = 0, int base = 10) const;
    ulong toULong(bool* ok = 0, int base = 10) const;
    float toFloat(bool* ok = 0) const;
    double toDouble(bool* ok = 0) const;

    QString& append(const QString& s) { return *this += s; }
    QString& append(QChar c) { return *this += c; }
    QString& append(char c) { return *this += c; }
    QString& append(const char* s) { return *this += s; }
    QString& append(const QCString& s) { return *this += QString(s); }
    QString& prepend(const QString& s) { return insert(0, s); }
    QString& prepend(QChar c) { return insert(0, c); }
    QString& prepend(char c) { return insert(0, QChar(c)); }
    QString& prepend(const char* s) { return insert(0, QString(s)); }
    // Past the end, the gap is filled with spaces.
    QString& insert(uint index, const QString& s);
    QString& insert(uint index, const QChar* s, uint len);
    QString& insert(uint index, QChar c);
    QString& insert(uint index, char c) { return insert(index, QChar(c)); }
    QString& remove(uint index, uint len);
    QString& replace(uint index, uint len, const QString& s);
    QString& replace(uint index, uint len, const QChar* s, uint slen);

    QString& operator+=(const QString& s);
    QString& operator+=(QChar c);
    QString& operator+=(char c);
    QString& operator+=(const char* s) { return *this += QString(s); }
    QString& operator+=(const QCString& s) { return *this += QString(s); }

    int find(QChar c, int index = 0, bool cs = TRUE) const;
    int find(char c, int index = 0, bool cs = TRUE) const { return find(QChar(c), index, cs); }
    int find(const QString& s, int index = 0, bool cs = TRUE) const;
    int find(const char* s, int index = 0, bool cs = TRUE) const { return find(QString(s), index, cs); }
    // A negative index counts from the end: -1 starts at the last character.
    int findRev(QChar c, int index = -1, bool cs = TRUE) const;
    int findRev(char c, int index = -1, bool cs = TRUE) const { return findRev(QChar(c), index, cs); }
    int findRev(const QString& s, int index = -1, bool cs = TRUE) const;
    int findRev(const char* s, int index = -1, bool cs = TRUE) const { return findRev(QString(s), index, cs); }
    // Occurrences, overlapping ones counted.
    int contains(QChar c, bool cs = TRUE) const;
    int contains(char c, bool cs = TRUE) const { return contains(QChar(c), cs); }
    int contains(const QString& s, bool cs = TRUE) const;
    int contains(const char* s, bool cs = TRUE) const { return contains(QString(s), cs); }
    bool startsWith(const QString& s) const;
    bool endsWith(const QString& s) const;

    // left/right/mid of an empty or null string are null; a zero length is the empty text.
    QString left(uint len) const;
    QString right(uint len) const;
    QString mid(uint index, uint len = 0xffffffff) const;
    QString leftJustify(uint width, QChar fill = ' ', bool truncate = FALSE) const;
    QString rightJustify(uint width, QChar fill = ' ', bool truncate = FALSE) const;
    QString lower() const;
    QString upper() const;
    QString stripWhiteSpace() const;
    QString simplifyWhiteSpace() const;

    // Compares code units; a null string compares as empty.
    int compare(const QString& s) const { return compare(*this, s); }
    static int compare(const QString& s1, const QString& s2);

private:
    void detach();
    QChar* mutableData(); // detached, non-null, latin-1 cache dropped
    void setRaw(const QChar* p, uint len);
    // Makes d this string's data; the string owns the one count that d starts with.
    void adopt(QStringData* d);

    static void release(QStringData* d)
    {
        if (d && d->deref())
            destroy(d);
    }
    static void destroy(QStringData* d);

    QStringData* m_d { nullptr };

    friend Q_EXPORT bool operator==(const QString& s1, const QString& s2);
};

// Equal when both are null, or both are non-null with the same text.
Q_EXPORT bool operator==(const QString& s1, const QString& s2);
inline bool operator!=(const QString& s1, const QString& s2) { return !(s1 == s2); }
inline bool operator==(const QString& s1, const char* s2) { return s1 == QString(s2); }
inline bool operator!=(const QString& s1, const char* s2) { return !(s1 == QString(s2)); }
inline bool operator==(const char* s1, const QString& s2) { return QString(s1) == s2; }
inline bool operator!=(const char* s1, const QString& s2) { return !(QString(s1) == s2); }
// A QCString counts as Latin-1 text, a null one as the null string.
inline bool operator==(const QString& s1, const QCString& s2) { return s1 == QString(s2); }
inline bool operator!=(const QString& s1, const QCString& s2) { return !(s1 == QString(s2)); }
inline bool operator==(const QCString& s1, const QString& s2) { return QString(s1) == s2; }
inline bool operator!=(const QCString& s1, const QString& s2) { return !(QString(s1) == s2); }
inline bool operator<(const QString& a, const QString& b) { return QString::compare(a, b) < 0; }
inline bool operator<=(const QString& a, const QString& b) { return QString::compare(a, b) <= 0; }
inline bool operator>(const QString& a, const QString& b) { return QString::compare(a, b) > 0; }
inline bool operator>=(const QString& a, const QString& b) { return QString::compare(a, b) >= 0; }
inline bool operator<(const QString& a, const char* b) { return QString::compare(a, QString(b)) < 0; }
inline bool operator<=(const QString& a, const char* b) { return QString::compare(a, QString(b)) <= 0; }
inline bool operator>(const QString& a, const char* b) { return QString::compare(a, QString(b)) > 0; }
inline bool operator>=(const QString& a, const char* b) { return QString::compare(a, QString(b)) >= 0; }
inline bool operator<(const char* a, const QString& b) { return QString::compare(QString(a), b) < 0; }
inline bool operator<=(const char* a, const QString& b) { return QString::compare(QString(a), b) <= 0; }
inline bool operator>(const char* a, const QString& b) { return QString::compare(QString(a), b) > 0; }
inline bool operator>=(const char* a, const QString& b) { return QString::compare(QString(a), b) >= 0; }

// The concatenation of two null strings is null; anything else is not.
inline QString operator+(const QString& s1, const QString& s2) { QString r(s1); r += s2; return r; }
inline QString operator+(const QString& s1, const char* s2) { QString r(s1); r += s2; return r; }
inline QString operator+(const char* s1, const QString& s2) { QString r(s1); r += s2; return r; }
inline QString operator+(const QString& s1, const QCString& s2) { QString r(s1); r += QString(s2); return r; }
inline QString operator+(const QCString& s1, const QString& s2) { QString r(s1); r += s2; return r; }
inline QString operator+(const QString& s, QChar c) { QString r(s); r += c; return r; }
inline QString operator+(QChar c, const QString& s) { QString r(c); r += s; return r; }
inline QString operator+(const QString& s, char c) { QString r(s); r += c; return r; }
inline QString operator+(char c, const QString& s) { QString r { QChar(c) }; r += s; return r; }

#endif
