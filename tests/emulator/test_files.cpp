// Files the emulator opens by name. A FIFO at any of them (nobody writing, so an open that
// waits would wait for ever), a device or a directory is refused in one line naming it, at
// once; a skin's size is what fstat() says of a regular file, never what a device yields.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

} // namespace
