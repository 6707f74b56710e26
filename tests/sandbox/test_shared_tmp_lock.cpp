// The shared-/tmp fallback's lock: runs of one user take turns, a program started by a holder
// runs in its turn, and whatever another user plants at the lock's place in a world-writable
// directory neither changes anybody's file nor stops or holds up a run.
//
// Each case uses a sticky, world-writable directory of its own in place of /tmp, and runs the
// victim's side as `nobody` in a forked child where it needs a user whom file modes bind (the
// suite runs as root in CI); the planted entries belong to other uids.

#include "otheruser.h"
#include "tempdir.h"

#include <Integers.h>
#include <PrivateTmp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Another user who plants things, and a third whose file is the target.
constexpr uid_t kAttacker = 65533;
constexpr uid_t kThirdUser = 65532;

// holdSharedTmpLock() under `base` as text: "held PATH\nREFUSAL" or "failed ERROR".
std::string holdIn(const std::string& base)
{
    std::string error;
    SharedTmpLock held;
    if (!holdSharedTmpLock(&error, &held, base))
        return "failed " + error;
    return "held " + held.path + "\n" + held.refusal + (held.inherited ? "\ninherited" : "");
}

struct Stat {
    bool exists { false };
    mode_t mode { 0 };
    uid_t owner { 0 };
};

Stat statOf(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return {};
    return { true, info.st_mode, info.st_uid };
}

class SharedTmpLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(chmod(m_base.root().c_str(), 01777), 0) << strerror(errno);
    }
    const std::string& base() const { return m_base.root(); }
    std::string preferredFor(uid_t uid) const { return base() + "/nubesko-shared-tmp-" + std::to_string(uid); }

    TempDir m_base { "nubesko-shared-base-" };
};

// While one run holds the lock another's attempt waits; once the first has ended it gets it.
// The second run is this test, through a descriptor of its own.
TEST_F(SharedTmpLockTest, RunsTakeTurns)
{
    ChildTask holder;
    ASSERT_TRUE(holder.start([&] { return holdIn(base()); }, ChildTask::Stay::UntilReleased));
    const std::string answer = holder.answer();
    ASSERT_THAT(answer, StartsWith("held " + preferredFor(getuid()) + "/lock\n")) << answer;
    const std::string path = answer.substr(5, answer.find('\n') - 5);

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << strerror(errno);
    close(fd);
}

// A run that must wait says so first, and only then: once told, it waits its turn. The runs
// signal through files: a forked child holds copies of the other's pipes.
TEST_F(SharedTmpLockTest, WaitIsToldBeforeItBegins)
{
    const std::string held = m_base.path("held"), told = m_base.path("told"), go = m_base.path("go");
    const auto holdTelling = [&] {
        std::string lock;
        std::string error;
        if (!holdSharedTmpLock(&error, nullptr, base(), [&](const std::string& path) {
                lock = path;
                writeFile(told, "");
            }))
            return "failed " + error;
        return "held; told " + lock;
    };
    const auto eventually = [](const std::string& path) {
        for (int i = 0; i < 3000 && access(path.c_str(), F_OK) != 0; ++i)
            usleep(10000);
        return access(path.c_str(), F_OK) == 0;
    };
    ChildTask alone;
    ASSERT_TRUE(alone.start(holdTelling, ChildTask::Stay::No));
    EXPECT_EQ(alone.answer(), "held; told ");
    EXPECT_EQ(alone.release(), 0);

    ChildTask holder;
    ASSERT_TRUE(holder.start([&] {
        const std::string answer = holdIn(base());
        writeFile(held, "");
        return eventually(go) ? answer : "never let go";
    }, ChildTask::Stay::No));
    ASSERT_TRUE(eventually(held));
    ChildTask waiter;
    ASSERT_TRUE(waiter.start(holdTelling, ChildTask::Stay::No));
    EXPECT_TRUE(eventually(told));
    writeFile(go, "");
    EXPECT_EQ(waiter.answer(), "held; told " + preferredFor(getuid()) + "/lock");
    EXPECT_THAT(holder.answer(), StartsWith("held "));
    EXPECT_EQ(waiter.release(), 0);
    EXPECT_EQ(holder.release(), 0);
}

