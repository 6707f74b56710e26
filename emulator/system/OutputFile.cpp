#include "OutputFile.h"

#include "InputFile.h"

#include <FilePaths.h>
#include <PathParts.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const char* const kPartial = ".partial-";
constexpr size_t kSuffixLength = 6;

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        const unsigned long long seed = (unsigned long long)getpid() * 2654435761u ^ (unsigned long long)time(nullptr);
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = (unsigned char)(seed >> (i * 7));
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += alphabet[b % (sizeof alphabet - 1)];
    return suffix;
}

// Temporaries of `name` in `directory` that no live writer holds: ours, regular, unlocked.
// (A writer takes its lock right after the temporary is made; a sweep that came between the
// two would cost that writer its file, which it reports.)
void removeStaleTemporaries(const std::string& directory, const std::string& name)
{
    const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    const int listingFd = dup(dirFd);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            close(listingFd);
        close(dirFd);
        return;
    }
    const std::string prefix = name + kPartial;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() != prefix.size() + kSuffixLength || candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = openat(dirFd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid()
            && flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.push_back(candidate);
        close(fd);
    }
    closedir(listing);
    for (const std::string& candidate : stale)
        unlinkat(dirFd, candidate.c_str(), 0);
    close(dirFd);
}

} // namespace

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    unlink(m_temporary.c_str());
}

bool OutputFile::open(const std::string& path, std::string* error)
{
    discard();
    m_path = path;
    m_failedErrno = 0;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? "cannot write " + path + ": " + strerror(EISDIR)
                                       : "cannot write " + path + ": " + (S_ISFIFO(info.st_mode) ? "it is a FIFO"
                                                                           : S_ISSOCK(info.st_mode) ? "it is a socket"
                                                                                                    : "it is a device")
                + ", not a regular file";
        return false;
    }
    const std::string directory = directoryOf(path);
    const std::string name = baseName(path);
    removeStaleTemporaries(directory, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = (directory == "/" ? "" : directory) + "/" + name + kPartial + randomSuffix();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            *error = "cannot write " + path + ": " + describeWriteError(errno);
            return false;
        }
        flock(fd, LOCK_EX);
        m_fd = fd;
        m_temporary = temporary;
        return true;
    }
    *error = "cannot write " + path + ": no free temporary name beside it";
    return false;
}

bool OutputFile::write(const void* data, size_t size, std::string* error)
{
    const char* bytes = static_cast<const char*>(data);
    while (m_fd >= 0 && !m_failedErrno && size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failedErrno = n < 0 ? errno : ENOSPC;
            break;
        }
        bytes += n;
        size -= size_t(n);
    }
    if (m_fd < 0 || m_failedErrno) {
        *error = "cannot write " + m_path + ": " + describeWriteError(m_fd < 0 ? EBADF : m_failedErrno);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string* error)
{
    if (m_fd < 0) {
        *error = "cannot write " + m_path + ": " + strerror(EBADF);
        return false;
    }
    int cause = m_failedErrno;
    if (!cause && fsync(m_fd) != 0 && errno != EINVAL)
        cause = errno;
    if (close(m_fd) != 0 && !cause && errno != EINTR)
        cause = errno;
    m_fd = -1;
    if (!cause && rename(m_temporary.c_str(), m_path.c_str()) != 0)
        cause = errno;
    if (cause) {
        unlink(m_temporary.c_str());
        *error = "cannot write " + m_path + ": " + describeWriteError(cause);
        return false;
    }
    return true;
}
