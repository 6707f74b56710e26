/*
 * Passes each message received on a QCop channel to the stored handler first, then to the base
 * class's receive().
 */
#include "framework/ListeningChannel.h"

#include <utility>

ListeningChannel::ListeningChannel(const QCString& channel, Handler handler, QObject* parent)
    : QCopChannel(channel, parent)
    , m_handler(std::move(handler))
{
}

void ListeningChannel::receive(const QCString& msg, const QByteArray& data)
{
    // An empty std::function throws when called, so a channel made without a handler skips this
    // step.
    if (m_handler)
        m_handler(channel(), msg, data);
    QCopChannel::receive(msg, data);
}
