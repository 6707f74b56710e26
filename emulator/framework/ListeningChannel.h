#ifndef NUBESKO_EMU_LISTENINGCHANNEL_H
#define NUBESKO_EMU_LISTENINGCHANNEL_H

#include <qcopchannel_qws.h>

#include <functional>

// A QCop channel that hands every message, with its channel's name, to a function: the
// framework's way of listening without a meta-object of its own.
class ListeningChannel : public QCopChannel
{
public:
    using Handler = std::function<void(const QCString& channel, const QCString& msg, const QByteArray& data)>;

    ListeningChannel(const QCString& channel, Handler handler, QObject* parent = 0);

    void receive(const QCString& msg, const QByteArray& data) override;

private:
    Handler m_handler;
};

#endif
