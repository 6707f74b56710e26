// The durable writer: a file replaced whole or not at all, and a sweep of what killed writers
// left that takes nothing else (a live writer's temporary, a file of the user's that merely
// looks like one).
#include "otheruser.h"
#include "tempdir.h"

#include <DurableFile.h>
#include <PathParts.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> temporariesIn(const TempDir& dir, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& entry : dir.entries())
        if (entry.compare(0, name.size() + 9, name + ".partial-") == 0)
            found.push_back(entry);
    return found;
}

// A writer in a child that dies (as a kill would end it) with its temporary written and
// unlocked, never renamed.
std::string leaveStaleTemporary(const std::string& path)
{
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        DurableFile file;
        if (file.open(path) && file.write("half", 4))
            (void)!write(pipeFds[1], file.temporaryPath().data(), file.temporaryPath().size());
        _exit(0);
    }
    close(pipeFds[1]);
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

TEST(DurableFile, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.write("state", "old\n");
    DurableFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.write("new\n", 4));
    EXPECT_EQ(dir.read("state"), "old\n") << "the name changed before the commit";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("state"), "new\n");
    EXPECT_TRUE(temporariesIn(dir, "state").empty());
}

TEST(DurableFile, FailedOrDiscardedWriteLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.write("state", "old\n");
    {
        DurableFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("torn", 4));
        file.setFailed(ENOSPC);
        EXPECT_FALSE(file.write("more", 4));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(errno, ENOSPC);
    }
    {
        DurableFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("dropped", 7));
    }
    EXPECT_EQ(dir.read("state"), "old\n");
    EXPECT_TRUE(temporariesIn(dir, "state").empty());
}

// A commit says which step failed, so that a caller can put it into words: a name taken by a
// directory refuses the rename (the directory stays, the temporary goes); a directory that may
// be written and searched but not read takes the file and only loses the flush of the
// directory, which is a warning, not a failure.
TEST(DurableFile, CommitSaysWhatFailed)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.path("taken").c_str(), 0700), 0);
    dir.write("taken/inside", "x");
    {
        DurableFile file;
        ASSERT_TRUE(file.open(dir.path("taken")));
        ASSERT_TRUE(file.write("new\n", 4));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.failedStep(), DurableFile::Step::Rename);
        EXPECT_NE(file.failedErrno(), 0);
    }
    EXPECT_EQ(dir.read("taken/inside"), "x");
    EXPECT_TRUE(temporariesIn(dir, "taken").empty());
    {
        DurableFile file;
        ASSERT_TRUE(file.open(dir.path("state")));
        file.setFailed(EIO);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.failedStep(), DurableFile::Step::Write);
        EXPECT_EQ(errno, EIO);
    }
    {
        DurableFile file;
        ASSERT_TRUE(file.open(dir.path("state")));
        ASSERT_TRUE(file.write("new\n", 4));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(file.failedStep(), DurableFile::Step::None);
        EXPECT_EQ(file.unflushedDirectory(), DurableFile::Step::None);
    }

    // Permissions do not stop root: the write goes on as another user there.
    if (geteuid() == 0 && !canActAsOtherUsers())
        GTEST_SKIP() << "root without its capabilities can neither pass permissions nor become another user";
    ASSERT_EQ(mkdir(dir.path("wx").c_str(), 0700), 0);
    if (geteuid() == 0) {
        for (const char* name : { "", "wx" })
            ASSERT_EQ(chown(dir.path(name).c_str(), kNobody, kNobody), 0) << name;
    }
    ASSERT_EQ(chmod(dir.path("wx").c_str(), 0300), 0);
    const std::string path = dir.path("wx/state");
    ChildTask writer;
    ASSERT_TRUE(writer.start(
        [&] {
            DurableFile file;
            if (!file.open(path) || !file.write("new\n", 4) || !file.commit())
                return std::string("failed");
            if (file.unflushedDirectory() != DurableFile::Step::OpenDirectory || file.directoryErrno() != EACCES)
                return std::string("no warning");
            return std::string("warned");
        },
        ChildTask::Stay::No, geteuid() == 0 ? kNobody : uid_t(-1)));
    EXPECT_EQ(writer.answer(), "warned");
    EXPECT_EQ(writer.release(), 0);
    ASSERT_EQ(chmod(dir.path("wx").c_str(), 0700), 0);
    EXPECT_EQ(dir.read("wx/state"), "new\n");
}

