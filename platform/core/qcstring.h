#ifndef QCSTRING_H
#define QCSTRING_H

#include "qglobal.h"
#include "qshared.h"

// Safe versions of the C string functions: a null pointer is accepted everywhere.
// qstrcmp: two null pointers are equal, a null pointer sorts before any other string.
Q_EXPORT uint qstrlen(const char* s);
Q_EXPORT int qstrcmp(const char* s1, const char* s2);
Q_EXPORT int qstrncmp(const char* s1, const char* s2, uint len);
Q_EXPORT int qstricmp(const char* s1, const char* s2);
Q_EXPORT int qstrnicmp(const char* s1, const char* s2, uint len);
// A copy made with new[]; 0 for a null pointer.
Q_EXPORT char* qstrdup(const char* s);

// The shared parts of a QByteArray and a QCString. Only the count is seen here: the bytes
// belong to the platform library, so that nothing inline needs a container.
struct QByteArrayData : QShared {
};
struct QCStringData : QShared {
};

// Implicitly shared bytes (copy-on-write). Qt 2's arrays were explicitly shared; where that
// matters (a stream or buffer writing into an array) the array is taken by reference and
// that very object is written. An array is null exactly when it has no bytes.
class Q_EXPORT QByteArray
{
public:
    QByteArray() = default;
    explicit QByteArray(int size);
    QByteArray(const QByteArray& other) : m_d(other.m_d) { if (m_d) m_d->ref(); }
    QByteArray(QByteArray&& other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    ~QByteArray() { release(m_d); }
    QByteArray& operator=(const QByteArray& other)
    {
        if (other.m_d)
            other.m_d->ref();
        QByteArrayData* old = m_d;
        m_d = other.m_d;
        release(old);
        return *this;
    }
    QByteArray& operator=(QByteArray&& other) noexcept
    {
        if (this != &other) {
            QByteArrayData* old = m_d;
            m_d = other.m_d;
            other.m_d = nullptr;
            release(old);
        }
        return *this;
    }

    bool isNull() const { return size() == 0; }
    bool isEmpty() const { return size() == 0; }
    uint size() const;
    uint count() const { return size(); }
    // New bytes are zero. Resizing to 0 makes the array null.
    bool resize(uint size);
    void truncate(uint pos) { if (pos < size()) resize(pos); }
    // Sets every byte to c; with size >= 0 resizes first.
    bool fill(char c, int size = -1);
    QByteArray& duplicate(const char* data, uint size);
    QByteArray& duplicate(const QByteArray& other) { return *this = other.copy(); }
    QByteArray& assign(const QByteArray& other) { return *this = other; }
    QByteArray copy() const;
    void detach();

    // 0 for a null array. The non-const form detaches.
    char* data();
    const char* data() const;
    // Asserts on an index outside the array; the non-const form detaches.
    char& operator[](int i);
    char operator[](int i) const { return at(uint(i)); }
    char at(uint i) const;

    int find(char c, int index = 0) const;
    int contains(char c) const;

    friend Q_EXPORT bool operator==(const QByteArray& a, const QByteArray& b);

private:
    // Makes d this array's data; the array owns the one count that d starts with.
    void adopt(QByteArrayData* d);

    static void release(QByteArrayData* d)
    {
        if (d && d->deref())
            destroy(d);
    }
    static void destroy(QByteArrayData* d);

    QByteArrayData* m_d { nullptr };
};

Q_EXPORT bool operator==(const QByteArray& a, const QByteArray& b);
inline bool operator!=(const QByteArray& a, const QByteArray& b) { return !(a == b); }

// Implicitly shared 8-bit text, NUL-terminated, that tells a null text from an empty one.
// data() and the conversion to const char* give 0 for a null string. Comparisons with
// const char* treat a null QCString (and a null pointer) as "".
class Q_EXPORT QCString
{
public:
    QCString() = default;
    // Room for size - 1 characters and the NUL, all NUL; size 0 makes a null string.
    explicit QCString(int size);
    QCString(const char* str);
    // At most maxlen - 1 characters of str.
    QCString(const char* str, uint maxlen);
    QCString(const QCString& other) : m_d(other.m_d) { if (m_d) m_d->ref(); }
    QCString(QCString&& other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    ~QCString() { release(m_d); }
    QCString& operator=(const QCString& other)
    {
        if (other.m_d)
            other.m_d->ref();
        QCStringData* old = m_d;
        m_d = other.m_d;
        release(old);
        return *this;
    }
    QCString& operator=(QCString&& other) noexcept
    {
        if (this != &other) {
            QCStringData* old = m_d;
            m_d = other.m_d;
            other.m_d = nullptr;
            release(old);
        }
        return *this;
    }
    QCString& operator=(const char* str);

    bool isNull() const { return !m_d; }
    bool isEmpty() const { return length() == 0; }
    uint length() const { return qstrlen(data()); }
    // The array size as Qt 2 has it: the length plus the NUL, 0 for a null string.
    uint size() const;
    // newSize counts the NUL; 0 makes the string null.
    bool resize(uint newSize);
    bool truncate(uint pos);
    QCString copy() const { return *this; }

    // 0 for a null string. The non-const form detaches.
    char* data();
    const char* data() const;
    operator const char*() const { return data(); }
    char at(uint i) const { return i < length() ? data()[i] : 0; }

    int find(char c, int index = 0, bool cs = TRUE) const;
    int find(const char* str, int index = 0, bool cs = TRUE) const;
    int findRev(char c, int index = -1, bool cs = TRUE) const;
    int contains(char c, bool cs = TRUE) const;
    int contains(const char* str, bool cs = TRUE) const;

    QCString left(uint len) const;
    QCString right(uint len) const;
    QCString mid(uint index, uint len = 0xffffffff) const;
    QCString lower() const;
    QCString upper() const;
    QCString stripWhiteSpace() const;
    QCString simplifyWhiteSpace() const;

    QCString& insert(uint index, const char* s);
    QCString& insert(uint index, char c);
    QCString& append(const char* s) { return *this += s; }
    QCString& prepend(const char* s) { return insert(0, s); }
    QCString& remove(uint index, uint len);
    QCString& replace(uint index, uint len, const char* s);

    // As QString's conversions: whitespace around allowed, anything else gives 0, *ok false.
    short toShort(bool* ok = 0) const;
    ushort toUShort(bool* ok = 0) const;
    int toInt(bool* ok = 0) const;
    uint toUInt(bool* ok = 0) const;
    long toLong(bool* ok = 0) const;
    ulong toULong(bool* ok = 0) const;
    float toFloat(bool* ok = 0) const;
    double toDouble(bool* ok = 0) const;

    QCString& setStr(const char* s) { return *this = s; }
    QCString& setNum(short n) { return setNum(long(n)); }
    QCString& setNum(ushort n) { return setNum(ulong(n)); }
    QCString& setNum(int n) { return setNum(long(n)); }
    QCString& setNum(uint n) { return setNum(ulong(n)); }
    QCString& setNum(long n);
    QCString& setNum(ulong n);
    QCString& setNum(float n, char fmt = 'g', int prec = 6) { return setNum(double(n), fmt, prec); }
    QCString& setNum(double n, char fmt = 'g', int prec = 6);

    QCString& operator+=(const char* s);
    QCString& operator+=(char c);
    QCString& operator+=(const QCString& s) { return *this += s.data(); }

private:
    QCStringData* mutableData(); // detached and non-null
    // Makes d this string's data; the string owns the one count that d starts with.
    void adopt(QCStringData* d);

    static void release(QCStringData* d)
    {
        if (d && d->deref())
            destroy(d);
    }
    static void destroy(QCStringData* d);

    // The bytes before the first NUL are the text; a string with NULs inside (after
    // data() was written through) reads up to the first one, as a C string does.
    QCStringData* m_d { nullptr };
};

inline bool operator==(const QCString& a, const QCString& b) { return qstrcmp(a.data() ? a.data() : "", b.data() ? b.data() : "") == 0; }
inline bool operator!=(const QCString& a, const QCString& b) { return !(a == b); }
inline bool operator==(const QCString& a, const char* b) { return qstrcmp(a.data() ? a.data() : "", b ? b : "") == 0; }
inline bool operator!=(const QCString& a, const char* b) { return !(a == b); }
inline bool operator==(const char* a, const QCString& b) { return b == a; }
inline bool operator!=(const char* a, const QCString& b) { return !(b == a); }
inline bool operator<(const QCString& a, const char* b) { return qstrcmp(a.data() ? a.data() : "", b ? b : "") < 0; }
inline bool operator<=(const QCString& a, const char* b) { return qstrcmp(a.data() ? a.data() : "", b ? b : "") <= 0; }
inline bool operator>(const QCString& a, const char* b) { return qstrcmp(a.data() ? a.data() : "", b ? b : "") > 0; }
inline bool operator>=(const QCString& a, const char* b) { return qstrcmp(a.data() ? a.data() : "", b ? b : "") >= 0; }
inline bool operator<(const QCString& a, const QCString& b) { return a < b.data(); }

// A null result only when both are null.
Q_EXPORT QCString operator+(const QCString& a, const QCString& b);
Q_EXPORT QCString operator+(const QCString& a, const char* b);
Q_EXPORT QCString operator+(const char* a, const QCString& b);
Q_EXPORT QCString operator+(const QCString& a, char c);
Q_EXPORT QCString operator+(char c, const QCString& b);

#endif
