#include "qcopserver.h"

#include "qcopchannel_p.h"
#include "qcopclient_p.h"
#include "qcopframe_p.h"
#include "qsocketnotifier.h"
#include "qevent.h"
#include "qeventloop.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <memory>
#include <vector>

const char* const QCopServer::kSocketVariable = "NUBESKO_QCOP_SOCKET";

namespace {

// A socket already bound at `path` that a server still listens on. A stale one, left by a
// server that died, refuses the connection.
bool answersConnect(const QCString& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.data(), path.length() + 1);
    // EAGAIN: a full backlog, which a stopped server has; EINPROGRESS is not Linux's answer
    // for a local socket but means the same.
    const bool alive = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        || errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return alive;
}

} // namespace

// What waits to be written to a client: frames shared by every client they go to, so that a
// message to a hundred clients is held once, not a hundred times.
struct QCopServer::Client {
    int id { 0 };
    int fd { -1 };
    QSocketNotifier* readNotifier { nullptr };
    QSocketNotifier* writeNotifier { nullptr };
    std::string in;
    std::deque<std::shared_ptr<const std::string>> out;
    size_t outHeadWritten { 0 };   // bytes of out.front() already sent
    size_t outBytes { 0 };         // bytes in `out` not yet sent
    std::set<QCString> channels;
    bool dropped { false };
};

namespace {

// A frame's bytes may outgrow what one frame needs while several arrive at once; once the
// buffer is empty again its memory goes back rather than staying at its peak for as long as
// the client lives.
constexpr size_t kIdleInputCapacity = 4096;
constexpr size_t kTrimAfterBytes = 1024 * 1024;

} // namespace

// The server's side of QCopChannel's seam: this process's own channels stay with the
// in-process registry, which the transport consults instead of keeping a copy.
class QCopServerTransport : public QCopTransport
{
public:
    explicit QCopServerTransport(QCopServer* server)
        : m_server(server)
    {
    }
    void registerChannel(const QCString&) override { }
    void unregisterChannel(const QCString&) override { }
    bool isRegistered(const QCString& channel) const override { return m_server->isRegisteredAnywhere(channel); }
    bool send(const QCString& channel, const QCString& msg, const QByteArray& data) override
    {
        m_server->route(nullptr, channel, msg, data);
        return true;
    }

private:
    QCopServer* m_server;
};

QCopServer::QCopServer(Place place, QObject* parent, const char* name)
    : QObject(parent, name)
{
    QCString error;
    const QCString directory = QCopClient::runtimeDirectory(&error, &m_directoryRefusal);
    if (directory.isNull()) {
        m_error = "no place for the socket: " + error;
        return;
    }
    m_runtimeDirectory = directory;
    removeStaleFreshDirectories(directory);
    if (place == Place::UserDefault)
        m_defaultPath = directory + "/qcop";
    if (!(place == Place::UserDefault && listenAtDefault()) && !listenFresh(directory))
        return;

    setenv(kSocketVariable, m_socketPath.data(), 1);
    // A client connection that this process may have opened before it became the server
    // would route its messages through another server.
    QCopClient::releaseAutomatic();
    m_transport = new QCopServerTransport(this);
    qcopSetTransport(m_transport);

    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, SIGNAL(activated(int)), this, SLOT(acceptConnections(int)));
}

