#include "control/ShellControl.h"

#include "framework/ListeningChannel.h"
#include "system/Transcript.h"

#include <qcopchannel_qws.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

const char* const ShellControl::kChannel = "EMU/Control";
const char* const ShellControl::kRunMessage = "run(QString,QString)";
const char* const ShellControl::kResultMessage = "result(int,QString)";

ShellControl::ShellControl(CommandRegistry& registry)
    : m_registry(registry)
    , m_channel(new ListeningChannel(kChannel, [this](const QCString&, const QCString& msg, const QByteArray& data) {
        received(msg, data);
    }))
{
}

ShellControl::~ShellControl() = default;

void ShellControl::received(const QCString& msg, const QByteArray& data)
{
    if (msg != kRunMessage) {
        warn("%s: nobody listens for %s here (the control takes %s: a command line and a channel to answer on)", kChannel,
             msg.data() ? msg.data() : "", kRunMessage);
        return;
    }
    QByteArray bytes = data;
    QDataStream stream(bytes, IO_ReadOnly);
    QString line;
    QString reply;
    stream >> line >> reply;
    if (stream.hasError() || !stream.atEnd()) {
        warn("%s: %s ignored: its data is not two QDataStream QStrings", kChannel, kRunMessage);
        return;
    }
    m_pending.push_back(Request { line.utf8().data() ? line.utf8().data() : "", reply.utf8() });
}

void ShellControl::runPending()
{
    // A command that opens a modal screen runs the idle handler again inside it, so the
    // requests behind it run there, as a script's lines after it do, and are what closes it.
    while (!m_pending.empty()) {
        const Request request = m_pending.front();
        m_pending.pop_front();
        say("control: %s", request.line.c_str());
        const CommandResult result = m_registry.run(request.line);
        if (!result.ok)
            warn("%s", result.error.c_str());
        const bool ok = result.ok;
        const std::string& error = result.error;
        if (request.replyChannel.isEmpty())
            continue;
        QByteArray answer;
        QDataStream stream(answer, IO_WriteOnly);
        stream << Q_INT32(ok ? 0 : 1) << QString::fromUtf8(error.c_str());
        QCopChannel::send(request.replyChannel, kResultMessage, answer);
    }
}
