// The fetch through activation and timer ticks, with nubesko-test-download as the user's
// download command. Background jobs are waited for through the files they write, with a bound.

#include "TestHost.h"
#include "otheruser.h"
#include "plantings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kResetLine[] = "00:00:00_00/00/0000";
const long long kMinute = 60000;

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The download command with a record of its arguments, then `options`.
std::string downloadCommand(const std::string& record, const std::string& options = std::string())
{
    std::string command = quoted(TEST_DOWNLOAD) + " --record " + quoted(record);
    return options.empty() ? command : command + " " + options;
}

bool isTimeStamp(const std::string& line)
{
    static const std::regex stamp("[0-9]{2}:[0-9]{2}:[0-9]{2}_[0-9]{2}/[0-9]{2}/[0-9]{2}");
    return std::regex_match(line, stamp);
}

// Waits until the time-stamp job has replaced the reset line.
bool waitForTimeStamp()
{
    return waitFor([] { return isTimeStamp(firstLine("/tmp/zNubesko")); });
}

std::string replaceHome(std::string text, const std::string& home)
{
    for (std::string::size_type at; (at = text.find("{home}")) != std::string::npos;)
        text.replace(at, 6, home);
    return text;
}

} // namespace

struct ArgumentRow {
    const char* name;
    const char* localPath; // EZX_LOCAL_PATH; {home} stands for the test's home
    const char* url;       // null: no "URL" key, the default address
    const char* target;    // expected target argument
};

const ArgumentRow kArgumentRows[] = {
    { "address with shell syntax", "{home}/local/",
      "https://h.example/a b?x=1&y=2;z='q' $(touch {home}/pwned) `touch {home}/pwned` \"d\" \\e",
      "{home}/local/plugins/Nubesko/weather.png" },
    { "local path /a/b/", "/a/b/", "https://h.example/minsk/2.png", "/a/b/plugins/Nubesko/weather.png" },
    { "local path with blank, quote and $(...)", "{home}/lo cal'$(touch {home}/pwned)/", "https://h.example/x.png",
      "{home}/lo cal'$(touch {home}/pwned)/plugins/Nubesko/weather.png" },
    { "default address", "{home}/local/", nullptr, "{home}/local/plugins/Nubesko/weather.png" },
};

// One case a row, so that CTest lists and runs each row by its name.
class DownloadArguments : public PluginTest, public ::testing::WithParamInterface<ArgumentRow>
{
};

TEST_P(DownloadArguments, TargetAndAddressArriveAsOneArgumentEach)
{
    const ArgumentRow& row = GetParam();
    const std::string record = homeFile("record");
    ConfigKeys keys = { { "DWNL", downloadCommand(record) } };
    if (row.url)
        keys.push_back({ "URL", replaceHome(row.url, home()) });
    writeConfig(keys);
    setenv("EZX_LOCAL_PATH", replaceHome(row.localPath, home()).c_str(), 1);

    Instance instance = start();
    ASSERT_TRUE(waitForFile(record)) << "the download did not start";
    ASSERT_TRUE(waitForTimeStamp());
    std::vector<std::string> arguments = recordedArguments(record);
    ASSERT_EQ(arguments.size(), 4u) << readFile(record);
    EXPECT_EQ(arguments[0], "--record");
    EXPECT_EQ(arguments[2], replaceHome(row.target, home()));
    if (row.url) {
        EXPECT_EQ(arguments[3], replaceHome(row.url, home()));
    } else {
        EXPECT_EQ(arguments[3], NUBESKO_DEFAULT_URL);
    }
    EXPECT_FALSE(fileExists(homeFile("pwned"))) << "the shell ran part of the data";
    destroy(instance);
}

INSTANTIATE_TEST_SUITE_P(PluginTest, DownloadArguments, ::testing::ValuesIn(kArgumentRows),
                         [](const ::testing::TestParamInfo<ArgumentRow>& info) {
                             // The row's name, each run of other characters one '_'.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                                 else if (!name.empty() && name.back() != '_')
                                     name += '_';
                             }
                             if (!name.empty() && name.back() == '_')
                                 name.pop_back();
                             return name;
                         });

struct NoDownloadRow {
    const char* name;
    bool keyPresent;
};

