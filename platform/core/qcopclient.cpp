#include "qcopclient_p.h"

#include "qcopframe_p.h"
#include "qeventloop.h"
#include "qeventloop_unix_p.h"
#include "qsocketnotifier.h"

#include <PrivateDirectory.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The variable is the server's (QCopServer::kSocketVariable); repeated here so that a client
// needs nothing of the server.
const char* const kSocketVariable = "NUBESKO_QCOP_SOCKET";

struct Automatic {
    QCopClient* client { nullptr };
    // Set once a connection was attempted (or the process became the server): the attempt is
    // made once, and a failure warns once.
    bool settled { false };
};

Automatic& automaticState()
{
    static Automatic* state = new Automatic;
    return *state;
}

// Waits until `fd` is ready for `interest` (or at an end or an error) until `deadline` (on
// the event loop's clock); false on timeout.
bool waitFor(int fd, QEventLoopUnix::Interest interest, long long deadline)
{
    QEventLoopUnix system;
    std::vector<QEventLoopUnix::Watch> watches { QEventLoopUnix::Watch { fd, interest } };
    for (;;) {
        const long long left = deadline - QEventLoopUnix::monotonicMs();
        if (left < 0)
            return false;
        // A signal or the end of the wait alike come back as 0: the deadline decides.
        if (system.wait(watches, int(left)) > 0)
            return true;
    }
}

} // namespace

QCopClient::QCopClient(QObject* parent, const char* name)
    : QObject(parent, name)
{
}

QCopClient::~QCopClient()
{
    // Only an installed client looks at the transport: asking for it in a process that has not
    // chosen one yet would make the automatic connection.
    if (m_installed && qcopTransport() == this)
        qcopSetTransport(nullptr);
    if (automaticState().client == this)
        automaticState().client = nullptr;
    disconnectFromServer();
}

bool QCopClient::connectTo(const QCString& path, QCString* error, int timeoutMs)
{
    disconnectFromServer();
    sockaddr_un address {};
    if (path.isEmpty() || path.length() >= sizeof address.sun_path) {
        if (error)
            *error = path.isEmpty() ? QCString("no socket path") : QCString("socket path too long");
        return false;
    }
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.data(), path.length() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = strerror(errno);
        return false;
    }
    // A blocking connect waits without end while the server's backlog is full, which is how a
    // socket left behind by a stopped (not exited) server looks. Linux says EAGAIN for a full
    // backlog, so the connect is tried again until the deadline; EINPROGRESS, elsewhere, is
    // waited for.
    const long long deadline = QEventLoopUnix::monotonicMs() + timeoutMs;
    int result;
    for (;;) {
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (result == 0 || (errno != EINTR && errno != EAGAIN))
            break;
        const long long left = deadline - QEventLoopUnix::monotonicMs();
        if (left <= 0) {
            errno = ETIMEDOUT;
            break;
        }
        if (errno == EAGAIN)
            poll(nullptr, 0, int(std::min(left, 10LL)));
    }
    if (result != 0 && errno == EINPROGRESS) {
        int soError = 0;
        socklen_t length = sizeof soError;
        if (!waitFor(fd, QEventLoopUnix::Writable, deadline))
            soError = ETIMEDOUT;
        else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            soError = errno;
        result = soError ? -1 : 0;
        errno = soError;
    }
    if (result != 0) {
        if (error)
            *error = errno == ETIMEDOUT ? QCString("the server does not accept connections (timed out)") : QCString(strerror(errno));
        close(fd);
        return false;
    }
    m_fd = fd;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_readNotifier, SIGNAL(activated(int)), this, SLOT(readyRead(int)));
    QObject::connect(m_writeNotifier, SIGNAL(activated(int)), this, SLOT(readyWrite(int)));
    return true;
}

void QCopClient::install()
{
    // A process that chose its transport keeps it: no automatic connection afterwards.
    automaticState().settled = true;
    m_installed = true;
    qcopSetTransport(this);
}

void QCopClient::disconnectFromServer()
{
    if (m_fd < 0)
        return;
    // The notifiers may be the ones emitting right now; they are deleted from the loop.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_readNotifier->deleteLater();
    m_writeNotifier->deleteLater();
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_out.clear();
}

void QCopClient::lose(const QCString& reason)
{
    qWarning("QCop: lost the connection to the message server (%s); delivering within this process only",
             reason.isEmpty() ? "the server closed it" : reason.data());
    disconnectFromServer();
}

bool QCopClient::writeFrame(int type, const QCString& channel, const QCString& msg, const QByteArray& data)
{
    if (m_fd < 0)
        return false;
    QCopFrame frame;
    frame.type = QCopFrame::Type(type);
    frame.channel = channel;
    frame.message = msg;
    frame.data = data;
    if (!frame.encode(&m_out)) {
        qWarning("QCop: message %s on %s is larger than %u bytes; not sent to other processes",
                 msg.data() ? msg.data() : "", channel.data(), unsigned(QCopFrame::kMaxFrameBody));
        return false;
    }
    QCString error;
    if (!QCopWire::writeSome(m_fd, &m_out, &error)) {
        lose(error);
        return false;
    }
    // The server reads steadily; a backlog this large means it is stuck, and waiting for it
    // (boundedly) keeps this process's memory in check.
    if (m_out.size() > 1024 * 1024 && !flush(kFlushTimeoutMs)) {
        lose("the server does not read");
        return false;
    }
    if (m_fd >= 0)
        m_writeNotifier->setEnabled(!m_out.empty());
    return true;
}

