// What the emulator tells of the plug-in's calls and of long runs: a crash named with its call,
// signal and frames, in a script and in a window that survives it under --watch; each call's
// budget in the transcript and checked by a script; the wall clock set to a moment before a
// daylight-saving change; a soak of virtual days that names what grows.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <stdio.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::map<std::string, std::string> kInvisibleWindow = {
    { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "offscreen" } };

std::string socketOf(const EmulatorProcess& emulator)
{
    std::smatch found;
    const std::string out = emulator.out();
    return std::regex_search(out, found, std::regex("qcop socket: (.*)\n")) ? found[1].str() : std::string();
}

ProcessResult control(const std::string& line, const std::string& socket)
{
    return runProcess({ qcopTool(), "--socket", socket, "--run", line });
}

// The fixtures are gen1 plug-ins: only gen1's emulator loads them.
bool fixturesLoad()
{
    return currentBuildRow().platform == std::string("gen1");
}

const char* const kCrashLine = "crash: SIGSEGV (Segmentation fault, signal 11) in the plug-in's call timer; its frames: "
                               "(anonymous namespace)::MisbehavingPlugin::refreshPicture() (";

TEST(PluginCalls, CrashEndsTheScriptWithOneLineNamingCallSignalAndFrames)
{
    if (!fixturesLoad())
        GTEST_SKIP() << "the fixture plug-ins are built for gen1";
    EmulatorHome home;
    RunResult run = runScript(home, "advance 30s\nadvance 10m\nadvance 10m\n", { "--library", NUBESKO_CRASH_PLUGIN });
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    // Nothing after the crash ran; the line before it did.
    EXPECT_THAT(run.out, HasSubstr("advance 30s: 0 timer events fired"));
    EXPECT_THAT(run.out, Not(HasSubstr("advance 10m")));
    ASSERT_THAT(run.err, HasSubstr(kCrashLine));
    EXPECT_THAT(run.err, HasSubstr("libtest-plugin-crash.so+0x"));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Under --watch the window says so and runs on without the plug-in; a good build loads.
TEST(PluginCalls, WatchedWindowSurvivesACrashAndLoadsTheNextBuild)
{
    if (!fixturesLoad())
        GTEST_SKIP() << "the fixture plug-ins are built for gen1";
    EmulatorHome home;
    const std::string library = home.root() + "/libwatched.so";
    ASSERT_TRUE(writeFile(library, readFile(NUBESKO_CRASH_PLUGIN)));
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--library", library, "--watch" }, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("watching " + library)) << emulator.out() << emulator.err();
    const std::string socket = socketOf(emulator);
    EXPECT_EQ(control("advance 10m", socket).status, 0);
    EXPECT_THAT(emulator.err(), HasSubstr(kCrashLine));
    EXPECT_THAT(emulator.err(), HasSubstr("the emulator runs on until a new build loads"));
    EXPECT_EQ(control("expect-plugin none", socket).status, 0);
    // The crashed objects are never called again: their timer goes on firing to nobody.
    EXPECT_EQ(control("advance 5m", socket).status, 0);
    EXPECT_EQ(control("screenshot " + home.workPath("after.png"), socket).status, 0);

    const std::string next = library + ".new";
    ASSERT_TRUE(writeFile(next, readFile(std::string(NUBESKO_PLUGIN_DIR) + "/libnubesko-gen1.so")));
    ASSERT_EQ(rename(next.c_str(), library.c_str()), 0);
    ASSERT_TRUE(emulator.waitForOutput("plug-in: library loaded")) << emulator.out() << emulator.err();
    EXPECT_EQ(control("expect-plugin live", socket).status, 0);
    EXPECT_EQ(control("advance 2h", socket).status, 0);
    EXPECT_EQ(control("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
}

// A refresh of the real plug-in within its budget and over it: the failures name the call
// and the figure; a call never made is named with the ones that were.
TEST(PluginCalls, BudgetOfARefreshIsShownAndChecked)
{
    EmulatorHome home;
    RunResult within = runScript(home, "lcd on\nexpect-budget slotSystemMessage 20s\nexpect-heap 64M\n", { "--verbose" });
    ASSERT_EQ(within.status, 0) << within.out << within.err;
    EXPECT_THAT(within.out, HasSubstr("budget: activate: "));
    EXPECT_THAT(within.out, HasSubstr("budget: slotSystemMessage: "));
    EXPECT_THAT(within.out, HasSubstr("expect-budget slotSystemMessage: ok, "));
    EXPECT_THAT(within.out, HasSubstr(" at the most (activate)"));

    struct Over
    {
        const char* line;
        const char* says;
    } const overs[] = {
        { "expect-budget slotSystemMessage 1us", "expect-budget: slotSystemMessage took " },
        { "expect-heap 1k", "expect-heap: activate grew the heap by " },
        { "expect-budget refreshPicture 4ms", "expect-budget: no call refreshPicture was made (calls so far: " },
        { "expect-budget slotSystemMessage 3M", "expect-budget: slotSystemMessage: instructions are counted only on the armel" },
    };
    for (const Over& over : overs) {
        SCOPED_TRACE(over.line);
        RunResult run = runScript(home, std::string("lcd on\n") + over.line + "\n");
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_THAT(run.err, HasSubstr(std::string("script.txt:2: ") + over.says));
    }
    // Without --verbose the transcript holds no budget lines.
    EXPECT_THAT(runScript(home, "lcd on\n").out, Not(HasSubstr("budget:")));
}

bool isTimeStamp(const std::string& line)
{
    return line != "00:00:00_00/00/0000" && !line.empty();
}

// The clock set a moment before the spring change in Berlin, then moved across it: the
// timer falls due a minute on, which the shell's date and the update line both call 03:00:30.
TEST(PluginCalls, ClockSetBeforeADaylightSavingChangeAgreesWithTheShellsDate)
{
    if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0)
        GTEST_SKIP() << "no time zone data (tzdata)";
    EmulatorHome home;
    const std::string dates = home.workPath("dates");
    home.writeConfig("UpdateTime = 1\nPreloadDWNL = date '+%Y-%m-%d %H:%M:%S %Z' >> " + dates + "\nDWNL = true\n");
    EmulatorProcess emulator;
    writeFile(home.workPath("script.txt"), "clock 2027-03-28 01:59:30\nadvance 1m\n");
    // The status file is read from this program's own /tmp, which the run shares.
    ASSERT_TRUE(emulator.start(home, { "--shared-tmp", "--script", "script.txt" }, { { "TZ", "Europe/Berlin" } }));
    ASSERT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("clock 2027-03-28 01:59:30: now 2027-03-28 01:59:30 CET, the next timer in 1m0s, "
                                          "at 2027-03-28 03:00:30 CEST"));
    // The activation's fetch ran before the clock was set; the tick's after.
    const std::string shell = readFile(dates);
    EXPECT_THAT(shell, HasSubstr("\n2027-03-28 03:00:30 CEST\n")) << shell;
    ASSERT_TRUE(waitForFirstLine("/tmp/zNubesko", isTimeStamp, 10000));
    EXPECT_EQ(readFile("/tmp/zNubesko"), "03:00:30_03/28/27\n");

    struct Refused
    {
        const char* moment;
        const char* says;
    } const refused[] = {
        { "2027-03-28 02:30:00", "2027-03-28 02:30:00 is no local time here (a daylight-saving change skips it)" },
        { "2027-02-30 10:00:00", "'2027-02-30 10:00:00' is no such date and time" },
        { "2027-03-28", "'2027-03-28' is not a moment (YYYY-MM-DD HH:MM:SS, local time)" },
        { "27-03-28 01:00:00", "is not a moment" },
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.moment);
        writeFile(home.workPath("script.txt"), std::string("clock ") + r.moment + "\n");
        EmulatorProcess wrong;
        ASSERT_TRUE(wrong.start(home, { "--script", "script.txt" }, { { "TZ", "Europe/Berlin" } }));
        EXPECT_EQ(wrong.wait(), 1);
        EXPECT_THAT(wrong.err(), HasSubstr(r.says));
    }
}

