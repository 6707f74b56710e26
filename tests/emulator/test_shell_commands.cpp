// The plug-in's shell commands as the emulator runs them: on the emulator's clock through
// libfaketime (the preload in the child alone), or on the real one, each said in the
// transcript with its exit status and duration.

#include "emulator_run.h"

#include <Integers.h>
#include <PrivateTmp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each pre-download command appends its own idea of the time, and copies what the emulator
// (its parent) has in its environment and its memory map.
class ShellCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.writeConfig("PreloadDWNL = date +%s >> " + times() + "; cp /proc/$PPID/environ " + home.root()
                         + "/environ; cp /proc/$PPID/maps " + home.root() + "/maps\n");
    }
    std::string times() const { return home.root() + "/times"; }
    std::vector<long long> readTimes() const
    {
        std::vector<long long> values;
        std::istringstream in(readFile(times()));
        for (long long value; in >> value;)
            values.push_back(value);
        return values;
    }
    EmulatorHome home;
};

// Four virtual hours apart on the children's clock, the first at the real time of the start;
// the emulator itself is never preloaded.
TEST_F(ShellCommands, SeeTheEmulatorsClockAndOnlyTheChildIsPreloaded)
{
    const long long before = time(nullptr);
    RunResult run = runScript(home, "advance 4h\n");
    const long long after = time(nullptr);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<long long> values = readTimes();
    ASSERT_EQ(values.size(), 5u) << readFile(times());
    EXPECT_GE(values[0], before);
    EXPECT_LE(values[0], after);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_NEAR(values[i] - values[0], 3600 * long(i), 2) << "fetch " << i;
    EXPECT_THAT(run.out, HasSubstr("shell: date +%s >> " + times()));
    EXPECT_THAT(run.out, HasSubstr(": exit status 0, "));

    const std::string environment = readFile(home.root() + "/environ");
    ASSERT_FALSE(environment.empty());
    EXPECT_THAT(environment, Not(HasSubstr("LD_PRELOAD")));
    EXPECT_THAT(environment, Not(HasSubstr("FAKETIME")));
    EXPECT_THAT(readFile(home.root() + "/maps"), Not(HasSubstr("faketime")));
}

TEST_F(ShellCommands, KeepTheRealTimeWhenAsked)
{
    const long long before = time(nullptr);
    RunResult run = runScript(home, "advance 4h\n", { "--real-time-commands" });
    const long long after = time(nullptr);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<long long> values = readTimes();
    ASSERT_EQ(values.size(), 5u) << readFile(times());
    for (long long value : values) {
        EXPECT_GE(value, before);
        EXPECT_LE(value, after);
    }
}

// A failing command and one killed by a signal are told apart in the transcript.
TEST_F(ShellCommands, SayHowEachCommandEnded)
{
    home.writeConfig("PreloadDWNL = exit 3\n");
    RunResult failing = runScript(home, "");
    ASSERT_EQ(failing.status, 0) << failing.err;
    EXPECT_THAT(failing.out, HasSubstr("shell: exit 3: exit status 3, "));

    home.writeConfig("PreloadDWNL = kill -TERM $$\n");
    RunResult killed = runScript(home, "");
    ASSERT_EQ(killed.status, 0) << killed.err;
    EXPECT_THAT(killed.out, HasSubstr("shell: kill -TERM $$: killed by signal 15"));
}

// The entries of this program's /dev/shm that the run `pid` made for its commands' clock.
std::string runsSharedMemory(pid_t pid)
{
    std::string found;
    const std::string run = "-" + std::to_string(pid) + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        if (name.find("nubesko-clock-") != std::string::npos && name.find(run) != std::string::npos)
            found += name + " ";
    }
    return found;
}

