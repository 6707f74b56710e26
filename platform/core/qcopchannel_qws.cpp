/*
 * Keeps a process-wide list of channel objects and brings messages to them in two stages. send()
 * hands a message to the current transport, which uses qcopDeliverLocal() to post it as an event;
 * later the dispatcher matches the event's name against the list and calls receive() on each
 * match. The same list decides when the transport hears about a name: when its first object is
 * constructed and when its last one is destroyed.
 */
#include "qcopchannel_qws.h"

#include "qcopchannel_p.h"
#include "qcopclient_p.h"
#include "qevent.h"
#include "qeventloop.h"
#include "qobject_p.h"

#include <algorithm>
#include <cstring>

namespace {

class QCopMessageEvent : public QEvent
{
public:
    QCopMessageEvent(const QCString& channel, const QCString& msg, const QByteArray& data)
        : QEvent(QCopMessage), m_channel(channel), m_msg(msg), m_data(data) {}

    QCString m_channel;
    QCString m_msg;
    QByteArray m_data;
};

// Null and empty names compare equal, and strcmp() is never given a null pointer.
bool sameName(const QCString& a, const QCString& b)
{
    return std::strcmp(a.isNull() ? "" : a.data(), b.isNull() ? "" : b.data()) == 0;
}

// Every QCopChannel object of this process, oldest first.
std::vector<QCopChannel*>& channels()
{
    // Allocated once and never freed, so channels destroyed during static destruction can still
    // remove themselves from it.
    static std::vector<QCopChannel*>* list = new std::vector<QCopChannel*>;
    return *list;
}

class LocalTransport : public QCopTransport
{
public:
    void registerChannel(const QCString&) override {}
    void unregisterChannel(const QCString&) override {}
    bool isRegistered(const QCString& channel) const override { return qcopHasLocalChannel(channel); }
    bool send(const QCString& channel, const QCString& msg, const QByteArray& data) override
    {
        qcopDeliverLocal(channel, msg, data);
        return true;
    }
};

QCopTransport*& currentTransport()
{
    // Null means that nothing is installed; qcopTransport() then picks a fallback.
    static QCopTransport* transport = nullptr;
    return transport;
}

QCopTransport* localTransport()
{
    static LocalTransport* transport = new LocalTransport;
    return transport;
}

// Receives the queued messages, so that they take their turn with the other posted events.
class QCopDispatcher : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::QCopMessage)
            return QObject::event(e);
        const QCopMessageEvent* m = static_cast<QCopMessageEvent*>(e);
        // The targets are gathered before any receive() runs, because a receiver may create or
        // delete channels and so change the list being walked. A channel created by a receiver
        // therefore misses the current message.
        std::vector<QObjectRef> targets;
        for (QCopChannel* c : channels()) {
            if (sameName(c->channel(), m->m_channel))
                targets.push_back(QObjectPrivate::ref(c));
        }
        // A receiver may delete other channels; those get nothing.
        for (const QObjectRef& ref : targets) {
            if (QObject* o = *ref)
                static_cast<QCopChannel*>(o)->receive(m->m_msg, m->m_data);
        }
        return true;
    }
};

QCopDispatcher* dispatcher()
{
    static QCopDispatcher* d = new QCopDispatcher;
    return d;
}

} // namespace

QCopTransport::~QCopTransport() = default;

QCopTransport* qcopTransport()
{
    // The order is the installed transport, then the automatic client, then in-process delivery. A
    // successful automatic() installs its client, so later calls find it here; the in-process
    // fallback is not stored, so automatic() is asked again next time.
    QCopTransport* t = currentTransport();
    // A process started by the message server connects to it on its first QCop call.
    if (!t)
        t = QCopClient::automatic();
    return t ? t : localTransport();
}

std::vector<QCString> qcopLocalChannels()
{
    std::vector<QCString> names;
    for (QCopChannel* c : channels()) {
        const QCString name = c->channel();
        // Channels named A, B, A give A, B: the search keeps first-seen order, which a sorted set
        // would lose.
        if (std::none_of(names.begin(), names.end(), [&](const QCString& n) { return sameName(n, name); }))
            names.push_back(name);
    }
    return names;
}

void qcopSetTransport(QCopTransport* transport)
{
    // The assignment must precede the loop, since qcopTransport() reads it to find where the names
    // are registered.
    currentTransport() = transport;
    for (const QCString& name : qcopLocalChannels())
        qcopTransport()->registerChannel(name);
}

void qcopDeliverLocal(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    QEventLoop::postEvent(dispatcher(), new QCopMessageEvent(channel, msg, data));
}

bool qcopHasLocalChannel(const QCString& channel)
{
    for (QCopChannel* c : channels()) {
        if (sameName(c->channel(), channel))
            return true;
    }
    return false;
}

QCopChannel::QCopChannel(const QCString& channel, QObject* parent, const char* name)
    : QObject(parent, name), m_channel(channel)
{
    // Checked before this object joins the list; afterwards it would find itself and the name
    // would never be registered.
    const bool first = !qcopHasLocalChannel(channel);
    channels().push_back(this);
    if (first)
        qcopTransport()->registerChannel(channel);
}

QCopChannel::~QCopChannel()
{
    std::vector<QCopChannel*>& list = channels();
    // Removal comes before the check for the same reason. With two objects of one name, destroying
    // the first leaves the name registered and destroying the second unregisters it.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (!qcopHasLocalChannel(m_channel))
        qcopTransport()->unregisterChannel(m_channel);
}

bool QCopChannel::isRegistered(const QCString& channel)
{
    if (channel.isEmpty())
        return false;
    return qcopTransport()->isRegistered(channel);
}

bool QCopChannel::send(const QCString& channel, const QCString& msg)
{
    return send(channel, msg, QByteArray());
}

bool QCopChannel::send(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    // Empty names stop here, before a transport sees them; QCopFrame::take() would reject such a
    // frame as malformed.
    if (channel.isEmpty()) {
        qWarning("QCopChannel::send: empty channel name");
        return false;
    }
    return qcopTransport()->send(channel, msg, data);
}

void QCopChannel::receive(const QCString& msg, const QByteArray& data)
{
    emit received(msg, data);
}
