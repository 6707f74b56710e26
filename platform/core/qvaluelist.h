#ifndef QVALUELIST_H
#define QVALUELIST_H

#include "qglobal.h"

#include <initializer_list>
#include <new>

template <typename T>
class QValueList;

// The links of a list node; a list's own head is one too, so that the list is a ring and
// end() is the head.
struct QValueListNodeBase {
    QValueListNodeBase* next;
    QValueListNodeBase* prev;
};

template <typename T>
struct QValueListNode : QValueListNodeBase {
    T data;
};

template <typename T>
class QValueListIterator
{
public:
    QValueListIterator() = default;

    T& operator*() const { return static_cast<QValueListNode<T>*>(m_node)->data; }
    T* operator->() const { return &**this; }
    QValueListIterator& operator++() { m_node = m_node->next; return *this; }
    QValueListIterator operator++(int) { QValueListIterator r = *this; m_node = m_node->next; return r; }
    QValueListIterator& operator--() { m_node = m_node->prev; return *this; }
    QValueListIterator operator--(int) { QValueListIterator r = *this; m_node = m_node->prev; return r; }

    friend bool operator==(QValueListIterator a, QValueListIterator b) { return a.m_node == b.m_node; }
    friend bool operator!=(QValueListIterator a, QValueListIterator b) { return a.m_node != b.m_node; }

private:
    explicit QValueListIterator(QValueListNodeBase* node) : m_node(node) {}

    QValueListNodeBase* m_node { nullptr };

    friend class QValueList<T>;
    template <typename> friend class QValueListConstIterator;
};

template <typename T>
class QValueListConstIterator
{
public:
    QValueListConstIterator() = default;
    QValueListConstIterator(QValueListIterator<T> it) : m_node(it.m_node) {}

    const T& operator*() const { return static_cast<const QValueListNode<T>*>(m_node)->data; }
    const T* operator->() const { return &**this; }
    QValueListConstIterator& operator++() { m_node = m_node->next; return *this; }
    QValueListConstIterator operator++(int) { QValueListConstIterator r = *this; m_node = m_node->next; return r; }
    QValueListConstIterator& operator--() { m_node = m_node->prev; return *this; }
    QValueListConstIterator operator--(int) { QValueListConstIterator r = *this; m_node = m_node->prev; return r; }

    friend bool operator==(QValueListConstIterator a, QValueListConstIterator b) { return a.m_node == b.m_node; }
    friend bool operator!=(QValueListConstIterator a, QValueListConstIterator b) { return a.m_node != b.m_node; }

private:
    explicit QValueListConstIterator(const QValueListNodeBase* node) : m_node(node) {}

    const QValueListNodeBase* m_node { nullptr };

    friend class QValueList<T>;
};

// A doubly linked list of values. Copies are independent (deep), which a caller cannot tell
// from Qt's implicit sharing. Iterators stay valid while other elements are added or removed,
// as with Qt's linked list.
//
// Everything here is inline and uses nothing of the C++ runtime but plain operator new and
// operator delete: a plug-in that uses the list must not depend on a newer runtime than the
// phone's. Nodes are freed through the unsized operator delete for the same reason.
template <typename T>
class QValueList
{
public:
    typedef QValueListIterator<T> Iterator;
    typedef QValueListConstIterator<T> ConstIterator;
    typedef Iterator iterator;
    typedef ConstIterator const_iterator;
    typedef T value_type;
    typedef uint size_type;

    QValueList() = default;
    // Delegating to the default constructor makes the list whole before the first element
    // is copied, so that a throwing copy of T still runs the destructor and frees the rest.
    QValueList(std::initializer_list<T> init) : QValueList()
    {
        for (const T& x : init)
            append(x);
    }
    QValueList(const QValueList& other) : QValueList() { *this += other; }
    QValueList(QValueList&& other) noexcept { take(other); }
    ~QValueList() { clear(); }

    QValueList& operator=(const QValueList& other)
    {
        if (this != &other) {
            QValueList copy(other);
            clear();
            take(copy);
        }
        return *this;
    }
    QValueList& operator=(QValueList&& other) noexcept
    {
        if (this != &other) {
            clear();
            take(other);
        }
        return *this;
    }

    bool operator==(const QValueList& other) const
    {
        if (m_count != other.m_count)
            return false;
        ConstIterator b = other.begin();
        for (ConstIterator a = begin(); a != end(); ++a, ++b) {
            if (!(*a == *b))
                return false;
        }
        return true;
    }
    bool operator!=(const QValueList& other) const { return !(*this == other); }

