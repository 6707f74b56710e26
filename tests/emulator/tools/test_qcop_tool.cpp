// The qcop tool against a QCop server of the test's own: where it finds the emulator, its
// mistakes in one line, and the data it writes for typed arguments. What it does against a
// running emulator (--run) is in tests/emulator/test_control.cpp.

#include "qcop_ipc_processes.h"
#include "qcop_ipc_support.h"
#include "tempdir.h"

#include <qcopserver.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

#include <gtest/gtest.h>

#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace qcoptest;

namespace {

// Each test runs the tool as a separate process and judges it from outside, by its exit status,
// its standard error and what a recorder on the channel receives.
class QcopTool : public ::testing::Test
{
protected:
    // The tests wait for another process, which runs in real time, so the event loop's clock is
    // set to real time before each one.
    void SetUp() override { QEventLoop::instance()->setClockMode(QEventLoop::Real); }
};

// Without --socket and outside the emulator's processes, the tool looks at the default place.
TEST_F(QcopTool, QcopToolFindsTheEmulatorAtTheDefaultPlace)
{
    // Declared before the server, so it is in place when the server chooses its default place and
    // is destroyed only after the server is gone.
    PrivateRuntime runtime;
    QCopServer server(QCopServer::Place::UserDefault);
    // If the server is not at the default place the tool has nothing to find there, so the test
    // stops here and prints the server's reasons.
    ASSERT_TRUE(server.isAtDefault()) << server.errorString().data() << server.defaultRefusal().data();
    Recorder system("EZX/System");
    // The null value takes the variable out of the tool's environment, which with no --socket
    // leaves only the default place to look at.
    Process qcop({ QCOP_TOOL, "EZX/System", "LCDOn" }, { { "NUBESKO_QCOP_SOCKET", nullptr } });
    ASSERT_TRUE(waitUntil([&] { return qcop.poll(); }));
    EXPECT_EQ(qcop.wait(), 0) << qcop.stderrText();
    // An exit status of 0 does not show that the message has reached the recorder, so its arrival
    // is waited for separately.
    EXPECT_TRUE(waitUntil([&] { return system.has("LCDOn"); }));
}

TEST_F(QcopTool, QcopToolWithoutEmulatorFailsWithOneLine)
{
    // A socket file that nobody listens on any more: the connection is refused.
    const TempDir directory("qcop-test-stale-");
    const std::string stale = directory.path("socket");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most size - 1 bytes are copied, so the path stays terminated.
    // It must fit in sun_path: a longer one would be cut, and the file bound would not be the one
    // named by stale.
    strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // There was no listen(), and closing a bound Unix socket leaves its file behind. A later
    // connect therefore finds the file but is refused, which is a different error from a missing
    // file.
    close(fd);

    // The default place in a runtime directory of this test's, where no emulator runs.
    const TempDir runtimeDirectory("qcop-test-xdg-");
    const char* runtime = runtimeDirectory.root().c_str();
    const std::string defaultSocket = runtimeDirectory.path("nubesko/qcop");
    const TempDir elsewhere("qcop-test-elsewhere-");
    const TempDir plantedDirectory("qcop-test-planted-");
    const char* planted = plantedDirectory.root().c_str();
    // The link leads to a directory that exists, so the complaint expected is about the link
    // itself and not about a missing target.
    ASSERT_EQ(symlink(elsewhere.root().c_str(), plantedDirectory.path("nubesko").c_str()), 0);

    // A null variable means the tool runs without NUBESKO_QCOP_SOCKET; expected is a piece of text
    // that its error line must contain.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* variable;
        const char* expected;
        const char* runtime;
    } rows[] = {
        { "nothing at the default place", { QCOP_TOOL, "EZX/System", "LCDOn" }, nullptr, defaultSocket.c_str(), runtime },
        { "the default directory is a symbolic link", { QCOP_TOOL, "EZX/System", "LCDOn" }, nullptr, "symbolic link", planted },
        { "socket missing", { QCOP_TOOL, "--socket", "/nonexistent/socket", "EZX/System", "LCDOn" }, nullptr, "/nonexistent/socket", runtime },
        { "variable names a missing socket", { QCOP_TOOL, "EZX/System", "LCDOn" }, "/nonexistent/socket", "/nonexistent/socket", runtime },
        { "connection refused", { QCOP_TOOL, "--socket", stale, "EZX/System", "LCDOn" }, nullptr, "refused", runtime },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The runtime directory is set for every row, also where a socket is named, so a tool that
        // wrongly fell back to the default place would still not reach an emulator of the user's.
        Process qcop(row.args, { { "NUBESKO_QCOP_SOCKET", row.variable }, { "XDG_RUNTIME_DIR", row.runtime } });
        // Status 1 means that the emulator could not be reached; mistakes in the command line give
        // 2, as the next test checks.
        EXPECT_EQ(qcop.wait(), 1);
        EXPECT_EQ(qcop.stderrLines(), 1) << qcop.stderrText();
        EXPECT_NE(qcop.stderrText().find(row.expected), std::string::npos) << qcop.stderrText();
    }
}

