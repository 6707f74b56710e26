// The emulator's --private-tmp: a run's status file is its own, so an emulator beside another
// (or beside a test run) leaves the other's alone, and the run stays reachable from outside
// through the socket path it shows. This test program's own /tmp stands for the machine's.
//
// Where the kernel gives no namespace (scripts/test --no-namespaces), this program shares the
// machine's /tmp in its turn and the emulators it starts run in that turn too: they must
// neither wait for it nor lose anything, and share its /tmp.

#include "emulator_run.h"

#include <PrivateTmp.h>

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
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
    const bool isolated = currentTmpIsolation() == TmpIsolation::Private;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeFile(kStatusFile, kOutside));
        EmulatorHome home;
        // The activation resets the status file the run sees.
        const RunResult run = runScript(home, std::string("expect-file ") + kStatusFile + " 00:00:00_00/00/0000\n",
                                        row.arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(readFile(kStatusFile) == kOutside, row.outsideKept && isolated) << readFile(kStatusFile);
        EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("private /tmp")));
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

// What the run writes where the command line and the script name it, in the /tmp outside
// (this program's own /tmp, a directory of its own apart from the home and the working
// directory): a directory there is kept in view, the recording goes through to the outside
// even directly in /tmp, and a screenshot that cannot gets a warning naming it.
TEST(PrivateTmp, OutputsNamedUnderTmpLandOutside)
{
    char pattern[] = "/tmp/nubesko-outputs-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern)) << strerror(errno);
    const std::string outside = pattern;
    const std::string direct = outside + ".gif";   // directly in /tmp, beside the directory
    const std::string lost = outside + ".png";
    struct Row {
        const char* name;
        std::string script;
        std::string record;
        std::vector<std::string> written;
        std::string warning;
    } rows[] = {
        { "a directory in /tmp", "screenshot " + outside + "/shot.png\nadvance 1m\n", outside + "/run.gif",
          { outside + "/shot.png", outside + "/run.gif" }, "" },
        { "a recording directly in /tmp", "advance 1m\n", direct, { direct }, "" },
        { "a screenshot directly in /tmp", "screenshot " + lost + "\n", "", {},
          lost + " is directly in /tmp and not there yet" },
    };
    // Sharing this program's /tmp, the emulator writes every file where it was named.
    const bool isolated = currentTmpIsolation() == TmpIsolation::Private;
    if (!isolated) {
        rows[2].written = { lost };
        rows[2].warning.clear();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmulatorHome home;
        std::vector<std::string> arguments = { "--private-tmp" };
        if (!row.record.empty())
            arguments.insert(arguments.end(), { "--record", row.record });
        const RunResult run = runScript(home, row.script, arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        for (const std::string& file : row.written)
            EXPECT_TRUE(fileExists(file)) << file << "\n" << run.out << run.err;
        if (!row.record.empty()) {
            EXPECT_THAT(run.out, ::testing::HasSubstr("recording: " + row.record + ", 1 frame"));
        }
        if (!row.warning.empty()) {
            EXPECT_THAT(run.err, ::testing::HasSubstr(row.warning));
        } else {
            EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("directly in /tmp")));
        }
    }
    EXPECT_EQ(fileExists(lost), !isolated);
    std::error_code ignored;
    std::filesystem::remove(lost, ignored);
    std::filesystem::remove_all(outside, ignored);
    std::filesystem::remove(direct, ignored);
}

// A test's emulator keeps off the default QCop place of whoever runs the tests: with their
// XDG_RUNTIME_DIR set, its socket is still elsewhere.
TEST(PrivateTmp, TestEmulatorsKeepOffTheRunnersRuntimeDirectory)
{
    TempDir runner("nubesko-runner-");
    ASSERT_EQ(chmod(runner.root().c_str(), 0700), 0);
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", runner.root().c_str(), 1);
    EmulatorHome home;
    const RunResult run = runScript(home, "expect-plugin live\n");
    if (savedValue)
        setenv("XDG_RUNTIME_DIR", savedValue->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("qcop socket: " + home.runtime() + "/"));
    EXPECT_FALSE(runner.exists("nubesko"));
}

} // namespace
