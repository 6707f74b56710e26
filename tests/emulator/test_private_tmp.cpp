// The emulator's --private-tmp: a run's status file is its own, so an emulator beside another
// (or beside a test run) leaves the other's alone, and the run stays reachable from outside
// through the socket path it shows. This test program's own /tmp stands for the machine's.

#include "emulator_run.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const char* const kOutside = "written outside\n";

TEST(PrivateTmp, StatusFileOutsideIsLeftAlone)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        bool outsideKept;
    } rows[] = {
        { "own /tmp", { "--private-tmp" }, true },
        // The control: without the option the same run overwrites it.
        { "shared /tmp", {}, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeFile(kStatusFile, kOutside));
        EmulatorHome home;
        // The activation resets the status file the run sees.
        const RunResult run = runScript(home, std::string("expect-file ") + kStatusFile + " 00:00:00_00/00/0000\n",
                                        row.arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(readFile(kStatusFile) == kOutside, row.outsideKept) << readFile(kStatusFile);
    }
}

// The socket lies in the run's own /tmp; the path shown reaches it from outside. The working
// directory and the home, both in the outer /tmp here, stay where they were.
TEST(PrivateTmp, ShownSocketAndFilesAreReachableFromOutside)
{
    EmulatorHome home;
    writeFile(home.workPath("script.txt"),
              "wait-file sent 20s\n"
              "expect-message EZX/System LCDOn -\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--private-tmp", "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("home: ")) << emulator.err();
    std::smatch found;
    const std::string out = emulator.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    const ProcessResult qcop = runProcess({ qcopTool(), "--socket", found[1], "EZX/System", "LCDOn" });
    EXPECT_EQ(qcop.status, 0) << qcop.err;
    writeFile(home.workPath("sent"), "yes\n");
    EXPECT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();
}

} // namespace
