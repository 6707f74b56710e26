#ifndef QCOP_IPC_SUPPORT_H
#define QCOP_IPC_SUPPORT_H

// Helpers shared by the inter-process QCop tests and their peer program: a channel that
// records what it receives, and a bounded wait that runs the event loop in real time.

#include "testtime.h"

#include <qcopchannel_qws.h>
#include <qcstring.h>
#include <qevent.h>
#include <qeventloop.h>
#include <qeventloop_unix_p.h>
#include <qobject.h>

#include <time.h>

#include <functional>
#include <string>
#include <vector>

namespace qcoptest {

struct Message {
    QCString msg;
    QByteArray data;
};

// Receives by overriding receive(), so that it needs no meta-object of its own.
class Recorder : public QCopChannel
{
public:
    explicit Recorder(const QCString& channel)
        : QCopChannel(channel)
    {
    }
    void receive(const QCString& msg, const QByteArray& data) override { messages.push_back({ msg, data }); }

    bool has(const char* msg) const
    {
        for (const Message& m : messages) {
            if (m.msg == msg)
                return true;
        }
        return false;
    }
    const Message* find(const char* msg) const
    {
        for (const Message& m : messages) {
            if (m.msg == msg)
                return &m;
        }
        return nullptr;
    }

    std::vector<Message> messages;
};

// Checks the condition on a short timer while the loop serves sockets and posted events.
class Waiter : public QObject
{
public:
    Waiter(std::function<bool()> condition, long long deadline)
        : m_condition(std::move(condition)), m_deadline(deadline)
    {
        startTimer(5);
    }
    bool met { false };

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_done)
            return;
        if (m_condition())
            met = true;
        else if (QEventLoopUnix::monotonicMs() < m_deadline)
            return;
        m_done = true;
        QEventLoop::instance()->exitLoop();
    }

private:
    std::function<bool()> m_condition;
    long long m_deadline;
    bool m_done { false };
};

// Runs the event loop until `condition` holds or `timeoutMs` of real time have passed.
inline bool waitUntil(std::function<bool()> condition, int timeoutMs = 10000)
{
    QEventLoop::instance()->processEvents();
    if (condition())
        return true;
    Waiter waiter(condition, QEventLoopUnix::monotonicMs() + scaledTimeout(timeoutMs));
    QEventLoop::instance()->enterLoop();
    return waiter.met;
}

} // namespace qcoptest

#endif
