// qcop: sends one QCop message to a running emulator.
//
//   qcop [--socket PATH] CHANNEL MESSAGE [ARG...]
//
// The emulator is found through NUBESKO_QCOP_SOCKET, which it exports to the processes it
// starts; --socket names the socket for a shell that is not one of them. MESSAGE may carry an
// argument list, e.g. 'activePlugIn(QString)': each ARG is then written into the message's data
// with QDataStream as the type at its position (QString, QCString, int, bool).
//
// Exit status: 0 sent, 1 no emulator could be reached, 2 a usage error.

#include <qcopclient_p.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qcstring.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitUnreachable = 1, ExitUsage = 2 };

const char* const kUsage = "usage: qcop [--socket PATH] CHANNEL MESSAGE [ARG...]";

int usageError(const std::string& text)
{
    fprintf(stderr, "qcop: %s\n", text.c_str());
    return ExitUsage;
}

std::string trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The argument types named in MESSAGE's parentheses; false with `error` set when MESSAGE is
// not of the form name or name(type,...).
bool parseSignature(const std::string& message, std::vector<std::string>* types, std::string* error)
{
    size_t open = message.find('(');
    if (open == std::string::npos) {
        if (message.find(')') != std::string::npos) {
            *error = "MESSAGE '" + message + "' has ')' without '('";
            return false;
        }
        return true;
    }
    if (open == 0 || message.back() != ')' || message.find('(', open + 1) != std::string::npos
        || message.find(')') != message.size() - 1) {
        *error = "MESSAGE '" + message + "' is not of the form name(type,...)";
        return false;
    }
    std::string list = trimmed(message.substr(open + 1, message.size() - open - 2));
    if (list.empty())
        return true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string type = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (type.empty()) {
            *error = "MESSAGE '" + message + "' has an empty argument type";
            return false;
        }
        types->push_back(type);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// Writes `value` as `type`; false with `error` set for an unsupported type or a bad value.
bool writeArgument(QDataStream& stream, const std::string& type, const char* value, int position, std::string* error)
{
    std::string where = "argument " + std::to_string(position) + " '" + value + "'";
    if (type == "QString") {
        stream << QString::fromLocal8Bit(value);
    } else if (type == "QCString") {
        stream << QCString(value);
    } else if (type == "int") {
        char* end = nullptr;
        errno = 0;
        long number = strtol(value, &end, 10);
        if (errno != 0 || end == value || *end != '\0' || number < -2147483648L || number > 2147483647L) {
            *error = where + " is not an int";
            return false;
        }
        stream << Q_INT32(number);
    } else if (type == "bool") {
        bool truth;
        if (strcmp(value, "true") == 0 || strcmp(value, "1") == 0)
            truth = true;
        else if (strcmp(value, "false") == 0 || strcmp(value, "0") == 0)
            truth = false;
        else {
            *error = where + " is not a bool (true, false, 1 or 0)";
            return false;
        }
        // Qt 2's stream format has no bool of its own: it travels as an 8-bit integer.
        stream << Q_INT8(truth ? 1 : 0);
    } else {
        *error = "argument type '" + type + "' is not supported (QString, QCString, int, bool)";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string socketPath;
    bool socketGiven = false;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            printf("%s\n", kUsage);
            return ExitOk;
        }
        if (strcmp(arg, "--socket") == 0) {
            if (i + 1 >= argc)
                return usageError("option --socket needs a PATH");
            socketPath = argv[++i];
            socketGiven = true;
        } else if (strncmp(arg, "--socket=", 9) == 0) {
            socketPath = arg + 9;
            socketGiven = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usageError(std::string("unknown option ") + arg);
        } else {
            break;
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

    std::vector<std::string> types;
    std::string error;
    if (!parseSignature(message, &types, &error))
        return usageError(error);
    int given = argc - i - 2;
    if (given != int(types.size())) {
        return usageError("MESSAGE '" + std::string(message) + "' takes " + std::to_string(types.size())
                          + " argument(s), " + std::to_string(given) + " given");
    }

    QByteArray data;
    {
        QDataStream stream(data, IO_WriteOnly);
        for (int n = 0; n < given; ++n) {
            if (!writeArgument(stream, types[size_t(n)], argv[i + 2 + n], n + 1, &error))
                return usageError(error);
        }
    }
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