QCopServer::~QCopServer()
{
    if (m_transport) {
        if (qcopTransport() == m_transport)
            qcopSetTransport(nullptr);
        delete m_transport;
    }
    for (auto& entry : m_clients) {
        Client* client = entry.second;
        delete client->readNotifier;
        delete client->writeNotifier;
        close(client->fd);
        delete client;
    }
    m_clients.clear();
    delete m_listenNotifier;
    if (m_listenFd >= 0) {
        close(m_listenFd);
        // The default place's socket is removed while the lock still says it is ours.
        unlink(m_socketPath.data());
        if (!m_directory.isEmpty())
            rmdir(m_directory.data());
        if (m_directoryLockFd >= 0)
            close(m_directoryLockFd);
        const char* exported = getenv(kSocketVariable);
        if (exported && m_socketPath == exported)
            unsetenv(kSocketVariable);
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}

bool QCopServer::isAtDefault() const
{
    return m_listenFd >= 0 && m_socketPath == m_defaultPath;
}

// The lock file beside the default socket says who has the place: a server holds it for its
// whole life, and the kernel lets go of it when the process ends however it ends, so a socket
// file found there without the lock is a dead server's and is replaced. Two emulators that
// start at once cannot both take the place.
bool QCopServer::listenAtDefault()
{
    const QCString lockPath = m_defaultPath + ".lock";
    QCString lockError;
    const int lock = openLockFile(lockPath, &lockError);
    if (lock < 0) {
        m_defaultRefusal = "cannot be used (" + lockError + ")";
        return false;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        m_defaultRefusal = errno == EWOULDBLOCK ? QCString("is taken by another emulator")
                                                : "cannot be used (" + lockPath + ": " + strerror(errno) + ")";
        close(lock);
        return false;
    }
    // Under the lock; a server that answers anyway was started without it (its lock file
    // removed under it).
    struct stat info;
    if (lstat(m_defaultPath.data(), &info) == 0) {
        if (S_ISSOCK(info.st_mode) && answersConnect(m_defaultPath)) {
            m_defaultRefusal = "is taken by another emulator";
            close(lock);
            return false;
        }
        unlink(m_defaultPath.data());
    }
    QCString error;
    m_listenFd = listenSocket(m_defaultPath, &error);
    if (m_listenFd < 0) {
        m_defaultRefusal = "cannot be used (" + error + ")";
        close(lock);
        return false;
    }
    m_lockFd = lock;
    m_socketPath = m_defaultPath;
    m_defaultRefusal = QCString();
    m_error = QCString();
    return true;
}

// A fresh socket's directory is held (flock() on the directory itself) for as long as its
// server lives, so that a later server can tell the directories of servers that died, which
// it removes. Making one and taking its hold happen under a shared hold of the runtime
// directory, and the sweep under an exclusive one, so the sweep never takes a directory that
// is being made.
bool QCopServer::listenFresh(const QCString& runtimeDirectory)
{
    QCString pattern = runtimeDirectory + "/qcop-XXXXXX";
    std::vector<char> directory(pattern.data(), pattern.data() + pattern.length() + 1);
    const int runtimeFd = open(runtimeDirectory.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (runtimeFd >= 0)
        flock(runtimeFd, LOCK_SH);
    // In the runtime directory, which keeps every other user out whatever the modes below.
    const bool made = mkdtemp(directory.data()) != nullptr;
    const int saved = errno;
    int hold = -1;
    if (made) {
        // mkdtemp's 0700 is narrowed by the umask, which may take the owner's own bits and so
        // make the bind below fail; the mode is set outright.
        chmod(directory.data(), 0700);
        hold = open(directory.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (hold >= 0)
            flock(hold, LOCK_EX);
    }
    if (runtimeFd >= 0)
        close(runtimeFd);
    if (!made) {
        m_error = "cannot create a directory in " + runtimeDirectory + ": " + strerror(saved);
        return false;
    }
    const QCString path = QCString(directory.data()) + "/socket";
    QCString error;
    m_listenFd = listenSocket(path, &error);
    if (m_listenFd < 0) {
        m_error = error;
        rmdir(directory.data());
        if (hold >= 0)
            close(hold);
        return false;
    }
    m_directory = directory.data();
    m_directoryLockFd = hold;
    m_socketPath = path;
    m_error = QCString();
    return true;
}

void QCopServer::removeStaleFreshDirectories(const QCString& runtimeDirectory)
{
    const int runtimeFd = open(runtimeDirectory.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (runtimeFd < 0)
        return;
    // A sweep already under way is enough.
    if (flock(runtimeFd, LOCK_EX | LOCK_NB) != 0) {
        close(runtimeFd);
        return;
    }
    const int listingFd = dup(runtimeFd);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            close(listingFd);
        close(runtimeFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != strlen("qcop-XXXXXX") || name.compare(0, 5, "qcop-") != 0)
            continue;
        const int fd = openat(runtimeFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nothing but a dead server's socket is removed: a directory holding anything else
            // stays (rmdir fails).
            struct stat info;
            if (fstatat(fd, "socket", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode))
                unlinkat(fd, "socket", 0);
            stale.push_back(name);
        }
        close(fd);
    }
    closedir(listing);
    for (const std::string& name : stale)
        unlinkat(runtimeFd, name.c_str(), AT_REMOVEDIR);
    close(runtimeFd);
}

// The default place's lock file: a regular file of ours, opened without following a link or
// waiting on a FIFO. Read-only is enough for flock(), and opens a lock that a strict umask made
// 0400; one this call makes gets its mode outright, one found is left as it is.
int QCopServer::openLockFile(const QCString& path, QCString* error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = open(path.data(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                fchmod(fd, 0600);
        }
        if (fd < 0) {
            *error = path + ": " + strerror(errno);
            return -1;
        }
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
            close(fd);
            *error = path + " is not a regular file of ours";
            return -1;
        }
        return fd;
    }
    *error = path + ": keeps changing";
    return -1;
}

int QCopServer::listenSocket(const QCString& path, QCString* error)
{
    sockaddr_un address {};
    if (path.length() >= sizeof address.sun_path) {
        *error = "socket path too long: " + path;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.data(), path.length() + 1);
    // bind() makes the socket file with the umask's mode, and a connect needs write access to
    // it: under umask 0222 or 0277 not even this user could connect. The directory keeps
    // everyone else out, so the mode is set outright. (fchmod() on a socket does not reach
    // the file.)
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        *error = "cannot listen on " + path + ": " + strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (chmod(path.data(), 0600) != 0 || listen(fd, 16) != 0) {
        *error = "cannot listen on " + path + ": " + strerror(errno);
        close(fd);
        unlink(path.data());
        return -1;
    }
    return fd;
}

void QCopServer::acceptConnections(int)
{
    for (;;) {
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            // Out of descriptors, the connection stays queued and the socket readable: waiting
            // for readiness again would spin, so accepting pauses for a while.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // On real time: the virtual clock may stand still for as long as a script
                // waits for a file, and the descriptors are the system's business anyway.
                m_listenNotifier->setEnabled(false);
                if (!m_acceptRetryTimer)
                    m_acceptRetryTimer = QEventLoop::instance()->registerTimer(this, kAcceptRetryMs, QEventLoop::TimerClock::RealTime);
            }
            // EAGAIN ends the batch; a peer that left before it was accepted is forgotten.
            return;
        }
        ucred peer {};
        socklen_t length = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
            qWarning("QCopServer: refused a connection from uid %u (pid %d): not this user",
                     unsigned(peer.uid), int(peer.pid));
            close(fd);
            continue;
        }
        Client* client = new Client;
        client->id = m_nextClientId++;
        client->fd = fd;
        client->readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        client->writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        client->writeNotifier->setEnabled(false);
        connect(client->readNotifier, SIGNAL(activated(int)), this, SLOT(clientReadable(int)));
        connect(client->writeNotifier, SIGNAL(activated(int)), this, SLOT(clientWritable(int)));
        m_clients[fd] = client;
    }
}

