/*
 * Takes command lines that arrive over QCop and runs them later, in the order they came.
 * received() only decodes a message, marks what must be refused and queues it; runPending() takes
 * requests from the front, runs them through the registry and sends each outcome to the reply
 * channel, if one was given. Both work on m_pending, and runPending() can be entered again from
 * inside a command it is running.
 */
#include "control/ShellControl.h"

#include "framework/ListeningChannel.h"
#include "messages/ControlProtocol.h"
#include "system/Transcript.h"

#include <qcopchannel_qws.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

using namespace ControlProtocol;

ShellControl::ShellControl(CommandRegistry& registry)
    : m_registry(registry)
    , m_channel(new ListeningChannel(kChannel, [this](const QCString&, const QCString& msg, const QByteArray& data) {
        received(msg, data);
    }))
{
    // A waiting command (wait-file) answers a shell's commands meanwhile.
    m_registry.setWhileWaiting([this] { runPending(); });
}

ShellControl::~ShellControl()
{
    // The registry outlives this object, and the callback holds `this`; left in place, the next
    // waiting command would call into a destroyed object.
    m_registry.setWhileWaiting(nullptr);
}

void ShellControl::received(const QCString& msg, const QByteArray& data)
{
    const bool withDirectory = msg == kRunInMessage;
    if (msg != kRunMessage && !withDirectory) {
        warn("%s: nobody listens for %s here (the control takes %s: a command line and a channel to answer on)", kChannel,
             msg.data() ? msg.data() : "", kRunMessage);
        return;
    }
    QByteArray bytes = data;
    QDataStream stream(bytes, IO_ReadOnly);
    QString line;
    QString reply;
    QString directory;
    stream >> line >> reply;
    if (withDirectory)
        stream >> directory;
    // Data left over after the expected strings is refused like data that is too short. Such a
    // message is not queued, so its sender gets no answer.
    if (stream.hasError() || !stream.atEnd()) {
        warn("%s: %s ignored: its data is not %s QDataStream QStrings", kChannel, msg.data(), withDirectory ? "three" : "two");
        return;
    }
    auto text = [](const QString& string) {
        const QCString bytes = string.utf8();
        return std::string(bytes.data() ? bytes.data() : "");
    };
    Request request { text(line), reply.utf8(), text(directory), std::string() };
    // Refused in their turn, so that the answers keep the order of the lines.
    if (request.line.size() > kMaxLineBytes) {
        // The refusal takes the full size, so it is built before the line is cut to 40 bytes for
        // the transcript.
        request.refusal = "the command line is " + std::to_string(request.line.size()) + " bytes, longer than the limit of "
            + std::to_string(kMaxLineBytes);
        request.line = request.line.substr(0, 40) + "...";
    } else if (withDirectory && request.directory.compare(0, 1, "/") != 0) {
        request.refusal = "the working directory '" + request.directory + "' is not an absolute path";
    }
    m_pending.push_back(std::move(request));
}

void ShellControl::runPending()
{
    // A command that opens a modal screen runs the idle handler again inside it, so the
    // requests behind it run there, as a script's lines after it do, and are what closes it.
    while (!m_pending.empty()) {
        // Copied and removed before it runs: a nested runPending() would otherwise find the same
        // request at the front and run it again.
        const Request request = m_pending.front();
        m_pending.pop_front();
        say("control: %s", request.line.c_str());
        CommandResult result;
        if (!request.refusal.empty())
            result = CommandResult { false, request.refusal };
        else if (!CommandRegistry::isBlank(request.line))
            result = m_registry.run(request.line, request.directory);
        if (!result.ok)
            warn("%s", result.error.c_str());
        const bool ok = result.ok;
        const std::string& error = result.error;
        // Without a reply channel the command has still run, and its error is in the transcript.
        if (request.replyChannel.isEmpty())
            continue;
        QByteArray answer;
        QDataStream stream(answer, IO_WriteOnly);
        stream << Q_INT32(ok ? 0 : 1) << QString::fromUtf8(error.c_str());
        QCopChannel::send(request.replyChannel, kResultMessage, answer);
    }
}
