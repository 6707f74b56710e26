// The system calls of one settings save, in order, as the file system sees them: the data
// written into a temporary beside the file and forced to the disk before the rename puts it in
// place, and the directory forced after it. Wrong order is invisible to every reader of the
// file until a crash, so the calls themselves are watched: this program's own definitions
// stand in front of the C library's for every caller, and pass each call on.

#include "SETUP_SET_Manager.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool g_watching = false;
int g_temporary = -1;
int g_directory = -1;
std::vector<std::string> g_calls;
// Where the file lies: the directory whose fsync makes its rename last.
std::string g_fileDirectory;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The descriptor as the calls name it.
std::string which(int fd)
{
    return fd == g_temporary ? "temporary" : fd == g_directory ? "directory" : "other";
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (g_watching && fd == g_temporary && (g_calls.empty() || g_calls.back() != "write temporary"))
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
    if (g_watching && (fd == g_temporary || fd == g_directory)) {
        g_calls.push_back("close " + which(fd));
        (fd == g_temporary ? g_temporary : g_directory) = -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (g_watching)
        g_calls.push_back(std::string("rename ") + (strstr(from, "plg_idle.cfg.partial-") ? "temporary" : "other")
                          + " onto " + (strstr(to, "plg_idle.cfg.partial-") ? "other" : "the file"));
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
    const int fd = real(path, flags, mode);
    if (!g_watching)
        return fd;
    // O_TMPFILE holds O_DIRECTORY's bit: an unnamed file made in the directory. Where none
    // can be had, the temporary is made by name, exclusively.
    // Its mode says who may read the copy while it is written: this user alone, whatever the
    // file's mode is to be.
    if ((flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        if (fd >= 0) {
            g_temporary = fd;
            char octal[16];
            snprintf(octal, sizeof octal, "%o", unsigned(mode));
            g_calls.push_back(std::string("open temporary ") + octal);
        }
    } else if (flags & O_DIRECTORY) {
        g_directory = fd;
        g_calls.push_back(strcmp(path, g_fileDirectory.c_str()) == 0 ? "open directory" : "open another directory");
    }
    return fd;
}

} // extern "C"

namespace {

TEST(SettingsSave, DataReachesTheDiskBeforeTheRenameAndTheRenameAfter)
{
    TempDir dir;
    const std::string path = dir.write("plg_idle.cfg", "[G]\nkept = 1\n");
    g_fileDirectory = dir.root();
    SETUP_SET_Manager store(QString::fromLocal8Bit(path.c_str()), false);
    store.setSettingInfo("G", "changed", 5);
    g_calls.clear();
    g_watching = true;
    store.flush();
    g_watching = false;
    // The first directory opened is the sweep's, over before the temporary exists. The
    // temporary is renamed while it is still open (and locked: see DurableFile).
    const std::vector<std::string> expected {
        "open directory",  "close directory", "open temporary 600", "write temporary", "fsync temporary",
        "rename temporary onto the file", "close temporary", "open directory", "fsync directory", "close directory",
    };
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(readFile(path), "[G]\nkept = 1\nchanged = 5\n");
}

} // namespace
