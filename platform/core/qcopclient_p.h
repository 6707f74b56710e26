#ifndef QCOPCLIENT_P_H
#define QCOPCLIENT_P_H

#include "qobject.h"
#include "qcstring.h"

#include <vector>
#include "qcopchannel_p.h"

#include <string>

class QSocketNotifier;

// A process's connection to the QCop server, as QCopChannel's transport.
//
// A process whose environment names a server socket (NUBESKO_QCOP_SOCKET) and which is not the
// server connects on its first QCop call (automatic()); when that fails it warns once and keeps
// in-process delivery. Sends are delivered to this process's own channels from its event loop
// and passed to the server for the other processes; messages from the server are read by a
// socket notifier and queued the same way, so nothing is ever delivered during send().
// isRegistered() for a name without local objects asks the server and waits for the answer,
// at most kQueryTimeoutMs (setQueryTimeout), reading (and queueing) any messages that arrive meanwhile.
//
// If the server goes away the client warns once and carries on within this process.
class Q_EXPORT QCopClient : public QObject, public QCopTransport
{
    Q_OBJECT
public:
    static constexpr int kQueryTimeoutMs = 2000;
    // Longest wait for the server to take queued bytes before the connection is given up.
    static constexpr int kFlushTimeoutMs = 2000;
    // Longest wait for the server to take a connection.
    static constexpr int kConnectTimeoutMs = 2000;

    QCopClient(QObject* parent = 0, const char* name = 0);
    ~QCopClient();

    // Connects to the server's socket at `path`, waiting at most `timeoutMs` for the server to
    // take the connection; false with `error` set on failure.
    bool connectTo(const QCString& path, QCString* error = 0, int timeoutMs = kConnectTimeoutMs);
    // The longest wait for the server's answer to isRegistered() (kQueryTimeoutMs by default).
    void setQueryTimeout(int timeoutMs) { m_queryTimeoutMs = timeoutMs; }
    bool isConnected() const { return m_fd >= 0; }
    // Makes this client the process's QCop transport (until it is deleted or replaced).
    void install();
    void disconnectFromServer();

    // Passes a message to the server only, without delivering it in this process (the qcop
    // tool has no channels of its own); false when not connected or too large.
    bool sendToServer(const QCString& channel, const QCString& msg, const QByteArray& data);
    // Waits until every queued byte has been written, at most `timeoutMs`.
    bool flush(int timeoutMs = kFlushTimeoutMs);

    void registerChannel(const QCString& channel) override;
    void unregisterChannel(const QCString& channel) override;
    bool isRegistered(const QCString& channel) const override;
    bool send(const QCString& channel, const QCString& msg, const QByteArray& data) override;

    // The per-user directory of the emulator's sockets: "nubesko" in $XDG_RUNTIME_DIR when
    // that is a directory of this user's that nobody else may write to, else /tmp/nubesko-UID.
    // It must be a real directory (not a symlink), owned by this user and closed to everyone
    // else. It is created (mode 0700, whatever the umask) when it is missing; when the name
    // is taken by something else (a link, a file, someone else's directory, ours open to
    // others), it leaves that alone and uses a directory of ours beside it, "NAME.XXXXXX"
    // (the first there is, else a fresh one), setting `passedOver` to why; within one process
    // it keeps to its first choice.
    static QCString runtimeDirectory(QCString* error = 0, QCString* passedOver = 0);
    // Where the emulator listens unless another one has the place: "qcop" in that directory,
    // or, when its name is taken, in the first directory of ours beside it. Null, with
    // `error`, when there is neither; a path that may not exist (no emulator running)
    // otherwise.
    static QCString defaultSocketPath(QCString* error = 0);
    // The sockets of the emulators that answer now, at the default place and beside it (a
    // second emulator's "qcop-XXXXXX/socket"), in the order of their places: a socket
    // answers when a connection to it is taken. A socket left by an emulator that died does
    // not answer.
    static std::vector<QCString> liveSockets();

    // The transport chosen from the environment, made on the first call: a connected client,
    // or null (no server named, or the connection failed). Installing it is the caller's job.
    static QCopClient* automatic();
    // Uninstalls and deletes the automatic client if there is one, and stops automatic() from
    // making another; the server calls it when this process becomes the server.
    static void releaseAutomatic();

private slots:
    void readyRead(int fd);
    void readyWrite(int fd);

private:
    bool writeFrame(int type, const QCString& channel, const QCString& msg, const QByteArray& data);
    bool query(const QCString& channel);
    bool readAndDispatch(Q_UINT32 awaitedSerial, bool* answered, bool* answer);
    void lose(const QCString& reason);

    int m_fd { -1 };
    QSocketNotifier* m_readNotifier { nullptr };
    QSocketNotifier* m_writeNotifier { nullptr };
    std::string m_in;
    std::string m_out;
    Q_UINT32 m_nextSerial { 1 };
    int m_queryTimeoutMs { kQueryTimeoutMs };
    bool m_installed { false };
};

#endif