// libfaketime keeps a semaphore and a shared memory object in /dev/shm for a process that was
// handed none: named by its pid, never removed. A day of fetches in the machine's /tmp (this
// program's, with its /dev/shm) leaves none in /dev/shm, neither under the shells' pids nor the
// one set of the run's own. (A run of its own has a /dev/shm of its own too, gone with it.)
TEST_F(ShellCommands, LeaveNothingInSharedMemory)
{
    if (access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no /dev/shm here";
    const std::string pids = home.root() + "/pids";
    home.writeConfig("UpdateTime = 30\nPreloadDWNL = echo $$ >> " + pids + "\nDWNL = true\n");
    EmulatorProcess emulator;
    writeFile(home.workPath("script.txt"), "advance 24h\nsettle\n");
    const time_t started = time(nullptr);
    ASSERT_TRUE(emulator.start(home, { "--shared-tmp", "--script", "script.txt" }));
    ASSERT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("advance 24h: 48 timer events fired"));
    EXPECT_THAT(emulator.err(), Not(HasSubstr("libfaketime")));
    // Pids come round again: a file of another process's by that name is older than the run,
    // unless this program shares the machine's /dev/shm (where no namespace can be had), in
    // which another process may be given a pid of ours once it has ended, and make its file.
    const bool ownSharedMemory = currentTmpIsolation() == TmpIsolation::Private;
    const auto madeSince = [](const std::string& path, time_t since) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && info.st_mtime >= since;
    };
    std::istringstream in(readFile(pids));
    int shells = 0;
    for (std::string pid; in >> pid; ++shells) {
        EXPECT_FALSE(ownSharedMemory && madeSince("/dev/shm/faketime_shm_" + pid, started)) << pid;
        EXPECT_FALSE(ownSharedMemory && madeSince("/dev/shm/sem.faketime_sem_" + pid, started)) << pid;
    }
    EXPECT_EQ(shells, 49);
    // The run's own pair, named after it, went with it: the script waited for the last jobs.
    EXPECT_THAT(emulator.out(), Not(HasSubstr("commands still run")));
    EXPECT_EQ(runsSharedMemory(emulator.pid()), "");
}

// The descriptors this program would hand to any child (open, not closed on exec) beyond the
// standard three, but the lock it may hold: a caller's leftovers pass through the emulator.
std::set<int> passedThrough()
{
    std::set<int> fds = { 0, 1, 2 };
    const char* lock = getenv(kSharedTmpLockVariable);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = int(parseInteger(entry.path().filename().string(), 0, INT_MAX).value_or(-1));
        const int flags = fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && !(flags & FD_CLOEXEC) && !(lock && std::to_string(fd) == lock))
            fds.insert(fd);
    }
    return fds;
}

// A shell command that lists, into `file`, the descriptors of the shell that runs it which its
// own children would inherit, as "FD FLAGS" lines (the flags in octal, from /proc's fdinfo).
// The listing is made by a child of that shell (the shell's own ls would list its own), and the
// shell makes no redirection (it would keep a copy of what it redirects).
std::string listInherited(const std::string& file)
{
    return "sh -c 'cd /proc/$PPID/fdinfo && for f in *; do echo $f `grep ^flags: $f | cut -f2`; done > " + file + "'; true";
}

// The descriptors of such a listing that are not closed on exec.
std::set<int> inherited(const std::string& listing)
{
    std::set<int> fds;
    std::istringstream in(listing);
    int fd;
    std::string flags;
    while (in >> fd >> flags) {
        if (!(std::stoul(flags, nullptr, 8) & O_CLOEXEC))
            fds.insert(fd);
    }
    return fds;
}

// The shell commands inherit the standard descriptors and nothing else the emulator has open:
// not its sockets, its watches, its files, nor the lock that runs sharing /tmp take turns by,
// which a download going on in the background would hold after the run has ended. The lock is
// taken by the emulator itself here (as where no namespace can be had), or handed to it by this
// program where it holds one.
TEST_F(ShellCommands, InheritOnlyTheStandardDescriptors)
{
    const std::string preload = home.root() + "/preload-fds";
    const std::string download = home.root() + "/download-fds";
    const std::string variable = home.root() + "/variable";
    home.writeConfig("PreloadDWNL = " + listInherited(preload) + "; echo ${" + kSharedTmpLockVariable + "-unset} > "
                     + variable + "\nDWNL = " + listInherited(download) + "\n");
    writeFile(home.workPath("script.txt"), "wait-file " + download + "\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--watch", "--script", "script.txt" }, { { kTmpIsolationVariable, "shared" } }));
    ASSERT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();
    const std::set<int> expected = passedThrough();
    EXPECT_EQ(inherited(readFile(preload)), expected) << readFile(preload);
    EXPECT_EQ(inherited(readFile(download)), expected) << readFile(download);
    EXPECT_EQ(readFile(variable), "unset\n");
}