TEST_F(QcopTool, QcopToolRejectsUsageErrors)
{
    // The args leave out the tool's own path, which the loop puts in front. The int out of range
    // is 4294967296, or 2 to the power 32: cut to 32 bits it would pass as 0, so the tool has to
    // refuse it and not wrap it.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* expected;
    } rows[] = {
        { "no arguments", {}, "CHANNEL and MESSAGE" },
        { "channel only", { "EZX/System" }, "CHANNEL and MESSAGE" },
        { "empty channel", { "", "LCDOn" }, "CHANNEL is empty" },
        { "missing argument", { "EZX/HSFRAMEWORK", "activePlugIn(QString)" }, "takes 1 argument(s), 0 given" },
        { "argument too many", { "EZX/System", "LCDOn", "extra" }, "takes 0 argument(s), 1 given" },
        { "unsupported type", { "test/x", "msg(double)", "1.5" }, "'double' is not supported" },
        { "not an int", { "test/x", "msg(int)", "12abc" }, "argument 1 '12abc' is not an int" },
        { "int out of range", { "test/x", "msg(int)", "4294967296" }, "is not an int" },
        { "not a bool", { "test/x", "msg(QString,bool)", "a", "yes" }, "argument 2 'yes' is not a bool" },
        { "broken argument list", { "test/x", "msg(int", "1" }, "not of the form" },
        { "empty type", { "test/x", "msg(int,)", "1" }, "empty argument type" },
        { "unknown option", { "--sock", "/x", "test/x", "m" }, "unknown option --sock" },
        { "socket without path", { "--socket" }, "--socket needs PATH" },
        { "qstring without text", { "--qstring" }, "--qstring needs TEXT" },
        { "odd hex digits", { "--hex", "abc", "test/x", "m" }, "bad payload 'abc'" },
        { "not hex", { "--hex", "0g", "test/x", "m" }, "bad payload '0g'" },
        { "data option after MESSAGE", { "EZX/HSFRAMEWORK", "deactivePlugIn()", "--qstring", "Nubesko" },
          "options go before CHANNEL" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args { QCOP_TOOL };
        args.insert(args.end(), row.args.begin(), row.args.end());
        // No socket exists at this path. A tool that connected before checking its arguments would
        // end with 1 and a connection error, so the 2 expected below also shows that the check
        // comes first.
        Process qcop(args, { { "NUBESKO_QCOP_SOCKET", "/nonexistent/socket" } });
        EXPECT_EQ(qcop.wait(), 2);
        EXPECT_EQ(qcop.stderrLines(), 1) << qcop.stderrText();
        EXPECT_NE(qcop.stderrText().find(row.expected), std::string::npos) << qcop.stderrText();
    }
}

