// QCop between processes: the server in this process, clients in other processes (the peer
// program) or raw sockets that speak the wire format by hand. The qcop tool is tested with the
// emulator's tools (tests/emulator/tools/test_qcop_tool.cpp).

#include "childprocess.h"
#include "otheruser.h"
#include "plantings.h"
#include "qcop_ipc_processes.h"
#include "qcop_ipc_support.h"
#include "qcopframes.h"
#include "tempdir.h"

#include <PathParts.h>
#include <PrivateTmp.h>

#include <qcopchannel_qws.h>
#include <qcopclient_p.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qdatastream.h>
#include <qiodevice.h>
#include <qstring.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace qcoptest;

namespace {

// ---- warnings -----------------------------------------------------------------------------

std::vector<std::string>* g_warnings = nullptr;

// The handler is a plain function without a context pointer, so it finds the lines through the
// global. Messages of other types are dropped while it is installed.
void collectWarning(QtMsgType type, const char* text)
{
    if (type == QtWarningMsg && g_warnings)
        g_warnings->push_back(text);
}

// Collects qWarning output while it lives.
class WarningCapture
{
public:
    // The target is set before the handler is installed, and the destructor goes the other way
    // round, so the handler has a valid list whenever it is called. Captures must not be nested:
    // the end of the inner one clears the global for the outer one too.
    WarningCapture()
    {
        g_warnings = &lines;
        m_previous = qInstallMsgHandler(collectWarning);
    }
    ~WarningCapture()
    {
        qInstallMsgHandler(m_previous);
        g_warnings = nullptr;
    }
    // The number of lines that contain the part, not the number of times it occurs.
    int count(const char* part) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> lines;

private:
    QtMsgHandler m_previous { nullptr };
};

// ---- raw clients --------------------------------------------------------------------------

sockaddr_un unixAddress(const char* path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

int rawConnect(const char* path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket listening at `path` that nobody serves, with room for `backlog` waiting
// connections; -1 when it cannot be set up.
int rawListen(const char* path, int backlog)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void writeAll(int fd, const std::string& bytes)
{
    // Expects a single send() to take everything. MSG_NOSIGNAL turns a connection closed by the
    // server into a failed check, where SIGPIPE would end the test program. The assertion is why
    // the function returns void.
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// The length with its highest byte first: 13 becomes 00 00 00 0D.
std::string lengthPrefix(Q_UINT32 size)
{
    return std::string { char(size >> 24), char(size >> 16), char(size >> 8), char(size) };
}

// A frame body written field by field, for frames that encode() would refuse to make.
std::string rawFrame(Q_UINT8 type, const char* channel, const char* msg, const std::string& extra = "")
{
    // The fields go in the order type, channel, message, data, here with no data. `extra` follows
    // the last field and is counted in the length, so the frame's border is right while the body
    // is too long.
    QByteArray body;
    {
        QDataStream stream(body, IO_WriteOnly);
        stream << type << QCString(channel) << QCString(msg) << QByteArray();
    }
    std::string b = bytesOf(body) + extra;
    return lengthPrefix(Q_UINT32(b.size())) + b;
}

// Whether the server has closed the connection: end of file or a reset, without blocking.
bool closedByPeer(int fd)
{
    // An open connection with nothing to read gives EAGAIN and counts as not closed. A waiting
    // byte is taken out of the stream, so this is for connections on which no frame is expected.
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Reads whole frames sent to a raw client, without blocking.
std::vector<QCopFrame> readFrames(int fd, std::string* buffer)
{
    // Takes what has arrived and returns the frames that are complete. The rest of a partial frame
    // stays in the caller's buffer, so the same buffer must be passed on the next call. End of
    // file and "nothing there yet" look the same to the caller, and so do a partial and a broken
    // frame.
    char chunk[65536];
    ssize_t n;
    while ((n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
        buffer->append(chunk, size_t(n));
    std::vector<QCopFrame> frames;
    QCopFrame f;
    QCString error;
    while (QCopFrame::take(buffer, QCopFrame::ToClient, &f, &error) == QCopFrame::Complete)
        frames.push_back(f);
    return frames;
}

// Other processes take real time, and the loop is shared with tests that leave it on the virtual
// clock, so the clock is set for each test.
class QCopIpcTest : public ::testing::Test
{
protected:
    void SetUp() override { QEventLoop::instance()->setClockMode(QEventLoop::Real); }
};

// ---- the wire format ----------------------------------------------------------------------

TEST_F(QCopIpcTest, FrameSurvivesByteByByteArrival)
{
    QByteArray data;
    data.duplicate(reinterpret_cast<const char*>(kNubeskoPayload), sizeof kNubeskoPayload);
    std::string whole = encodedFrame(QCopFrame::Deliver, "EZX/HSFRAMEWORK", "activePlugIn()", data);

    std::string buffer;
    QCopFrame f;
    QCString error;
    for (size_t i = 0; i + 1 < whole.size(); ++i) {
        buffer += whole[i];
        ASSERT_EQ(QCopFrame::take(&buffer, QCopFrame::ToClient, &f, &error), QCopFrame::Incomplete) << "byte " << i;
    }
    buffer += whole.back();
    ASSERT_EQ(QCopFrame::take(&buffer, QCopFrame::ToClient, &f, &error), QCopFrame::Complete);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(f.type, QCopFrame::Deliver);
    EXPECT_EQ(f.channel, "EZX/HSFRAMEWORK");
    EXPECT_EQ(f.message, "activePlugIn()");
    EXPECT_EQ(bytesOf(f.data), bytesOf(data));
}

TEST_F(QCopIpcTest, OversizedMessageIsRefusedByTheEncoder)
{
    // The data alone has the size of the largest body. With the type, the names and the lengths in
    // front, the body is over the limit.
    QByteArray big(int(QCopFrame::kMaxFrameBody));
    QCopFrame f;
    f.channel = "test/big";
    f.data = big;
    std::string out = "x";
    EXPECT_FALSE(f.encode(&out));
    // A refused frame must leave the output as it was, because frames already waiting there would
    // otherwise be followed by a broken one.
    EXPECT_EQ(out, "x");
}

// ---- the server's runtime directory --------------------------------------------------------

TEST_F(QCopIpcTest, ServerLivesInAPrivateDirectoryAndCleansUp)
{
    char base[] = "/tmp/qcop-test-runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(base));
    const char* saved = getenv("XDG_RUNTIME_DIR");
    std::string savedValue = saved ? saved : "";

    struct Row {
        const char* name;
        const char* runtime;
        std::string expectedPrefix;
    } rows[] = {
        { "runtime directory set", base, std::string(base) + "/nubesko/qcop-" },
        { "runtime directory missing", "/nonexistent/runtime", "/tmp/nubesko-" + std::to_string(getuid()) + "/qcop-" },
        { "runtime directory that others may write to", "/tmp", "/tmp/nubesko-" + std::to_string(getuid()) + "/qcop-" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("XDG_RUNTIME_DIR", row.runtime, 1);
        std::string path, directory;
        {
            QCopServer server;
            ASSERT_TRUE(server.isListening()) << server.errorString().data();
            path = server.socketPath().data();
            directory = directoryOf(path);
            EXPECT_EQ(path.compare(0, row.expectedPrefix.size(), row.expectedPrefix), 0) << path;
            ASSERT_NE(getenv("NUBESKO_QCOP_SOCKET"), nullptr);
            EXPECT_EQ(path, getenv("NUBESKO_QCOP_SOCKET"));
            struct stat info;
            ASSERT_EQ(stat(directory.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, getuid());
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            EXPECT_TRUE(S_ISSOCK(info.st_mode));
        }
        struct stat info;
        EXPECT_NE(stat(path.c_str(), &info), 0);
        EXPECT_NE(stat(directory.c_str(), &info), 0);
        EXPECT_EQ(getenv("NUBESKO_QCOP_SOCKET"), nullptr);
        // The per-user directory above stays for the next server.
        const std::string runtime = directoryOf(directory);
        ASSERT_EQ(lstat(runtime.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    rmdir((std::string(base) + "/nubesko").c_str());
    if (saved)
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    rmdir(base);
}

// Runs `body` in a child process, as a user whom file modes bind (nobody, when this is root):
// what it returns, as text, or "cannot become uid N"; empty when it did not answer in time.
std::string runAsPlainUser(const std::function<int()>& body)
{
    ChildTask child;
    if (!child.start([&body] { return std::to_string(body()); }, ChildTask::Stay::No,
                     getuid() == 0 ? kNobody : uid_t(-1)))
        return "cannot fork";
    const std::string answer = child.answer();
    child.release();
    return answer;
}

// bind() would make the socket with the umask's mode, which may leave out the owner's write
// bit that a connect needs; mkdir() the same for the directories.
TEST_F(QCopIpcTest, OwnUserConnectsWhateverTheUmask)
{
    if (getuid() == 0 && !canActAsOtherUsers())
        GTEST_SKIP() << "root without its capabilities cannot become a user whom modes bind";
    for (QCopServer::Place place : { QCopServer::Place::Fresh, QCopServer::Place::UserDefault })
    for (mode_t mask : { 0222, 0277, 0077 }) {
        SCOPED_TRACE(std::string(place == QCopServer::Place::Fresh ? "fresh" : "default") + ", umask 0"
                     + std::to_string(mask >> 6) + std::to_string((mask >> 3) & 7) + std::to_string(mask & 7));
        const std::string answer = runAsPlainUser([mask, place] {
            unsetenv("XDG_RUNTIME_DIR");
            umask(mask);
            // Twice: at the default place the second finds the lock file the first made.
            for (int round = 0; round < 2; ++round) {
                QCopServer server(place);
                if (!server.isListening())
                    return 2;
                if (place == QCopServer::Place::UserDefault && !server.isAtDefault())
                    return 5;
                QCopClient client;
                if (!client.connectTo(server.socketPath()))
                    return 4;
                struct stat info;
                if (stat(server.socketPath().data(), &info) != 0 || (info.st_mode & 0777) != 0600)
                    return 3;
            }
            return 0;
        });
        EXPECT_EQ(answer, "0") << "2: no server, 3: the socket's mode is not 0600, 4: the connect was refused, "
                                  "5: not at the default place";
    }
}

// The first server takes the default place and keeps it while it lives; a second one says so
// and listens elsewhere; once the first has died (leaving its socket file), the place is
// free again.
TEST_F(QCopIpcTest, DefaultPlaceIsTakenOnceAndAStaleSocketIsReused)
{
    // Set before the fork, so the child's server and the two in this process look at the same
    // default place.
    PrivateRuntime runtime;
    // The child reports on `ready` and then waits on `go`. Nothing is written to `go`: the wait
    // keeps the first server alive until it is killed.
    int ready[2], go[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    pid_t first = fork();
    if (first == 0) {
        QCopServer server(QCopServer::Place::UserDefault);
        const char answer = server.isAtDefault() ? 'y' : 'n';
        char c;
        // The read also cannot end by end of file, since the child holds a write end of the same
        // pipe.
        if (write(ready[1], &answer, 1) != 1 || read(go[0], &c, 1) != 1)
            _exit(2);
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char answer = 0;
    // Waits at most ten seconds, so a child that hangs before its answer fails the test and does
    // not block it.
    pollfd p { ready[0], POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');

    {
        QCopServer second(QCopServer::Place::UserDefault);
        ASSERT_TRUE(second.isListening()) << second.errorString().data();
        EXPECT_FALSE(second.isAtDefault());
        EXPECT_EQ(std::string(second.defaultPath().data()), runtime.defaultSocket());
        // The second server still works, so the refusal of the default place has its own text
        // beside errorString().
        EXPECT_NE(std::string(second.defaultRefusal().data()).find("taken by another emulator"), std::string::npos)
            << second.defaultRefusal().data();
        const std::string path = second.socketPath().data();
        // The comparison covers the default path and one character more, so the "-" before the
        // server's own suffix is checked too.
        EXPECT_EQ(path.compare(0, runtime.defaultSocket().size() + 1, runtime.defaultSocket() + "-"), 0) << path;
    }

    // Killed, as a crashed emulator is: its socket file stays behind.
    kill(first, SIGKILL);
    // Once the child has been collected it is gone with its open files and locks, so the third
    // server cannot mistake it for a running one.
    waitpid(first, nullptr, 0);
    close(ready[0]);
    close(go[1]);
    struct stat info;
    // Makes sure that the stale file is there; without it the third server would prove nothing
    // about reuse.
    ASSERT_EQ(lstat(runtime.defaultSocket().c_str(), &info), 0);
    ASSERT_TRUE(S_ISSOCK(info.st_mode));

    {
        QCopServer third(QCopServer::Place::UserDefault);
        ASSERT_TRUE(third.isListening()) << third.errorString().data();
        EXPECT_TRUE(third.isAtDefault()) << third.defaultRefusal().data();
        EXPECT_EQ(std::string(third.socketPath().data()), runtime.defaultSocket());
        QCopClient client;
        QCString error;
        EXPECT_TRUE(client.connectTo(runtime.defaultSocket().c_str(), &error)) << error.data();
    }
    // The server that took over the stale place removes the socket as well when it ends.
    EXPECT_NE(lstat(runtime.defaultSocket().c_str(), &info), 0);
}

// The per-user directory under /tmp is where anyone could have put something first. What
// holds the name is left as it was; the server listens in a directory of ours beside it, says
// why, and the qcop tool's default place is there. A second server settles beside the same.
// A runtime directory that cannot be made at all (here: on a read-only file system) is a
// failure that names the directory and the cause, not a socket placed somewhere else.
TEST_F(QCopIpcTest, RuntimeDirectoryThatCannotBeMadeIsAFailureNamingIt)
{
    if (currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "a mount needs this test's own namespace";
    const TempDir base("qcop-test-readonly-");
    const std::string runtime = base.path("runtime");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    if (mount("tmpfs", runtime.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a read-only tmpfs: " << strerror(errno);
    struct Restore {
        std::string mounted;
        std::optional<std::string> variable;
        ~Restore()
        {
            umount2(mounted.c_str(), MNT_DETACH);
            if (variable)
                setenv("XDG_RUNTIME_DIR", variable->c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
        }
    } restore { runtime, getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(getenv("XDG_RUNTIME_DIR")) : std::nullopt };
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QCopServer server(QCopServer::Place::UserDefault);
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(std::string(server.errorString().data()),
              "no place for the socket: cannot create " + runtime + "/nubesko: " + strerror(EROFS));
}

TEST_F(QCopIpcTest, RuntimeDirectoryThatIsNotOurOwnIsPassedOver)
{
    if (currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "this /tmp is the machine's: its /tmp/nubesko-UID may be a running emulator's";
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    unsetenv("XDG_RUNTIME_DIR");
    const std::string path = "/tmp/nubesko-" + std::to_string(getuid());
    auto clear = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
            if (entry.path().string().rfind(path + ".", 0) == 0)
                std::filesystem::remove_all(entry.path(), ignored);
    };
    const TempDir elsewhere("qcop-test-elsewhere-");
    const bool others = canActAsOtherUsers();

    for (const Planting& row : hostilePlantings(elsewhere.root())) {
        SCOPED_TRACE(row.name);
        clear();
        if (row.needsOthers && !others)
            continue;
        ASSERT_TRUE(row.plant(path)) << strerror(errno);
        struct stat planted;
        ASSERT_EQ(lstat(path.c_str(), &planted), 0);
        std::string socket;
        for (int round = 0; round < 2; ++round) {
            QCopServer server(QCopServer::Place::UserDefault);
            ASSERT_TRUE(server.isListening()) << server.errorString().data();
            const std::string refusal = server.directoryRefusal().data();
            EXPECT_NE(refusal.find(row.reason), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(path), std::string::npos) << refusal;
            const std::string directory = server.runtimeDirectory().data();
            EXPECT_EQ(directory.compare(0, path.size() + 1, path + "."), 0) << directory;
            struct stat info;
            ASSERT_EQ(lstat(directory.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            EXPECT_EQ(info.st_uid, getuid());
            if (round == 0)
                socket = server.socketPath().data();
            // The same place each time, where qcop looks.
            EXPECT_EQ(std::string(server.socketPath().data()), socket);
            EXPECT_TRUE(server.isAtDefault());
            QCString error;
            EXPECT_EQ(std::string(QCopClient::defaultSocketPath(&error).data()), socket) << error.data();
            QCopClient client;
            EXPECT_TRUE(client.connectTo(QCopClient::defaultSocketPath(), &error)) << error.data();
        }
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
        EXPECT_EQ(after.st_ino, planted.st_ino);
    }
    clear();
    if (savedValue)
        setenv("XDG_RUNTIME_DIR", savedValue->c_str(), 1);
}

// A server killed on a fresh socket leaves its directory; the next server removes the
// directories of dead ones, and leaves a live one's alone.
TEST_F(QCopIpcTest, DeadServersFreshDirectoriesAreRemovedAtStart)
{
    PrivateRuntime runtime;
    QCopServer live;
    ASSERT_TRUE(live.isListening()) << live.errorString().data();
    const std::string liveSocket = live.socketPath().data();
    std::vector<std::string> dead;
    for (int i = 0; i < 3; ++i) {
        ChildTask killed;
        ASSERT_TRUE(killed.start([] {
            // Alive until the kill, which never lets it clean up.
            QCopServer* server = new QCopServer;
            return std::string(server->socketPath().data());
        }, ChildTask::Stay::UntilReleased));
        const std::string socket = killed.answer();
        ASSERT_FALSE(socket.empty());
        dead.push_back(socket);
        kill(killed.pid(), SIGKILL);
        EXPECT_EQ(killed.release(), 128 + SIGKILL);
        EXPECT_TRUE(std::filesystem::exists(directoryOf(socket)));
    }
    QCopServer next;
    ASSERT_TRUE(next.isListening());
    for (const std::string& socket : dead)
        EXPECT_FALSE(std::filesystem::exists(directoryOf(socket))) << socket;
    struct stat info;
    EXPECT_EQ(lstat(liveSocket.c_str(), &info), 0) << "a live server's socket was removed";
    QCopClient client;
    QCString error;
    EXPECT_TRUE(client.connectTo(liveSocket.c_str(), &error)) << error.data();
}

// ---- messages between processes -----------------------------------------------------------

TEST_F(QCopIpcTest, MessageFromAnotherProcessArrivesWithItsDataIntact)
{
    QCopServer server;
    ASSERT_TRUE(server.isListening());
    Recorder framework("EZX/HSFRAMEWORK");

    Process peer({ QCOP_PEER, "payload" });
    ASSERT_EQ(peer.wait(), 0) << peer.stderrText();
    // The peer may have ended while its message is still on the way through the server, so the
    // wait goes on after its exit.
    ASSERT_TRUE(waitUntil([&] { return framework.has("deactivePlugIn()"); })) << peer.stderrText();
    // Exactly one message: nothing is delivered twice.
    ASSERT_EQ(framework.messages.size(), 1u);
    EXPECT_EQ(bytesOf(framework.messages[0].data),
              std::string(reinterpret_cast<const char*>(kNubeskoPayload), sizeof kNubeskoPayload));
}

TEST_F(QCopIpcTest, ServerAndClientExchangeMessagesAndAnswerIsRegistered)
{
    QCopServer server;
    ASSERT_TRUE(server.isListening());
    Recorder inbox("test/server");

    Process peer({ QCOP_PEER, "echo" });
    // The wait also ends when the peer does, so a crash shows up at once with its error output and
    // not after the full time limit.
    ASSERT_TRUE(waitUntil([&] { return inbox.has("ready") || peer.poll(); })) << peer.stderrText();
    ASSERT_TRUE(inbox.has("ready")) << peer.stderrText();
    // The server answers for channels that live in other processes.
    EXPECT_TRUE(QCopChannel::isRegistered("test/peer"));
    EXPECT_FALSE(QCopChannel::isRegistered("test/nobody"));

    QByteArray data;
    // The length is given because the first byte is zero and would end a C string.
    data.duplicate("\x00\x01\x02\xff", 4);
    ASSERT_TRUE(QCopChannel::send("test/peer", "ping", data));
    ASSERT_TRUE(waitUntil([&] { return inbox.has("registered") || peer.poll(); })) << peer.stderrText();
    // No wait of its own is needed: "registered" has arrived, and "pong" is expected before it.
    ASSERT_TRUE(inbox.has("pong"));
    EXPECT_EQ(bytesOf(inbox.find("pong")->data), bytesOf(data));
    // The peer's answers to isRegistered: its server-side channel yes, an unknown one no.
    EXPECT_EQ(bytesOf(inbox.find("registered")->data), std::string("\x01\x00", 2));

    QCopChannel::send("test/peer", "quit");
    EXPECT_EQ(peer.wait(), 0) << peer.stderrText();
    // The exit is known before the server has seen the connection close, so the channel may stay
    // registered for a moment.
    EXPECT_TRUE(waitUntil([] { return !QCopChannel::isRegistered("test/peer"); }));
}

TEST_F(QCopIpcTest, SendFromServerReachesBothSidesButNotDuringSend)
{
    QCopServer server;
    ASSERT_TRUE(server.isListening());
    Recorder local("test/both");
    int fd = rawConnect(server.socketPath().data());
    ASSERT_GE(fd, 0);
    // Frames are served in order: once the marker is known, so is test/both.
    writeAll(fd, encodedFrame(QCopFrame::Register, "test/both") + encodedFrame(QCopFrame::Register, "test/marker"));
    ASSERT_TRUE(waitUntil([] { return QCopChannel::isRegistered("test/marker"); }));

    QCopChannel::send("test/both", "hello");
    EXPECT_TRUE(local.messages.empty());
    std::string buffer;
    std::vector<QCopFrame> received;
    ASSERT_TRUE(waitUntil([&] {
        for (const QCopFrame& f : readFrames(fd, &buffer))
            received.push_back(f);
        return local.has("hello") && !received.empty();
    }));
    EXPECT_EQ(received[0].type, QCopFrame::Deliver);
    EXPECT_EQ(received[0].channel, "test/both");
    EXPECT_EQ(received[0].message, "hello");
    EXPECT_EQ(local.messages.size(), 1u);
    close(fd);
}

TEST_F(QCopIpcTest, ClientWithoutServerFallsBackToInProcessDelivery)
{
    // The override applies to the child's environment and names a socket that cannot exist. The
    // peer must still end with 0 after a single line of warning.
    Process peer({ QCOP_PEER, "fallback" }, { { "NUBESKO_QCOP_SOCKET", "/nonexistent/qcop/socket" } });
    EXPECT_EQ(peer.wait(), 0) << peer.stderrText();
    EXPECT_EQ(peer.stderrLines(), 1) << peer.stderrText();
    EXPECT_NE(peer.stderrText().find("cannot connect"), std::string::npos) << peer.stderrText();
}

TEST_F(QCopIpcTest, IsRegisteredGivesUpOnAServerThatDoesNotAnswer)
{
    // A listening socket that nobody serves: connect succeeds, the question stays unanswered.
    TempDir dir("qcop-test-mute-");
    const std::string path = dir.path("socket");
    const int mute = rawListen(path.c_str(), 4);
    ASSERT_GE(mute, 0);

    QCopClient client;
    QCString error;
    ASSERT_TRUE(client.connectTo(path.c_str(), &error)) << error.data();
    // The bound itself is what is tested; a short one spares the test the default's wait.
    client.setQueryTimeout(50);
    WarningCapture warnings;
    const long long start = QEventLoopUnix::monotonicMs();
    EXPECT_FALSE(client.isRegistered("test/anything"));
    EXPECT_GE(QEventLoopUnix::monotonicMs() - start, 50);
    EXPECT_EQ(warnings.count("did not answer within 50 ms whether test/anything is registered"), 1);
    close(mute);
}

// ---- peers that misbehave -----------------------------------------------------------------

TEST_F(QCopIpcTest, MalformedFrameDropsOnlyThatClient)
{
    struct Row {
        const char* name;
        std::string bytes;
        bool closeAfter;
    } rows[] = {
        { "unknown type", rawFrame(99, "test/good", "x"), false },
        { "type meant for clients", rawFrame(QCopFrame::Deliver, "test/good", "x"), false },
        { "oversized length", lengthPrefix(0x7fffffff) + std::string(16, 'A'), false },
        { "length beyond the limit by one", lengthPrefix(QCopFrame::kMaxFrameBody + 1) + std::string(1, char(QCopFrame::Send)), false },
        { "trailing bytes", rawFrame(QCopFrame::Send, "test/good", "x", "!"), false },
        { "field longer than the body", lengthPrefix(13) + std::string { char(QCopFrame::Send), 0, 0, 0x10, 0 } + std::string(8, '\0'), false },
        { "empty channel", rawFrame(QCopFrame::Send, "", "x"), false },
        { "too short for a frame", lengthPrefix(2) + std::string { char(QCopFrame::Send), 0 }, false },
        { "truncated then closed", rawFrame(QCopFrame::Send, "test/good", "x").substr(0, 12), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QCopServer server;
        ASSERT_TRUE(server.isListening());
        Recorder local("test/good");
        int good = rawConnect(server.socketPath().data());
        int bad = rawConnect(server.socketPath().data());
        ASSERT_GE(good, 0);
        ASSERT_GE(bad, 0);
        writeAll(good, encodedFrame(QCopFrame::Register, "test/fromserver"));
        ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 2 && QCopChannel::isRegistered("test/fromserver"); }));

        WarningCapture warnings;
        writeAll(bad, row.bytes);
        if (row.closeAfter)
            close(bad);
        ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));
        if (!row.closeAfter) {
            EXPECT_TRUE(waitUntil([&] { return closedByPeer(bad); }));
            close(bad);
        }
        EXPECT_EQ(warnings.lines.size(), 1u);
        EXPECT_EQ(warnings.count("dropped client"), 1);

        // The other client still sends and receives, and nothing reached the server's channel
        // from the bad one.
        EXPECT_TRUE(local.messages.empty());
        writeAll(good, encodedFrame(QCopFrame::Send, "test/good", "still here"));
        ASSERT_TRUE(waitUntil([&] { return local.has("still here"); }));
        QCopChannel::send("test/fromserver", "and you");
        std::string buffer;
        std::vector<QCopFrame> received;
        ASSERT_TRUE(waitUntil([&] {
            for (const QCopFrame& f : readFrames(good, &buffer))
                received.push_back(f);
            return !received.empty();
        }));
        EXPECT_EQ(received[0].message, "and you");
        close(good);
    }
}

TEST_F(QCopIpcTest, ClientThatStopsReadingIsDropped)
{
    QCopServer server;
    ASSERT_TRUE(server.isListening());
    int idle = rawConnect(server.socketPath().data());
    ASSERT_GE(idle, 0);
    writeAll(idle, encodedFrame(QCopFrame::Register, "test/flood"));
    ASSERT_TRUE(waitUntil([] { return QCopChannel::isRegistered("test/flood"); }));

    WarningCapture warnings;
    QByteArray chunk(60 * 1024);
    // The socket buffer and the server's backlog together hold a few megabytes at most.
    for (int i = 0; i < 400 && server.clientCount() > 0; ++i)
        QCopChannel::send("test/flood", "chunk", chunk);
    EXPECT_EQ(server.clientCount(), 0);
    EXPECT_EQ(warnings.count("not reading"), 1);
    EXPECT_FALSE(QCopChannel::isRegistered("test/flood"));
    close(idle);
}

TEST_F(QCopIpcTest, PeerOfAnotherUserIsRefused)
{
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "needs root's capabilities to connect as another user";
    QCopServer server;
    ASSERT_TRUE(server.isListening());
    // Open the directory and the socket to everyone, so that only the credential check stands
    // between the other user and the server.
    std::string path = server.socketPath().data();
    const std::string directory = directoryOf(path);
    const std::string runtime = directoryOf(directory);
    chmod(runtime.c_str(), 0755);
    chmod(directory.c_str(), 0755);
    chmod(path.c_str(), 0777);
    // A runtime directory left open would be refused by every later server.
    struct Reclose {
        std::string path;
        ~Reclose() { chmod(path.c_str(), 0700); }
    } reclose { runtime };

    WarningCapture warnings;
    ChildTask other;
    ASSERT_TRUE(other.start(
        [&path] {
            int fd = rawConnect(path.c_str());
            if (fd < 0)
                return "connect failed";
            pollfd p { fd, POLLIN, 0 };
            if (poll(&p, 1, 5000) != 1)
                return "not closed";
            char c;
            ssize_t n = recv(fd, &c, 1, 0);
            return n == 0 || (n < 0 && errno == ECONNRESET) ? "closed" : "answered";
        },
        ChildTask::Stay::No, kNobody));
    // The server, in this process, refuses it while the loop runs.
    EXPECT_TRUE(waitUntil([&] { return warnings.count("refused a connection from uid 65534") == 1; }));
    EXPECT_EQ(other.answer(), "closed");
    EXPECT_EQ(other.release(), 0);
    EXPECT_EQ(warnings.count("refused a connection from uid 65534"), 1);
    EXPECT_EQ(server.clientCount(), 0);
}

// ---- resources run out -------------------------------------------------------------------

// Calls a function once, after `ms` of the loop's clock.
class At : public QObject
{
public:
    At(int ms, std::function<void()> f)
        : m_f(std::move(f))
    {
        // startTimer() repeats, so timerEvent() stops it at its first call. Its id is kept for
        // that.
        m_id = startTimer(ms);
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        // Stopped before the function runs: a function that enters a loop would otherwise be
        // called again from there.
        killTimer(m_id);
        m_f();
    }

private:
    std::function<void()> m_f;
    int m_id { 0 };
};

// Calls a function every `ms` of real time, whatever the loop's clock.
class Every : public QObject
{
public:
    Every(int ms, std::function<void()> f)
        : m_f(std::move(f))
    {
        // Registered with the loop directly, because that call lets the clock be chosen. On the
        // virtual clock it would not tick while that clock stands still.
        QEventLoop::instance()->registerTimer(this, ms, QEventLoop::TimerClock::RealTime);
    }

protected:
    void timerEvent(QTimerEvent*) override { m_f(); }

private:
    std::function<void()> m_f;
};

// Forks a child that listens with a QCopServer on the virtual clock and runs `starved` once a
// client of this process has connected and waits to be accepted; the child exits with what
// `starved` returns (2: the server could not be set up). *status is the child's wait status,
// none when it did not end in time (it is killed then). Descriptor limits are lowered only in
// the child.
void runServerBesideAWaitingClient(const std::function<int(QCopServer&)>& starved, std::optional<int>* status)
{
    // The child sends its socket path on `ready`, and `go` tells it that the client has connected.
    // Between the two it blocks and accepts nothing, so the connection is waiting when `starved`
    // begins.
    int ready[2], go[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the loop of the test itself stays on real time.
        QEventLoop::instance()->setClockMode(QEventLoop::Virtual);
        QCopServer server;
        if (!server.isListening())
            _exit(2);
        const std::string path = server.socketPath().data();
        char c;
        // The terminating zero is sent along, so the reader gets a finished string. A failure on
        // either pipe ends in code 2, like a server that does not listen.
        if (write(ready[1], path.c_str(), path.size() + 1) != ssize_t(path.size() + 1) || read(go[0], &c, 1) != 1)
            _exit(2);
        _exit(starved(server));
    }
    close(ready[1]);
    close(go[0]);
    // One byte more than the longest socket path. The array is zeroed and the read leaves its last
    // byte alone, so the path is terminated in any case.
    char path[sizeof(sockaddr_un::sun_path) + 1] = {};
    pollfd p { ready[0], POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_GT(read(ready[0], path, sizeof path - 1), 0);
    int fd = rawConnect(path);
    EXPECT_GE(fd, 0);
    ASSERT_EQ(write(go[1], "g", 1), 1);

    int wstatus = -1;
    const bool ended = waitUntil([&] { return waitpid(child, &wstatus, WNOHANG) == child; });
    // Without this a child that spins would go on running after the test. The wait status of a
    // killed child is not passed on: the caller gets none and knows that the time ran out.
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &wstatus, 0);
    }
    // Closed after the child has ended, because an earlier close would change the client count the
    // child is checking.
    close(fd);
    close(ready[0]);
    close(go[1]);
    *status = ended ? std::optional<int>(wstatus) : std::nullopt;
}

// `old` lowered so that no descriptor is left: the lowest free one is beyond the limit.
rlimit noDescriptorLeft(const rlimit& old)
{
    // dup() returns the lowest free number. If 0 to 6 are open it gives 7, and a limit of 7 allows
    // the numbers 0 to 6, all of which are taken. Only the soft limit changes, so the process may
    // raise it again. No descriptor may be closed between this call and setrlimit(), or one would
    // be free after all.
    rlimit none = old;
    const int lowest = dup(0);
    close(lowest);
    none.rlim_cur = rlim_t(lowest);
    return none;
}

// runServerBesideAWaitingClient for a `starved` that lowers the descriptor limit: it gets the
// loop and the limit as it was, to lower it from and to give back.
void runServerBesideAWaitingClientFromTheLimit(
    const std::function<int(QCopServer&, QEventLoop*, const rlimit&)>& starved, std::optional<int>* status)
{
    runServerBesideAWaitingClient([&starved](QCopServer& server) {
        rlimit old {};
        getrlimit(RLIMIT_NOFILE, &old);
        return starved(server, QEventLoop::instance(), old);
    }, status);
}

// The sanitizers check objects by reading the process's maps, which needs a descriptor: with
// none left they report every virtual call as invalid.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITH_SANITIZERS() GTEST_SKIP() << "needs a process without sanitizers"
#else
#define SKIP_WITH_SANITIZERS() (void)0
#endif

TEST_F(QCopIpcTest, ServerOutOfDescriptorsPausesAcceptingInsteadOfSpinning)
{
    SKIP_WITH_SANITIZERS();
    // In a child, since it lowers its descriptor limit. On a virtual clock a loop that stays
    // busy never reaches its timers, so a spinning server never gets its descriptors back.
    std::optional<int> status;
    ASSERT_NO_FATAL_FAILURE(runServerBesideAWaitingClientFromTheLimit([](QCopServer& server, QEventLoop* loop,
                                                                         const rlimit& old) {
        At restore(500, [&] { setrlimit(RLIMIT_NOFILE, &old); });
        // The pause runs on real time; looked at every 10 real ms, for at most 5 s.
        const long long deadline = QEventLoopUnix::monotonicMs() + 5000;
        Every check(10, [&] {
            if (server.clientCount() == 1 || QEventLoopUnix::monotonicMs() > deadline)
                loop->exitLoop();
        });
        const rlimit none = noDescriptorLeft(old);
        if (setrlimit(RLIMIT_NOFILE, &none) != 0)
            return 2;
        loop->enterLoop();
        // Once descriptors are back, the waiting connection is taken.
        return server.clientCount() == 1 ? 0 : 3;
    }, &status));
    ASSERT_TRUE(status) << "the server spins while it cannot accept";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "2: setup failed, 3: the connection was not accepted later";
}

// A script's wait-file serves sockets while the virtual clock stands still: a pause on that
// clock would never end, so the pause runs on real time.
TEST_F(QCopIpcTest, ServerAcceptsAgainAfterDescriptorsRanOutWhileTheVirtualClockStandsStill)
{
    SKIP_WITH_SANITIZERS();
    std::optional<int> status;
    ASSERT_NO_FATAL_FAILURE(runServerBesideAWaitingClientFromTheLimit([](QCopServer& server, QEventLoop* loop,
                                                                         const rlimit& old) {
        const rlimit none = noDescriptorLeft(old);
        const long long clock = loop->now();
        if (setrlimit(RLIMIT_NOFILE, &none) != 0)
            return 2;
        loop->processEvents(0);   // the waiting connection cannot be taken
        setrlimit(RLIMIT_NOFILE, &old);
        if (server.clientCount() != 0)
            return 4;
        // As wait-file waits: passes that serve descriptors, the clock standing still.
        const long long deadline = QEventLoopUnix::monotonicMs() + 5000;
        while (server.clientCount() == 0 && QEventLoopUnix::monotonicMs() < deadline)
            loop->processEvents(1000);
        if (loop->now() != clock)
            return 5;
        return server.clientCount() == 1 ? 0 : 3;
    }, &status));
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "2: setup failed, 3: never accepted again, 4: accepted without descriptors, "
                                         "5: the virtual clock moved";
}

TEST_F(QCopIpcTest, ConnectGivesUpOnAServerWhoseBacklogIsFull)
{
    // A server that is stopped, not gone: its socket listens, nobody accepts.
    char directory[] = "/tmp/qcop-test-full-XXXXXX";
    ASSERT_TRUE(mkdtemp(directory));
    std::string path = std::string(directory) + "/socket";
    const int stopped = rawListen(path.c_str(), 0);
    ASSERT_GE(stopped, 0);
    const sockaddr_un address = unixAddress(path.c_str());
    std::vector<int> waiting;
    int last = 0;
    for (int i = 0; i < 16 && last == 0; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        last = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (last != 0) {
            ASSERT_EQ(errno, EAGAIN);
        }
        waiting.push_back(fd);
    }
    ASSERT_NE(last, 0) << "the backlog never filled";

    QCopClient client;
    QCString error;
    const long long start = QEventLoopUnix::monotonicMs();
    EXPECT_FALSE(client.connectTo(path.c_str(), &error, 100));
    EXPECT_LT(QEventLoopUnix::monotonicMs() - start, 5000);
    EXPECT_FALSE(client.isConnected());
    EXPECT_NE(std::string(error.data()).find("does not accept"), std::string::npos) << error.data();

    for (int fd : waiting)
        close(fd);
    close(stopped);
    unlink(path.c_str());
    rmdir(directory);
}

} // namespace
