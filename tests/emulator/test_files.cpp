// Files the emulator opens by name. A FIFO at any of them (nobody writing, so an open that
// waits would wait for ever), a device or a directory is refused in one line naming it, at
// once; a skin's size is what fstat() says of a regular file, never what a device yields.

#include "emulator_run.h"
#include "otheruser.h"

#include <PrivateTmp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The plug-in says a debug line of its own when it is made; only the emulator's count.
std::string withoutPluginDebug(const std::string& err)
{
    std::string kept;
    size_t start = 0;
    while (start < err.size()) {
        const size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.find("Debug: ") == std::string::npos)
            kept += line;
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return kept;
}

TEST(NamedFiles, FifoDeviceOrDirectoryIsRefusedInOneLine)
{
    EmulatorHome home;
    const std::string fifo = home.workPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = home.workPath("directory");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    writeFile(home.workPath("plain.txt"), "expect-plugin live\n");
    const std::map<std::string, std::string> noDisplay = { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } };
    struct Row {
        const char* name;
        std::vector<std::string> arguments;   // a script of one line when `line` is set
        std::string line;
        int status;
        std::string error;
        bool window;
    } rows[] = {
        { "--library", { "--library", "fifo", "--script", "plain.txt" }, "", 1, "fifo is a FIFO, not a regular file", false },
        { "--skin", { "--skin", "fifo" }, "", 2, "the skin fifo is a FIFO, not a regular file", true },
        { "--skin a device", { "--skin", "/dev/zero" }, "", 2, "the skin /dev/zero is a device, not a regular file", true },
        { "--skin a directory", { "--skin", "directory" }, "", 2, "the skin directory is a directory, not a regular file", true },
        { "--lang", { "--lang", "fifo", "--script", "plain.txt" }, "", 2, "language file fifo is a FIFO", false },
        { "--wallpaper", { "--wallpaper", "fifo", "--script", "plain.txt" }, "", 2, "wallpaper fifo is a FIFO", false },
        { "--script", { "--script", "fifo" }, "", 2, "cannot read the script: fifo is a FIFO", false },
        { "--script a directory", { "--script", "directory" }, "", 2, "cannot read the script: directory is a directory", false },
        { "--record", { "--record", "fifo", "--script", "plain.txt" }, "", 2,
          "cannot write the recording fifo: it is a FIFO, not a regular file", false },
        { "expect-file", {}, "expect-file fifo x", 1, "script.txt:1: expect-file: fifo is a FIFO", false },
        { "screenshot", {}, "screenshot fifo", 1, "script.txt:1: screenshot: cannot write fifo: it is a FIFO", false },
        { "expect-screenshot", {}, "expect-screenshot fifo", 1, "script.txt:1: expect-screenshot: fifo is a FIFO", false },
        { "language", {}, "language fifo", 1, "script.txt:1: language: language file fifo is a FIFO", false },
        { "wallpaper", {}, "wallpaper fifo", 1, "script.txt:1: wallpaper fifo is a FIFO", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        if (!row.line.empty()) {
            writeFile(home.workPath("script.txt"), row.line + "\n");
            arguments = { "--script", "script.txt" };
        }
        EmulatorProcess emulator;
        ASSERT_TRUE(emulator.start(home, arguments, row.window ? noDisplay : std::map<std::string, std::string>()));
        EXPECT_EQ(emulator.wait(), row.status) << emulator.out() << emulator.err();
        const std::string err = withoutPluginDebug(emulator.err());
        EXPECT_THAT(err, HasSubstr(row.error));
        EXPECT_EQ(lineCount(err), 1) << err;
        struct stat info;
        ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    }
}

// A skin saved by an editor that starts it with a byte-order mark reads as any other: the run
// gets past the skin to the window (and, with no display, stops there).
TEST(NamedFiles, SkinWithAByteOrderMarkLoads)
{
    const NubeskoBuild& row = currentBuildRow();
    EmulatorHome home;
    const std::string skinDirectory = NUBESKO_SKIN_DIR;
    const std::string picture = skinDirectory + "/phone-" + std::to_string(row.screenWidth) + "x"
        + std::to_string(row.screenHeight) + ".png";
    ASSERT_TRUE(fileExists(picture)) << picture;
    writeFile(home.workPath("bom.skin"), "\xEF\xBB\xBFimage " + picture + "\nscreen 0 0 " + std::to_string(row.screenWidth)
                                             + " " + std::to_string(row.screenHeight) + "\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--skin", "bom.skin" }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }));
    EXPECT_EQ(emulator.wait(), 1) << emulator.err();
    EXPECT_THAT(emulator.err(), HasSubstr("no display"));
    EXPECT_THAT(emulator.err(), ::testing::Not(HasSubstr("bom.skin")));
}

