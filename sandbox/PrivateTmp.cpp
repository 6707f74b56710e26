#include "PrivateTmp.h"

#include "FilePaths.h"

#include <Integers.h>
#include <PathParts.h>
#include <PrivateDirectory.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdio.h>

#include <set>

const char* const kSharedTmpLockName = "lock";
const char* const kSharedTmpLockVariable = "NUBESKO_SHARED_TMP_LOCK_FD";
const char* const kTmpIsolationVariable = "NUBESKO_TMP_ISOLATION";

namespace {

// The /tmp this process came from, open for the rest of its life once it has a private one.
int g_outsideTmp = -1;
int g_lock = -1;
bool g_privateSharedMemory = false;
TmpIsolation g_isolation = TmpIsolation::Failed;

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + strerror(errno);
    return false;
}

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : std::string();
}

// `path` made absolute with links resolved; a file not made yet is resolved through its
// directory, so that an output path counts where it will be.
std::string resolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    const std::string directory = directoryOf(path);
    const std::string name = lastComponent(path);
    if (!name.empty() && name != "." && name != ".." && realpath(directory.c_str(), resolved))
        return std::string(resolved) + (std::string(resolved) == "/" ? "" : "/") + name;
    return path[0] == '/' ? path : currentDirectory() + "/" + path;
}

// The entry directly in /tmp that holds `path` ("/tmp/a/b" gives "a"), empty when `path` is
// not below /tmp. Links are resolved first, so that /var/tmp -> /tmp style paths count too.
std::string entryInTmp(const std::string& path)
{
    if (path.empty())
        return std::string();
    const std::string real = resolvedPath(path);
    if (real.compare(0, 5, "/tmp/") != 0)
        return std::string();
    return real.substr(5, real.find('/', 5) == std::string::npos ? std::string::npos : real.find('/', 5) - 5);
}

// The capabilities a new user namespace grants, given up once the mounts are made: with them
// this process would read and write past file modes like root, and a test of a permission
// failure would pass for the wrong reason. Its children lose them at exec anyway.
bool dropCapabilities(std::string* error)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
    if (syscall(SYS_capset, &header, none) != 0)
        return fail(error, "cannot give up the user namespace's capabilities");
    return true;
}

// A namespace in which this process may mount: as root a mount namespace is enough; without
// the privilege a user namespace grants it, mapped so that files keep their owners.
// `*userNamespace` tells which.
bool enterNamespace(bool* userNamespace, std::string* error)
{
    *userNamespace = false;
    if (unshare(CLONE_NEWNS) == 0)
        return true;
    if (errno != EPERM)
        return fail(error, "cannot make a mount namespace");
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return fail(error, "cannot make a user and mount namespace (unprivileged user namespaces are off?)");
    *userNamespace = true;
    // setgroups must be denied before an unprivileged process may write its gid map.
    if (!writeProcFile("/proc/self/setgroups", "deny") && errno != ENOENT)
        return fail(error, "cannot write /proc/self/setgroups");
    if (!writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n"))
        return fail(error, "cannot write /proc/self/uid_map");
    if (!writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
        return fail(error, "cannot write /proc/self/gid_map");
    return true;
}

} // namespace

bool enterPrivateTmp(std::string* error, const std::vector<std::string>& keep, std::vector<std::string>* unkept)
{
    std::set<std::string> kept;
    const char* home = getenv("HOME");
    for (const std::string& path : { currentDirectory(), runningProgram(), std::string(home ? home : "") }) {
        const std::string entry = entryInTmp(path);
        if (!entry.empty())
            kept.insert(entry);
    }
    for (const std::string& path : keep) {
        const std::string entry = entryInTmp(path);
        if (entry.empty())
            continue;
        // Only what is there can be bound: a file directly in /tmp that is yet to be made
        // would be made in the private one.
        struct stat info;
        if (stat(("/tmp/" + entry).c_str(), &info) == 0)
            kept.insert(entry);
        else if (unkept)
            unkept->push_back(path);
    }

    bool userNamespace = false;
    if (!enterNamespace(&userNamespace, error))
        return false;
    // Without this the tmpfs would show through to the namespace we came from: a copied mount
    // tree keeps the old one's shared propagation.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail(error, "cannot make the mounts private");
    // The old /tmp stays reachable through this descriptor after the tmpfs hides it.
    const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (oldTmp < 0)
        return fail(error, "cannot open /tmp");
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        const int saved = errno;
        close(oldTmp);
        errno = saved;
        return fail(error, "cannot mount a tmpfs on /tmp");
    }
    for (const std::string& entry : kept) {
        const std::string source = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + entry;
        const std::string target = "/tmp/" + entry;
        struct stat info;
        if (stat(source.c_str(), &info) != 0)
            continue;
        const bool made = S_ISDIR(info.st_mode) ? mkdir(target.c_str(), 0700) == 0
                                                : close(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)) == 0;
        if (!made || mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            const int saved = errno;
            close(oldTmp);
            errno = saved;
            return fail(error, "cannot keep " + target + " in the private /tmp");
        }
    }
    g_outsideTmp = oldTmp;
    // /dev/shm too, where it is there: what is left in it (libfaketime leaves a semaphore and
    // a memory object for each process that had none handed down) goes with the namespace.
    // Nothing needs the machine's: memory shared with a display server goes by descriptor.
    struct stat shm;
    if (lstat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode))
        g_privateSharedMemory = mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
    if (userNamespace && !dropCapabilities(error))
        return false;

    const char* tmpdir = getenv("TMPDIR");
    const std::string tmpdirEntry = entryInTmp(tmpdir ? tmpdir : "");
    if (!tmpdirEntry.empty() && !kept.count(tmpdirEntry)) {
        const std::string path = tmpdir;
        for (size_t slash = 5; slash != std::string::npos;) {
            slash = path.find('/', slash + 1);
            mkdir(path.substr(0, slash).c_str(), 0700);
        }
    }
    return true;
}

