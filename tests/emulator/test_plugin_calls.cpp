// What the emulator tells of the plug-in's calls and of long runs: a crash named with its call,
// signal and frames, in a script and in a window that survives it under --watch; each call's
// budget in the transcript and checked by a script; the wall clock set to a moment before a
// daylight-saving change; a soak of virtual days that names what grows; the real curl under
// each network profile of the local server.

#include "emulator_run.h"

#include <Integers.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <stdio.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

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
    // Each frame by its source line where the fixture has line tables (a debug or sanitizer
    // build), else by its library and offset. The crashing frame comes first; its callers
    // follow where the unwinder gets past the signal (under qemu-arm it names that one alone).
    EXPECT_TRUE(std::regex_search(run.err, std::regex("frames: \\(anonymous namespace\\)::MisbehavingPlugin::refreshPicture\\(\\) "
                                                      "\\((misbehaving_plugin\\.cpp:[0-9]+|libtest-plugin-crash\\.so\\+0x[0-9a-f]+)\\)"
                                                      "( < |\n)")))
        << run.err;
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
    // The crashed plug-in's timer still fires, to nobody: the new plug-in lives on.
    EXPECT_EQ(control("advance 2h", socket).status, 0);
    EXPECT_EQ(control("expect-plugin live", socket).status, 0);
    EXPECT_EQ(control("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
    const std::string err = emulator.err();
    size_t crashes = 0;
    for (size_t at = err.find("crash: SIGSEGV"); at != std::string::npos; at = err.find("crash: SIGSEGV", at + 1))
        ++crashes;
    EXPECT_EQ(crashes, 1u) << err;
}

// A sanitizer build keeps its own allocator, so the heap goes uncounted there: its lines say so
// in place of a figure, and expect-heap fails for want of one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = false;
#else
constexpr bool kHeapCounted = true;
#endif

// A refresh of the real plug-in within its budget and over it: the failures name the call
// and the figure; a call never made is named with the ones that were.
TEST(PluginCalls, BudgetOfARefreshIsShownAndChecked)
{
    EmulatorHome home;
    RunResult within = runScript(home, std::string("lcd on\nexpect-budget slotSystemMessage 20s\n")
                                           + (kHeapCounted ? "expect-heap 64M\n" : ""), { "--verbose" });
    ASSERT_EQ(within.status, 0) << within.out << within.err;
    EXPECT_THAT(within.out, HasSubstr("budget: activate: "));
    EXPECT_THAT(within.out, HasSubstr("budget: slotSystemMessage: "));
    EXPECT_THAT(within.out, HasSubstr("expect-budget slotSystemMessage: ok, "));
    if (kHeapCounted) {
        EXPECT_THAT(within.out, HasSubstr(" at the most (activate)"));
        EXPECT_TRUE(std::regex_search(within.out, std::regex("budget: activate: [^\n]*, heap \\+[0-9][^ ]* at its peak and [-+]")))
            << within.out;
    } else {
        EXPECT_THAT(within.out, HasSubstr("ms CPU, heap not counted in a sanitizer build, descriptors "));
        EXPECT_THAT(within.out, Not(HasSubstr("at its peak")));
    }

    struct Over
    {
        const char* line;
        const char* says;
    } const overs[] = {
        { "expect-budget slotSystemMessage 1us", "expect-budget: slotSystemMessage took " },
        { "expect-heap 1k",
          kHeapCounted ? "expect-heap: activate grew the heap by " : "expect-heap: heap not counted in a sanitizer build" },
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

    // A download still running after the tick is a child the tick left; a paint leaves none.
    home.writeConfig("DWNL = " + testDownloadTool() + " --hang 2 --png " + samplePicture("cloud.png") + "\n");
    RunResult slow = runScript(home, "advance 1h\n", { "--verbose" });
    ASSERT_EQ(slow.status, 0) << slow.err;
    EXPECT_TRUE(std::regex_search(slow.out, std::regex("budget: timerEvent: [^\n]*, children \\+[1-9]"))) << slow.out;
    EXPECT_TRUE(std::regex_search(slow.out, std::regex("budget: paint: [^\n]*, children \\+0\n"))) << slow.out;
}

// On the phones' CPU under qemu-arm with the project's instruction counter, the budget counts
// instructions and times them at the phone's clock; the limits of either kind pass and fail.
TEST(PluginCalls, BudgetCountsInstructionsOnThePhonesCpu)
{
#if !defined(__arm__)
    GTEST_SKIP() << "instructions are counted on the armel build under qemu-arm";
#else
    const char* given = getenv("NUBESKO_INSN_COUNTER");
    const std::string counter = given && *given ? given : NUBESKO_INSN_COUNTER_DEFAULT;
    if (access(counter.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no instruction counter at " << counter << " (build the release preset)";
    EmulatorHome home;
    writeFile(home.workPath("script.txt"), "lcd on\nexpect-budget slotSystemMessage 100M\nexpect-budget slotSystemMessage 50ms\n"
                                           "expect-budget slotSystemMessage 1k\n");
    EmulatorProcess emulator;
    // Read by the qemu-arm that runs the emulator.
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt", "--verbose", "--phone-clock", "200" },
                               { { "QEMU_PLUGIN", counter } }));
    EXPECT_EQ(emulator.wait(600000), 1) << emulator.out() << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr(" instructions, "));
    EXPECT_THAT(emulator.out(), HasSubstr(" ms at 200 MHz, "));
    EXPECT_THAT(emulator.out(), HasSubstr("expect-budget slotSystemMessage: ok, "));
    EXPECT_THAT(emulator.out(), HasSubstr(" ms on the phone at its worst"));
    EXPECT_THAT(emulator.err(), HasSubstr("script.txt:4: expect-budget: slotSystemMessage took "));
    EXPECT_THAT(emulator.err(), HasSubstr(" instructions at its worst (1 call), over the 1000 allowed"));
#endif
}

// The clock set a moment before the spring change in Berlin, half a minute into the run, then
// moved across it: the one-minute timer keeps its due time, half a minute on, which the
// shell's date and the update line both call 03:00:00.
TEST(PluginCalls, ClockSetBeforeADaylightSavingChangeAgreesWithTheShellsDate)
{
    if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0)
        GTEST_SKIP() << "no time zone data (tzdata)";
    EmulatorHome home;
    const std::string dates = home.workPath("dates");
    home.writeConfig("UpdateTime = 1\nPreloadDWNL = date '+%Y-%m-%d %H:%M:%S %Z' >> " + dates + "\nDWNL = true\n");
    EmulatorProcess emulator;
    writeFile(home.workPath("script.txt"), "advance 30s\nclock 2027-03-28 01:59:30\nadvance 30s\n");
    // The status file is read from this program's own /tmp, which the run shares.
    ASSERT_TRUE(emulator.start(home, { "--shared-tmp", "--script", "script.txt" }, { { "TZ", "Europe/Berlin" } }));
    ASSERT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();
    if (emulator.out().find("libfaketime is not installed") != std::string::npos)
        GTEST_SKIP() << "the children keep the real time without libfaketime";
    EXPECT_THAT(emulator.out(), HasSubstr("clock 2027-03-28 01:59:30: now 2027-03-28 01:59:30 CET, the next timer in 0m30s, "
                                          "at 2027-03-28 03:00:00 CEST"));
    // The activation's fetch ran before the clock was set; the tick's after. The run ends at
    // the tick, so that the time stamp's background job, however late it starts, reads it.
    const std::string shell = readFile(dates);
    EXPECT_THAT(shell, HasSubstr("\n2027-03-28 03:00:00 CEST\n")) << shell;
    // The activation's own stamp, a background job, may land after the clock was set; the
    // tick's comes last.
    EXPECT_TRUE(waitForFirstLine("/tmp/zNubesko", [](const std::string& line) { return line == "03:00:00_03/28/27"; }, 10000))
        << readFile("/tmp/zNubesko");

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
    // Under qemu-arm a month of shells takes minutes, not seconds.
    writeFile(home.workPath("month.txt"), "soak 30d\n");
    EmulatorProcess soak;
    ASSERT_TRUE(soak.start(home, { "--script", "month.txt" }));
    RunResult month;
    month.status = soak.wait(540000);
    month.out = soak.out();
    month.err = soak.err();
    ASSERT_EQ(month.status, 0) << month.out << month.err;
    for (int day = 1; day <= 30; ++day)
        EXPECT_THAT(month.out, HasSubstr("soak: day " + std::to_string(day) + ": 24 ticks, heap "));
    EXPECT_THAT(month.out, HasSubstr("status file 18 bytes"));
    EXPECT_THAT(month.out, HasSubstr("soak 30d: 30 days in "));
}

