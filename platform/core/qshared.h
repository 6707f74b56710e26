#ifndef QSHARED_H
#define QSHARED_H

#include "qglobal.h"

// The reference count of implicitly shared data (QString's text, QCString's and QByteArray's
// bytes, a pixmap's pixels). The data starts with one owner; a copy of the data is a new
// value with one owner of its own.
//
// A plain count, not an atomic one: the platform's UI runs on one thread, and its shared
// values already may not cross threads (QString keeps an unsynchronised Latin-1 cache in
// the shared text). Atomic counting would also make a plug-in depend on the runtime's
// atomic helpers on CPUs without atomic instructions, which the phones' ARMv5 cores are.
struct QShared {
    QShared() = default;
    QShared(const QShared&) {}
    QShared& operator=(const QShared&) { return *this; }

    uint count { 1 };

    void ref() { ++count; }
    // True when the last owner let go.
    bool deref() { return --count == 0; }
};

// An owning pointer to data derived from QShared, for classes whose copies, assignments and
// destructor are out of line: only code that destroys a QRefPtr needs T complete, and that
// code then frees T itself. (QString, QCString and QByteArray count inline and free out of
// line instead, so that inline copies never need their data's type.)
template <typename T>
class QRefPtr
{
public:
    QRefPtr() = default;
    // Takes over the one count that a new T starts with.
    explicit QRefPtr(T* adopted) : m_p(adopted) {}
    QRefPtr(const QRefPtr& other) : m_p(other.m_p) { if (m_p) m_p->ref(); }
    QRefPtr(QRefPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~QRefPtr() { release(m_p); }

    QRefPtr& operator=(QRefPtr other) noexcept
    {
        T* old = m_p;
        m_p = other.m_p;
        other.m_p = old;
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool isShared() const { return m_p && m_p->count > 1; }
    void reset() { *this = QRefPtr(); }

    friend bool operator==(const QRefPtr& a, const QRefPtr& b) { return a.m_p == b.m_p; }
    friend bool operator!=(const QRefPtr& a, const QRefPtr& b) { return a.m_p != b.m_p; }

private:
    static void release(T* p)
    {
        if (p && p->deref())
            delete p;
    }

    T* m_p { nullptr };
};

#endif
