#ifndef QTIMER_H
#define QTIMER_H

#include "qobject.h"

// Emits timeout() every interval milliseconds of the event loop's clock, or once with a single
// shot. A running timer whose interval is 0 fires once per pass of the event loop.
class Q_EXPORT QTimer : public QObject
{
    Q_OBJECT
public:
    QTimer(QObject* parent = 0, const char* name = 0);
    ~QTimer();

    bool isActive() const { return m_id != 0; }
    // Starts or restarts from now; returns the object timer's id.
    int start(int msec, bool sshot = false);
    // Takes effect from now; starts the timer if it was stopped.
    void changeInterval(int msec);
    void stop();
    int interval() const { return m_interval; }
    bool isSingleShot() const { return m_singleShot; }

    // Calls `member` (a SLOT() or SIGNAL() text) of `receiver` once after msec; nothing
    // happens if the receiver is gone by then.
    static void singleShot(int msec, QObject* receiver, const char* member);

    bool event(QEvent* e);

signals:
    void timeout();

private:
    int m_id { 0 };
    int m_interval { 0 };
    bool m_singleShot { false };
};

#endif