// A link at the name is replaced, never written through; the temporary gets the mode asked
// for, narrowed by the umask.
TEST(DurableFile, ReplacesALinkAndKeepsTheMode)
{
    TempDir dir;
    const std::string target = dir.write("target", "theirs\n");
    ASSERT_EQ(symlink(target.c_str(), dir.path("state").c_str()), 0);
    const mode_t old = umask(022);
    DurableFile file;
    const bool opened = file.open(dir.path("state"), 0640);
    umask(old);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(file.write("ours\n", 5));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("target"), "theirs\n");
    struct stat info;
    ASSERT_EQ(lstat(dir.path("state").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(DurableFile, NextWriterRemovesWhatAKilledOneLeft)
{
    TempDir dir;
    const std::string path = dir.write("shot.png", "old\n");
    const std::string stale = leaveStaleTemporary(path);
    ASSERT_FALSE(stale.empty());
    EXPECT_EQ(temporariesIn(dir, "shot.png").size(), 1u);
    DurableFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the stale temporary stayed";
    ASSERT_TRUE(file.write("new\n", 4));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(temporariesIn(dir, "shot.png").empty());
}

// Two writers of one name at once: the second's sweep leaves the first's temporary, which
// still takes the name whole.
TEST(DurableFile, SweepNeverTakesALiveWritersTemporary)
{
    TempDir dir;
    const std::string path = dir.path("shot.png");
    DurableFile first;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(first.write("first\n", 6));
    DurableFile second;
    ASSERT_TRUE(second.open(path));
    EXPECT_EQ(access(first.temporaryPath().c_str(), F_OK), 0) << "a live writer's temporary was removed";
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(dir.read("shot.png"), "first\n");
    ASSERT_TRUE(second.write("second\n", 7));
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(dir.read("shot.png"), "second\n");
}

// Files of the user's own that look like temporaries, unlocked: none is ours, none goes.
TEST(DurableFile, SweepLeavesFilesItDidNotMake)
{
    TempDir dir;
    const std::string path = dir.path("shot.png");
    const char* const lookalikes[] = {
        "shot.png.partial-abcdef",   // the random form of an earlier writer
        "shot.png.partial-123",      // digits, but not its own inode
        "shot.png.partial-",         // nothing after the mark
        "shot.png.partial-12x",
    };
    for (const char* name : lookalikes)
        dir.write(name, "the user's own\n");
    // A copy of a real stale temporary, under its name: the copy has another inode.
    const std::string stale = leaveStaleTemporary(path);
    ASSERT_FALSE(stale.empty());
    ASSERT_EQ(unlink(stale.c_str()), 0);
    const std::string copied = lastComponent(stale);
    dir.write(copied, "a copy\n");
    DurableFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.write("new\n", 4));
    ASSERT_TRUE(file.commit());
    for (const char* name : lookalikes)
        EXPECT_EQ(dir.read(name), "the user's own\n") << name;
    EXPECT_EQ(dir.read(copied), "a copy\n");
}

// What is no regular file is never a temporary, even under the exact name one would have (its
// own inode): a FIFO there is neither waited on nor removed, a directory stays.
TEST(DurableFile, SweepLeavesWhatIsNotARegularFile)
{
    TempDir dir;
    const std::string path = dir.path("clock");
    auto underItsOwnInode = [&](const std::string& made) {
        struct stat info;
        EXPECT_EQ(lstat(made.c_str(), &info), 0);
        const std::string named = path + ".partial-" + std::to_string((unsigned long long)info.st_ino);
        EXPECT_EQ(rename(made.c_str(), named.c_str()), 0);
        return named;
    };
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const std::string fifo = underItsOwnInode(dir.path("fifo"));
    ASSERT_EQ(mkdir(dir.path("directory").c_str(), 0700), 0);
    const std::string directory = underItsOwnInode(dir.path("directory"));
    DurableFile file;
    ASSERT_TRUE(file.open(path));
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat(directory.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

} // namespace
