#ifndef QOBJECTLIST_H
#define QOBJECTLIST_H

#include "qglobal.h"

class QObject;

// The list of an object's children, or of the objects an event filter watches: pointers in
// insertion order, not owned by the list.
//
// Hazard: deleting an object removes it from its parent's list, so a loop that may delete
// children must walk a copy (`QObjectList copy = *parent->children();`).
//
// The array is the list's own, grown and freed in the platform library: nothing inline needs
// more of the C++ runtime than a plug-in may ask for.
class Q_EXPORT QObjectList
{
public:
    typedef QObject* const* const_iterator;

    QObjectList() = default;
    QObjectList(const QObjectList& other);
    QObjectList& operator=(const QObjectList& other);
    ~QObjectList();

    uint count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QObject* at(uint index) const { return index < m_count ? m_items[index] : nullptr; }
    QObject* first() const { return m_count ? m_items[0] : nullptr; }
    QObject* last() const { return m_count ? m_items[m_count - 1] : nullptr; }
    // Position of `object`, or -1.
    int findRef(const QObject* object) const;
    bool containsRef(const QObject* object) const { return findRef(object) >= 0; }

    void append(QObject* object);
    bool removeRef(const QObject* object);
    void clear() { m_count = 0; }

    const_iterator begin() const { return m_items; }
    const_iterator end() const { return m_items + m_count; }

private:
    QObject** m_items { nullptr }; // m_capacity slots, the first m_count in use
    uint m_count { 0 };
    uint m_capacity { 0 };
};

// Qt 2's iterator idiom: `QObjectListIt it(*list); while (QObject* o = it.current()) { ++it; ... }`.
// It walks the list as it was when the iterator was made.
class Q_EXPORT QObjectListIt
{
public:
    explicit QObjectListIt(const QObjectList& list) : m_list(list) {}

    QObject* current() const { return m_list.at(m_index); }
    QObject* operator()() { QObject* o = current(); ++m_index; return o; }
    QObject* operator++() { ++m_index; return current(); }
    QObject* toFirst() { m_index = 0; return current(); }
    bool atLast() const { return m_index + 1 == m_list.count(); }
    uint count() const { return m_list.count(); }

private:
    QObjectList m_list;
    uint m_index { 0 };
};

#endif
