#ifndef QOBJECTREF_H
#define QOBJECTREF_H

#include "qshared.h"

class QObject;
class QObjectPrivate;

// A weak reference to a QObject: it reads null from the moment the object starts to die
// (before its children go), so code that calls a handler can tell afterwards whether the
// handler deleted the object, a sibling or a parent.
//
// The references to one object share one small cell, made on the first reference and cleared
// by the object's destructor; the cell lives until the object and the last reference have let
// go. The count is plain, like QShared's everywhere: objects belong to the UI's one thread.
class QObjectRef
{
public:
    QObjectRef() = default;

    // Null when the object is gone, or for a reference to nothing.
    QObject* get() const { return m_d ? m_d->object : nullptr; }
    QObject* operator*() const { return get(); }
    bool isNull() const { return get() == nullptr; }
    void reset() { m_d.reset(); }

private:
    friend class QObjectPrivate;

    struct Cell : QShared
    {
        QObject* object { nullptr };
    };

    explicit QObjectRef(const QRefPtr<Cell>& cell) : m_d(cell) {}

    QRefPtr<Cell> m_d;
};

#endif