// The temporaries of NAME beside it.
std::vector<std::string> temporariesOf(const std::string& directory, const std::string& name)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind(name + ".partial-", 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

const char* const kEarlier = "an earlier recording\n";

// Killed while it records, the emulator leaves the earlier file of that name as it was and
// one temporary beside it, which the next recording of that name removes.
TEST(NamedFiles, KilledRecordingLeavesTheEarlierFile)
{
    EmulatorHome home;
    writeFile(home.workPath("run.gif"), kEarlier);
    writeFile(home.workPath("script.txt"), "advance 1m\nkey down\nadvance 1m\nwait-file never 5m\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--record", "run.gif", "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("clock 00:02:00")) << emulator.err();
    emulator.signal(SIGKILL);
    EXPECT_EQ(emulator.wait(), 128 + SIGKILL);
    EXPECT_EQ(readFile(home.workPath("run.gif")), kEarlier);
    EXPECT_EQ(temporariesOf(home.work(), "run.gif").size(), 1u);

    const RunResult next = runScript(home, "advance 1m\n", { "--record", "run.gif" });
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(readFile(home.workPath("run.gif")).compare(0, 6, "GIF89a"), 0);
    EXPECT_TRUE(temporariesOf(home.work(), "run.gif").empty());
}

// On a full disk a screenshot and a recording fail, saying so, and the files of those names
// from before stay as they were, with no temporary left beside them. The disk is a tmpfs of
// a few pages in this test's own mount namespace.
TEST(NamedFiles, FullDiskLeavesTheEarlierFilesAndSaysWhy)
{
    if (currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "a mount needs this test's own namespace";
    EmulatorHome home;
    const std::string full = home.workPath("full");
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    if (mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount { full };
    ASSERT_TRUE(writeFile(full + "/run.gif", kEarlier));
    ASSERT_TRUE(writeFile(full + "/shot.png", "an earlier screenshot\n"));
    // The rest of the disk taken.
    const int filler = open((full + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'x');
    while (write(filler, byte.data(), 1) > 0) {
    }

    const RunResult shot = runScript(home, "screenshot full/shot.png\n");
    EXPECT_EQ(shot.status, 1) << shot.out << shot.err;
    EXPECT_THAT(shot.err, HasSubstr("screenshot: cannot write full/shot.png: no space left on the device"));
    const RunResult recording = runScript(home, "advance 1m\n", { "--record", "full/run.gif" });
    EXPECT_EQ(recording.status, 2) << recording.out << recording.err;
    EXPECT_THAT(recording.err, HasSubstr("cannot write the recording full/run.gif: no space left on the device"));
    // A page free: the recording starts, and its first frame finds the disk full.
    const off_t size = lseek(filler, 0, SEEK_END);
    ASSERT_EQ(ftruncate(filler, size - 4096), 0);
    close(filler);
    const RunResult midway = runScript(home, "advance 1m\nkey down\nadvance 1m\n", { "--record", "full/run.gif" });
    EXPECT_EQ(midway.status, 1) << midway.out << midway.err;
    EXPECT_THAT(midway.out, HasSubstr("recording: full/run.gif\n"));
    EXPECT_THAT(midway.err, HasSubstr("cannot write the recording full/run.gif: no space left on the device"));
    EXPECT_EQ(readFile(full + "/run.gif"), kEarlier);
    EXPECT_EQ(readFile(full + "/shot.png"), "an earlier screenshot\n");
    EXPECT_TRUE(temporariesOf(full, "run.gif").empty());
    EXPECT_TRUE(temporariesOf(full, "shot.png").empty());
}

// Under a umask that leaves its owner nothing, the emulator still makes a temporary home it
// can use, and a write that fails says why. Run where modes bind: as root without the
// capabilities that override them (dropped from the bounding set, so the programs it starts
// cannot have them either), which, unlike another user, can still reach a build tree in a
// private directory.
TEST(NamedFiles, StrictUmaskStillStartsAndNamesAFailedWrite)
{
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "needs root's capabilities, to give up those that override file modes";
    TempDir work("nubesko-umask-");
    ASSERT_EQ(mkdir(work.path("closed").c_str(), 0700), 0);
    work.write("script.txt", "expect-plugin live\nsettings\nkey back\nscreenshot shot.png\nscreenshot closed/shot.png\n");
    ASSERT_EQ(chmod(work.path("closed").c_str(), 0500), 0);
    for (const char* mask : { "0222", "0277", "0777" }) {
        SCOPED_TRACE(std::string("umask ") + mask);
        unlink(work.path("shot.png").c_str());
        std::string answer;
        ASSERT_TRUE(runWithoutFileModeOverrides([&] {
            unsetenv("XDG_RUNTIME_DIR");
            unsetenv("TMPDIR");
            return runProcess({ "/bin/sh", "-c", std::string("umask ") + mask + "; exec \"$0\" \"$@\"",
                                NUBESKO_EMU, "--build", currentBuild(), "--script", "script.txt" },
                              work.root());
        }, &answer));
        EXPECT_EQ(answer.substr(0, 2), "1\n") << answer;
        EXPECT_THAT(answer, HasSubstr("expect-plugin live: ok"));
        EXPECT_THAT(answer, HasSubstr("settings: closed"));
        EXPECT_THAT(answer, HasSubstr("screenshot shot.png: "));
        EXPECT_THAT(answer, HasSubstr("script.txt:5: screenshot: cannot write closed/shot.png: Permission denied"));
        EXPECT_TRUE(fileExists(work.path("shot.png")));
        EXPECT_TRUE(work.entries("closed").empty());
    }
}

// The user's own files that the emulator reads or replaces by a name of its own: the
// plug-in's configuration as a FIFO or a link to /dev/zero is refused in one line at once
// (the plug-in then reads its defaults), and a FIFO where the clock file's temporary used to
// be is never opened. The run neither hangs nor grows, and SIGTERM still ends it.
TEST(NamedFiles, UsersOwnFilesAsFifoOrDeviceNeitherHangNorGrow)
{
    const struct {
        const char* name;
        bool fifo;   // else a link to /dev/zero
    } configurations[] = { { "configuration as a FIFO", true }, { "configuration linked to /dev/zero", false } };
    for (const auto& c : configurations) {
        SCOPED_TRACE(c.name);
        EmulatorHome home;
        const std::string config = home.configPath();
        mkdir((home.home() + "/setup").c_str(), 0700);
        ASSERT_EQ(c.fifo ? mkfifo(config.c_str(), 0600) : symlink("/dev/zero", config.c_str()), 0);
        const RunResult run = runScript(home, "expect-plugin live\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(config + ": not a regular file"));
        EXPECT_EQ(lineCount(withoutPluginDebug(run.err)), 1) << run.err;
    }

    EmulatorHome home;
    const std::string planted = home.home() + "/virtual-clock.new";
    ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
    EmulatorProcess emulator;
    writeFile(home.workPath("script.txt"), "advance 61m\nwait-file never 5m\n");
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("advance 61m: ")) << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("shell: "));
    emulator.signal(SIGTERM);
    EXPECT_EQ(emulator.wait(), 130) << emulator.err();
    EXPECT_THAT(emulator.err(), ::testing::Not(HasSubstr("cannot write the clock file")));
    struct stat info;
    ASSERT_EQ(lstat(planted.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file of the user's own beside a screenshot that merely looks like a writer's temporary is
// theirs: the sweep of stale temporaries leaves it.
TEST(NamedFiles, SweepLeavesTheUsersLookalikeFile)
{
    EmulatorHome home;
    writeFile(home.workPath("shot.png.partial-abcdef"), "the user's own\n");
    const RunResult run = runScript(home, "screenshot shot.png\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(home.workPath("shot.png.partial-abcdef")), "the user's own\n");
    EXPECT_EQ(temporariesOf(home.work(), "shot.png"), std::vector<std::string> { "shot.png.partial-abcdef" });
}

} // namespace