TEST_F(PluginTest, WithoutDownloadCommandOnlyPreloadRunsAndTheResetLineStays)
{
    const NoDownloadRow rows[] = { { "DWNL absent", false }, { "DWNL empty", true } };
    for (const NoDownloadRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fetches = homeFile(std::string("fetches-") + (row.keyPresent ? "empty" : "absent"));
        ConfigKeys keys = { { "PreloadDWNL", "echo x >> " + quoted(fetches) }, { "UpdateTime", "1" } };
        if (row.keyPresent)
            keys.push_back({ "DWNL", "" });
        writeConfig(keys);
        ASSERT_TRUE(writeFile(statusPath(), "12:00:00_01/01/25\n"));

        Instance instance = start();
        EXPECT_EQ(lineCount(fetches), 1);
        EXPECT_EQ(readFile(statusPath()), std::string(kResetLine) + "\n");
        advance(kMinute);
        EXPECT_EQ(lineCount(fetches), 2);
        EXPECT_EQ(readFile(statusPath()), std::string(kResetLine) + "\n");
        destroy(instance);
    }
}

TEST_F(PluginTest, PreloadRunsToItsEndBeforeTheDownloadStarts)
{
    // The pre-download command waits on a pipe until a watcher thread has looked whether
    // activate() has returned; only then does it go on. An activate() that waits for the
    // command cannot have returned by then; one that does not has returned long before the
    // shell got as far as the pipe. No real-time delay either way. The download command
    // records only if the pre-download command has finished.
    const std::string gate = homeFile("gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::string done = homeFile("preload-done");
    const std::string record = homeFile("record");
    writeConfig({ { "PreloadDWNL", "cat " + quoted(gate) + " >/dev/null; touch " + quoted(done) },
                  { "DWNL", "test -f " + quoted(done) + " && " + downloadCommand(record) } });
    std::atomic<bool> returned { false };
    bool returnedWhileItRan = true;
    std::thread watcher([&] {
        // A writer's open succeeds once the command has the pipe open for reading.
        int fd = -1;
        waitFor([&] { return (fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
        returnedWhileItRan = returned;
        // Never started: a writer of our own still lets a late command through.
        if (fd < 0)
            fd = open(gate.c_str(), O_RDWR | O_CLOEXEC);
        close(fd);
    });
    start();
    returned = true;
    watcher.join();
    EXPECT_FALSE(returnedWhileItRan) << "activate returned before the pre-download command ended";
    EXPECT_TRUE(fileExists(done)) << "activate returned before the pre-download command ended";
    EXPECT_TRUE(waitForFile(record)) << "the download started before the pre-download command ended";
    EXPECT_TRUE(waitForTimeStamp());
}

TEST_F(PluginTest, FailingOrHangingDownloadStillLeavesAFreshTimeStamp)
{
    ASSERT_TRUE(writeFile(homeFile("source.png"), "picture bytes"));
    const struct {
        const char* name;
        std::string options;
    } rows[] = {
        { "failing", "--fail" },
        // Writes the target only after two seconds: activate() must have returned long before.
        { "hanging", "--hang 2 --png " + quoted(homeFile("source.png")) },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string record = homeFile("record" + std::to_string(++n));
        writeConfig({ { "DWNL", downloadCommand(record, row.options) } });
        ASSERT_TRUE(writeFile(statusPath(), "stale\n"));
        Instance instance = start();
        EXPECT_FALSE(fileExists(weatherPath())) << "activate() waited for the download";
        EXPECT_TRUE(waitForTimeStamp()) << firstLine(statusPath());
        EXPECT_TRUE(waitForFile(record));
        destroy(instance);
    }
}

TEST_F(PluginTest, FetchRereadsItsKeysAtEveryRun)
{
    const std::string first = homeFile("record1");
    const std::string second = homeFile("record2");
    writeConfig({ { "DWNL", downloadCommand(first) }, { "URL", "https://h.example/one.png" }, { "UpdateTime", "1" } });
    start();
    ASSERT_TRUE(waitForFile(first));
    ASSERT_TRUE(waitForTimeStamp());

    writeConfig({ { "DWNL", downloadCommand(second) },
                  { "URL", "https://h.example/two.png" },
                  { "PreloadDWNL", "touch " + quoted(homeFile("preloaded")) },
                  { "UpdateTime", "1" } });
    advance(kMinute);
    EXPECT_TRUE(fileExists(homeFile("preloaded")));
    ASSERT_TRUE(waitForFile(second));
    std::vector<std::string> arguments = recordedArguments(second);
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[3], "https://h.example/two.png");
    EXPECT_TRUE(waitForTimeStamp());
}

// A pre-download command that rewrites the configuration (a script that picks today's address)
// changes the address of the download that follows it in the same fetch, however it rewrites.
TEST_F(PluginTest, PreDownloadCommandThatRewritesTheAddressChangesThisFetch)
{
    const std::string config = homeFile("setup/plg_idle_Nubesko.cfg");
    const struct {
        const char* name;
        std::string preload;
    } rows[] = {
        // A new file renamed over the old one.
        { "replaced", "sed -i 's/one[.]png/two.png/' " + quoted(config) },
        // The same file, the same size, most likely within the same tick of the file times.
        { "rewritten in place", "sed 's/one[.]png/two.png/' " + quoted(config) + " > " + quoted(homeFile("cfg"))
                                    + " && cat " + quoted(homeFile("cfg")) + " > " + quoted(config) },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string record = homeFile("record" + std::to_string(++n));
        writeConfig({ { "PreloadDWNL", row.preload },
                      { "DWNL", downloadCommand(record) },
                      { "URL", "https://h.example/one.png" } });
        Instance instance = start();
        ASSERT_TRUE(waitForFile(record));
        std::vector<std::string> arguments = recordedArguments(record);
        ASSERT_EQ(arguments.size(), 4u);
        EXPECT_EQ(arguments[3], "https://h.example/two.png");
        EXPECT_TRUE(waitForTimeStamp());
        destroy(instance);
    }
}

// Whatever the download command's text holds, all of it goes to the background: activation and
// every tick return while it still runs, and the time stamp does not wait for it. The command
// first waits for a file that the test makes only once both have returned; a fetch that waited
// for the command would wait that wait out (at most 5 s) and leave a mark that it did.
TEST_F(PluginTest, DownloadCommandWithSeveralCommandsRunsInTheBackground)
{
    const struct {
        const char* name;
        const char* separator;
        const char* tail;
        bool getsTargetAndAddress;
    } rows[] = {
        { "separated by ;", "; ", "", true },
        { "joined by &&", " && ", "", true },
        // The comment takes the target and the address too: the user's text says so. But the
        // line that follows it still closes the job, which goes to the background.
        { "with a trailing comment", "; ", " # today's picture", false },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        const std::string go = homeFile("go" + std::to_string(n));
        const std::string waited = homeFile("waited-out" + std::to_string(n));
        const std::string record = homeFile("record" + std::to_string(n));
        const std::string wait = "i=0; while [ ! -e " + quoted(go) + " ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; [ -e "
            + quoted(go) + " ] || touch " + quoted(waited);
        writeConfig({ { "DWNL", wait + row.separator + downloadCommand(record) + row.tail },
                      { "URL", "https://h.example/x.png" },
                      { "UpdateTime", "1" } });
        ASSERT_TRUE(writeFile(statusPath(), "stale\n"));

        Instance instance = start();
        EXPECT_FALSE(fileExists(waited)) << "activation waited for the download command";
        EXPECT_TRUE(waitForTimeStamp()) << "the time stamp waited for the download command";
        advance(kMinute);
        EXPECT_FALSE(fileExists(waited)) << "the tick waited for the download command";
        EXPECT_FALSE(fileExists(record));

        ASSERT_TRUE(writeFile(go, ""));
        ASSERT_TRUE(waitForFile(record));
        std::vector<std::string> arguments = recordedArguments(record);
        if (row.getsTargetAndAddress) {
            ASSERT_EQ(arguments.size(), 4u) << readFile(record);
            EXPECT_EQ(arguments[2], weatherPath());
            EXPECT_EQ(arguments[3], "https://h.example/x.png");
        } else {
            // The download program ran with its options alone, and said so.
            EXPECT_EQ(readFile(record).rfind("error:", 0), 0u) << readFile(record);
        }
        EXPECT_FALSE(fileExists(waited));
        destroy(instance);
    }
}

// The data directory and the configuration's directory named in bytes above 127, as Latin-1 or
// as UTF-8: the download is told to write where the variable points, the view reads its
// pictures from there, and the configuration is read from there.
TEST_F(PluginTest, DirectoriesNamedInBytesAbove127AreTheOnesUsed)
{
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb red = qRgb(255, 0, 0);
    auto solidPng = [&](const std::string& path, QRgb colour) {
        QPixmap picture(200, 100);
        picture.fill(QColor(qRed(colour), qGreen(colour), qBlue(colour)));
        ASSERT_TRUE(picture.save(path.c_str(), "PNG")) << path;
    };
    const std::string overlay = homeFile("overlay.png");
    const std::string weather = homeFile("weather-source.png");
    solidPng(overlay, blue);
    solidPng(weather, red);

    const struct {
        const char* name;
        const char* bytes;
    } rows[] = { { "Latin-1", "\xE9" }, { "UTF-8", "\xC3\xA9" } };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        const std::string app = homeFile("app" + std::to_string(n) + row.bytes);
        const std::string local = homeFile("local" + std::to_string(n) + row.bytes) + "/";
        const std::string data = local + "plugins/Nubesko";
        std::filesystem::create_directories(app + "/setup");
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(overlay, data + "/back.png");
        setenv("EZX_APP_WRITE_PATH", app.c_str(), 1);
        setenv("EZX_LOCAL_PATH", local.c_str(), 1);

        const std::string record = homeFile("record" + std::to_string(n));
        ASSERT_TRUE(writeFile(app + "/setup/plg_idle_Nubesko.cfg",
                                  "[NubeskoPlugin]\nPositionY = 50\nUpdateTime = 1\nDWNL = "
                                      + downloadCommand(record, "--png " + quoted(weather)) + "\n"));

        Instance instance = start();
        EXPECT_EQ(instance.host->pluginRect().top(), 50) << "the configuration was not read";
        EXPECT_EQ(grab(instance.host->widget()).pixel(5, 5), blue) << "back.png was not read";
        ASSERT_TRUE(waitForFile(record));
        std::vector<std::string> arguments = recordedArguments(record);
        ASSERT_EQ(arguments.size(), 6u) << readFile(record);
        EXPECT_EQ(arguments[4], data + "/weather.png");
        ASSERT_TRUE(waitFor([&] { return readFile(data + "/weather.png") == readFile(weather); }));
        advance(kMinute);
        EXPECT_EQ(grab(instance.host->widget()).pixel(5, 5), red) << "weather.png was not read";
        destroy(instance);
    }
    // Nothing went to a directory of another spelling.
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(home())) {
        if (entry.is_directory())
            made.push_back(entry.path().filename().string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string> { "app1\xE9", "app2\xC3\xA9", "local", "local1\xE9", "local2\xC3\xA9", "setup" }));
}

// ---- The status file in a /tmp that others write to ----------------------------------------

namespace {

// The entries of /tmp that a status write may leave: its temporaries, zNubesko.XXXXXX.
std::set<std::string> statusTemporaries()
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zNubesko.", 0) == 0)
            found.insert(name);
    }
    return found;
}