// A program that a holder starts inherits the hold (the descriptor survives exec) and runs at
// once, where waiting for its parent would wait for ever; a run that merely finds the
// variable set, naming a descriptor of something else, is not let through by it.
TEST_F(SharedTmpLockTest, ProgramStartedByAHolderRunsInItsTurn)
{
    ChildTask holder;
    ASSERT_TRUE(holder.start([&] {
        const std::string held = holdIn(base());
        const char* variable = getenv(kSharedTmpLockVariable);
        int fd = -1;
        if (variable)
            parseInteger(variable, 0, INT_MAX, &fd);
        const int flags = fd >= 0 ? fcntl(fd, F_GETFD) : -1;
        if (flags < 0 || (flags & FD_CLOEXEC))
            return std::string("the lock would not survive exec");
        ChildTask started;
        if (!started.start([&] { return holdIn(base()); }, ChildTask::Stay::No))
            return std::string("cannot fork");
        return held + "\n---\n" + started.answer();
    }, ChildTask::Stay::No));
    const std::string answer = holder.answer();
    EXPECT_THAT(answer, HasSubstr("---\nheld " + preferredFor(getuid()) + "/lock\n\ninherited")) << answer;
    EXPECT_EQ(holder.release(), 0);

    // A variable that names another file's descriptor does not count as the lock.
    ChildTask stranger;
    ASSERT_TRUE(stranger.start([&] {
        const int other = open("/dev/null", O_RDONLY);
        setenv(kSharedTmpLockVariable, std::to_string(other).c_str(), 1);
        return holdIn(base());
    }, ChildTask::Stay::No));
    EXPECT_THAT(stranger.answer(), Not(HasSubstr("inherited")));
    EXPECT_EQ(stranger.release(), 0);
}