namespace {

// This user's lock file in `directory`: ours and regular, or -1 with `error`. A lock this
// call makes gets its mode outright (the umask may have left it unreadable even to us); one
// found is never changed. Read-only is all that flock() needs.
int openLockFile(const PrivateDirectory& directory, std::string* error)
{
    const std::string path = directory.path() + "/" + kSharedTmpLockName;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openat(directory.fd(), kSharedTmpLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(directory.fd(), kSharedTmpLockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                fchmod(fd, 0600);
        }
        if (fd < 0) {
            fail(error, "cannot open " + path);
            return -1;
        }
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
            close(fd);
            if (error)
                *error = path + " is not a regular file of ours";
            return -1;
        }
        return fd;
    }
    if (error)
        *error = "cannot open " + path + ": it keeps changing";
    return -1;
}

// The descriptor a holder handed down (kSharedTmpLockVariable), when it is of the same file
// as `own`; -1 otherwise. A variable that names anything else is ignored.
int inheritedLock(int own)
{
    const char* value = getenv(kSharedTmpLockVariable);
    if (!value || !*value)
        return -1;
    int fd = -1;
    if (!parseInteger(value, 3, INT_MAX, &fd) || fd == own)
        return -1;
    struct stat inherited, mine;
    if (fstat(fd, &inherited) != 0 || fstat(own, &mine) != 0 || inherited.st_dev != mine.st_dev
        || inherited.st_ino != mine.st_ino)
        return -1;
    return fd;
}

} // namespace

bool holdSharedTmpLock(std::string* error, SharedTmpLock* held, const std::string& base,
                       const std::function<void(const std::string& lock)>& beforeWaiting)
{
    PrivateDirectory directory;
    if (!directory.open(base + "/nubesko-shared-tmp-" + std::to_string(getuid()), error))
        return false;
    int fd = openLockFile(directory, error);
    if (fd < 0)
        return false;
    // The holder's own descriptor: its lock is ours already, and flock() on it returns at
    // once, where a descriptor of our own would wait for the holder, which waits for us.
    const int inherited = inheritedLock(fd);
    if (inherited >= 0) {
        close(fd);
        fd = inherited;
    }
    // Told before a wait, which lasts as long as the other run.
    if (beforeWaiting && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        beforeWaiting(directory.path() + "/" + kSharedTmpLockName);
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail(error, "cannot lock " + directory.path() + "/" + kSharedTmpLockName);
            close(fd);
            return false;
        }
    }
    // Deliberately never closed, and handed down to every program started from here.
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0)
        fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    setenv(kSharedTmpLockVariable, std::to_string(fd).c_str(), 1);
    g_lock = fd;
    if (held) {
        held->path = directory.path() + "/" + kSharedTmpLockName;
        held->refusal = directory.refusal();
        held->inherited = inherited >= 0;
    }
    return true;
}

int sharedTmpLockDescriptor()
{
    return g_lock;
}

bool hasPrivateSharedMemory()
{
    return g_privateSharedMemory;
}

std::string outsideTmpPath(const std::string& path)
{
    if (g_outsideTmp < 0 || path.empty())
        return path;
    const std::string real = resolvedPath(path);
    if (real.compare(0, 5, "/tmp/") != 0)
        return path;
    // Through the descriptor's link in /proc the name resolves in the /tmp underneath.
    return "/proc/self/fd/" + std::to_string(g_outsideTmp) + real.substr(4);
}

TmpIsolation isolateTmp(const char* program, const std::vector<std::string>& keep, std::vector<std::string>* unkept)
{
    std::string error;
    const char* forced = getenv(kTmpIsolationVariable);
    if (forced && strcmp(forced, "shared") == 0)
        error = std::string(kTmpIsolationVariable) + "=shared";
    else if (enterPrivateTmp(&error, keep, unkept))
        return g_isolation = TmpIsolation::Private;
    // In the shared /tmp every path means what it says: nothing is lost.
    if (unkept)
        unkept->clear();
    SharedTmpLock lock;
    std::string lockError;
    const auto waiting = [program](const std::string& path) {
        fprintf(stderr, "%s: waiting for this user's other run that shares /tmp to end (it holds %s)\n", program,
                path.c_str());
    };
    if (!holdSharedTmpLock(&lockError, &lock, "/tmp", waiting)) {
        fprintf(stderr, "%s: no private /tmp (%s), and no lock to take turns with: %s\n", program, error.c_str(),
                lockError.c_str());
        return TmpIsolation::Failed;
    }
    // A program started by a holder runs in its turn, and has nothing to say.
    if (!lock.inherited) {
        if (!lock.refusal.empty())
            fprintf(stderr, "%s: %s; the lock is in a directory beside it\n", program, lock.refusal.c_str());
        fprintf(stderr, "%s: no private /tmp (%s); taking turns with this user's other runs through %s\n", program,
                error.c_str(), lock.path.c_str());
    }
    return g_isolation = TmpIsolation::SharedLocked;
}

TmpIsolation currentTmpIsolation()
{
    return g_isolation;
}