bool QCopClient::flush(int timeoutMs)
{
    long long deadline = QEventLoopUnix::monotonicMs() + timeoutMs;
    while (m_fd >= 0 && !m_out.empty()) {
        if (!waitFor(m_fd, QEventLoopUnix::Writable, deadline))
            return false;
        QCString error;
        if (!QCopWire::writeSome(m_fd, &m_out, &error)) {
            lose(error);
            return false;
        }
    }
    if (m_fd >= 0)
        m_writeNotifier->setEnabled(false);
    return m_fd >= 0;
}

bool QCopClient::sendToServer(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    return writeFrame(QCopFrame::Send, channel, msg, data);
}

void QCopClient::registerChannel(const QCString& channel)
{
    writeFrame(QCopFrame::Register, channel, QCString(), QByteArray());
}

void QCopClient::unregisterChannel(const QCString& channel)
{
    writeFrame(QCopFrame::Unregister, channel, QCString(), QByteArray());
}

bool QCopClient::send(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    // The server leaves the sender out, so this process's channels are served from here.
    qcopDeliverLocal(channel, msg, data);
    if (m_fd >= 0)
        writeFrame(QCopFrame::Send, channel, msg, data);
    return true;
}

bool QCopClient::isRegistered(const QCString& channel) const
{
    if (qcopHasLocalChannel(channel))
        return true;
    // The transport interface is const, the round trip is not.
    return const_cast<QCopClient*>(this)->query(channel);
}

bool QCopClient::query(const QCString& channel)
{
    if (m_fd < 0)
        return false;
    Q_UINT32 serial = m_nextSerial++;
    if (!writeFrame(QCopFrame::Query, channel, QCString(), QCopFrame::querySerial(serial)))
        return false;
    long long deadline = QEventLoopUnix::monotonicMs() + m_queryTimeoutMs;
    if (!flush(m_queryTimeoutMs))
        return false;
    bool answered = false;
    bool answer = false;
    while (m_fd >= 0) {
        if (!readAndDispatch(serial, &answered, &answer))
            return false;
        if (answered)
            return answer;
        if (!waitFor(m_fd, QEventLoopUnix::Readable, deadline)) {
            qWarning("QCop: the message server did not answer within %d ms whether %s is registered",
                     m_queryTimeoutMs, channel.data());
            return false;
        }
    }
    return false;
}

// Reads what the socket has and handles every whole frame; false when the connection was lost.
bool QCopClient::readAndDispatch(Q_UINT32 awaitedSerial, bool* answered, bool* answer)
{
    QCString error;
    bool open = QCopWire::readAvailable(m_fd, &m_in, &error);
    for (;;) {
        QCopFrame frame;
        QCString reason;
        QCopFrame::Parse parse = QCopFrame::take(&m_in, QCopFrame::ToClient, &frame, &reason);
        if (parse == QCopFrame::Incomplete)
            break;
        if (parse == QCopFrame::Malformed) {
            lose("malformed frame from the server: " + reason);
            return false;
        }
        if (frame.type == QCopFrame::Deliver) {
            qcopDeliverLocal(frame.channel, frame.message, frame.data);
        } else {
            Q_UINT32 serial = 0;
            bool registered = false;
            QCopFrame::parseReply(frame.data, &serial, &registered);
            // A reply to a query that timed out earlier is stale and ignored.
            if (answered && serial == awaitedSerial) {
                *answered = true;
                *answer = registered;
            }
        }
    }
    if (!open) {
        lose(error);
        return false;
    }
    return true;
}

void QCopClient::readyRead(int)
{
    if (m_fd >= 0)
        readAndDispatch(0, nullptr, nullptr);
}

void QCopClient::readyWrite(int)
{
    if (m_fd < 0)
        return;
    QCString error;
    if (!QCopWire::writeSome(m_fd, &m_out, &error))
        lose(error);
    else if (m_out.empty())
        m_writeNotifier->setEnabled(false);
}

