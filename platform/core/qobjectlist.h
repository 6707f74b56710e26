#ifndef QOBJECTLIST_H
#define QOBJECTLIST_H

#include "qglobal.h"
#include <vector>

class QObject;

// The list of an object's children, or of the objects an event filter watches: pointers in
// insertion order, not owned by the list.
//
// Hazard: deleting an object removes it from its parent's list, so a loop that may delete
// children must walk a copy (`QObjectList copy = *parent->children();`).
class Q_EXPORT QObjectList
{
public:
    typedef std::vector<QObject*>::const_iterator const_iterator;

    uint count() const { return uint(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    QObject* at(uint index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    QObject* first() const { return m_items.empty() ? nullptr : m_items.front(); }
    QObject* last() const { return m_items.empty() ? nullptr : m_items.back(); }
    // Position of `object`, or -1.
    int findRef(const QObject* object) const;
    bool containsRef(const QObject* object) const { return findRef(object) >= 0; }

    void append(QObject* object) { m_items.push_back(object); }
    bool removeRef(const QObject* object);
    void clear() { m_items.clear(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::vector<QObject*> m_items;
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
