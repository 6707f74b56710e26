#ifndef QCOPSERVER_H
#define QCOPSERVER_H

#include "qobject.h"
#include "qcstring.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QSocketNotifier;
class QCopServerTransport;

// The QCop message server of the emulator process (a stand-in addition; the phone's own
// server is part of its window system).
//
// Constructing one listens on a Unix stream socket in this user's runtime directory (see
// QCopClient::runtimeDirectory(): mode 0700, under $XDG_RUNTIME_DIR when that is usable, else
// /tmp/nubesko-UID, or a directory of ours beside a name someone else took), at the default
// place or in a fresh directory of its own (a dead server's fresh directories are removed at
// start), exports the socket's
// path as NUBESKO_QCOP_SOCKET for the processes started from here (the shell commands of the
// plug-in, the qcop tool) and becomes this process's QCop transport: from then on a message
// sent here or by any client reaches every QCopChannel of that name in this process and in
// every connected process, each delivered from its own process's event loop. Destroying it
// removes the socket (and a fresh one's directory), unsets the variable and restores
// in-process delivery.
//
// Only peers of this process's user are accepted. A client that sends a malformed frame, or
// stops reading while messages pile up for it, is dropped with one warning line; the other
// clients and this process's channels do not notice. Everything runs from the event loop
// (socket notifiers); nothing blocks and there is no thread. One server per process.
class Q_EXPORT QCopServer : public QObject
{
    Q_OBJECT
public:
    // The variable that carries the socket's path to other processes.
    static const char* const kSocketVariable;
    // Bytes that may wait to be written to one client before it is dropped as not reading.
    static constexpr size_t kMaxClientBacklog = 1024 * 1024;
    // Pause before accepting again when the process has run out of descriptors, in real
    // milliseconds whatever the loop's clock.
    static constexpr int kAcceptRetryMs = 100;

    // Fresh: a socket of its own in a new directory, as a test or a second server wants.
    // UserDefault: the per-user default place (QCopClient::defaultSocketPath()), where the
    // qcop tool looks without being told; when another live server has it, a fresh socket.
    enum class Place { Fresh, UserDefault };

    explicit QCopServer(Place place = Place::Fresh, QObject* parent = 0, const char* name = 0);
    ~QCopServer();

    // False when the directory or the socket could not be made; errorString() says why, and
    // the process keeps in-process delivery.
    bool isListening() const { return m_listenFd >= 0; }
    QCString errorString() const { return m_error; }
    QCString socketPath() const { return m_socketPath; }
    // Whether it listens at the default place; when it was asked to and does not, why not
    // ("is taken by another emulator", or the failure), and where that place is.
    bool isAtDefault() const;
    QCString defaultRefusal() const { return m_defaultRefusal; }
    QCString defaultPath() const { return m_defaultPath; }
    // The runtime directory it listens in, and why the usual one was passed over for a
    // directory beside it (empty when it was not; see QCopClient::runtimeDirectory()).
    QCString runtimeDirectory() const { return m_runtimeDirectory; }
    QCString directoryRefusal() const { return m_directoryRefusal; }
    int clientCount() const { return int(m_clients.size()); }
    // Told of each message, sent here or by a client, that reaches no channel of that name
    // anywhere (none here, no other client's): a sender cannot see that for itself.
    using UnheardHandler = std::function<void(const QCString& channel, const QCString& msg)>;
    void setUnheardHandler(UnheardHandler handler) { m_unheard = std::move(handler); }

private slots:
    void acceptConnections(int fd);
    void clientReadable(int fd);
    void clientWritable(int fd);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    friend class QCopServerTransport;
    struct Client;

    bool listenAtDefault();
    bool listenFresh(const QCString& runtimeDirectory);
    static void removeStaleFreshDirectories(const QCString& runtimeDirectory);
    static int openLockFile(const QCString& path, QCString* error);
    static int listenSocket(const QCString& path, QCString* error);
    void handleFrame(Client* client, const class QCopFrame& frame);
    void route(Client* origin, const QCString& channel, const QCString& msg, const QByteArray& data);
    bool isRegisteredAnywhere(const QCString& channel) const;
    void queue(Client* client, const std::shared_ptr<const std::string>& bytes);
    bool writeQueued(Client* client, QCString* error);
    void drop(Client* client, const QCString& reason);
    void sweepDropped();

    int m_listenFd { -1 };
    QSocketNotifier* m_listenNotifier { nullptr };
    int m_acceptRetryTimer { 0 };
    int m_lockFd { -1 };            // holds the default place while it is ours
    QCString m_directory;           // a fresh socket's own directory, removed with it
    int m_directoryLockFd { -1 };   // holds m_directory while it is ours
    QCString m_runtimeDirectory;
    QCString m_directoryRefusal;
    QCString m_defaultPath;
    QCString m_defaultRefusal;
    QCString m_socketPath;
    QCString m_error;
    UnheardHandler m_unheard;
    QCopServerTransport* m_transport { nullptr };
    std::map<int, Client*> m_clients;
    int m_nextClientId { 1 };
    size_t m_releasedBytes { 0 };   // buffers of dropped clients since memory was last trimmed
};

#endif
