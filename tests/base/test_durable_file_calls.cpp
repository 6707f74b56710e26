// The system calls of one durable write, in order: the data written into the temporary and
// forced to the disk before the rename puts it in place, the lock held until then, and the
// directory forced after it. Wrong
// order is invisible to every reader until a crash (or a concurrent writer's sweep), so the
// calls themselves are watched: this program's own definitions stand in front of the C
// library's for every caller, and pass each call on.
#include "tempdir.h"

#include <DurableFile.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>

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

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (g_watching && fd == g_temporary && (g_calls.empty() || g_calls.back() != "write"))
        g_calls.push_back("write");
    return real(fd, data, size);
}

int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    if (g_watching)
        g_calls.push_back(fd == g_temporary ? "fsync temporary" : fd == g_directory ? "fsync directory" : "fsync other");
    return real(fd);
}

int close(int fd)
{
    static auto real = next<int (*)(int)>("close");
    if (g_watching && fd == g_temporary) {
        g_calls.push_back("close temporary");
        g_temporary = -1;
    }
    if (g_watching && fd == g_directory) {
        g_calls.push_back("close directory");
        g_directory = -1;
    }
    return real(fd);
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
    // O_TMPFILE holds O_DIRECTORY's bit; only a directory opened as one counts.
    if (g_watching && (flags & O_TMPFILE) != O_TMPFILE && (flags & O_DIRECTORY)) {
        g_directory = fd;
        g_calls.push_back(strcmp(path, g_fileDirectory.c_str()) == 0 ? "open directory" : "open another directory");
    }
    return fd;
}

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (g_watching)
        g_calls.push_back(std::string("rename ") + (strstr(from, "state.partial-") ? "temporary" : "other") + " onto "
                          + (strstr(to, "state.partial-") ? "other" : "the file"));
    return real(from, to);
}

} // extern "C"

namespace {

TEST(DurableFileCalls, DataReachesTheDiskBeforeTheRenameAndTheDirectoryAfterIt)
{
    TempDir dir;
    const std::string path = dir.write("state", "old\n");
    g_fileDirectory = dir.root();
    DurableFile file;
    ASSERT_TRUE(file.open(path));
    g_temporary = file.fd();
    g_calls.clear();
    g_watching = true;
    const bool written = file.write("new\n", 4) && file.commit();
    g_watching = false;
    ASSERT_TRUE(written);
    const std::vector<std::string> expected { "write", "fsync temporary", "rename temporary onto the file",
                                              "close temporary", "open directory", "fsync directory",
                                              "close directory" };
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(dir.read("state"), "new\n");
}

} // namespace