void QCopServer::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_acceptRetryTimer) {
        QObject::timerEvent(e);
        return;
    }
    QEventLoop::instance()->unregisterTimer(m_acceptRetryTimer);
    m_acceptRetryTimer = 0;
    m_listenNotifier->setEnabled(true);
}

void QCopServer::clientReadable(int fd)
{
    auto found = m_clients.find(fd);
    if (found == m_clients.end() || found->second->dropped)
        return;
    Client* client = found->second;

    QCString error;
    bool open = QCopWire::readAvailable(fd, &client->in, &error);
    // Frames that arrived whole are served even when the peer has closed behind them: the
    // qcop tool writes one frame and leaves.
    for (;;) {
        QCopFrame frame;
        QCString reason;
        QCopFrame::Parse parse = QCopFrame::take(&client->in, QCopFrame::ToServer, &frame, &reason);
        if (parse == QCopFrame::Incomplete)
            break;
        if (parse == QCopFrame::Malformed) {
            drop(client, "malformed frame (" + reason + ")");
            break;
        }
        handleFrame(client, frame);
        if (client->dropped)
            break;
    }
    if (!open && !client->dropped) {
        if (!error.isEmpty())
            drop(client, "read error (" + error + ")");
        else if (!client->in.empty())
            drop(client, "connection closed inside a frame (truncated frame)");
        else
            drop(client, QCString());
    }
    if (!client->dropped && client->in.empty() && client->in.capacity() > kIdleInputCapacity)
        std::string().swap(client->in);
    sweepDropped();
}

void QCopServer::clientWritable(int fd)
{
    auto found = m_clients.find(fd);
    if (found == m_clients.end() || found->second->dropped)
        return;
    Client* client = found->second;
    QCString error;
    if (!writeQueued(client, &error))
        drop(client, "write error (" + error + ")");
    else if (client->out.empty())
        client->writeNotifier->setEnabled(false);
    sweepDropped();
}

void QCopServer::handleFrame(Client* client, const QCopFrame& frame)
{
    switch (frame.type) {
    case QCopFrame::Register:
        client->channels.insert(frame.channel);
        break;
    case QCopFrame::Unregister:
        client->channels.erase(frame.channel);
        break;
    case QCopFrame::Send:
        route(client, frame.channel, frame.message, frame.data);
        break;
    case QCopFrame::Query: {
        Q_UINT32 serial = 0;
        QCopFrame::parseQuery(frame.data, &serial);
        QCopFrame reply;
        reply.type = QCopFrame::Reply;
        reply.channel = frame.channel;
        reply.data = QCopFrame::replyData(serial, isRegisteredAnywhere(frame.channel));
        std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
        reply.encode(bytes.get());
        queue(client, bytes);
        break;
    }
    default:
        // take() lets only the client-to-server types through.
        Q_ASSERT(false);
        break;
    }
}

