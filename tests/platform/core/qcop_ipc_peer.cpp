// A second process for the inter-process QCop tests. It uses QCopChannel's public API only and
// finds the server through the environment, as a process started by the emulator does.
//
//   qcop_ipc_peer payload      send "deactivePlugIn()" with the plug-in name on EZX/HSFRAMEWORK
//   qcop_ipc_peer echo         listen on test/peer: answer "ping" with "pong" (same data) and
//                              "registered" (isRegistered of test/server and test/nobody as
//                              Q_INT8s) on test/server; exit on "quit"; announce with "ready"
//   qcop_ipc_peer fallback     send to its own channel and expect it back (no server reachable)
//
// Exit status 0 on success; 1 on a failure, with a line on stderr.

#include "qcop_ipc_support.h"

#include <qcopchannel_qws.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

#include <stdio.h>
#include <string.h>

using namespace qcoptest;

namespace {

int fail(const char* what)
{
    fprintf(stderr, "qcop_ipc_peer: %s\n", what);
    return 1;
}

int payload()
{
    QByteArray data;
    {
        QDataStream stream(data, IO_WriteOnly);
        stream << QString("Nubesko");
    }
    if (!QCopChannel::send("EZX/HSFRAMEWORK", "deactivePlugIn()", data))
        return fail("send failed");
    // The answer comes after the server has read everything sent before the question.
    QCopChannel::isRegistered("test/sync");
    return 0;
}

int echo()
{
    Recorder peer("test/peer");
    QCopChannel::send("test/server", "ready");
    size_t served = 0;
    for (;;) {
        if (!waitUntil([&] { return peer.messages.size() > served; }))
            return fail("no message from the server");
        Message m = peer.messages[served++];
        if (m.msg == "quit")
            return 0;
        if (m.msg == "ping") {
            QCopChannel::send("test/server", "pong", m.data);
            QByteArray answers;
            {
                QDataStream stream(answers, IO_WriteOnly);
                stream << Q_INT8(QCopChannel::isRegistered("test/server"))
                       << Q_INT8(QCopChannel::isRegistered("test/nobody"));
            }
            QCopChannel::send("test/server", "registered", answers);
        }
    }
}

int fallback()
{
    Recorder self("test/self");
    QCopChannel::send("test/self", "hello");
    if (!self.messages.empty())
        return fail("delivered during send");
    if (!waitUntil([&] { return self.has("hello"); }, 5000))
        return fail("message to its own channel not delivered");
    if (!QCopChannel::isRegistered("test/self") || QCopChannel::isRegistered("test/other"))
        return fail("wrong isRegistered answers");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "payload") == 0)
        return payload();
    if (argc == 2 && strcmp(argv[1], "echo") == 0)
        return echo();
    if (argc == 2 && strcmp(argv[1], "fallback") == 0)
        return fallback();
    return fail("usage: qcop_ipc_peer payload|echo|fallback");
}
