#ifndef QCOPFRAME_P_H
#define QCOPFRAME_P_H

#include "qglobal.h"
#include "qcstring.h"

#include <string>

// The wire format between the QCop server (the emulator) and its clients, over a Unix stream
// socket.
//
// A frame is a 32-bit big-endian body length followed by the body, a QDataStream (Qt 2 format,
// big-endian) of:
//
//   Q_UINT8     type        a QCopFrame::Type
//   QCString    channel     never empty
//   QCString    message
//   QByteArray  data
//
// A client announces the channel names it has local objects for (Register, Unregister),
// sends messages (Send) and asks whether a name is registered anywhere (Query: data holds a
// Q_UINT32 serial). The server passes messages on (Deliver) and answers queries (Reply: data
// holds the query's Q_UINT32 serial and a Q_UINT8 0 or 1).
//
// The reader trusts nothing: a length above kMaxFrameBody, a type not meant for the reading
// side, a body whose fields run past its end or leave bytes over, or an empty channel make the
// frame malformed, and the connection that carried it is dropped.
class Q_EXPORT QCopFrame
{
public:
    enum Type : Q_UINT8 {
        Register = 1,
        Unregister = 2,
        Send = 3,
        Deliver = 4,
        Query = 5,
        Reply = 6
    };
    enum Direction { ToServer, ToClient };

    // Largest body, in bytes. A QCop message is a short command with a small argument list; the
    // bound keeps a peer from making the reader buffer without end.
    static constexpr Q_UINT32 kMaxFrameBody = 64 * 1024;
    // Size of the length prefix.
    static constexpr size_t kHeaderSize = 4;

    Type type { Send };
    QCString channel;
    QCString message;
    QByteArray data;

    // Appends the whole frame (prefix and body) to `out`; false, leaving `out` alone, when the
    // body would exceed kMaxFrameBody.
    bool encode(std::string* out) const;

    enum Parse { Incomplete, Complete, Malformed };
    // Takes the first frame off the front of `buffer` when it is whole. A frame that cannot be
    // valid is reported as soon as its length prefix is in, so a peer announcing a huge frame is
    // dropped without waiting for it. `error` names what was wrong with a malformed frame.
    static Parse take(std::string* buffer, Direction direction, QCopFrame* frame, QCString* error);

    // The payloads of Query and Reply.
    static QByteArray querySerial(Q_UINT32 serial);
    static QByteArray replyData(Q_UINT32 serial, bool registered);
    static bool parseReply(const QByteArray& data, Q_UINT32* serial, bool* registered);
    static bool parseQuery(const QByteArray& data, Q_UINT32* serial);
};

// Nonblocking socket helpers shared by the server and the client. Each returns false when the
// connection is finished (end of file, or an error other than "try again"); `error` then holds
// a short reason, empty for an orderly end of file.
namespace QCopWire {
Q_EXPORT bool readAvailable(int fd, std::string* in, QCString* error);
// Writes as much of `out` as the socket takes now and removes it from `out`.
Q_EXPORT bool writeSome(int fd, std::string* out, QCString* error);
}

#endif
