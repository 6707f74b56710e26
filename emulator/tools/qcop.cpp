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
// A message to a channel that nobody listens on is sent all the same (the emulator's
// transcript shows it), and qcop says so.
//
//   qcop --run 'advance 10m'      runs one script command in the running emulator
//   qcop --run - < commands.txt   runs each line of standard input as it comes, one answer each
//
// --run sends the command line on the emulator's own channel "EMU/Control" with a channel of
// this process's to answer on and this process's working directory, which the line's relative
// paths are taken from, and waits for the answer: the command's status and its error
// (messages/ControlProtocol.h). A line is at most ControlProtocol::kMaxLineBytes long.
//
// Exit status: 0 sent (or every command succeeded), 1 no emulator could be reached, 2 a usage
// error, 3 a command failed.

#include "messages/ControlProtocol.h"
#include "messages/QCopArguments.h"
#include "system/CommandLine.h"
#include "system/InstanceNote.h"

#include <NubeskoBuilds.h>

#include <qcopchannel_qws.h>
#include <qcopclient_p.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qcstring.h>
#include <qdatastream.h>
#include <qeventloop.h>
#include <qiodevice.h>
#include <qstring.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitUnreachable = 1, ExitUsage = 2, ExitCommandFailed = 3 };

using ControlProtocol::kMaxLineBytes;
using ControlProtocol::kResultMessage;

struct Settings
{
    std::string socketPath;
    bool socketGiven { false };
    bool help { false };
    bool version { false };
    bool list { false };
    std::string run;            // a command line for the emulator, "-" for standard input's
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
        { "socket", "PATH", "the emulator's socket (default: the environment's NUBESKO_QCOP_SOCKET, else the one "
          "emulator of this user's that answers, at $XDG_RUNTIME_DIR/nubesko/qcop or /tmp/nubesko-UID/qcop, where "
          "the first one listens, or beside it; with several, qcop names them and sends nothing)",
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
        { "run", "LINE",
          "run the script command LINE in the emulator (- for each line of standard input, as it comes) and wait "
          "for its answer; no CHANNEL or MESSAGE then",
          [](Settings& s, const std::string& value, std::string* error) {
              if (value.empty()) {
                  *error = "names no command";
                  return false;
              }
              if (value.size() > kMaxLineBytes) {
                  *error = "the command line is " + std::to_string(value.size()) + " bytes, longer than the limit of "
                      + std::to_string(kMaxLineBytes);
                  return false;
              }
              s.run = value;
              return true;
          } },
        { "list", nullptr,
          "name every emulator of this user's that answers now: its socket, build, plug-in, process and home, one a "
          "line, and exit",
          [](Settings& s, const std::string&, std::string*) { return s.list = true; } },
        { "help", nullptr, "print this manual and exit",
          [](Settings& s, const std::string&, std::string*) { return s.help = true; } },
        { "version", nullptr, "print the version and exit",
          [](Settings& s, const std::string&, std::string*) { return s.version = true; } },
    };
    return rows;
}

const char* const kSynopsis = "qcop [OPTION]... CHANNEL MESSAGE [ARG...]";
const char* const kRunSynopsis = "qcop [--socket PATH] --run LINE|-";

std::string manual()
{
    std::string text = std::string("Usage: ") + kSynopsis + "\n   or: " + kRunSynopsis + "\n"
        + "Send one QCop message to a running nubesko-emu.\n\n"
        + CommandLine::wrap("The message's data is built from the data options, in the order given, then from the "
                            "ARGs: when MESSAGE carries an argument list such as 'activePlugIn(QString)', each ARG "
                            "is written as the type at its position (QString, QCString, int, bool). Options go "
                            "before CHANNEL: from CHANNEL on every word is positional, so that an ARG may look like "
                            "an option; \"--\" ends the options as well.", 0)
        + "\nOptions:\n" + CommandLine::describe(optionTable())
        + "\n"
        + CommandLine::wrap("A message to a channel that nobody listens on is sent all the same, and qcop says so. "
                            "With --run, the command line goes to the emulator's own channel " + std::string(ControlProtocol::kChannel)
                            + ", runs as a line of a script would (its relative paths taken from qcop's working "
                              "directory; a # comment runs nothing), and its answer comes back: nothing and status 0 "
                              "when it did what it says, its error on standard error and status 3 when not. With "
                              "--run -, each line of standard input runs as it comes, and each has one answer on "
                              "standard output: \"ok: LINE\" or \"error: LINE: TEXT\". A line is at most "
                            + std::to_string(kMaxLineBytes) + " bytes.", 0)
        + "\nExit status:\n" + CommandLine::describeEntry("0", "sent; with --run, every command did what it says")
        + CommandLine::describeEntry("1", "no emulator could be reached, or it did not take the message")
        + CommandLine::describeEntry("2", "a mistake on the command line")
        + CommandLine::describeEntry("3", "with --run, a command failed")
        + "\nEnvironment:\n"
        + CommandLine::describeEntry(QCopServer::kSocketVariable,
                                     "the emulator's socket when --socket is not given; the emulator sets it for "
                                     "the processes it starts")
        + "\nExamples:\n"
        + CommandLine::describeEntry("qcop EZX/System LCDOn", "light the phone's display")
        + CommandLine::describeEntry("qcop --qstring Nubesko EZX/HSFRAMEWORK 'deactivePlugIn()'",
                                     "take the plug-in out, as the framework does")
        + CommandLine::describeEntry("qcop --qstring Nubesko EZX/HSFRAMEWORK 'activePlugIn()'",
                                     "start it again")
        + CommandLine::describeEntry("qcop EMU/Control 'run(QString,QString)' 'lcd dim' ''",
                                     "a command line as a bare message, answered nowhere")
        + CommandLine::describeEntry("qcop --run 'advance 30m'", "move the emulator's clock, and wait for the answer")
        + CommandLine::describeEntry("echo 'lcd dim' | qcop --run -", "each line of standard input, one answer each");
    return text;
}

