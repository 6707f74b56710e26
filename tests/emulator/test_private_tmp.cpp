// The emulator's --private-tmp: a run's status file is its own, so an emulator beside another
// (or beside a test run) leaves the other's alone, and the run stays reachable from outside
// through the socket path it shows. This test program's own /tmp stands for the machine's.
//
// Where the kernel gives no namespace (scripts/test --no-namespaces), this program shares the
// machine's /tmp in its turn and the emulators it starts run in that turn too: they must
// neither wait for it nor lose anything, and share its /tmp.

#include "emulator_run.h"
#include "otheruser.h"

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
#include <functional>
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
        { "own /tmp by default", {}, true },
        { "own /tmp asked for", { "--private-tmp" }, true },
        // The control: sharing the machine's, the same run overwrites it.
        { "shared /tmp", { "--shared-tmp" }, false },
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
        // The transcript says where the file is, and what sharing it risks.
        const bool shared = row.arguments == std::vector<std::string> { "--shared-tmp" };
        EXPECT_THAT(run.out, ::testing::HasSubstr(shared || !isolated ? "status file: /tmp/zNubesko, in the machine's /tmp"
                                                                      : "status file: /tmp/zNubesko, in this run's own /tmp"));
        if (shared) {
            EXPECT_THAT(run.out, ::testing::HasSubstr("another emulator's plug-in resets and overwrites it"));
        }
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
    ASSERT_TRUE(emulator.waitForOutput("plug-in: created and activated")) << emulator.err();
    std::smatch found;
    const std::string out = emulator.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    // The status file, through the path the transcript gives.
    std::smatch status;
    if (currentTmpIsolation() == TmpIsolation::Private) {
        ASSERT_TRUE(std::regex_search(out, status, std::regex("status file: .*from outside: (.*)\\)\n"))) << out;
        EXPECT_EQ(readFile(status[1]), "00:00:00_00/00/0000\n");
    }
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

// Sharing the machine's /tmp, another user's link or FIFO at the status file's name: one line
// says so, the run neither hangs nor fails, and the link, the FIFO and the file the link names
// stay as they were; nothing is left in /tmp. The emulator runs where the sticky bit binds: as
// root without the capabilities that override it and file modes, in a /tmp (this program's own)
// that belongs to a third user for the while, since its owner may replace anything in it.
TEST(PrivateTmp, SharedTmpLeavesAnotherUsersStatusFileAlone)
{
    if (!canActAsOtherUsers() || currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "needs root's capabilities, to plant another user's files and give up those that override modes";
    struct stat tmp;
    ASSERT_EQ(stat("/tmp", &tmp), 0);
    ASSERT_EQ(chown("/tmp", kNobody - 2, kNobody - 2), 0);
    EmulatorHome home;
    const std::string victim = home.root() + "/victims-file";
    home.writeConfig("UpdateTime = 1\nDWNL = true\n");
    writeFile(home.workPath("script.txt"), "advance 3m\n");
    const struct {
        const char* name;
        std::function<bool()> plant;
        const char* said;
    } rows[] = {
        { "a symbolic link", [&] { return symlink(victim.c_str(), kStatusFile) == 0; }, "is a symbolic link of uid 65534" },
        { "a FIFO", [&] { return mkfifo(kStatusFile, 0666) == 0; }, "is a FIFO of uid 65534" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(kStatusFile);
        ASSERT_TRUE(writeFile(victim, "victim's\n"));
        ChildTask planter;
        ASSERT_TRUE(planter.start([&] { return row.plant() ? "planted" : strerror(errno); }, ChildTask::Stay::No, kNobody));
        ASSERT_EQ(planter.answer(), "planted");
        EXPECT_EQ(planter.release(), 0);
        struct stat planted;
        ASSERT_EQ(lstat(kStatusFile, &planted), 0);

        std::string answer;
        ASSERT_TRUE(runWithoutFileModeOverrides([&] {
            return runProcess({ NUBESKO_EMU, "--build", currentBuild(), "--home", home.home(),
                                "--shared-tmp", "--script", "script.txt" },
                              home.work());
        }, &answer));
        EXPECT_EQ(answer.substr(0, 2), "0\n") << answer;
        EXPECT_THAT(answer, ::testing::HasSubstr("advance 3m: 3 timer events fired"));
        // The reset, which the activation waits for, fails, and says so.
        EXPECT_THAT(answer, ::testing::HasSubstr("|| { rm -f \"$t\"; false; }; }: exit status 1, "));
        EXPECT_THAT(answer, ::testing::HasSubstr(std::string("nubesko-emu: /tmp/zNubesko ") + row.said
                                                 + ", not ours: the plug-in's status writes fail and leave it as it is"));
        struct stat after;
        ASSERT_EQ(lstat(kStatusFile, &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(readFile(victim), "victim's\n");
        // The background time stamps end at once; none leaves its temporary.
        EXPECT_TRUE(waitUntil([] {
            for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
                if (entry.path().filename().string().rfind("zNubesko.", 0) == 0)
                    return false;
            return true;
        }, 10000));
    }
    unlink(kStatusFile);
    EXPECT_EQ(chown("/tmp", tmp.st_uid, tmp.st_gid), 0);
}

// --watch of a library directly in /tmp: the private /tmp keeps that very file in view, so a
// build renamed onto the name would go unseen; the run says so, and still loads it.
TEST(PrivateTmp, WatchedLibraryDirectlyInTmpIsNamed)
{
    const std::string library = "/tmp/libnubesko-watched-" + std::to_string(getpid()) + ".so";
    ASSERT_TRUE(writeFile(library, readFile(std::string(NUBESKO_PLUGIN_DIR) + "/libnubesko-" + currentBuild() + ".so")));
    EmulatorHome home;
    const RunResult run = runScript(home, "expect-plugin live\n", { "--library", library, "--name", "Nubesko", "--watch" });
    unlink(library.c_str());
    EXPECT_EQ(run.status, 0) << run.err;
    const bool isolated = currentTmpIsolation() == TmpIsolation::Private;
    EXPECT_EQ(run.err.find(library + " is directly in /tmp: this run's private /tmp keeps the file it found") != std::string::npos,
              isolated) << run.err;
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
