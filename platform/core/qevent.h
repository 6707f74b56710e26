/*
 * Defines the event objects that the event loop hands to QObject receivers. The base class carries
 * a type fixed at construction, and subclasses add the data for their kind of event, so code
 * holding a QEvent pointer tests type() before casting down. Posted events are heap objects that
 * the queue deletes after delivery or when dropped, while the timer code builds its events on the
 * stack.
 */
#ifndef QEVENT_H
#define QEVENT_H

#include "qglobal.h"
#include "qnamespace.h"
#include "qrect.h"
#include "qpoint.h"
#include "qsize.h"
#include "qstring.h"

class QObject;

// Qt 2's numbering. The values 50..69 are the event loop's own (socket activity, deferred
// deletion, QCop delivery); User and above belong to applications.
class Q_EXPORT QEvent : public Qt
{
public:
    enum Type {
        // The loop's queue functions read type 0 as all types, so None cannot be selected there.
        None = 0,
        Timer = 1,
        MouseButtonPress = 2,
        MouseButtonRelease = 3,
        MouseButtonDblClick = 4,
        MouseMove = 5,
        KeyPress = 6,
        KeyRelease = 7,
        FocusIn = 8,
        FocusOut = 9,
        Enter = 10,
        Leave = 11,
        Paint = 12,
        Move = 13,
        Resize = 14,
        Create = 15,
        Destroy = 16,
        Show = 17,
        Hide = 18,
        Close = 19,
        Quit = 20,
        Accel = 30,
        Wheel = 31,
        SockAct = 50,
        // The loop casts a queued event of this type to its own subclass to read a loop level, so
        // a plain QEvent must not be posted with it.
        DeferredDelete = 52,
        QCopMessage = 53,
        // Queued events of this type and ChildRemoved are cast to QChildEvent when an object is
        // destroyed, so they must be built as that class.
        ChildInserted = 70,
        ChildRemoved = 71,
        LayoutHint = 72,
        User = 1000
    };

    explicit QEvent(Type type) : m_type(type) {}
    // Virtual because the event queue deletes subclass objects through a QEvent pointer.
    virtual ~QEvent();

    Type type() const { return m_type; }

private:
    Type m_type;
};

class Q_EXPORT QTimerEvent : public QEvent
{
public:
    explicit QTimerEvent(int timerId) : QEvent(Timer), m_id(timerId) {}
    int timerId() const { return m_id; }

private:
    int m_id;
};

class Q_EXPORT QChildEvent : public QEvent
{
public:
    QChildEvent(Type type, QObject* child) : QEvent(type), m_child(child) {}
    QObject* child() const { return m_child; }
    bool inserted() const { return type() == ChildInserted; }
    bool removed() const { return type() == ChildRemoved; }

private:
    // Not owned; when an object is destroyed the loop deletes the queued child events naming it,
    // so none is delivered with a dead child.
    QObject* m_child;
};

class Q_EXPORT QPaintEvent : public QEvent
{
public:
    explicit QPaintEvent(const QRect& paintRect, bool erased = true)
        : QEvent(Paint), m_rect(paintRect), m_erased(erased) {}
    const QRect& rect() const { return m_rect; }
    bool erased() const { return m_erased; }

private:
    // Held by value, so a posted event does not depend on the caller's rectangle still existing.
    QRect m_rect;
    bool m_erased;
};

class Q_EXPORT QResizeEvent : public QEvent
{
public:
    QResizeEvent(const QSize& size, const QSize& oldSize)
        : QEvent(Resize), m_size(size), m_oldSize(oldSize) {}
    const QSize& size() const { return m_size; }
    const QSize& oldSize() const { return m_oldSize; }

private:
    QSize m_size;
    QSize m_oldSize;
};

class Q_EXPORT QMoveEvent : public QEvent
{
public:
    QMoveEvent(const QPoint& pos, const QPoint& oldPos)
        : QEvent(Move), m_pos(pos), m_oldPos(oldPos) {}
    const QPoint& pos() const { return m_pos; }
    const QPoint& oldPos() const { return m_oldPos; }

private:
    QPoint m_pos;
    QPoint m_oldPos;
};

// Accepted when made; a handler that does not want the key calls ignore() so that it goes
// on to the parent.
class Q_EXPORT QKeyEvent : public QEvent
{
public:
    QKeyEvent(Type type, int key, int ascii, int state, const QString& text = QString::null,
              bool autoRepeat = false, ushort count = 1)
        : QEvent(type), m_key(key), m_ascii(ascii), m_state(state), m_text(text),
          m_autoRepeat(autoRepeat), m_count(count) {}

    int key() const { return m_key; }
    int ascii() const { return m_ascii; }
    // The modifier buttons (Qt::ButtonState) before the event.
    int state() const { return m_state; }
    const QString& text() const { return m_text; }
    bool isAutoRepeat() const { return m_autoRepeat; }
    int count() const { return m_count; }

    // sendEvent() returns a handled result, not this flag, so a sender must read it from the event
    // afterwards; a posted event is deleted right after delivery.
    bool isAccepted() const { return m_accepted; }
    void accept() { m_accepted = true; }
    void ignore() { m_accepted = false; }

private:
    int m_key;
    int m_ascii;
    int m_state;
    QString m_text;
    bool m_autoRepeat;
    ushort m_count;
    bool m_accepted { true };
};

class Q_EXPORT QFocusEvent : public QEvent
{
public:
    enum Reason { Mouse, Tab, ActiveWindow, Popup, Shortcut, Other };

    explicit QFocusEvent(Type type) : QEvent(type) {}
    bool gotFocus() const { return type() == FocusIn; }
    bool lostFocus() const { return type() == FocusOut; }

    // Why focus is moving; set by whoever moves it, read by the focus handlers.
    static Reason reason();
    // The reason is not stored in the event: after setReason(Tab), reason() gives Tab until
    // another call changes it, so a posted event reports the reason current at delivery.
    static void setReason(Reason reason);
    static void resetReason();
};

class Q_EXPORT QShowEvent : public QEvent
{
public:
    explicit QShowEvent(bool spontaneous = false) : QEvent(Show), m_spontaneous(spontaneous) {}
    bool spontaneous() const { return m_spontaneous; }

private:
    bool m_spontaneous;
};

class Q_EXPORT QHideEvent : public QEvent
{
public:
    explicit QHideEvent(bool spontaneous = false) : QEvent(Hide), m_spontaneous(spontaneous) {}
    bool spontaneous() const { return m_spontaneous; }

private:
    bool m_spontaneous;
};

// Not accepted when made: a widget closes only if its handler accepts.
class Q_EXPORT QCloseEvent : public QEvent
{
public:
    QCloseEvent() : QEvent(Close) {}
    bool isAccepted() const { return m_accepted; }
    void accept() { m_accepted = true; }
    void ignore() { m_accepted = false; }

private:
    bool m_accepted { false };
};

// An application's own event; `type` is User or above. The data pointer is not owned.
class Q_EXPORT QCustomEvent : public QEvent
{
public:
    // Leaves data() null until setData() is called; QCustomEvent(1001) gives type() 1001.
    explicit QCustomEvent(int type) : QEvent(Type(type)) {}
    QCustomEvent(Type type, void* data) : QEvent(type), m_data(data) {}
    void* data() const { return m_data; }
    void setData(void* data) { m_data = data; }

private:
    // A queued event can be deleted undelivered, for instance when its receiver is destroyed, so
    // data freed only by the handler would leak then.
    void* m_data { nullptr };
};

#endif
