#ifndef QCOPCHANNEL_P_H
#define QCOPCHANNEL_P_H

#include "qglobal.h"
#include "qcstring.h"
#include <vector>

// The seam between QCopChannel and whatever carries messages. The default transport serves
// one process; an inter-process client or server installs its own with qcopSetTransport().
//
// A transport is told when a name gains its first local channel object and loses its last
// one, answers isRegistered() for the whole system it reaches, and routes send(). A message
// for local channels (sent here, or arriving from another process) must be handed to
// qcopDeliverLocal(), which queues it for the event loop; a transport never calls
// QCopChannel::receive() itself, so that nothing is delivered during send().
class Q_EXPORT QCopTransport
{
public:
    virtual ~QCopTransport();
    virtual void registerChannel(const QCString& channel) = 0;
    virtual void unregisterChannel(const QCString& channel) = 0;
    virtual bool isRegistered(const QCString& channel) const = 0;
    virtual bool send(const QCString& channel, const QCString& msg, const QByteArray& data) = 0;
};

// Installs `transport` (not owned; null restores the in-process default) and registers with it
// every channel name that has local objects. The previous transport is not told; whoever
// installed it takes it down.
Q_EXPORT void qcopSetTransport(QCopTransport* transport);
Q_EXPORT QCopTransport* qcopTransport();
// Queues a message for the local channel objects named `channel`.
Q_EXPORT void qcopDeliverLocal(const QCString& channel, const QCString& msg, const QByteArray& data);
// Whether some local channel object is named `channel`.
Q_EXPORT bool qcopHasLocalChannel(const QCString& channel);
// Names that have local channel objects, each once, in order of first registration.
Q_EXPORT std::vector<QCString> qcopLocalChannels();

#endif
