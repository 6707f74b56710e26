// The plug-in's shell commands as the emulator runs them: on the emulator's clock through
// libfaketime (the preload in the child alone), or on the real one, each said in the
// transcript with its exit status and duration.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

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