// Those that were not among `before`: where this program shares /tmp (scripts/test
// --no-namespaces), someone else's may be there.
std::string newTemporaries(const std::set<std::string>& before)
{
    std::string added;
    for (const std::string& name : statusTemporaries())
        if (!before.count(name))
            added += name + " ";
    return added;
}

} // namespace

// Whatever an earlier run of ours left at the name (a link, a FIFO, a file that nobody may
// write, a directory) is replaced by a regular file with the reset line and then the time stamp,
// without writing through the link, waiting on the FIFO or moving anything into the directory.
TEST_F(PluginTest, StatusFileOfOursIsReplacedWhateverStandsThere)
{
    const std::string victim = homeFile("victim");
    const struct {
        const char* name;
        std::function<bool()> plant;
        bool replaced;
    } rows[] = {
        { "a symbolic link to a file", [&] { return symlink(victim.c_str(), statusPath()) == 0; }, true },
        { "a symbolic link to a directory", [&] { return symlink(home().c_str(), statusPath()) == 0; }, false },
        { "a FIFO", [&] { return mkfifo(statusPath(), 0600) == 0; }, true },
        { "a file nobody may write", [&] { return writeFile(statusPath(), "old\n") && chmod(statusPath(), 0) == 0; }, true },
        { "a directory", [&] { return mkdir(statusPath(), 0700) == 0; }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove_all(statusPath(), ignored);
        ASSERT_TRUE(writeFile(victim, "victim's\n"));
        const std::string record = homeFile(std::string("record-") + row.name);
        writeConfig({ { "DWNL", downloadCommand(record) } });
        ASSERT_TRUE(row.plant()) << strerror(errno);
        const PathEntry planted = pathEntry(statusPath());
        const std::set<std::string> temporaries = statusTemporaries();

        Instance instance = start();
        if (row.replaced) {
            EXPECT_TRUE(S_ISREG(pathEntry(statusPath()).mode));
            EXPECT_TRUE(waitForTimeStamp()) << firstLine(statusPath());
        } else {
            ASSERT_TRUE(waitForFile(record));
            EXPECT_EQ(pathEntry(statusPath()).inode, planted.inode);
            EXPECT_EQ(pathEntry(statusPath()).mode, planted.mode);
        }
        EXPECT_EQ(readFile(victim), "victim's\n");
        // The directory, or the one the link names, gained nothing.
        for (const auto& entry : std::filesystem::directory_iterator(home()))
            EXPECT_NE(entry.path().filename().string().rfind("zNubesko", 0), 0u) << entry.path();
        destroy(instance);
        // The time-stamp job runs on in the background; nothing of it stays once it has ended.
        EXPECT_TRUE(waitFor([&] { return newTemporaries(temporaries).empty(); })) << newTemporaries(temporaries);
    }
    std::error_code ignored;
    std::filesystem::remove_all(statusPath(), ignored);
}

// Under any umask the file stays writable by its owner, so that a later run (under a usual
// umask, or as the same user without root's privileges) can still replace it.
TEST_F(PluginTest, StatusFileStaysItsOwnersUnderAStrictUmask)
{
    for (mode_t mask : { 0777, 0277, 0222 }) {
        SCOPED_TRACE(mask);
        unlink(statusPath());
        const mode_t saved = umask(mask);
        Instance instance = start();
        umask(saved);
        const PathEntry status = pathEntry(statusPath());
        ASSERT_TRUE(status.exists);
        EXPECT_EQ(status.mode & 0600, 0600u);
        EXPECT_EQ(readFile(statusPath()), std::string(kResetLine) + "\n");
        destroy(instance);
    }
}

// Another user's link, FIFO or file at the name, in a sticky /tmp: a victim's activation (as a
// user whom the sticky bit binds, not root) fails to write, at once, and leaves it, what it
// points to and /tmp as they were.
TEST_F(PluginTest, StatusFileOfAnotherUserIsLeftAsItIs)
{
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "planting other users' files needs root's capabilities";
    struct stat tmp;
    ASSERT_EQ(stat("/tmp", &tmp), 0);
    ASSERT_TRUE(tmp.st_mode & S_ISVTX) << "the test's /tmp is not sticky";
    const uid_t attacker = kNobody;
    const uid_t victim = kNobody - 1;
    const std::string victimsFile = "/tmp/victims-file";
    const struct {
        const char* name;
        std::function<bool()> plant;
    } rows[] = {
        { "a symbolic link to the victim's file", [&] { return symlink(victimsFile.c_str(), statusPath()) == 0; } },
        { "a FIFO", [&] { return mkfifo(statusPath(), 0666) == 0; } },
        { "a file", [&] { return writeFile(statusPath(), "theirs\n") && chmod(statusPath(), 0666) == 0; } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove_all(statusPath(), ignored);
        ASSERT_TRUE(writeFile(victimsFile, "victim's\n"));
        ASSERT_EQ(chown(victimsFile.c_str(), victim, victim), 0);
        ChildTask planter;
        ASSERT_TRUE(planter.start([&] { return row.plant() ? "planted" : strerror(errno); }, ChildTask::Stay::No, attacker));
        ASSERT_EQ(planter.answer(), "planted");
        EXPECT_EQ(planter.release(), 0);
        const PathEntry planted = pathEntry(statusPath());
        ASSERT_EQ(planted.owner, attacker);

        // A write that waited on the FIFO would end in the child's alarm instead of an answer.
        const std::set<std::string> temporaries = statusTemporaries();
        ChildTask run;
        ASSERT_TRUE(run.start([&] { start(); return "activated"; }, ChildTask::Stay::No, victim));
        EXPECT_EQ(run.answer(), "activated");
        EXPECT_EQ(run.release(), 0);
        const PathEntry after = pathEntry(statusPath());
        EXPECT_EQ(after.inode, planted.inode);
        EXPECT_EQ(after.mode, planted.mode);
        EXPECT_EQ(after.owner, attacker);
        EXPECT_EQ(readFile(victimsFile), "victim's\n");
        if (S_ISREG(planted.mode)) {
            EXPECT_EQ(readFile(statusPath()), "theirs\n");
        }
        EXPECT_EQ(newTemporaries(temporaries), "");
        std::filesystem::remove_all(statusPath(), ignored);
    }
    unlink(victimsFile.c_str());
}
