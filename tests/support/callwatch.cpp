/*
 * Takes the place of the C library's file calls for the whole test program: each wrapper notes the
 * call while watching is on and forwards it to the next definition of the same name. open()
 * recognises the temporary and the directory by its flags and remembers their descriptors, by
 * which write(), fsync(), fdatasync() and close() later name what they touch. All of this lives in
 * plain globals without a lock, so the watched calls have to come from one thread.
 */
#include "callwatch.h"

#include <PathParts.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_watching = false;
std::string g_file;
std::string g_directory;
int g_temporaryFd = -1;
int g_directoryFd = -1;
std::vector<std::string> g_calls;
int g_stats = 0;

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT searches the objects loaded after this one. An ordinary lookup could find the
    // wrapper itself, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string which(int fd)
{
    return fd == g_temporaryFd ? "temporary" : fd == g_directoryFd ? "directory" : "other";
}

} // namespace

namespace CallWatch {

void start(const std::string& file)
{
    g_file = file;
    g_directory = directoryOf(file);
    g_temporaryFd = g_directoryFd = -1;
    g_calls.clear();
    g_stats = 0;
    g_watching = true;
}

void stop()
{
    // Only the recording ends: calls() and stats() keep their results until the next start()
    // clears them.
    g_watching = false;
}

const std::vector<std::string>& calls()
{
    return g_calls;
}

int stats()
{
    return g_stats;
}

} // namespace CallWatch

extern "C" {

int stat(const char* path, struct stat* st)
{
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    // The path is compared as text, so another spelling of the same file is not counted.
    if (g_watching && g_file == path)
        ++g_stats;
    return real(path, st);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    // Only adjacent writes merge: write, write, fsync leaves two entries, while write, fsync,
    // write leaves three.
    if (g_watching && fd == g_temporaryFd && (g_calls.empty() || g_calls.back() != "write temporary"))
        g_calls.push_back("write temporary");
    return real(fd, data, size);
}

int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    if (g_watching)
        g_calls.push_back("fsync " + which(fd));
    return real(fd);
}

int fdatasync(int fd)
{
    static auto real = next<int (*)(int)>("fdatasync");
    if (g_watching)
        g_calls.push_back("fdatasync " + which(fd));
    return real(fd);
}

int close(int fd)
{
    static auto real = next<int (*)(int)>("close");
    if (g_watching && (fd == g_temporaryFd || fd == g_directoryFd)) {
        // Named first, forgotten second, as which() compares with the stored number. The kernel
        // hands out a closed number again, and a later file with it would otherwise pass for the
        // temporary.
        g_calls.push_back("close " + which(fd));
        (fd == g_temporaryFd ? g_temporaryFd : g_directoryFd) = -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (g_watching) {
        // Only the prefix counts: for /d/a, a source of /d/a.partial-7 is the temporary, whatever
        // follows the dash.
        const std::string temporaryMark = g_file + ".partial-";
        g_calls.push_back(std::string("rename ") + (strncmp(from, temporaryMark.c_str(), temporaryMark.size()) == 0 ? "temporary" : "other")
                          + " onto " + (g_file == to ? "the file" : "other"));
    }
    return real(from, to);
}

int open(const char* path, int flags, ...)
{
    static auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    // Unlike in the other wrappers the real call comes first, because its result is what gets
    // remembered; a failed open leaves no entry.
    const int fd = real(path, flags, mode);
    if (!g_watching || fd < 0)
        return fd;
    // O_TMPFILE holds O_DIRECTORY's bit: an unnamed file made in the directory. Where none
    // can be had, the temporary is made by name, exclusively. Its mode says who may read the
    // copy while it is written.
    if ((flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        g_temporaryFd = fd;
        char octal[16];
        snprintf(octal, sizeof octal, "%o", unsigned(mode));
        g_calls.push_back(std::string("open temporary ") + octal);
    } else if (flags & O_DIRECTORY) {
        g_directoryFd = fd;
        g_calls.push_back(g_directory == path ? "open directory" : "open another directory");
    }
    return fd;
}

} // extern "C"
