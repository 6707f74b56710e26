/*
 * Ties a descriptor to the event loop: an enabled notifier is registered there, and a SockAct
 * event that reaches event() becomes the activated() signal.
 */
#include "qsocketnotifier.h"

#include "qevent.h"
#include "qeventloop.h"

QSocketNotifier::QSocketNotifier(int socket, Type type, QObject* parent, const char* name)
    : QObject(parent, name), m_socket(socket), m_type(type)
{
    if (socket < 0) {
        qWarning("QSocketNotifier: Invalid socket specified");
        // Off for good: setEnabled() ignores a negative socket.
        m_enabled = false;
        return;
    }
    QEventLoop::instance()->registerSocketNotifier(this);
}

QSocketNotifier::~QSocketNotifier()
{
    // Also runs for a notifier that is disabled or was never registered.
    QEventLoop::instance()->unregisterSocketNotifier(this);
}

void QSocketNotifier::setEnabled(bool enable)
{
    if (m_socket < 0 || enable == m_enabled)
        return;
    m_enabled = enable;
    if (enable)
        QEventLoop::instance()->registerSocketNotifier(this);
    else
        QEventLoop::instance()->unregisterSocketNotifier(this);
}

bool QSocketNotifier::event(QEvent* e)
{
    if (e->type() != QEvent::SockAct)
        return QObject::event(e);
    emit activated(m_socket);
    return true;
}