// Waits until the file exists, at most `ms`.
bool waitForFile(const std::string& path, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        usleep(20000);
    }
    return false;
}

// The real curl fetches from the local server under every profile: each request in the
// transcript; where curl writes nothing (refused, unresolved, an error status) the plug-in
// keeps showing the picture it had, where the body is slow it arrives, and where it is cut,
// stalled or a login page the plug-in shows what it makes of that file instead.
TEST(PluginCalls, CurlFetchesUnderEveryNetworkProfile)
{
    if (access("/usr/bin/curl", X_OK) != 0)
        GTEST_SKIP() << "curl is not installed (scripts/setup installs it)";
    EmulatorHome home;
    const std::string done = home.workPath("done");
    // The user's command, told where the download's status goes once curl has ended.
    const std::string download = "sh -c 'curl -f -sS --max-time 3 -o \"$0\" \"$1\"; echo $? > " + done + "'";
    home.writeConfig("DWNL = " + download + "\nURL = http://127.0.0.1/cloud.png\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, {}, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("plug-in: pluginName()")) << emulator.err();
    const std::string socket = socketOf(emulator);
    ASSERT_TRUE(waitForFile(done, 10000));
    // A pixel of the weather picture, above the update line: the middle of its upper half.
    std::smatch rectangle;
    const std::string started = emulator.out();
    ASSERT_TRUE(std::regex_search(started, rectangle, std::regex("rectangle ([0-9]+),([0-9]+) ([0-9]+),([0-9]+)")));
    auto number = [&](int i) { return int(parseInteger(rectangle[size_t(i)].str(), 0, 100000).value_or(0)); };
    const int x = (number(1) + number(3)) / 2;
    const int y = number(2) + (number(4) - number(2)) / 4;

    // One fetch: the profile, a tick, curl's end, a refresh and the screen.
    int shots = 0;
    const auto fetch = [&](const std::string& profile, std::string* status) {
        unlink(done.c_str());
        EXPECT_EQ(control("network " + profile, socket).status, 0) << profile;
        EXPECT_EQ(control("advance 1h", socket).status, 0);
        EXPECT_TRUE(waitForFile(done, 15000)) << profile;
        usleep(50000);
        *status = readFile(done);
        EXPECT_EQ(control("lcd on", socket).status, 0);
        const std::string shot = home.workPath("shot-" + std::to_string(++shots) + ".png");
        EXPECT_EQ(control("screenshot " + shot, socket).status, 0);
        return pixelOf(shot, x, y);
    };
    std::string status;
    const unsigned cloud = fetch("normal", &status);
    EXPECT_EQ(status, "0\n");
    EXPECT_TRUE(emulator.waitForOutput("network: GET /cloud.png under normal: 200, 2.4k of 2.4k sent, "));
    std::smatch port;
    const std::string out = emulator.out();
    ASSERT_TRUE(std::regex_search(out, port, std::regex("network normal: the sample pictures at http://127\\.0\\.0\\.1:([0-9]+)/")));
    // From here on a good fetch brings the sun, so a picture kept is the cloud.
    home.writeConfig("DWNL = " + download + "\nURL = http://127.0.0.1:" + port[1].str() + "/sun.png\n");

    struct Kept
    {
        const char* profile;
        const char* curl;         // curl's exit status
        const char* transcript;   // what the emulator says, or null where the server sees nothing
    } const kept[] = {
        { "offline", "7\n", "nothing listens on 127.0.0.1:" },
        { "unresolved", "6\n", "URL = http://weather.nubesko.invalid:" },
        { "404", "22\n", "network: GET /sun.png under 404: 404, no picture" },
        { "500", "22\n", "network: GET /sun.png under 500: 500, no picture" },
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.profile);
        EXPECT_EQ(fetch(k.profile, &status), cloud);
        EXPECT_EQ(status, k.curl);
        EXPECT_THAT(emulator.out(), HasSubstr(k.transcript));
    }

    struct Broken
    {
        const char* profile;
        const char* curl;
        const char* transcript;
    } const broken[] = {
        { "short", "18\n", " sent, then the connection closed, " },
        { "stall", "28\n", " sent, then nothing until the client gave up, " },
        { "login-page", "0\n", "network: GET /sun.png under login-page: 200, a login page (" },
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.profile);
        // The cloud is gone: the file is what curl wrote of the broken body.
        EXPECT_NE(fetch(b.profile, &status), cloud);
        EXPECT_EQ(status, b.curl);
        EXPECT_TRUE(emulator.waitForOutput(b.transcript, 10000)) << emulator.out();
        writeFile(home.dataDir() + "/weather.png", readFile(samplePicture("cloud.png")));
    }

    // The slow networks deliver, after their latency at least.
    for (const char* profile : { "gprs", "edge", "3g" }) {
        SCOPED_TRACE(profile);
        const unsigned shown = fetch(profile, &status);
        EXPECT_EQ(status, "0\n");
        EXPECT_NE(shown, cloud);
        const std::string start = "network: GET /sun.png under " + std::string(profile) + ": 200, ";
        ASSERT_TRUE(emulator.waitForOutput(start, 10000)) << emulator.out();
        const std::string all = emulator.out();
        const std::string line = all.substr(all.rfind(start), all.find('\n', all.rfind(start)) - all.rfind(start));
        EXPECT_THAT(line, HasSubstr(" sent, "));
        EXPECT_THAT(line, Not(HasSubstr(" then ")));
        const double seconds = atof(line.c_str() + line.rfind(", ") + 2);
        EXPECT_GE(seconds, std::string(profile) == "gprs" ? 0.6 : 0.1) << line;
    }
    EXPECT_EQ(control("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
}

} // namespace
