// The QCop frame reader that the message server runs on every client's bytes (and the client
// on the server's).
//
// The input is the byte stream of one connection. Checks: frames are taken off the front one
// by one until the stream is incomplete or malformed; an incomplete stream is left as it was,
// a malformed one says why; a frame that was taken, encoded again as the server does when it
// passes a message on, reads back the same.

#include "fuzzcheck.h"

#include <qcopframe_p.h>

#include <cstdint>
#include <string>

namespace {

void readConnection(const std::string& bytes, QCopFrame::Direction direction)
{
    std::string buffer = bytes;
    for (;;) {
        const size_t before = buffer.size();
        QCopFrame frame;
        QCString error;
        const QCopFrame::Parse parse = QCopFrame::take(&buffer, direction, &frame, &error);
        if (parse == QCopFrame::Incomplete) {
            FUZZ_CHECK(buffer.size() == before);
            return;
        }
        if (parse == QCopFrame::Malformed) {
            FUZZ_CHECK(!error.isEmpty());
            return;
        }
        const size_t taken = before - buffer.size();
        FUZZ_CHECK(taken > QCopFrame::kHeaderSize && taken <= QCopFrame::kHeaderSize + QCopFrame::kMaxFrameBody);
        FUZZ_CHECK(!frame.channel.isEmpty());

        std::string encoded;
        if (!frame.encode(&encoded)) {
            // Encoding adds the NUL that a text field may have left out, so a frame at the
            // limit can grow past it by one byte per text field.
            FUZZ_CHECK(taken + 2 > QCopFrame::kHeaderSize + QCopFrame::kMaxFrameBody);
            continue;
        }
        QCopFrame copy;
        FUZZ_CHECK(QCopFrame::take(&encoded, direction, &copy, &error) == QCopFrame::Complete);
        FUZZ_CHECK(encoded.empty());
        FUZZ_CHECK(copy.type == frame.type);
        FUZZ_CHECK(copy.channel == frame.channel);
        FUZZ_CHECK(copy.message == frame.message);
        FUZZ_CHECK(copy.data == frame.data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readConnection(bytes, QCopFrame::ToServer);
    readConnection(bytes, QCopFrame::ToClient);
    return 0;
}