// A background job that outlives the run keeps the emulator's clock for what it starts later:
// the run's shared memory for libfaketime stays while it runs (a private /tmp's /dev/shm goes
// with the last of them; in the machine's the run says that it leaves it).
TEST_F(ShellCommands, JobThatOutlivesTheRunKeepsTheClock)
{
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "the machine's /tmp" : "a /tmp of its own");
        const std::string late = home.root() + (shared ? "/late-shared" : "/late-own");
        home.writeConfig("DWNL = sleep 0.5; date +%s > " + late + ".new 2>&1; mv " + late + ".new " + late + "; true\n");
        std::vector<std::string> arguments = { "--script", "script.txt" };
        if (shared)
            arguments.push_back("--shared-tmp");
        writeFile(home.workPath("script.txt"), "advance 4h\n");
        EmulatorProcess emulator;
        const long long before = time(nullptr);
        ASSERT_TRUE(emulator.start(home, arguments));
        ASSERT_EQ(emulator.wait(), 0) << emulator.err();
        // The virtual clock's four hours (the jobs of every fetch write it, the last ones after
        // the run), not libfaketime's complaint.
        EXPECT_TRUE(waitUntil([&] { return llabs(atoll(readFile(late).c_str()) - before - 4 * 3600) <= 10; }, 10000))
            << readFile(late) << emulator.out() << emulator.err();
        // In the machine's /dev/shm the pair stays for the job, as said; a private one went
        // with the run's namespace once the job had ended. (Where no namespace can be had,
        // both runs share this program's.)
        if (shared || currentTmpIsolation() != TmpIsolation::Private) {
            EXPECT_THAT(emulator.out(), HasSubstr("of the plug-in's commands still run"));
        } else {
            EXPECT_EQ(runsSharedMemory(emulator.pid()), "");
        }
    }
}

// The download runs in the background, a while after the fetch that started it: settle waits
// for it (and its time stamp beside it), and with --settle-jobs each advance does first, so
// that each download's own clock is its fetch's moment, an hour apart. Without, the quick
// advances run ahead of the downloads, whose clock is then the later moment's.
TEST_F(ShellCommands, SettleWaitsForTheBackgroundJobsAndAdvanceWhenAsked)
{
    const std::string downloads = home.root() + "/downloads";
    home.writeConfig("UpdateTime = 60\nDWNL = sleep 0.3; date +%s >> " + downloads + "; true\n");
    RunResult settled = runScript(home, "settle\nexpect-file " + downloads + " --contains 1\n");
    ASSERT_EQ(settled.status, 0) << settled.err;
    EXPECT_THAT(settled.out, HasSubstr("settle: the plug-in's background jobs have ended, "));

    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        bool anHourApart;
    } cases[] = {
        { "settle-jobs", { "--settle-jobs" }, true },
        { "runs ahead", {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(downloads.c_str());
        RunResult run = runScript(home, "advance 1h\nadvance 1h\nsettle\n", c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<long long> values;
        std::istringstream in(readFile(downloads));
        for (long long value; in >> value;)
            values.push_back(value);
        ASSERT_EQ(values.size(), 3u) << readFile(downloads);
        const bool apart = std::abs(values[1] - values[0] - 3600) <= 2 && std::abs(values[2] - values[0] - 7200) <= 2;
        EXPECT_EQ(apart, c.anHourApart) << values[0] << " " << values[1] << " " << values[2];
    }

    // A job that outlasts the bound is named.
    home.writeConfig("DWNL = sleep 3; true\n");
    RunResult late = runScript(home, "settle 200ms\n");
    EXPECT_EQ(late.status, 1);
    EXPECT_THAT(late.err, HasSubstr("settle: the plug-in's background jobs are still running after 200 ms: { sleep 3; true"));
}

} // namespace
