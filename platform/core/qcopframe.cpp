/*
 * Turns messages into length-prefixed binary frames and back, and moves the bytes through sockets.
 * encode() appends a frame to an outgoing buffer that QCopWire::writeSome() drains, while
 * readAvailable() fills an incoming buffer from which take() cuts one frame per call. The caller
 * owns both buffers and must keep them between calls, since either may end in part of a frame.
 * take() is repeated until it returns Incomplete; after Malformed the buffer is no place to resume
 * from, and QCopClient drops the connection.
 */
#include "qcopframe_p.h"

#include "qdatastream.h"
#include "qiodevice.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One read's worth: at most this much is taken from a socket per readiness, so that a busy
// peer cannot starve the others and a reader's buffer stays near one frame's size.
constexpr size_t kReadChunk = 64 * 1024;

// Takes the raw byte, as the wire can carry values outside the enum. A known type travelling in
// the wrong direction is rejected like an unknown one.
bool typeAllowed(Q_UINT8 type, QCopFrame::Direction direction)
{
    switch (type) {
    case QCopFrame::Register:
    case QCopFrame::Unregister:
    case QCopFrame::Send:
    case QCopFrame::Query:
        return direction == QCopFrame::ToServer;
    case QCopFrame::Deliver:
    case QCopFrame::Reply:
        return direction == QCopFrame::ToClient;
    default:
        return false;
    }
}

QByteArray bytes(const char* data, size_t size)
{
    QByteArray array;
    array.duplicate(data, uint(size));
    return array;
}

Q_UINT32 readBigEndian32(const char* p)
{
    // Going through unsigned char stops bytes of 0x80 and above from being sign-extended into the
    // higher bits.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (Q_UINT32(u[0]) << 24) | (Q_UINT32(u[1]) << 16) | (Q_UINT32(u[2]) << 8) | Q_UINT32(u[3]);
}

} // namespace

bool QCopFrame::encode(std::string* out) const
{
    QByteArray body;
    {
        QDataStream stream(body, IO_WriteOnly);
        stream << Q_UINT8(type) << channel << message << data;
    }
    // Refused before anything is appended, so the outgoing buffer still holds only what it held
    // before.
    if (body.size() > kMaxFrameBody)
        return false;
    Q_UINT32 size = body.size();
    // Most significant byte first: a body of 300 bytes gives 0, 0, 1, 44, which readBigEndian32()
    // turns back into 300.
    char header[kHeaderSize] = { char(size >> 24), char(size >> 16), char(size >> 8), char(size) };
    out->append(header, kHeaderSize);
    out->append(body.data(), body.size());
    return true;
}

QCopFrame::Parse QCopFrame::take(std::string* buffer, Direction direction, QCopFrame* frame, QCString* error)
{
    if (buffer->size() < kHeaderSize)
        return Incomplete;
    Q_UINT32 size = readBigEndian32(buffer->data());
    // Checked before waiting for the body, so a huge announced size cannot make the buffer grow
    // towards it.
    if (size > kMaxFrameBody) {
        *error = "frame of " + QCString(std::to_string(size).c_str()) + " bytes exceeds the limit";
        return Malformed;
    }
    // The smallest body: the type byte and three empty fields of four bytes each.
    if (size < 1 + 3 * 4) {
        *error = "frame too short";
        return Malformed;
    }
    // The type is checked before the body is complete, so garbage fails fast.
    if (buffer->size() > kHeaderSize && !typeAllowed(Q_UINT8((*buffer)[kHeaderSize]), direction)) {
        *error = "unknown frame type " + QCString(std::to_string(Q_UINT8((*buffer)[kHeaderSize])).c_str());
        return Malformed;
    }
    // The buffer is left untouched, so the next call starts again from the same header once more
    // bytes have arrived.
    if (buffer->size() < kHeaderSize + size)
        return Incomplete;

    // A deep copy, because the erase below removes these bytes from the buffer.
    QByteArray body = bytes(buffer->data() + kHeaderSize, size);
    buffer->erase(0, kHeaderSize + size);

    Q_UINT8 type = 0;
    // Decoded aside, so the caller's frame changes only when every check has passed.
    QCopFrame result;
    QDataStream stream(body, IO_ReadOnly);
    stream >> type >> result.channel >> result.message >> result.data;
    if (stream.hasError()) {
        *error = "frame body is truncated";
        return Malformed;
    }
    if (!stream.atEnd()) {
        *error = "frame body has trailing bytes";
        return Malformed;
    }
    if (result.channel.isEmpty()) {
        *error = "frame names no channel";
        return Malformed;
    }
    result.type = Type(type);
    // Null outputs make this a pure check. With it done here, readers of a complete frame can
    // parse the data without testing the result, as QCopClient does for replies.
    if (type == Query && !parseQuery(result.data, nullptr)) {
        *error = "query frame without a serial";
        return Malformed;
    }
    if (type == Reply && !parseReply(result.data, nullptr, nullptr)) {
        *error = "reply frame without an answer";
        return Malformed;
    }
    *frame = result;
    return Complete;
}

QByteArray QCopFrame::querySerial(Q_UINT32 serial)
{
    QByteArray data;
    QDataStream stream(data, IO_WriteOnly);
    stream << serial;
    return data;
}

QByteArray QCopFrame::replyData(Q_UINT32 serial, bool registered)
{
    QByteArray data;
    QDataStream stream(data, IO_WriteOnly);
    stream << serial << Q_UINT8(registered ? 1 : 0);
    return data;
}

bool QCopFrame::parseQuery(const QByteArray& data, Q_UINT32* serial)
{
    if (data.size() != 4)
        return false;
    if (serial)
        *serial = readBigEndian32(data.data());
    return true;
}

bool QCopFrame::parseReply(const QByteArray& data, Q_UINT32* serial, bool* registered)
{
    // Four bytes of serial and one flag byte: serial 7, registered, is 0, 0, 0, 7, 1. A flag other
    // than 0 or 1 is refused.
    if (data.size() != 5 || Q_UINT8(data.data()[4]) > 1)
        return false;
    if (serial)
        *serial = readBigEndian32(data.data());
    if (registered)
        *registered = data.data()[4] == 1;
    return true;
}

namespace QCopWire {

// Returns after one successful recv(), leaving the rest for the next readiness. True means the
// connection is still open, even if nothing was read; false with a null error means the peer
// closed it, false with text that reading failed.
bool readAvailable(int fd, std::string* in, QCString* error)
{
    char chunk[kReadChunk];
    for (;;) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            in->append(chunk, size_t(n));
            return true;
        }
        if (n == 0) {
            *error = QCString();
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        *error = strerror(errno);
        return false;
    }
}

// True can still leave bytes in the buffer, so the caller must check it and wait for the socket to
// become writable.
bool writeSome(int fd, std::string* out, QCString* error)
{
    size_t written = 0;
    while (written < out->size()) {
        // MSG_NOSIGNAL: a peer that has gone must not kill the writer with SIGPIPE.
        ssize_t n = send(fd, out->data() + written, out->size() - written, MSG_NOSIGNAL);
        if (n >= 0) {
            written += size_t(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        *error = strerror(errno);
        out->erase(0, written);
        return false;
    }
    // Erased once at the end, not after each send(). If 60 of 100 bytes go out before the socket
    // is full, the last 40 stay for the next call.
    out->erase(0, written);
    return true;
}

} // namespace QCopWire