int usageError(const std::string& text)
{
    fprintf(stderr, "qcop: %s\n", text.c_str());
    return ExitUsage;
}

// The channel the emulator answers a command on: this process's own.
class AnswerChannel : public QCopChannel
{
public:
    AnswerChannel()
        : QCopChannel(QCString(("EMU/Answer/" + std::to_string(getpid())).c_str()))
    {
    }
    void receive(const QCString& msg, const QByteArray& data) override
    {
        if (msg != kResultMessage)
            return;
        QByteArray bytes = data;
        QDataStream stream(bytes, IO_ReadOnly);
        Q_INT32 status = 1;
        QString error;
        stream >> status >> error;
        answered = true;
        ok = !stream.hasError() && status == 0;
        text = error.utf8().data() ? error.utf8().data() : "";
        if (stream.hasError())
            text = "the emulator's answer is not an int and a QString";
    }

    bool answered { false };
    bool ok { false };
    std::string text;
};

// Sends one command line and waits for its answer; false when the connection was lost first.
// The line's relative paths are this process's: its working directory goes with it.
bool runCommand(QCopClient& client, AnswerChannel& answer, const std::string& line)
{
    QByteArray data;
    QDataStream stream(data, IO_WriteOnly);
    stream << QString::fromUtf8(line.c_str()) << QString(answer.channel().data());
    char cwd[PATH_MAX];
    const bool here = getcwd(cwd, sizeof cwd) != nullptr;
    if (here)
        stream << QString::fromUtf8(cwd);
    answer.answered = false;
    if (!client.sendToServer(ControlProtocol::kChannel, here ? ControlProtocol::kRunInMessage : ControlProtocol::kRunMessage,
                             data)
        || !client.flush())
        return false;
    // No bound: each command bounds its own wait, and one that opens a modal screen answers
    // once the screen has closed.
    QEventLoop* loop = QEventLoop::instance();
    while (!answer.answered && client.isConnected())
        loop->processEvents(60000);
    return answer.answered;
}

// What the emulator at `socket` wrote of itself beside it ("build gen1", "plug-in Nubesko", ...),
// as one line; empty when there is no such note.
std::string describeInstance(const std::string& socket)
{
    std::string line;
    for (const std::string& fact : InstanceNote::read(socket))
        line += (line.empty() ? "" : ", ") + fact;
    return line;
}

void printInstances(FILE* out, const std::vector<QCString>& sockets)
{
    for (const QCString& socket : sockets) {
        const std::string about = describeInstance(socket.data());
        fprintf(out, "%s%s%s\n", socket.data(), about.empty() ? "" : "  ", about.c_str());
    }
}

enum class LineRead { Line, TooLong, End };

// One line of `input` without its newline, read no further than kMaxLineBytes into it: an
// endless line is found out at the bound, not after memory has run out.
LineRead readLine(FILE* input, std::string* line)
{
    line->clear();
    int c;
    while ((c = getc(input)) != EOF && c != '\n') {
        if (line->size() == kMaxLineBytes)
            return LineRead::TooLong;
        *line += char(c);
    }
    return c == EOF && line->empty() ? LineRead::End : LineRead::Line;
}

int runCommands(QCopClient& client, const std::string& socketPath, const std::string& run)
{
    client.install();
    if (!QCopChannel::isRegistered(ControlProtocol::kChannel)) {
        fprintf(stderr, "qcop: the emulator at %s takes no commands: nobody listens on %s\n", socketPath.c_str(),
                ControlProtocol::kChannel);
        return ExitUnreachable;
    }
    AnswerChannel answer;
    const auto lost = [&socketPath] {
        fprintf(stderr, "qcop: the emulator at %s went away before it answered\n", socketPath.c_str());
        return ExitUnreachable;
    };
    if (run != "-") {
        if (!runCommand(client, answer, run))
            return lost();
        if (answer.ok)
            return ExitOk;
        fprintf(stderr, "qcop: %s\n", CommandLine::failureText(run, answer.text).c_str());
        return ExitCommandFailed;
    }
    int code = ExitOk;
    std::string line;
    for (int number = 1;; ++number) {
        const LineRead read = readLine(stdin, &line);
        if (read == LineRead::End)
            break;
        if (read == LineRead::TooLong) {
            // A stream that holds such a line is no list of commands; its rest is not read.
            printf("error: line %d is longer than the limit of %zu bytes\n", number, kMaxLineBytes);
            fflush(stdout);
            return ExitCommandFailed;
        }
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (!runCommand(client, answer, line))
            return lost();
        if (answer.ok) {
            printf("ok: %s\n", line.c_str());
        } else {
            printf("error: %s\n", CommandLine::failureText(line, answer.text).c_str());
            code = ExitCommandFailed;
        }
        fflush(stdout);
    }
    return code;
}