// A client delivers its own sends to its own channels, so the origin is left out.
void QCopServer::route(Client* origin, const QCString& channel, const QCString& msg, const QByteArray& data)
{
    bool heard = qcopHasLocalChannel(channel);
    if (heard)
        qcopDeliverLocal(channel, msg, data);

    std::shared_ptr<std::string> bytes;
    for (auto& entry : m_clients) {
        Client* client = entry.second;
        if (client->dropped || !client->channels.count(channel))
            continue;
        // The sender's own channels have it from the sender's own loop.
        heard = true;
        if (client == origin)
            continue;
        if (!bytes) {
            QCopFrame frame;
            frame.type = QCopFrame::Deliver;
            frame.channel = channel;
            frame.message = msg;
            frame.data = data;
            // A frame that arrived within the bound and comes back with the same fields fits;
            // only an oversized message sent in this process can fail here.
            bytes = std::make_shared<std::string>();
            if (!frame.encode(bytes.get())) {
                qWarning("QCopServer: message %s on %s is too large to pass on", msg.data(), channel.data());
                return;
            }
        }
        queue(client, bytes);
    }
    if (!heard && m_unheard)
        m_unheard(channel, msg);
    // A route for a client's frame runs inside clientReadable(), which still holds that client
    // and sweeps after its own work. A send from this process has no such caller (its local
    // delivery is posted, not called back), so the clients it dropped are swept here.
    if (!origin)
        sweepDropped();
}

bool QCopServer::isRegisteredAnywhere(const QCString& channel) const
{
    if (qcopHasLocalChannel(channel))
        return true;
    for (const auto& entry : m_clients) {
        if (!entry.second->dropped && entry.second->channels.count(channel))
            return true;
    }
    return false;
}

void QCopServer::queue(Client* client, const std::shared_ptr<const std::string>& bytes)
{
    if (client->outBytes + bytes->size() > kMaxClientBacklog) {
        drop(client, "not reading its messages");
        return;
    }
    client->out.push_back(bytes);
    client->outBytes += bytes->size();
    QCString error;
    if (!writeQueued(client, &error)) {
        drop(client, "write error (" + error + ")");
        return;
    }
    client->writeNotifier->setEnabled(!client->out.empty());
}

// Writes what the socket takes; false on an error other than a full socket.
bool QCopServer::writeQueued(Client* client, QCString* error)
{
    while (!client->out.empty()) {
        const std::string& head = *client->out.front();
        // MSG_NOSIGNAL: a peer that has gone must not kill the server with SIGPIPE.
        const ssize_t n = send(client->fd, head.data() + client->outHeadWritten, head.size() - client->outHeadWritten,
                               MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            *error = strerror(errno);
            return false;
        }
        client->outHeadWritten += size_t(n);
        client->outBytes -= size_t(n);
        if (client->outHeadWritten == head.size()) {
            client->out.pop_front();
            client->outHeadWritten = 0;
        }
    }
    return true;
}

// Marks the client gone and closes its socket; the bookkeeping goes in sweepDropped(), once
// the caller is done with it. The notifiers are deleted later because one of them may be
// emitting the signal that got us here.
void QCopServer::drop(Client* client, const QCString& reason)
{
    if (client->dropped)
        return;
    if (!reason.isEmpty())
        qWarning("QCopServer: dropped client %d: %s", client->id, reason.data());
    client->dropped = true;
    client->channels.clear();
    // Released now: a sweep may be a while away, and a client dropped for not reading holds
    // up to kMaxClientBacklog.
    m_releasedBytes += client->outBytes + client->in.capacity();
    std::deque<std::shared_ptr<const std::string>>().swap(client->out);
    client->outBytes = 0;
    client->outHeadWritten = 0;
    std::string().swap(client->in);
    client->readNotifier->setEnabled(false);
    client->writeNotifier->setEnabled(false);
    client->readNotifier->deleteLater();
    client->writeNotifier->deleteLater();
    client->readNotifier = nullptr;
    client->writeNotifier = nullptr;
    close(client->fd);
}

void QCopServer::sweepDropped()
{
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->second->dropped) {
            delete it->second;
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
#ifdef __GLIBC__
    // The C library keeps freed memory for reuse, so a burst of hostile or stuck clients
    // would leave the server at its peak size for good. Handing it back costs a walk over the
    // heap, done only after a sizeable release.
    if (m_releasedBytes >= kTrimAfterBytes) {
        m_releasedBytes = 0;
        malloc_trim(0);
    }
#endif
}