// A fixture that opens a descriptor on every tick is named by the soak; the real plug-in,
// fetching with the download stand-in, soaks thirty days with nothing growing.
TEST(PluginCalls, SoakNamesWhatGrowsWithoutBound)
{
    EmulatorHome home;
    if (fixturesLoad()) {
        RunResult leak = runScript(home, "soak 5d\n", { "--library", NUBESKO_LEAK_PLUGIN });
        EXPECT_EQ(leak.status, 1) << leak.out;
        EXPECT_THAT(leak.out, HasSubstr("soak: day 5: 144 ticks, "));
        EXPECT_THAT(leak.err, HasSubstr("script.txt:1: soak: grew without bound: the open descriptors ("));
        EXPECT_THAT(leak.err, Not(HasSubstr("the heap")));
    }
    home.writeConfig("DWNL = " + testDownloadTool() + " --png " + samplePicture("cloud.png") + "\n");
    RunResult month = runScript(home, "soak 30d\n");
    ASSERT_EQ(month.status, 0) << month.out << month.err;
    for (int day = 1; day <= 30; ++day)
        EXPECT_THAT(month.out, HasSubstr("soak: day " + std::to_string(day) + ": 24 ticks, heap "));
    EXPECT_THAT(month.out, HasSubstr("status file 18 bytes"));
    EXPECT_THAT(month.out, HasSubstr("soak 30d: 30 days in "));
}

} // namespace
