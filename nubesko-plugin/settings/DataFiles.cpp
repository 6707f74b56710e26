#include "DataFiles.h"
#include "PluginConfig.h"

#include <qfile.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

QString dataDirectory()
{
    // Through the platform's file-name codec, which gives the variable's bytes back unchanged
    // wherever the path goes (a file open, the shell's command line), whatever encoding
    // the directory's name is in.
    return QFile::decodeName(getenv("EZX_LOCAL_PATH")) + "plugins/" PLUGIN_NAME;
}

QString weatherPicturePath()
{
    return dataDirectory() + "/weather.png";
}

QString backgroundOverlayPath()
{
    return dataDirectory() + "/back.png";
}

QString statusFilePath()
{
    return QString("/tmp/z" PLUGIN_NAME);
}

namespace {

// The time stamp has 19 characters. The file lies in a directory that everybody may write, so
// whatever it holds, no more than this is read: a line of any length costs what a short one does.
const uint StatusLineMaxBytes = 256;

bool isUtf8Continuation(char c)
{
    return (uchar(c) & 0xc0) == 0x80;
}

// The length of the sequence that a UTF-8 lead byte starts, 1 for anything else.
uint utf8SequenceLength(char c)
{
    const uchar b = uchar(c);
    return b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
}

} // namespace

QString readStatusLine()
{
    // Opened without waiting: anybody may put a FIFO or a device at this path, and a plain
    // open of a FIFO blocks until someone writes to it, which would hang the idle screen.
    // Read unbuffered, so that no more than the bound is taken in.
    const int fd = open(QFile::encodeName(statusFilePath()).data(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return QString::null;
    char bytes[StatusLineMaxBytes];
    uint length = 0;
    while (length < StatusLineMaxBytes) {
        const ssize_t n = read(fd, bytes + length, StatusLineMaxBytes - length);
        if (n <= 0)
            break;
        length += uint(n);
        // The line is whole: nothing after it is needed.
        if (memchr(bytes, '\n', length))
            break;
    }
    close(fd);

    uint end = 0;
    while (end < length && bytes[end] != '\n')
        ++end;
    if (end < length) {
        if (end > 0 && bytes[end - 1] == '\r')
            --end;
    } else if (length == StatusLineMaxBytes) {
        // Cut at the bound: a character whose bytes the bound split is left out whole rather
        // than shown as stray bytes.
        uint lead = end;
        while (lead > 0 && end - lead < 3 && isUtf8Continuation(bytes[lead - 1]))
            --lead;
        if (lead > 0 && utf8SequenceLength(bytes[lead - 1]) > end - lead + 1)
            end = lead - 1;
    }
    return QString::fromUtf8(bytes, int(end));
}
