// qcop: sends one QCop message to a running emulator.
//
//   qcop [--socket PATH] [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]
//
// The emulator is found through NUBESKO_QCOP_SOCKET, which it exports to the processes it
// starts; --socket names the socket for a shell that is not one of them.
//
// The message's data is built as the script's qcop command builds it: --hex (raw bytes, two
// hex digits each, - for none) and --qstring (a QDataStream QString) append to it in the order
// given; then, when MESSAGE carries an argument list such as 'activePlugIn(QString)', each ARG
// is written as the type at its position (QString, QCString, int, bool). The framework's
// messages carry the plug-in's name that way:
//
//   qcop --qstring Nubesko EZX/HSFRAMEWORK 'deactivePlugIn()'
//
// Options must precede CHANNEL: from CHANNEL on every word is positional, so that an ARG may
// look like an option ('msg(int)' -42); "--" ends the options as well. A data option written
// after MESSAGE is therefore an ARG, and where that makes one too many the error says why.
//
// Exit status: 0 sent, 1 no emulator could be reached, 2 a usage error.

#include "QCopArguments.h"

#include <qcopclient_p.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qcstring.h>
#include <qstring.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitUnreachable = 1, ExitUsage = 2 };

const char* const kUsage = "usage: qcop [--socket PATH] [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]";

int usageError(const std::string& text)
{
    fprintf(stderr, "qcop: %s\n", text.c_str());
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    std::string socketPath;
    bool socketGiven = false;
    QCopArguments arguments;
    std::string error;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            printf("%s\n", kUsage);
            return ExitOk;
        }
        if (arg[0] != '-' || arg.size() == 1)
            break;
        // --name VALUE or --name=VALUE
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool isSocket = name == "--socket";
        if (!isSocket && !QCopArguments::isDataOption(name))
            return usageError("unknown option " + arg + " (--socket PATH, --hex HEX, --qstring TEXT)");
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return usageError("option " + name + (isSocket ? " needs a PATH" : name == "--hex" ? " needs HEX" : " needs TEXT"));
        }
        if (isSocket) {
            socketPath = value;
            socketGiven = true;
        } else if (!arguments.addDataOption(name, value, &error)) {
            return usageError(error);
        }
    }
    if (argc - i < 2)
        return usageError(std::string("CHANNEL and MESSAGE are required (") + kUsage + ")");
    const char* channel = argv[i];
    const char* message = argv[i + 1];
    if (!*channel)
        return usageError("CHANNEL is empty");
    if (socketGiven && socketPath.empty())
        return usageError("--socket names no PATH");
    if (!arguments.addMessageArguments(message, std::vector<std::string>(argv + i + 2, argv + argc), &error))
        return usageError(error);

    const QByteArray& data = arguments.data();
    QCopFrame frame;
    frame.channel = channel;
    frame.message = message;
    frame.data = data;
    std::string encoded;
    if (!frame.encode(&encoded)) {
        fprintf(stderr, "qcop: the message is too large (the limit is %u bytes)\n", unsigned(QCopFrame::kMaxFrameBody));
        return ExitUsage;
    }

    if (!socketGiven) {
        const char* exported = getenv(QCopServer::kSocketVariable);
        if (!exported || !*exported) {
            fprintf(stderr, "qcop: no emulator to send to: %s is not set (use --socket PATH)\n",
                    QCopServer::kSocketVariable);
            return ExitUnreachable;
        }
        socketPath = exported;
    }

    QCopClient client;
    QCString reason;
    if (!client.connectTo(socketPath.c_str(), &reason)) {
        fprintf(stderr, "qcop: cannot reach the emulator at %s: %s\n", socketPath.c_str(), reason.data());
        return ExitUnreachable;
    }
    // Returning before the frame has left would lose it with the socket.
    if (!client.sendToServer(channel, message, data) || !client.flush()) {
        fprintf(stderr, "qcop: the emulator at %s did not take the message\n", socketPath.c_str());
        return ExitUnreachable;
    }
    return ExitOk;
}