// What another user may leave at the lock directory's name: the run uses a directory of its
// own beside it, changes nothing it finds, and is not held up by a lock someone else holds.
TEST_F(SharedTmpLockTest, NothingPlantedAtTheLocksPlaceIsUsedOrChanged)
{
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "planting other users' files needs root's capabilities";
    const uid_t victim = kNobody;
    const std::string preferred = preferredFor(victim);
    // A third user's private file, and an attacker's open directory whose "lock" points at it.
    const std::string target = base() + "/third-users-secret";
    ASSERT_TRUE(writeFile(target, "secret\n"));
    ASSERT_EQ(chown(target.c_str(), kThirdUser, kThirdUser), 0);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string lure = base() + "/attackers-directory";

    auto plantedDirectory = [&](const std::string& path, uid_t owner, mode_t mode) {
        return mkdir(path.c_str(), 0700) == 0 && symlink(target.c_str(), (path + "/lock").c_str()) == 0
            && lchown((path + "/lock").c_str(), owner, owner) == 0 && chown(path.c_str(), owner, owner) == 0
            && chmod(path.c_str(), mode) == 0;
    };
    struct Row {
        const char* name;
        std::function<bool()> plant;
        const char* refusal;
    } rows[] = {
        { "a symbolic link to a directory with a link to the third user's file",
          [&] { return plantedDirectory(lure, kAttacker, 0777) && symlink(lure.c_str(), preferred.c_str()) == 0
                    && lchown(preferred.c_str(), kAttacker, kAttacker) == 0; },
          "is a symbolic link" },
        { "another user's open directory with a link named lock",
          [&] { return plantedDirectory(preferred, kAttacker, 0777); }, "belongs to uid 65533" },
        { "another user's private file",
          [&] { return writeFile(preferred, "") && chown(preferred.c_str(), kAttacker, kAttacker) == 0
                    && chmod(preferred.c_str(), 0600) == 0; },
          "is not a directory" },
        { "a FIFO", [&] { return mkfifo(preferred.c_str(), 0666) == 0 && chown(preferred.c_str(), kAttacker, kAttacker) == 0; },
          "is not a directory" },
        { "a directory of the victim's that others may enter, with a link named lock",
          [&] { return plantedDirectory(preferred, victim, 0755); }, "is open to other users (mode 0755)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove_all(lure, ignored);
        std::filesystem::remove_all(preferred, ignored);
        for (const std::string& entry : m_base.entries())
            if (entry.rfind("nubesko-shared-tmp-", 0) == 0)
                std::filesystem::remove_all(base() + "/" + entry, ignored);
        ASSERT_TRUE(row.plant()) << strerror(errno);
        const Stat planted = statOf(preferred);

        // Whoever planted it holds a lock on what they planted, to hold the run up.
        const int theirs = open(preferred.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (theirs >= 0)
            flock(theirs, LOCK_EX | LOCK_NB);

        std::string paths[2];
        for (std::string& path : paths) {
            ChildTask run;
            ASSERT_TRUE(run.start([&] { return holdIn(base()); }, ChildTask::Stay::No, victim));
            const std::string answer = run.answer();
            EXPECT_EQ(run.release(), 0);
            ASSERT_THAT(answer, StartsWith("held " + preferred + "."));
            EXPECT_THAT(answer, HasSubstr(row.refusal));
            path = answer.substr(5, answer.find('\n') - 5);
            EXPECT_EQ(statOf(path).owner, victim);
            EXPECT_EQ(statOf(path).mode & 07777, 0600u);
        }
        // The runs of one user meet at the same lock, so they still take turns.
        EXPECT_EQ(paths[0], paths[1]);
        if (theirs >= 0)
            close(theirs);

        const Stat after = statOf(preferred);
        EXPECT_EQ(after.mode, planted.mode);
        EXPECT_EQ(after.owner, planted.owner);
        EXPECT_EQ(statOf(target).mode & 07777, 0600u);
        EXPECT_EQ(statOf(target).owner, kThirdUser);
        EXPECT_EQ(readFile(target), "secret\n");
    }
}

// What is not a regular file of ours at the lock's name in our own directory (nobody else can
// put it there) fails the run in one line, without following it or waiting on it.
TEST_F(SharedTmpLockTest, LockThatIsNotARegularFileFailsWithoutBeingOpened)
{
    const std::string directory = preferredFor(getuid());
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string lock = directory + "/lock";
    const std::string elsewhere = m_base.write("elsewhere", "x");
    struct Row {
        const char* name;
        std::function<bool()> plant;
        const char* reason;
    } rows[] = {
        { "a symbolic link", [&] { return symlink(elsewhere.c_str(), lock.c_str()) == 0; }, "Too many levels" },
        { "a FIFO", [&] { return mkfifo(lock.c_str(), 0600) == 0; }, "not a regular file" },
        { "a directory", [&] { return mkdir(lock.c_str(), 0700) == 0; }, "not a regular file" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove_all(lock, ignored);
        ASSERT_TRUE(row.plant()) << strerror(errno);
        ChildTask run;
        ASSERT_TRUE(run.start([&] { return holdIn(base()); }, ChildTask::Stay::No));
        const std::string answer = run.answer();
        EXPECT_EQ(run.release(), 0);
        EXPECT_THAT(answer, StartsWith("failed "));
        EXPECT_THAT(answer, HasSubstr(row.reason));
        EXPECT_THAT(answer, HasSubstr(lock));
    }
    EXPECT_EQ(readFile(elsewhere), "x");
}

// Under a umask that leaves nothing, the lock made is still usable by the next run of the
// same user, who is bound by its mode.
TEST_F(SharedTmpLockTest, StrictUmaskLeavesAUsableLock)
{
    if (getuid() == 0 && !canActAsOtherUsers())
        GTEST_SKIP() << "root without its capabilities cannot become a user whom modes bind";
    const uid_t user = getuid() == 0 ? kNobody : getuid();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ChildTask task;
        ASSERT_TRUE(task.start([&] { umask(0777); return holdIn(base()); }, ChildTask::Stay::No, user));
        EXPECT_THAT(task.answer(), StartsWith("held " + preferredFor(user) + "/lock\n"));
        EXPECT_EQ(task.release(), 0);
    }
}

} // namespace
