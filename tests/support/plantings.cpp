/*
 * Supplies the table of things to plant at a path, and a look at what lies there afterwards.
 * Comparing pathEntry's result before and after the code under test shows whether the planting was
 * left alone.
 */
#include "plantings.h"

#include "otheruser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<Planting> hostilePlantings(const std::string& ourDirectory)
{
    // The lambda copies the directory name because the rows outlive this call. The refusal texts
    // spell out the mode and kNobody's number, so they must change together with them.
    return {
        { "a symbolic link to a directory of ours",
          [ourDirectory](const std::string& path) { return symlink(ourDirectory.c_str(), path.c_str()) == 0; },
          "is a symbolic link", false },
        { "a file",
          [](const std::string& path) {
              const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
              return fd >= 0 && close(fd) == 0;
          },
          "is not a directory", false },
        { "a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }, "is not a directory", false },
        { "ours, open to other users",
          [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0755) == 0; },
          "is open to other users (mode 0755)", false },
        { "another user's",
          [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), kNobody, kNobody) == 0; },
          "belongs to uid 65534", true },
        // The owner decides before the mode: a directory open to all is refused as not ours.
        { "another user's, open to all",
          [](const std::string& path) {
              // chmod comes last because the umask can trim the mode given to mkdir but not the
              // one given to chmod.
              return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), kNobody, kNobody) == 0
                  && chmod(path.c_str(), 0777) == 0;
          },
          "belongs to uid 65534", true },
    };
}

PathEntry pathEntry(const std::string& path)
{
    struct stat info;
    // Any lstat failure, not just a missing entry, reads as nothing there.
    if (lstat(path.c_str(), &info) != 0)
        return PathEntry();
    return PathEntry { true, info.st_mode, info.st_uid, info.st_ino };
}
