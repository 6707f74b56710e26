// What the emulator tells of the plug-in's calls: a crash named with its call, signal and
// frames, in a script and in a window that survives it under --watch.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    RunResult run = runScript(home, "advance 30s\nadvance 1m\nadvance 1m\n", { "--library", NUBESKO_CRASH_PLUGIN });
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    // Nothing after the crash ran; the line before it did.
    EXPECT_THAT(run.out, HasSubstr("advance 30s: 0 timer events fired"));
    EXPECT_THAT(run.out, Not(HasSubstr("advance 1m")));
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
    EXPECT_EQ(control("advance 2m", socket).status, 0);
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

} // namespace
