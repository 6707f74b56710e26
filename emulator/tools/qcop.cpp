// qcop: sends one QCop message to a running emulator.
//
//   qcop [--socket PATH] [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]
//
// The emulator is found through NUBESKO_QCOP_SOCKET, which it exports to the processes it
// starts, else at this user's default place, where an emulator listens unless another one
// was there first; --socket names any other socket.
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

#include "system/CommandLine.h"
#include "framework/QCopArguments.h"

#include <NubeskoBuilds.h>

#include <qcopclient_p.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qcstring.h>
#include <qstring.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitUnreachable = 1, ExitUsage = 2 };

struct Settings
{
    std::string socketPath;
    bool socketGiven { false };
    bool help { false };
    bool version { false };
    // The data options append to it in their order.
    std::unique_ptr<QCopArguments> arguments { new QCopArguments };
};

bool addData(Settings& settings, const char* option, const std::string& value, std::string* error)
{
    return settings.arguments->addDataOption(option, value, error);
}

const std::vector<CommandLine::Option<Settings>>& optionTable()
{
    static const std::vector<CommandLine::Option<Settings>> rows = {
        { "socket", "PATH", "the emulator's socket (default: the environment's NUBESKO_QCOP_SOCKET, else "
          "$XDG_RUNTIME_DIR/nubesko/qcop or /tmp/nubesko-UID/qcop, where the first emulator listens)",
          [](Settings& s, const std::string& value, std::string* error) {
              if (value.empty()) {
                  *error = "names no PATH";
                  return false;
              }
              s.socketPath = value;
              s.socketGiven = true;
              return true;
          } },
        { "hex", "HEX", "append these bytes to the data (two hex digits each, - for none)",
          [](Settings& s, const std::string& value, std::string* error) { return addData(s, "--hex", value, error); } },
        { "qstring", "TEXT", "append TEXT as a QDataStream QString",
          [](Settings& s, const std::string& value, std::string* error) { return addData(s, "--qstring", value, error); } },
        { "help", nullptr, "print this manual and exit",
          [](Settings& s, const std::string&, std::string*) { return s.help = true; } },
        { "version", nullptr, "print the version and exit",
          [](Settings& s, const std::string&, std::string*) { return s.version = true; } },
    };
    return rows;
}

const char* const kSynopsis = "qcop [OPTION]... CHANNEL MESSAGE [ARG...]";

std::string manual()
{
    std::string text = std::string("Usage: ") + kSynopsis + "\n"
        + "Send one QCop message to a running nubesko-emu.\n\n"
        + CommandLine::wrap("The message's data is built from the data options, in the order given, then from the "
                            "ARGs: when MESSAGE carries an argument list such as 'activePlugIn(QString)', each ARG "
                            "is written as the type at its position (QString, QCString, int, bool). Options go "
                            "before CHANNEL: from CHANNEL on every word is positional, so that an ARG may look like "
                            "an option; \"--\" ends the options as well.", 0)
        + "\nOptions:\n" + CommandLine::describe(optionTable())
        + "\nExit status:\n" + CommandLine::describeEntry("0", "sent")
        + CommandLine::describeEntry("1", "no emulator could be reached, or it did not take the message")
        + CommandLine::describeEntry("2", "a mistake on the command line")
        + "\nEnvironment:\n"
        + CommandLine::describeEntry(QCopServer::kSocketVariable,
                                     "the emulator's socket when --socket is not given; the emulator sets it for "
                                     "the processes it starts")
        + "\nExamples:\n"
        + "  qcop EZX/System LCDOn\n"
        + "  qcop --qstring Nubesko EZX/HSFRAMEWORK 'deactivePlugIn()'\n"
        + "  qcop EZX/HSFRAMEWORK 'activePlugIn(QString)' Nubesko\n";
    return text;
}

int usageError(const std::string& text)
{
    fprintf(stderr, "qcop: %s\n", text.c_str());
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::vector<std::string> positional;
    std::string error;
    if (!CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc), optionTable(),
                            CommandLine::Positionals::AfterOptions, settings, &positional, &error))
        return usageError(error);
    if (settings.help) {
        fputs(manual().c_str(), stdout);
        return ExitOk;
    }
    if (settings.version) {
        printf("qcop (Nubesko) %s\n", NUBESKO_VERSION);
        return ExitOk;
    }
    QCopArguments& arguments = *settings.arguments;
    std::string socketPath = settings.socketPath;
    const bool socketGiven = settings.socketGiven;
    if (positional.size() < 2)
        return usageError(std::string("CHANNEL and MESSAGE are required (") + kSynopsis + ")");
    const char* channel = positional[0].c_str();
    const char* message = positional[1].c_str();
    if (!*channel)
        return usageError("CHANNEL is empty");
    if (!arguments.addMessageArguments(message, std::vector<std::string>(positional.begin() + 2, positional.end()), &error))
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
        if (exported && *exported) {
            socketPath = exported;
        } else {
            QCString refusal;
            const QCString fallback = QCopClient::defaultSocketPath(&refusal);
            if (fallback.isNull()) {
                fprintf(stderr, "qcop: no emulator to send to: %s (use --socket PATH)\n", refusal.data());
                return ExitUnreachable;
            }
            socketPath = fallback.data();
        }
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
