#ifndef NUBESKO_TEST_QCOPFRAMES_H
#define NUBESKO_TEST_QCOPFRAMES_H

// QCop frames as a peer puts them on the wire, for the socket tests and the fuzz seed corpus.
// Header only: the fuzz targets compile the frame code themselves.

#include <qcopframe_p.h>

#include <string>

// The whole frame (length prefix and body) of these fields; empty when the body would be
// larger than a frame may be.
inline std::string encodedFrame(QCopFrame::Type type, const char* channel, const char* message = "",
                                const QByteArray& data = {})
{
    QCopFrame frame;
    frame.type = type;
    frame.channel = channel;
    frame.message = message;
    frame.data = data;
    std::string out;
    frame.encode(&out);
    return out;
}

#endif