// The message the positional words name, its ARGs written into `arguments`: ExitOk, or the
// status of a usage error said.
int checkMessage(const std::vector<std::string>& positional, QCopArguments& arguments)
{
    if (positional.size() < 2)
        return usageError(std::string("CHANNEL and MESSAGE are required (") + kSynopsis + ", or " + kRunSynopsis + ")");
    if (positional[0].empty())
        return usageError("CHANNEL is empty");
    std::string error;
    if (!arguments.addMessageArguments(positional[1], std::vector<std::string>(positional.begin() + 2, positional.end()),
                                       &error))
        return usageError(error);
    QCopFrame frame;
    frame.channel = positional[0].c_str();
    frame.message = positional[1].c_str();
    frame.data = arguments.data();
    std::string encoded;
    if (!frame.encode(&encoded)) {
        fprintf(stderr, "qcop: the message is too large (the limit is %u bytes)\n", unsigned(QCopFrame::kMaxFrameBody));
        return ExitUsage;
    }
    return ExitOk;
}

// The emulator's socket: --socket's, else the one the environment names, else the user's
// default place. False once it is said that there is none.
bool findSocket(const Settings& settings, std::string* socketPath)
{
    *socketPath = settings.socketPath;
    if (settings.socketGiven)
        return true;
    const char* exported = getenv(QCopServer::kSocketVariable);
    if (exported && *exported) {
        *socketPath = exported;
        return true;
    }
    // The one emulator that answers, wherever it listens; with several, which one is the
    // user's to say.
    const std::vector<QCString> live = QCopClient::liveSockets();
    if (live.size() > 1) {
        fprintf(stderr, "qcop: %zu emulators answer; name one with --socket PATH:\n", live.size());
        printInstances(stderr, live);
        return false;
    }
    QCString refusal;
    const QCString fallback = live.size() == 1 ? live.front() : QCopClient::defaultSocketPath(&refusal);
    if (fallback.isNull()) {
        fprintf(stderr, "qcop: no emulator to send to: %s (use --socket PATH)\n", refusal.data());
        return false;
    }
    *socketPath = fallback.data();
    return true;
}

// Sends one message and says whether anybody listens on its channel.
int sendMessage(QCopClient& client, const std::string& socketPath, const char* channel, const char* message,
                const QByteArray& data)
{
    // Asked before the send, so that the answer is not about a channel that the message
    // itself made someone open.
    const bool heard = client.isRegistered(channel);
    // Returning before the frame has left would lose it with the socket.
    if (!client.sendToServer(channel, message, data) || !client.flush()) {
        fprintf(stderr, "qcop: the emulator at %s did not take the message\n", socketPath.c_str());
        return ExitUnreachable;
    }
    if (!heard)
        fprintf(stderr, "qcop: nobody listens on %s; the message was sent all the same\n", channel);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::vector<std::string> positional;
    std::string error;
    if (!CommandLine::parseToolArguments(argc, argv, optionTable(), settings, &positional, &error))
        return usageError(error);
    if (settings.help) {
        fputs(manual().c_str(), stdout);
        return ExitOk;
    }
    if (settings.version) {
        printf("qcop (Nubesko) %s\n", NUBESKO_VERSION);
        return ExitOk;
    }
    if (settings.list) {
        const std::vector<QCString> sockets = QCopClient::liveSockets();
        if (sockets.empty()) {
            fprintf(stderr, "qcop: no emulator of this user's answers\n");
            return ExitUnreachable;
        }
        printInstances(stdout, sockets);
        return ExitOk;
    }
    QCopArguments& arguments = *settings.arguments;
    const bool running = !settings.run.empty();
    if (running && (!positional.empty() || arguments.data().size() > 0))
        return usageError("--run takes no CHANNEL, MESSAGE or data options: the command line is all it sends");
    if (!running) {
        const int checked = checkMessage(positional, arguments);
        if (checked != ExitOk)
            return checked;
    }
    std::string socketPath;
    if (!findSocket(settings, &socketPath))
        return ExitUnreachable;
    QCopClient client;
    QCString reason;
    if (!client.connectTo(socketPath.c_str(), &reason)) {
        fprintf(stderr, "qcop: cannot reach the emulator at %s: %s\n", socketPath.c_str(), reason.data());
        return ExitUnreachable;
    }
    if (running)
        return runCommands(client, socketPath, settings.run);
    return sendMessage(client, socketPath, positional[0].c_str(), positional[1].c_str(), arguments.data());
}
