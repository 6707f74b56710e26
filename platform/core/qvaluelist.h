#ifndef QVALUELIST_H
#define QVALUELIST_H

#include "qglobal.h"

#include <algorithm>
#include <list>

// A list of values. Copies are independent (deep), which a caller cannot tell from Qt's
// implicit sharing. Iterators stay valid while other elements are added or removed, as
// with Qt's linked list.
template <typename T>
class QValueList
{
public:
    typedef typename std::list<T>::iterator Iterator;
    typedef typename std::list<T>::const_iterator ConstIterator;
    typedef Iterator iterator;
    typedef ConstIterator const_iterator;
    typedef T value_type;
    typedef uint size_type;

    QValueList() = default;
    QValueList(std::initializer_list<T> init) : m_list(init) {}

    bool operator==(const QValueList& other) const { return m_list == other.m_list; }
    bool operator!=(const QValueList& other) const { return m_list != other.m_list; }

    Iterator begin() { return m_list.begin(); }
    Iterator end() { return m_list.end(); }
    ConstIterator begin() const { return m_list.begin(); }
    ConstIterator end() const { return m_list.end(); }
    ConstIterator constBegin() const { return m_list.begin(); }
    ConstIterator constEnd() const { return m_list.end(); }
    // An iterator at the last element, end() for an empty list.
    Iterator fromLast() { return m_list.empty() ? m_list.end() : std::prev(m_list.end()); }
    ConstIterator fromLast() const { return m_list.empty() ? m_list.end() : std::prev(m_list.end()); }

    uint count() const { return uint(m_list.size()); }
    uint size() const { return uint(m_list.size()); }
    bool isEmpty() const { return m_list.empty(); }
    void clear() { m_list.clear(); }

    Iterator append(const T& x) { m_list.push_back(x); return std::prev(m_list.end()); }
    Iterator prepend(const T& x) { m_list.push_front(x); return m_list.begin(); }
    Iterator insert(Iterator it, const T& x) { return m_list.insert(it, x); }
    Iterator remove(Iterator it) { return m_list.erase(it); }
    // Removes every element equal to x; returns how many went.
    uint remove(const T& x)
    {
        uint n = 0;
        for (auto it = m_list.begin(); it != m_list.end();) {
            if (*it == x) { it = m_list.erase(it); ++n; } else { ++it; }
        }
        return n;
    }

    // Programmer error for an index outside the list.
    T& operator[](uint i) { Q_ASSERT(i < count()); return *std::next(m_list.begin(), i); }
    const T& operator[](uint i) const { Q_ASSERT(i < count()); return *std::next(m_list.begin(), i); }
    Iterator at(uint i) { Q_ASSERT(i <= count()); return std::next(m_list.begin(), i); }
    ConstIterator at(uint i) const { Q_ASSERT(i <= count()); return std::next(m_list.begin(), i); }
    T& first() { Q_ASSERT(!isEmpty()); return m_list.front(); }
    const T& first() const { Q_ASSERT(!isEmpty()); return m_list.front(); }
    T& last() { Q_ASSERT(!isEmpty()); return m_list.back(); }
    const T& last() const { Q_ASSERT(!isEmpty()); return m_list.back(); }

    Iterator find(const T& x) { return std::find(m_list.begin(), m_list.end(), x); }
    ConstIterator find(const T& x) const { return std::find(m_list.begin(), m_list.end(), x); }
    // Index of the first element equal to x, -1 if there is none.
    int findIndex(const T& x) const
    {
        int i = 0;
        for (const T& e : m_list) {
            if (e == x) return i;
            ++i;
        }
        return -1;
    }
    // Number of elements equal to x.
    uint contains(const T& x) const { return uint(std::count(m_list.begin(), m_list.end(), x)); }

    QValueList& operator<<(const T& x) { append(x); return *this; }
    QValueList& operator+=(const T& x) { append(x); return *this; }
    QValueList& operator+=(const QValueList& other)
    {
        m_list.insert(m_list.end(), other.m_list.begin(), other.m_list.end());
        return *this;
    }
    QValueList operator+(const QValueList& other) const { QValueList r(*this); r += other; return r; }

protected:
    std::list<T> m_list;
};

#endif
