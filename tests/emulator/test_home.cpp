// The home a run is given (--home): used only when it is a directory of the user's own that
// nobody else may write to, and so is every directory in it, the copies of --watch included;
// made with its modes outright whatever the umask.

#include "emulator_run.h"
#include "otheruser.h"
#include "plantings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using ::testing::HasSubstr;

namespace {

// A home that someone else made or may write to would run their configuration's commands as
// this user: it is refused in one line naming it, with the status of a mistake on the command
// line, before anything runs or is made in it. A home of ours that others may only read, and
// one not there yet, are used.
TEST(Home, ThatOthersMadeOrMayWriteToIsRefused)
{
    EmulatorHome home;
    const std::string candidate = home.root() + "/candidate";
    const std::string marker = home.root() + "/ran";
    // The configuration a planted home would hold.
    const auto withConfiguration = [&](const std::string& directory) {
        return mkdir((directory + "/setup").c_str(), 0700) == 0
            && writeFile(directory + "/setup/plg_idle_Nubesko.cfg", "[NubeskoPlugin]\nPreloadDWNL = touch " + marker + "\n");
    };
    const auto directory = [&](mode_t mode) {
        return mkdir(candidate.c_str(), 0700) == 0 && withConfiguration(candidate) && chmod(candidate.c_str(), mode) == 0;
    };
    const auto othersDirectory = [&] { return directory(0755) && chown(candidate.c_str(), kNobody, kNobody) == 0; };
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* refusal;   // nullptr: used
        bool needsOthers;
    } rows[] = {
        { "another user's directory", othersDirectory, "candidate belongs to uid 65534, not to us", true },
        { "a directory of ours that others may write to", [&] { return directory(0777); },
          "candidate may be written by other users (mode 0777)", false },
        { "a directory of ours that its group may write to", [&] { return directory(0770); },
          "candidate may be written by other users (mode 0770)", false },
        { "a file", [&] { return writeFile(candidate, "x"); }, "candidate is not a directory", false },
        { "a symbolic link to a directory of ours",
          [&] { return mkdir((candidate + ".real").c_str(), 0700) == 0 && symlink((candidate + ".real").c_str(), candidate.c_str()) == 0; },
          "candidate is a symbolic link, not a directory of our own", false },
        { "another user's setup directory in a home of ours",
          [&] { return directory(0700) && chown((candidate + "/setup").c_str(), kNobody, kNobody) == 0; },
          "candidate/setup belongs to uid 65534, not to us", true },
        { "a home of ours that others may read", [&] { return directory(0755); }, nullptr, false },
        { "a home not there yet", [] { return true; }, nullptr, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsOthers && !canActAsOtherUsers())
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(candidate, ignored);
        std::filesystem::remove_all(candidate + ".real", ignored);
        unlink(marker.c_str());
        ASSERT_TRUE(row.make()) << strerror(errno);
        const PathEntry before = pathEntry(candidate);
        const PathEntry setupBefore = pathEntry(candidate + "/setup");

        writeFile(home.workPath("script.txt"), "expect-plugin live\n");
        EmulatorProcess emulator;
        emulator.setTemporaryHome(true);
        ASSERT_TRUE(emulator.start(home, { "--home", candidate, "--script", "script.txt" }));
        const int status = emulator.wait();
        if (!row.refusal) {
            EXPECT_EQ(status, 0) << emulator.err();
            // The configuration's command ran, in a home found; one made is its owner's alone.
            EXPECT_EQ(fileExists(marker), before.exists);
            EXPECT_EQ(pathEntry(candidate).mode & 07777, before.exists ? 0755u : 0700u);
            continue;
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(emulator.err(), "nubesko-emu: home: " + candidate.substr(0, candidate.size() - 9) + row.refusal
                                      + "; refused (a home must be a directory of the user's own that nobody else may "
                                        "write to, and so must every directory in it)\n");
        EXPECT_FALSE(fileExists(marker)) << "the planted configuration's command ran";
        const PathEntry after = pathEntry(candidate);
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(pathEntry(candidate + "/setup").inode, setupBefore.inode);
        EXPECT_FALSE(pathEntry(candidate + "/local").exists) << "something was made in it";
    }
}

// --watch under a umask that leaves its owner nothing, in a kept home holding a copy a killed
// run left: the copies' directory and each copy get their modes outright, and a leftover name
// is passed over. Run where modes bind (root without the capabilities that override them).
TEST(Home, WatchStartsUnderAStrictUmaskAndOverALeftoverCopy)
{
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "needs root's capabilities, to give up those that override file modes";
    EmulatorHome home;
    writeFile(home.workPath("script.txt"), "expect-plugin live\n");
    for (const char* mask : { "0022", "0777" }) {
        SCOPED_TRACE(std::string("umask ") + mask);
        const std::string copies = home.home() + "/.plugin-builds";
        std::error_code ignored;
        std::filesystem::remove_all(copies, ignored);
        ASSERT_TRUE(writeFile(home.home() + "/.plugin-builds-leftover", "not a library"));
        std::string answer;
        ASSERT_TRUE(runWithoutFileModeOverrides([&] {
            setenv("XDG_RUNTIME_DIR", home.runtime().c_str(), 1);
            // The first run leaves the copies' directory; a copy left in it stands for a kill.
            const std::string command = std::string("umask ") + mask + "; \"$0\" \"$@\" && cp " + home.home()
                + "/.plugin-builds-leftover " + copies + "/plugin-1.so && exec \"$0\" \"$@\"";
            return runProcess({ "/bin/sh", "-c", command, NUBESKO_EMU, "--build", currentBuild(),
                                "--home", home.home(), "--watch", "--script", "script.txt" },
                              home.work());
        }, &answer));
        EXPECT_EQ(answer.substr(0, 2), "0\n") << answer;
        EXPECT_THAT(answer, HasSubstr("expect-plugin live: ok"));
        EXPECT_EQ(pathEntry(copies).mode & 07777, 0700u);
        EXPECT_EQ(readFile(copies + "/plugin-1.so"), "not a library") << "the leftover was replaced";
    }
}

} // namespace
