#ifndef QOBJECT_H
#define QOBJECT_H

#include "qobjectdefs.h"
#include "qmetaobject.h"
#include "qnamespace.h"
#include "qobjectlist.h"
#include "qcstring.h"

class QEvent;
class QTimerEvent;
class QChildEvent;
class QObjectPrivate;
class QMetaObject;

// The object tree, ownership and deferred deletion.
//
// An object created with a parent belongs to it: the parent's destructor deletes its
// children, in insertion order, after emitting destroyed() (a widget deletes them before, while
// it is still a widget); a child deleted on its own leaves its parent's list at once, so
// deleting a child explicitly and then its parent is safe, and so is a child's destructor that
// deletes a sibling. The parent stays set while a child's
// destructor runs. Nothing else is owned: connections, event filters, timers and posted events
// that involve an object are dropped when it is destroyed, so a signal whose receiver has gone,
// a filter that was deleted or an event posted to a deleted object simply reaches nobody.
//
// Deleting an object from code that it called (a slot of its own signal, its own event
// handler) is allowed for the emission machinery, which checks the sender and receivers after
// every call, but the caller's own frame must not touch the object afterwards. deleteLater()
// is the safe form: the object is deleted by the event loop, and never inside a nested loop
// that started after the call nor by processEvents() called from a handler (the frame that
// asked may still be running below); it waits until control is back in a loop at the level
// where it was asked for, or lower. Asked for outside any loop, it is done by the next pass. Objects must be created
// on the heap when they have a parent.
class Q_EXPORT QObject : public Qt
{
public:
    // Hand-written equivalents of Q_OBJECT's members; QObject is the root of every table.
    static const QMetaObject staticMetaObject;
    virtual const QMetaObject* metaObject() const;
    virtual const char* className() const;
    static void qt_static_invoke(QObject* _o, int _id, void** _a);

    QObject(QObject* parent = 0, const char* name = 0);
    virtual ~QObject();

    QObject(const QObject&) = delete;
    QObject& operator=(const QObject&) = delete;

    virtual bool event(QEvent* e);
    virtual bool eventFilter(QObject* watched, QEvent* e);

    bool isA(const char* className) const;
    bool inherits(const char* className) const;

    // Never null: an object without a name answers "unnamed".
    const char* name() const;
    virtual void setName(const char* name);
    virtual bool isWidgetType() const { return false; }

    // Repeating object timers delivering QTimerEvent; ids are positive, 0 means failure.
    int startTimer(int interval);
    void killTimer(int id);
    void killTimers();

    QObject* parent() const { return m_parent; }
    // Null when the object has no children.
    const QObjectList* children() const { return m_children; }
    // The first descendant named `name` (and inheriting `type` if given), searching depth first.
    QObject* child(const char* name, const char* type = 0);

    virtual void insertChild(QObject* child);
    virtual void removeChild(QObject* child);

    // Filters run newest first; one that returns true consumes the event.
    void installEventFilter(const QObject* filter);
    void removeEventFilter(const QObject* filter);

    static bool connect(const QObject* sender, const char* signal,
                        const QObject* receiver, const char* member);
    bool connect(const QObject* sender, const char* signal, const char* member) const;

    // A null signal, receiver or member matches every one.
    static bool disconnect(const QObject* sender, const char* signal,
                           const QObject* receiver, const char* member);
    bool disconnect(const char* signal = 0, const QObject* receiver = 0, const char* member = 0);
    bool disconnect(const QObject* receiver, const char* member = 0);

    void blockSignals(bool block) { m_signalsBlocked = block; }
    bool signalsBlocked() const { return m_signalsBlocked; }

public slots:
    void deleteLater();

signals:
    void destroyed();

protected:
    // The object whose signal is being delivered to this one; null outside a slot called by
    // a signal. Only valid while the slot runs.
    const QObject* sender();

    virtual void timerEvent(QTimerEvent* e);
    virtual void childEvent(QChildEvent* e);

    // Runs the event filters installed on this object; true when one consumed `e`.
    bool activate_filters(QEvent* e);

private:
    friend class QObjectPrivate;
    friend class QMetaObject;
    friend class QEventLoop;

    QObject* m_parent { nullptr };
    QObjectList* m_children { nullptr };
    QCString m_name;
    QObjectPrivate* m_d { nullptr };
    bool m_signalsBlocked { false };
};

#endif