    Iterator begin() { return Iterator(m_head.next); }
    Iterator end() { return Iterator(&m_head); }
    ConstIterator begin() const { return ConstIterator(m_head.next); }
    ConstIterator end() const { return ConstIterator(&m_head); }
    ConstIterator constBegin() const { return begin(); }
    ConstIterator constEnd() const { return end(); }
    // An iterator at the last element, end() for an empty list (the ring's head).
    Iterator fromLast() { return Iterator(m_head.prev); }
    ConstIterator fromLast() const { return ConstIterator(m_head.prev); }

    uint count() const { return m_count; }
    uint size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear()
    {
        while (m_count > 0)
            remove(begin());
    }

    Iterator append(const T& x) { return insert(end(), x); }
    Iterator prepend(const T& x) { return insert(begin(), x); }
    // Inserts x before it.
    Iterator insert(Iterator it, const T& x)
    {
        void* memory = ::operator new(sizeof(QValueListNode<T>));
        QValueListNode<T>* node;
        {
            FreeOnThrow guard { memory };
            node = ::new (memory) QValueListNode<T> { { nullptr, nullptr }, x };
            guard.memory = nullptr;
        }
        QValueListNodeBase* after = it.m_node;
        node->next = after;
        node->prev = after->prev;
        after->prev->next = node;
        after->prev = node;
        ++m_count;
        return Iterator(node);
    }
    // Removes the element at it (a programmer error at end()); returns the one after it.
    Iterator remove(Iterator it)
    {
        Q_ASSERT(it.m_node != &m_head);
        QValueListNodeBase* node = it.m_node;
        QValueListNodeBase* next = node->next;
        node->prev->next = next;
        next->prev = node->prev;
        --m_count;
        QValueListNode<T>* full = static_cast<QValueListNode<T>*>(node);
        full->~QValueListNode<T>();
        ::operator delete(full);
        return Iterator(next);
    }
    // Removes every element equal to x; returns how many went.
    uint remove(const T& x)
    {
        uint n = 0;
        for (Iterator it = begin(); it != end();) {
            if (*it == x) { it = remove(it); ++n; } else { ++it; }
        }
        return n;
    }

    // Programmer error for an index outside the list.
    T& operator[](uint i) { Q_ASSERT(i < count()); return *at(i); }
    const T& operator[](uint i) const { Q_ASSERT(i < count()); return *at(i); }
    Iterator at(uint i)
    {
        Q_ASSERT(i <= count());
        Iterator it = begin();
        while (i-- > 0)
            ++it;
        return it;
    }
    ConstIterator at(uint i) const { return const_cast<QValueList*>(this)->at(i); }
    T& first() { Q_ASSERT(!isEmpty()); return *begin(); }
    const T& first() const { Q_ASSERT(!isEmpty()); return *begin(); }
    T& last() { Q_ASSERT(!isEmpty()); return *fromLast(); }
    const T& last() const { Q_ASSERT(!isEmpty()); return *fromLast(); }

    Iterator find(const T& x)
    {
        Iterator it = begin();
        while (it != end() && !(*it == x))
            ++it;
        return it;
    }
    ConstIterator find(const T& x) const { return const_cast<QValueList*>(this)->find(x); }
    // Index of the first element equal to x, -1 if there is none.
    int findIndex(const T& x) const
    {
        int i = 0;
        for (const T& e : *this) {
            if (e == x) return i;
            ++i;
        }
        return -1;
    }
    // Number of elements equal to x.
    uint contains(const T& x) const
    {
        uint n = 0;
        for (const T& e : *this) {
            if (e == x) ++n;
        }
        return n;
    }

    QValueList& operator<<(const T& x) { append(x); return *this; }
    QValueList& operator+=(const T& x) { append(x); return *this; }
    QValueList& operator+=(const QValueList& other)
    {
        // Counted, so that appending a list to itself stops at its original end.
        ConstIterator from = other.begin();
        for (uint n = other.count(); n > 0; --n, ++from)
            append(*from);
        return *this;
    }
    QValueList operator+(const QValueList& other) const { QValueList r(*this); r += other; return r; }

private:
    struct FreeOnThrow {
        void* memory;
        ~FreeOnThrow() { if (memory) ::operator delete(memory); }
    };

    // Moves other's nodes into this empty list and leaves other empty.
    void take(QValueList& other)
    {
        if (other.m_count == 0)
            return;
        m_head.next = other.m_head.next;
        m_head.prev = other.m_head.prev;
        m_head.next->prev = &m_head;
        m_head.prev->next = &m_head;
        m_count = other.m_count;
        other.m_head.next = other.m_head.prev = &other.m_head;
        other.m_count = 0;
    }

    QValueListNodeBase m_head { &m_head, &m_head };
    uint m_count { 0 };
};

#endif