TEST_F(QcopTool, QcopToolWritesArgumentsByTheirTypes)
{
    QCopServer server;
    ASSERT_TRUE(server.isListening());

    // The expected bytes for the row with every type, written by Qt's own stream so that they
    // follow its format. The bools go in as one byte each, 1 for "true" and 0 for "0".
    QByteArray mixed;
    {
        // The stream lives in a block of its own, so it is finished with the array before the rows
        // read it.
        QDataStream stream(mixed, IO_WriteOnly);
        // The literal is split before the "e" because that letter is also a hex digit and would
        // otherwise be taken into the \x9f escape.
        stream << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e") << QCString("bytes") << Q_INT32(-42) << Q_INT8(1) << Q_INT8(0);
    }
    // data is a std::string because payloads hold zero bytes, and a literal with such bytes needs
    // its length given. The last row's 10 bytes are 00 ff from --hex, four zero bytes for the
    // empty QString, nothing from --hex=-, and ff ff ff d6 for the int -42.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* channel;
        const char* message;
        std::string data;
    } rows[] = {
        { "plain message", { "EZX/System", "LCDOn" }, "EZX/System", "LCDOn", "" },
        { "the framework's payload", { "EZX/HSFRAMEWORK", "activePlugIn(QString)", "Nubesko" }, "EZX/HSFRAMEWORK",
          "activePlugIn(QString)", std::string(reinterpret_cast<const char*>(kNubeskoPayload), sizeof kNubeskoPayload) },
        { "every type", { "test/typed", "msg(QString, QCString,int,bool,bool)", "Gr\xc3\xbc\xc3\x9f" "e", "bytes", "-42", "true", "0" },
          "test/typed", "msg(QString, QCString,int,bool,bool)", bytesOf(mixed) },
        { "empty argument list", { "test/typed", "msg()" }, "test/typed", "msg()", "" },
        { "the framework's payload as a data option", { "--qstring", "Nubesko", "EZX/HSFRAMEWORK", "deactivePlugIn()" },
          "EZX/HSFRAMEWORK", "deactivePlugIn()", std::string(reinterpret_cast<const char*>(kNubeskoPayload), sizeof kNubeskoPayload) },
        // Data options append in their order, before the typed ARGs; an ARG may look like an option.
        { "data options, then ARGs", { "--hex", "00FF", "--qstring=", "--hex=-", "test/typed", "msg(int)", "-42" },
          "test/typed", "msg(int)", std::string("\x00\xff\x00\x00\x00\x00\xff\xff\xff\xd6", 10) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The recorder must exist before the tool starts, or the message could arrive with nobody
        // listening. A new one for each row keeps an earlier row's message from being counted.
        Recorder channel(row.channel);
        std::vector<std::string> args { QCOP_TOOL };
        args.insert(args.end(), row.args.begin(), row.args.end());
        // The environment is passed on unchanged here, so the tool finds the server through what
        // it inherits from this process.
        Process qcop(args);
        EXPECT_EQ(qcop.wait(), 0) << qcop.stderrText();
        // This has to be an ASSERT: the next line dereferences the message found, which needs it
        // to have arrived.
        ASSERT_TRUE(waitUntil([&] { return channel.has(row.message); }));
        EXPECT_EQ(bytesOf(channel.find(row.message)->data), row.data);
    }

    // --socket reaches the server from a shell that does not carry the variable.
    Recorder system("EZX/System");
    // With the variable removed, the path after --socket is what leads the tool to this server.
    Process qcop({ QCOP_TOOL, "--socket", server.socketPath().data(), "EZX/System", "showWallPaper" },
                 { { "NUBESKO_QCOP_SOCKET", nullptr } });
    EXPECT_EQ(qcop.wait(), 0) << qcop.stderrText();
    EXPECT_TRUE(waitUntil([&] { return system.has("showWallPaper"); }));
}

} // namespace
