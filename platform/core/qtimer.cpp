/*
 * Keeps at most one QObject timer running and turns its events into timeout(). An id of 0 means
 * stopped, and start() kills the previous timer before it asks for a new one.
 */
#include "qtimer.h"

#include "qevent.h"

QTimer::QTimer(QObject* parent, const char* name) : QObject(parent, name) {}

QTimer::~QTimer()
{
    stop();
}

int QTimer::start(int msec, bool sshot)
{
    stop();
    m_interval = msec;
    m_singleShot = sshot;
    m_id = startTimer(msec);
    return m_id;
}

void QTimer::changeInterval(int msec)
{
    start(msec, m_singleShot);
}

void QTimer::stop()
{
    if (m_id) {
        killTimer(m_id);
        m_id = 0;
    }
}

bool QTimer::event(QEvent* e)
{
    if (e->type() != QEvent::Timer || static_cast<QTimerEvent*>(e)->timerId() != m_id)
        return QObject::event(e);
    // Stopped before the signal, so that a slot which calls start() again does not have its new
    // timer killed afterwards.
    if (m_singleShot)
        stop();
    emit timeout();
    return true;
}

void QTimer::singleShot(int msec, QObject* receiver, const char* member)
{
    if (!receiver || !member)
        return;
    // Owned by nobody: it deletes itself once it has fired, or when the receiver goes.
    QTimer* timer = new QTimer(0, "QTimer::singleShot");
    // Without a connection to the receiver the timer has no use, so it is freed at once.
    if (!connect(timer, SIGNAL(timeout()), receiver, member)) {
        delete timer;
        return;
    }
    connect(timer, SIGNAL(timeout()), timer, SLOT(deleteLater()));
    connect(receiver, SIGNAL(destroyed()), timer, SLOT(deleteLater()));
    timer->start(msec, true);
}