namespace {

// Longest directory name for which "/qcop-XXXXXX/socket" still fits a socket address.
constexpr size_t kMaxRuntimeDirectory = sizeof(sockaddr_un::sun_path) - 21;
// mkdtemp's suffix on a directory beside a refused one.
const char* const kBesideSuffix = ".XXXXXX";

bool refuse(QCString* error, const QCString& text)
{
    if (error)
        *error = text;
    return false;
}

// A directory of this user's alone (base's PrivateDirectory decides), with the reason in `error`.
bool isPrivateDirectory(const QCString& path, QCString* error)
{
    std::string why;
    if (PrivateDirectory::isPrivate(path.data(), &why))
        return true;
    return refuse(error, why.c_str());
}

// $XDG_RUNTIME_DIR when it is this user's: set, absolute, a directory that we own and nobody
// else may write to, short enough for a socket path under it (and under a directory beside
// "nubesko").
QCString usableRuntimeBase()
{
    const char* base = getenv("XDG_RUNTIME_DIR");
    if (!base || base[0] != '/' || strlen(base) + strlen("/nubesko") + strlen(kBesideSuffix) > kMaxRuntimeDirectory)
        return QCString();
    struct stat info;
    if (stat(base, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 022))
        return QCString();
    return QCString(base);
}

QCString runtimeDirectoryPath()
{
    const QCString base = usableRuntimeBase();
    if (base.isEmpty())
        return QCString("/tmp/nubesko-") + QCString().setNum(int(getuid()));
    return base + "/nubesko";
}

// What Make chose in this process, so that it chooses the same again (a private /tmp entered
// meanwhile no longer shows the refused name, and would otherwise get a directory of its own).
struct Chosen {
    QCString preferred;
    QCString path;
    QCString refusal;
};

Chosen& chosenDirectory()
{
    static Chosen* chosen = new Chosen;
    return *chosen;
}

} // namespace

QCString QCopClient::runtimeDirectory(QCString* error, QCString* passedOver)
{
    const QCString path = runtimeDirectoryPath();
    if (passedOver)
        *passedOver = QCString();

    Chosen& chosen = chosenDirectory();
    if (chosen.preferred == path && isPrivateDirectory(chosen.path, nullptr)) {
        if (passedOver)
            *passedOver = chosen.refusal;
        return chosen.path;
    }
    // Whatever holds the name stays as it is; the sockets then go to a directory of ours
    // beside it, the first there is, so that qcop (defaultSocketPath()) finds them.
    PrivateDirectory directory;
    std::string failure;
    if (!directory.open(path.data(), &failure)) {
        refuse(error, failure.c_str());
        return QCString();
    }
    const QCString result = directory.path().c_str();
    const QCString refusal = directory.refusal().c_str();
    chosen.preferred = path;
    chosen.path = result;
    chosen.refusal = refusal;
    if (passedOver)
        *passedOver = refusal;
    return result;
}

QCString QCopClient::defaultSocketPath(QCString* error)
{
    const QCString directory = runtimeDirectoryPath();
    struct stat info;
    // Not there yet only means that no emulator has run; the path is still the one to name.
    const bool missing = lstat(directory.data(), &info) != 0 && errno == ENOENT;
    QCString refusal;
    if (missing || isPrivateDirectory(directory, &refusal))
        return directory + "/qcop";
    // Where an emulator went when the name was taken: the first directory of ours beside it.
    const std::vector<std::string> beside = PrivateDirectory::directoriesBeside(directory.data());
    if (beside.empty()) {
        refuse(error, refusal + ", and no directory of ours is beside it");
        return QCString();
    }
    return QCString(beside.front().c_str()) + "/qcop";
}

namespace {

// Whether a server takes a connection at `path` now; refused at once where nobody listens.
bool answers(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid()
        || path.size() >= sizeof(sockaddr_un::sun_path))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return taken;
}

} // namespace

std::vector<QCString> QCopClient::liveSockets()
{
    std::vector<std::string> places;
    const QCString preferred = runtimeDirectoryPath();
    if (isPrivateDirectory(preferred, nullptr))
        places.push_back(preferred.data());
    for (const std::string& beside : PrivateDirectory::directoriesBeside(preferred.data()))
        places.push_back(beside);
    std::vector<QCString> live;
    for (const std::string& place : places) {
        std::vector<std::string> candidates { place + "/qcop" };
        std::vector<std::string> fresh;
        if (DIR* listing = opendir(place.c_str())) {
            while (dirent* entry = readdir(listing)) {
                const std::string name = entry->d_name;
                if (name.compare(0, 5, "qcop-") == 0)
                    fresh.push_back(place + "/" + name + "/socket");
            }
            closedir(listing);
        }
        std::sort(fresh.begin(), fresh.end());
        candidates.insert(candidates.end(), fresh.begin(), fresh.end());
        for (const std::string& candidate : candidates) {
            if (answers(candidate))
                live.push_back(QCString(candidate.c_str()));
        }
    }
    return live;
}

QCopClient* QCopClient::automatic()
{
    Automatic& state = automaticState();
    if (state.settled)
        return state.client;
    const char* path = getenv(kSocketVariable);
    if (!path || !*path)
        return nullptr;
    state.settled = true;
    QCopClient* client = new QCopClient;
    QCString error;
    if (!client->connectTo(path, &error)) {
        qWarning("QCop: cannot connect to the message server at %s (%s); delivering within this process only",
                 path, error.data());
        delete client;
        return nullptr;
    }
    state.client = client;
    client->install();
    return client;
}

void QCopClient::releaseAutomatic()
{
    Automatic& state = automaticState();
    state.settled = true;
    QCopClient* client = state.client;
    state.client = nullptr;
    delete client;
}
