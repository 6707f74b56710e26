#include "DurableFile.h"

#include "Integers.h"
#include "PathParts.h"
#include "WriteAll.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* const kPartial = ".partial-";

// The name a temporary of `path` with inode `inode` has.
std::string temporaryNameOf(const std::string& path, ino_t inode)
{
    return path + kPartial + std::to_string((unsigned long long)inode);
}

// Letters keep a name made this way from ever reading as a temporary's inode number.
std::string randomLetters()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long long seed = (unsigned long long)getpid() * 2654435761u ^ (unsigned long long)now.tv_nsec;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = (unsigned char)(seed >> (i * 7));
    }
    std::string letters;
    for (unsigned char b : bytes)
        letters += alphabet[b % (sizeof alphabet - 1)];
    return letters;
}

// An unnamed file in `directory`, locked before it is linked under its temporary's name, so
// that no sweep can ever see it unlocked. -1 where the system or the file system cannot.
int linkedTemporary(const std::string& path, mode_t mode, std::string* temporary)
{
    const int fd = ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat info;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &info) == 0) {
        const std::string name = temporaryNameOf(path, info.st_ino);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *temporary = name;
            return fd;
        }
    }
    close(fd);
    return -1;
}

// Where no unnamed file can be had: made under a name of letters, locked, then given its
// temporary's name. A writer killed in between leaves a file no sweep takes; one whose name
// is taken keeps the letters.
int namedTemporary(const std::string& path, mode_t mode, std::string* temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string made = path + kPartial + randomLetters();
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        flock(fd, LOCK_EX);
        *temporary = made;
        struct stat info;
        if (fstat(fd, &info) == 0) {
            const std::string name = temporaryNameOf(path, info.st_ino);
            if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
                *temporary = name;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace


void removeStaleTemporaries(const std::string& path)
{
    const int dirFd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const std::string prefix = lastComponent(path) + kPartial;
    while (const dirent* entry = readdir(listing)) {
        const std::string candidate = entry->d_name;
        if (candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::optional<long long> inode = parseInteger(std::string_view(candidate).substr(prefix.size()), 1, LLONG_MAX);
        if (!inode)
            continue;
        const int fd = openat(dirFd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Removed while the lock is ours: a live writer holds its lock from before the name
        // existed, so a lock that is free means the writer is gone.
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid()
            && (unsigned long long)info.st_ino == (unsigned long long)*inode && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirFd, candidate.c_str(), 0);
        close(fd);
    }
    closedir(listing);
    close(dirFd);
}

DurableFile::~DurableFile()
{
    discard();
}

void DurableFile::discard()
{
    if (m_fd < 0)
        return;
    unlink(m_temporary.c_str());
    close(m_fd);
    m_fd = -1;
}

bool DurableFile::open(const std::string& path, mode_t mode)
{
    discard();
    m_path = path;
    m_temporary.clear();
    m_failedErrno = 0;
    m_failedStep = Step::None;
    m_directoryStep = Step::None;
    m_directoryErrno = 0;
    // Before the new temporary exists, so that a writer killed at any moment leaves at most
    // its own one behind.
    removeStaleTemporaries(path);
    std::string temporary;
    int fd = linkedTemporary(path, mode, &temporary);
    if (fd < 0)
        fd = namedTemporary(path, mode, &temporary);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_temporary = temporary;
    return true;
}

bool DurableFile::write(const void* data, size_t size)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    if (m_failedErrno) {
        errno = m_failedErrno;
        return false;
    }
    if (!writeAll(m_fd, data, size)) {
        setFailed(errno);
        return false;
    }
    return true;
}

bool DurableFile::commit()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    int cause = m_failedErrno;
    // Some file systems cannot sync and say EINVAL: there is nothing more to do there.
    if (!cause && fsync(m_fd) != 0 && errno != EINVAL) {
        cause = errno;
        m_failedStep = Step::Flush;
    }
    // Renamed while still locked, so that a sweep by the next writer of the name cannot take
    // the finished temporary between its close and its rename.
    if (!cause && rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        cause = errno;
        m_failedStep = Step::Rename;
    }
    if (cause) {
        m_failedErrno = cause;
        discard();
        errno = cause;
        return false;
    }
    // The data was flushed above, so a late error of close() has nothing left to report.
    close(m_fd);
    m_fd = -1;

    // Only makes the rename survive a crash: the name is the new file's whatever happens here.
    // Opened now rather than kept from open(), so that a directory that may be written and
    // searched but not read (mode 0300) still takes the file, and only this step is lost.
    const int directory = ::open(directoryOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        m_directoryStep = Step::OpenDirectory;
        m_directoryErrno = errno;
        return true;
    }
    if (fsync(directory) != 0 && errno != EINVAL) {
        m_directoryStep = Step::FlushDirectory;
        m_directoryErrno = errno;
    }
    close(directory);
    return true;
}
