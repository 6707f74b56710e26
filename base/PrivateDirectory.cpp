#include "PrivateDirectory.h"

#include "PathParts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// mkdtemp's suffix on a directory beside a refused name.
const char* const kBesideSuffix = ".XXXXXX";

} // namespace

PrivateDirectory::~PrivateDirectory()
{
    if (m_fd >= 0)
        close(m_fd);
}

int PrivateDirectory::openPrivate(const std::string& path, std::string* why, Others others)
{
    // lstat() first only for the words: the descriptor's fstat() below is what decides.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        *why = path + ": " + strerror(errno);
        return -1;
    }
    if (S_ISLNK(info.st_mode)) {
        *why = path + " is a symbolic link, not a directory of our own";
        return -1;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = path + " is not a directory";
        return -1;
    }
    // O_PATH: a directory of ours whose mode a strict umask emptied still opens, and nothing
    // found here is read through it. O_NOFOLLOW and O_DIRECTORY hold against a swap after the
    // lstat(); a FIFO is refused by O_DIRECTORY without being opened.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = path + ": " + strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        *why = path + " is not a directory";
        close(fd);
        return -1;
    }
    if (info.st_uid != getuid()) {
        *why = path + " belongs to uid " + std::to_string(info.st_uid) + ", not to us";
        close(fd);
        return -1;
    }
    if (info.st_mode & (others == Others::Barred ? 077 : 022)) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        *why = path + (others == Others::Barred ? " is open to other users (mode " : " may be written by other users (mode ")
            + mode + ")";
        close(fd);
        return -1;
    }
    return fd;
}

bool PrivateDirectory::isPrivate(const std::string& path, std::string* why)
{
    std::string ignored;
    const int fd = openPrivate(path, why ? why : &ignored);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::vector<std::string> PrivateDirectory::directoriesBeside(const std::string& preferred)
{
    const std::string parent = directoryOf(preferred);
    const std::string prefix = lastComponent(preferred) + ".";
    std::vector<std::string> names;
    if (DIR* listing = opendir(parent.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + strlen(kBesideSuffix) - 1 && name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> ours;
    for (const std::string& name : names) {
        const std::string path = pathIn(parent, name);
        if (isPrivate(path, nullptr))
            ours.push_back(path);
    }
    return ours;
}

bool PrivateDirectory::open(const std::string& preferred, std::string* error)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_refusal.clear();

    // Only a directory this call made has its mode set: mkdir's 0700 is narrowed by the umask,
    // which may take the owner's own bits. Nobody else can move it away in a sticky /tmp.
    if (mkdir(preferred.c_str(), 0700) == 0) {
        if (chmod(preferred.c_str(), 0700) != 0) {
            *error = preferred + ": " + strerror(errno);
            return false;
        }
    } else if (errno != EEXIST) {
        *error = "cannot create " + preferred + ": " + strerror(errno);
        return false;
    }
    m_fd = openPrivate(preferred, &m_refusal);
    if (m_fd >= 0) {
        m_path = preferred;
        return true;
    }

    // One of ours beside the refused name, the first by name, so that every run of this user
    // that finds the same refusal settles on the same directory.
    for (const std::string& path : directoriesBeside(preferred)) {
        std::string why;
        m_fd = openPrivate(path, &why);
        if (m_fd >= 0) {
            m_path = path;
            return true;
        }
    }

    std::string pattern = preferred + kBesideSuffix;
    if (!mkdtemp(pattern.data())) {
        *error = m_refusal + "; cannot create a directory beside it: " + strerror(errno);
        return false;
    }
    chmod(pattern.c_str(), 0700);
    std::string why;
    m_fd = openPrivate(pattern, &why);
    if (m_fd < 0) {
        *error = why;
        return false;
    }
    m_path = pattern;
    return true;
}
