/*
 * Opens files by name, refuses what is not a regular file or is over a limit, and reads the
 * contents within that limit. open() has to succeed before readAll(), which uses the limit and
 * size it recorded. Type and size are checked on the open descriptor, so the file checked is the
 * one readAll() reads. The free functions do the same through a local object whose destructor
 * closes the file.
 */
#include "InputFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    // open() compares with this exact text to avoid saying it twice, so both must change together.
    return "not a regular file";
}

} // namespace

std::string describeWriteError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "no space left on the device";
    return strerror(error);
}

// Uses the largest unit that divides evenly: 65536 is "64 KiB", but 1536 stays "1536 bytes".
std::string describeSize(size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool InputFile::open(const std::string& path, size_t limit, std::string* error, Links links)
{
    // A file opened earlier is closed even if this open fails; m_fd is set again only after every
    // check has passed.
    close();
    m_path = path;
    m_limit = limit;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        const int cause = errno;
        if (cause == ENOENT)
            *error = path + " does not exist";
        else if (cause == ELOOP && links == Links::Refuse)
            *error = path + " is a symbolic link, which is not followed here";
        else
            *error = path + ": " + strerror(cause);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *error = path + ": " + strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        const char* kind = kindOf(info.st_mode);
        *error = path + " is " + kind + (strcmp(kind, "not a regular file") == 0 ? "" : ", not a regular file");
        ::close(fd);
        return false;
    }
    // A file of exactly the limit passes.
    if (limit != kNoLimit && (unsigned long long)info.st_size > limit) {
        *error = path + " is larger than " + describeSize(limit);
        ::close(fd);
        return false;
    }
    // Reads of a regular file do not wait anyway; the flag only had to keep open() from it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = info.st_size;
    return true;
}

// Reads on from the descriptor's position, so a second call without a new open() finds the end and
// gives no bytes.
bool InputFile::readAll(std::string* bytes, std::string* error)
{
    bytes->clear();
    if (m_fd < 0) {
        *error = m_path + " is not open";
        return false;
    }
    // At most the limit and one byte more, whatever the file does meanwhile.
    const size_t most = m_limit == kNoLimit ? size_t(-1) : m_limit + 1;
    bytes->reserve(size_t(m_size) < most ? size_t(m_size) : most);
    char buffer[65536];
    while (bytes->size() < most) {
        // With a limit of 100, most is 101: a file that has grown to 500 is read for 101 bytes and
        // then refused below.
        const size_t want = most - bytes->size() < sizeof buffer ? most - bytes->size() : sizeof buffer;
        const ssize_t n = read(m_fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = m_path + ": " + strerror(errno);
            return false;
        }
        // The end was met before most bytes came, so the contents are within the limit.
        if (n == 0)
            return true;
        bytes->append(buffer, size_t(n));
    }
    if (m_limit != kNoLimit && bytes->size() > m_limit) {
        *error = m_path + " is larger than " + describeSize(m_limit);
        bytes->clear();
        return false;
    }
    return true;
}

bool readRegularFile(const std::string& path, size_t limit, std::string* bytes, std::string* error)
{
    InputFile file;
    return file.open(path, limit, error) && file.readAll(bytes, error);
}

bool checkRegularFile(const std::string& path, size_t limit, std::string* error)
{
    InputFile file;
    return file.open(path, limit, error);
}
