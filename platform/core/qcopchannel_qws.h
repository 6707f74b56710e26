#ifndef QCOPCHANNEL_QWS_H
#define QCOPCHANNEL_QWS_H

#include "qobject.h"
#include "qcstring.h"

// A named message channel. Creating a QCopChannel registers its name; messages sent to the
// name are delivered from the event loop, never during send(), to every channel object of that
// name that exists at delivery time, oldest first. Within one process that is all there is;
// with an inter-process transport the messages also travel to and from other processes.
class Q_EXPORT QCopChannel : public QObject
{
    Q_OBJECT
public:
    QCopChannel(const QCString& channel, QObject* parent = 0, const char* name = 0);
    virtual ~QCopChannel();

    QCString channel() const { return m_channel; }

    // Whether some QCopChannel object of that name exists (in any process the transport reaches).
    static bool isRegistered(const QCString& channel);
    // Queues the message; false when the channel name is empty or the transport refused it.
    static bool send(const QCString& channel, const QCString& msg);
    static bool send(const QCString& channel, const QCString& msg, const QByteArray& data);

    // Called for each delivered message; the default emits received().
    virtual void receive(const QCString& msg, const QByteArray& data);

signals:
    void received(const QCString& msg, const QByteArray& data);

private:
    QCString m_channel;
};

#endif
