// The emulator as the home-screen framework, and the plug-in's fetch seen from outside: shell
// quoting of the download's arguments, the status file, QCop between processes, and the
// framework messages that take the plug-in out and start it again.

#include "emulator_run.h"
#include "otheruser.h"
#include "plantings.h"

#include <PrivateTmp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include <stdio.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* const kResetLine = "00:00:00_00/00/0000";
// QDataStream of the QString "Nubesko": byte count 14, then UTF-16 big-endian.
const char* const kNubeskoPayload = "0000000e004e0075006200650073006b006f";

// The arguments the test download program recorded, each ended by a NUL byte.
std::vector<std::string> recordedArguments(const std::string& path)
{
    std::vector<std::string> arguments;
    std::string record = readFile(path);
    size_t start = 0;
    for (size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(record.substr(start, end - start));
    return arguments;
}

bool isTimeStamp(const std::string& line)
{
    static const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]_[01][0-9]/[0-3][0-9]/[0-9][0-9]");
    return std::regex_match(line, stamp);
}

std::string today()
{
    char text[16];
    time_t now = time(nullptr);
    strftime(text, sizeof text, "%m/%d/%y", localtime(&now));
    return text;
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The runs that look at the status file share this program's /tmp (its own: testmain.cpp).
const std::vector<std::string> kSharedTmp = { "--shared-tmp" };

class Framework : public ::testing::Test
{
protected:
    void SetUp() override { unlink(kStatusFile); }

    // With `config` written, a run that waits for the weather picture ends with `picture`'s bytes
    // there, and the time-stamp job beside the download is done before the next test.
    void expectDownloadOf(const std::string& picture, const std::string& config)
    {
        home.writeConfig(config);
        const std::string target = home.dataDir() + "/weather.png";
        RunResult run = runScript(home, "wait-file " + target + " " + waitFileBound(30) + "\n", kSharedTmp);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readFile(target), readFile(picture));
        EXPECT_TRUE(waitForFirstLine(kStatusFile, isTimeStamp, 10000));
    }

    EmulatorHome home;
};

// The URL reaches the download program as one argument, byte for byte, and nothing in it runs;
// the target is the data directory under EZX_LOCAL_PATH.
TEST_F(Framework, UrlReachesTheDownloadProgramUnchangedAndRunsNothing)
{
    const std::string marker = home.root() + "/ran";
    const std::string url = "https://example.invalid/a b?x=1&y=2;z='q' $(touch " + marker + ") `touch " + marker + "`";
    const std::string record = home.root() + "/record";
    home.writeConfig("DWNL = " + testDownloadTool() + " --record " + record + "\nURL = " + url + "\n");

    RunResult run = runScript(home, "wait-file " + record + " " + waitFileBound(30) + "\n", kSharedTmp);
    ASSERT_EQ(run.status, 0) << run.err;

    // The time-stamp job runs beside the download; it must be done before the next test.
    EXPECT_TRUE(waitForFirstLine(kStatusFile, isTimeStamp, 10000));
    std::vector<std::string> arguments = recordedArguments(record);
    ASSERT_EQ(arguments.size(), 4u) << run.out;
    EXPECT_EQ(arguments[2], home.home() + "/local/plugins/Nubesko/weather.png");
    EXPECT_EQ(arguments[3], url);
    EXPECT_FALSE(fileExists(marker)) << "a command in the URL ran";
}

// Without a download command only the pre-download command runs, at activation and at each
// tick, and the status file keeps the reset line.
TEST_F(Framework, WithoutDownloadCommandOnlyThePreloadRuns)
{
    for (const char* dwnl : { "", "DWNL =\n" }) {
        SCOPED_TRACE(*dwnl ? "DWNL empty" : "DWNL absent");
        const std::string preload = home.root() + "/preload";
        unlink(preload.c_str());
        writeFile(kStatusFile, "stale\n");
        home.writeConfig(std::string(dwnl) + "PreloadDWNL = echo ran >> " + preload + "\n");

        RunResult run = runScript(home,
                                  "expect-file " + preload + " ran\n"
                                  "advance 60m\n"
                                  "expect-file " + std::string(kStatusFile) + " " + kResetLine + "\n",
                                  kSharedTmp);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("advance 60m: 1 timer event fired"));
        EXPECT_EQ(readFile(preload), "ran\nran\n");
        EXPECT_EQ(readFile(kStatusFile), std::string(kResetLine) + "\n");
    }
}

// The time stamp records when the download started: a download that fails or hangs leaves one
// just the same.
TEST_F(Framework, FailingOrHangingDownloadStillLeavesAFreshTimeStamp)
{
    for (const char* behaviour : { "--fail", "--hang 3" }) {
        SCOPED_TRACE(behaviour);
        const std::string record = home.root() + "/record";
        unlink(record.c_str());
        writeFile(kStatusFile, "stale\n");
        const std::string before = today();
        home.writeConfig("DWNL = " + testDownloadTool() + " --record " + record + " " + behaviour + "\n");

        RunResult run = runScript(home, "wait-file " + record + " " + waitFileBound(30) + "\n", kSharedTmp);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(waitForFirstLine(kStatusFile, isTimeStamp, 10000)) << readFile(kStatusFile);
        std::string stamp = readFile(kStatusFile);
        EXPECT_EQ(stamp.size(), std::string("HH:MM:SS_MM/DD/YY\n").size());
        // Fresh: today's date (or the day before, for a run across midnight).
        std::string date = stamp.substr(9, 8);
        EXPECT_TRUE(date == before || date == today()) << stamp;
        EXPECT_FALSE(fileExists(home.dataDir() + "/weather.png"));
    }
}

// wait-file waits until a download that writes its target slowly, in place, has finished.
TEST_F(Framework, WaitFileWaitsForASlowDownloadToFinish)
{
    const std::string picture = samplePicture("rain.png");
    expectDownloadOf(picture, "DWNL = " + testDownloadTool() + " --slow 1 --in-place --png " + picture + "\n");
}

// A real download program: curl with a file:// address puts the picture in the data directory.
TEST_F(Framework, CurlFetchesAFileUrl)
{
    const std::string picture = samplePicture("sun.png");
    expectDownloadOf(picture, "DWNL = curl -s -o\nURL = file://" + picture + "\n");
}

// The framework's two messages, with the name payload: the plug-in object goes, and a new one
// comes that reads the configuration as it is then.
TEST_F(Framework, DeactivateThenActivateLeavesOneNewPluginObject)
{
    home.writeConfig("UpdateTime = 60\n");
    writeFile(home.workPath("script.txt"),
              "expect-plugin live\n"
              "qcop --qstring Nubesko EZX/HSFRAMEWORK deactivePlugIn()\n"
              "expect-message EZX/HSFRAMEWORK deactivePlugIn() " + std::string(kNubeskoPayload) + "\n"
              "expect-plugin none\n"
              "wait-file edited " + waitFileBound(20) + "\n"
              "qcop --qstring Nubesko EZX/HSFRAMEWORK activePlugIn()\n"
              "expect-message EZX/HSFRAMEWORK activePlugIn() " + kNubeskoPayload + "\n"
              "expect-plugin live\n"
              "qcop --qstring Nubesko EZX/HSFRAMEWORK activePlugIn()\n"
              "expect-plugin live\n"
              "advance 5m\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("expect-plugin none: ok")) << emulator.out() << emulator.err();
    // Between the two messages, as a save does.
    home.writeConfig("UpdateTime = 5\nPositionY = 50\n");
    writeFile(home.workPath("edited"), "yes\n");
    ASSERT_EQ(emulator.wait(), 0) << emulator.err();

    const std::string out = emulator.out();
    // The first object had the build's default place, the second the edited one.
    const PluginPlace place = defaultPluginPlace();
    char first[64], second[64];
    snprintf(first, sizeof first, "%d,%d %d,%d", place.left, place.top, place.right, place.bottom);
    snprintf(second, sizeof second, "%d,%d %d,%d", place.left, 50, place.right, 149);
    EXPECT_THAT(out, HasSubstr(std::string("rectangle ") + first));
    EXPECT_THAT(out, HasSubstr(std::string("rectangle ") + second));
    EXPECT_EQ(count(out, "plug-in: created and activated"), 2) << out;
    EXPECT_EQ(count(out, "plug-in: destroyed"), 2) << out;   // the second at exit
    // One timer, at the new interval.
    EXPECT_THAT(out, HasSubstr("advance 5m: 1 timer event fired"));
    EXPECT_THAT(emulator.err(), HasSubstr("still live"));
}

// The same two messages from a shell, through the qcop tool in another process, with the
// name payload as a data option.
TEST_F(Framework, QcopToolDeactivatesAndActivatesThePlugin)
{
    home.writeConfig("UpdateTime = 60\n");
    writeFile(home.workPath("script.txt"),
              "expect-plugin live\n"
              "wait-file deactivated 20s\n"
              "expect-message EZX/HSFRAMEWORK deactivePlugIn() " + std::string(kNubeskoPayload) + "\n"
              "expect-plugin none\n"
              "wait-file activated 20s\n"
              "expect-message EZX/HSFRAMEWORK activePlugIn() " + kNubeskoPayload + "\n"
              "expect-plugin live\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("expect-plugin live: ok")) << emulator.out() << emulator.err();
    std::smatch found;
    std::string out = emulator.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    const auto qcop = [&](const char* message) {
        return runProcess({ qcopTool(), "--socket", found[1], "--qstring", "Nubesko", "EZX/HSFRAMEWORK", message }).status;
    };

    ASSERT_EQ(qcop("deactivePlugIn()"), 0);
    writeFile(home.workPath("deactivated"), "yes\n");
    ASSERT_TRUE(emulator.waitForOutput("expect-plugin none: ok")) << emulator.out() << emulator.err();
    home.writeConfig("UpdateTime = 60\nPositionY = 50\n");
    ASSERT_EQ(qcop("activePlugIn()"), 0);
    writeFile(home.workPath("activated"), "yes\n");
    ASSERT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();

    out = emulator.out();
    // The new object read the edited configuration; the first had the build's default place.
    std::vector<std::string> rectangles;
    const std::regex created("plug-in: created and activated, rectangle ([^\n]*)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), created); it != std::sregex_iterator(); ++it)
        rectangles.push_back((*it)[1]);
    const PluginPlace place = defaultPluginPlace();
    ASSERT_EQ(rectangles.size(), 2u) << out;
    EXPECT_EQ(rectangles[0], std::to_string(place.left) + "," + std::to_string(place.top) + " "
                                 + std::to_string(place.right) + "," + std::to_string(place.bottom));
    EXPECT_EQ(rectangles[1], std::to_string(place.left) + ",50 " + std::to_string(place.right) + ",149");
    // The first at the message, the second at exit: one object was live at a time.
    EXPECT_EQ(count(out, "plug-in: destroyed"), 2) << out;
    EXPECT_THAT(emulator.err(), Not(HasSubstr("ignored")));
}

// The first emulator takes this user's default socket, where qcop looks without --socket; a
// second one at the same time says the place is taken and listens on a fresh socket.
TEST_F(Framework, SecondEmulatorListensBesideTheFirstAndQcopFindsTheFirst)
{
    const std::string runtime = home.root() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string defaultSocket = runtime + "/nubesko/qcop";
    const std::map<std::string, std::string> environment = { { "XDG_RUNTIME_DIR", runtime }, { "NUBESKO_QCOP_SOCKET", "" } };

    writeFile(home.workPath("script.txt"), "wait-file sent 20s\nexpect-message EZX/System LCDOn -\n");
    EmulatorProcess first;
    ASSERT_TRUE(first.start(home, { "--script", "script.txt" }, environment));
    ASSERT_TRUE(first.waitForOutput("home: ")) << first.err();
    EXPECT_THAT(first.out(), HasSubstr("qcop socket: " + defaultSocket + "\n"));
    EXPECT_THAT(first.out(), Not(HasSubstr("taken")));

    EmulatorHome otherHome;
    writeFile(otherHome.workPath("script.txt"), "expect-plugin live\n");
    EmulatorProcess second;
    ASSERT_TRUE(second.start(otherHome, { "--script", "script.txt" }, environment));
    ASSERT_EQ(second.wait(), 0) << second.out() << second.err();
    EXPECT_THAT(second.out(), HasSubstr("qcop: the default socket " + defaultSocket + " is taken by another emulator"));
    std::smatch found;
    const std::string out = second.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    EXPECT_EQ(found[1].str().compare(0, defaultSocket.size() + 1, defaultSocket + "-"), 0) << found[1];

    ChildProcess qcop;
    qcop.setEnvironment({ { "XDG_RUNTIME_DIR", runtime }, { "NUBESKO_QCOP_SOCKET", std::nullopt } });
    ASSERT_TRUE(qcop.start({ qcopTool(), "EZX/System", "LCDOn" }));
    EXPECT_EQ(qcop.wait(), 0) << qcop.err();
    writeFile(home.workPath("sent"), "yes\n");
    EXPECT_EQ(first.wait(), 0) << first.out() << first.err();
    struct stat info;
    EXPECT_NE(lstat(defaultSocket.c_str(), &info), 0) << "the socket outlived its emulator";
}

// Without XDG_RUNTIME_DIR the sockets' place is /tmp/nubesko-UID, where anyone may have put
// something first. In each form the emulator says so, listens in a directory of its own
// beside it, and qcop without options reaches it there; what was planted stays as it was.
TEST_F(Framework, TakenSocketsDirectoryInTmpStillLeavesQcopAWay)
{
    if (currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "this /tmp is the machine's: its /tmp/nubesko-UID may be a running emulator's";
    const std::string path = "/tmp/nubesko-" + std::to_string(getuid());
    const std::string lure = home.root() + "/lure";
    ASSERT_EQ(mkdir(lure.c_str(), 0777), 0);
    for (const Planting& row : hostilePlantings(lure)) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        if (row.needsOthers && !canActAsOtherUsers())
            continue;
        ASSERT_TRUE(row.plant(path)) << strerror(errno);
        struct stat planted;
        ASSERT_EQ(lstat(path.c_str(), &planted), 0);

        unlink(home.workPath("sent").c_str());
        writeFile(home.workPath("script.txt"), "wait-file sent 20s\nexpect-message EZX/System LCDOn -\n");
        EmulatorProcess emulator;
        ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }, { { "XDG_RUNTIME_DIR", "" }, { "NUBESKO_QCOP_SOCKET", "" } }));
        ASSERT_TRUE(emulator.waitForOutput("home: ")) << emulator.err();
        EXPECT_THAT(emulator.err(), HasSubstr("qcop: " + path + " "));
        EXPECT_THAT(emulator.err(), HasSubstr(row.reason));
        EXPECT_THAT(emulator.err(), HasSubstr("the sockets are in " + path + "."));
        EXPECT_THAT(emulator.out(), HasSubstr("qcop socket: " + path + "."));

        ChildProcess qcop;
        qcop.setEnvironment({ { "XDG_RUNTIME_DIR", std::nullopt }, { "NUBESKO_QCOP_SOCKET", std::nullopt } });
        ASSERT_TRUE(qcop.start({ qcopTool(), "EZX/System", "LCDOn" }));
        EXPECT_EQ(qcop.wait(), 0) << qcop.err();
        writeFile(home.workPath("sent"), "yes\n");
        EXPECT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();

        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
        EXPECT_EQ(after.st_ino, planted.st_ino);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Payloads that are not exactly the QString "Nubesko" leave the plug-in alone, each with one
// line on standard error.
TEST_F(Framework, ForeignOrMalformedPayloadIsIgnored)
{
    const struct {
        const char* name;
        const char* options;
        const char* complaint;
    } cases[] = {
        { "another plug-in", "--qstring Other", "names \"Other\"" },
        { "no payload", "", "not a QDataStream QString" },
        { "truncated", "--hex 0000000e004e0075", "not a QDataStream QString" },
        { "trailing byte", "--qstring Nubesko --hex 00", "bytes after its QString" },
        { "name with a suffix", "--qstring Nubesko2", "names \"Nubesko2\"" },
    };
    std::string script;
    for (const auto& c : cases)
        script += std::string("qcop ") + c.options + " EZX/HSFRAMEWORK deactivePlugIn()\nexpect-plugin live\n";
    RunResult run = runScript(home, script);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& c : cases)
        EXPECT_THAT(run.err, HasSubstr(c.complaint)) << c.name;
    EXPECT_EQ(count(run.err, "deactivePlugIn() ignored"), int(sizeof cases / sizeof cases[0])) << run.err;
}

// qcop from another process reaches the emulator's channels; a peer that sends garbage is
// dropped and the others are still served.
TEST_F(Framework, QcopFromAnotherProcessAndAGarbagePeer)
{
    writeFile(home.workPath("script.txt"),
              "wait-file sent 20s\n"
              "expect-message EZX/System LCDOn -\n"
              "expect-message /AM/Launcher showWallPaper -\n"
              "expect-plugin live\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("home: ")) << emulator.err();
    std::smatch found;
    std::string out = emulator.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    const std::string socketPath = found[1];

    int garbage = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(connect(garbage, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string junk(64, '\xff');
    ASSERT_EQ(write(garbage, junk.data(), junk.size()), ssize_t(junk.size()));

    EXPECT_EQ(runProcess({ qcopTool(), "--socket", socketPath, "EZX/System", "LCDOn" }).status, 0);
    EXPECT_EQ(runProcess({ qcopTool(), "--socket", socketPath, "/AM/Launcher", "showWallPaper" }).status, 0);
    writeFile(home.workPath("sent"), "yes\n");
    ASSERT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();

    // The server closed the garbage peer's connection.
    fcntl(garbage, F_SETFL, O_NONBLOCK);
    char byte;
    EXPECT_EQ(read(garbage, &byte, 1), 0);
    close(garbage);
}

// A channel left out by an option is not registered, so the plug-in does not listen on it.
TEST_F(Framework, SystemChannelsCanBeLeftOut)
{
    RunResult run = runScript(home, "lcd on\nexpect-no-message EZX/System\n", { "--no-system-channel" });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    run = runScript(home, "lcd on\nexpect-message EZX/System LCDOn\n", { "--no-launcher-channel" });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// isActivated false: the framework starts no plug-in.
TEST_F(Framework, DeactivatedPluginIsNotStarted)
{
    home.writeConfig("Activated = false\n");
    RunResult run = runScript(home, "expect-plugin none\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("not activated"));
}

// Mistakes in a script name the file and line; nothing after a failed expectation runs.
TEST_F(Framework, ScriptErrorsNameTheLine)
{
    const struct {
        const char* script;
        int status;
        const char* message;
    } cases[] = {
        { "advance 1m\nfrobnicate\n", 1, "script.txt:2: unknown command 'frobnicate'" },
        { "# comment\n\nadvance 10 minutes\n", 1, "script.txt:3: wrong number of arguments" },
        { "advance 10x\n", 1, "script.txt:1: bad duration '10x'" },
        { "key hash\n", 1, "script.txt:1: unknown key 'hash'" },
        { "lcd bright\n", 1, "script.txt:1: lcd takes on, dim or off" },
        { "expect-plugin none\nquit\n", 1, "script.txt:1: expect-plugin: a plug-in object is live" },
        { "expect-file nowhere.txt x\n", 1, "script.txt:1: expect-file: nowhere.txt does not exist" },
        { "expect-message EZX/System LCDOn\n", 1, "script.txt:1: expect-message: no EZX/System LCDOn" },
        { "wait-file never 1ms\n", 1, "script.txt:1: wait-file: never did not appear" },
        { "qcop EZX/System 'x(int)' seven\n", 1, "script.txt:1: qcop: argument 1 'seven' is not an int" },
        { "wallpaper missing.png\n", 1, "script.txt:1: wallpaper missing.png: no such file" },
        { "echo 'unterminated\n", 1, "script.txt:1: unterminated ' quote" },
        { "screenshot /nonexistent/dir/x.png\n", 1,
          "script.txt:1: screenshot: cannot write /nonexistent/dir/x.png: the directory /nonexistent/dir is not there" },
        { "screenshot .\n", 1, "script.txt:1: screenshot: cannot write .: Is a directory" },
        { "settings\nsettings\n", 1, "script.txt:2: settings: the settings screen is already open" },
        { "expect-file /dev/null --contains x\n", 1, "script.txt:1: expect-file: /dev/null is a device, not a regular file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult run = runScript(home, c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.out, Not(HasSubstr("script: end")));
    }
}

// Every argument of every line is checked before the first line runs, the QCop server starts
// or the plug-in is created: a mistake on the last line costs nothing.
TEST_F(Framework, BadLineAnywhereFailsBeforeTheFirstRuns)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        { "qcop EZX/System 'x(int)' seven", "qcop: argument 1 'seven' is not an int" },
        { "qcop test/x 'x(int)' 2147483648", "qcop: argument 1 '2147483648' is not an int" },
        { "qcop test/x 'x(int)' ' 5'", "qcop: argument 1 ' 5' is not an int" },
        { "qcop test/x 'x(double)' 1", "qcop: argument type 'double' is not supported" },
        { "qcop test/x 'x(QString,bool)' a maybe", "qcop: argument 2 'maybe' is not a bool" },
        { "qcop test/x 'x(QString)'", "qcop: MESSAGE 'x(QString)' takes 1 argument(s), 0 given" },
        { "qcop --hex abc test/x m", "qcop: --hex: bad payload 'abc'" },
        { "qcop --frob x test/x m", "qcop: unknown option --frob" },
        { "qcop '' m", "qcop: CHANNEL is empty" },
        { "focus sideways", "focus takes on or off, not 'sideways'" },
        { "edit-mode maybe", "edit-mode takes on or off, not 'maybe'" },
        { "move 1 x", "move: 'x' is not a coordinate" },
        { "move 99999 0", "move: '99999' is not a coordinate" },
        { "expect-screenshot ref.png --tolerance 300", "expect-screenshot: bad tolerance '300'" },
        { "expect-screenshot ref.png 5", "expected expect-screenshot REF or expect-screenshot REF --tolerance N" },
        { "expect-screenshot /nonexistent/ref.png", "expect-screenshot: cannot write /nonexistent/ref.actual.png" },
        { "expect-message EZX/System LCDOn 0g", "bad payload '0g'" },
        { "wallpaper ''", "the file name is empty" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunResult run = runScript(home, std::string("advance 1m\nsuspend\nresume\n") + c.line + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(std::string("script.txt:4: ") + c.message));
        EXPECT_EQ(count(run.err, "\n"), 1) << run.err;
        EXPECT_THAT(run.out, Not(HasSubstr("advance 1m:")));
        EXPECT_THAT(run.out, Not(HasSubstr("qcop socket:")));
        EXPECT_THAT(run.out, Not(HasSubstr("plug-in: created")));
    }
    RunResult edge = runScript(home, "qcop test/x 'x(int,int)' -2147483648 2147483647\n");
    EXPECT_EQ(edge.status, 0) << edge.err;
    EXPECT_THAT(edge.out, HasSubstr("qcop test/x x(int,int) 800000007fffffff: sent"));
}

// --info answers from the home it is given, as a run does.
TEST_F(Framework, InfoReadsTheGivenHome)
{
    home.writeConfig("Activated = false\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--info" }));
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("isActivated: false\n"));
}

// What the settings API cannot read as meant gets one warning line naming the file and line,
// in script and window mode; the plug-in still starts with the platform's defaults.
TEST_F(Framework, ConfigurationMistakesAreNamed)
{
    writeFile(home.configPath(), "[NubeskoPlugin]\n"
                                 "Activated = maybe\n"
                                 "UpdateTime = 5x\n"
                                 "URL = file:///anything goes\n"
                                 "[Other\n"
                                 "SizeW = wide\n");
    const std::string path = home.configPath();
    const std::vector<std::string> expected = {
        "nubesko-emu: warning: " + path + ":2: Activated = maybe is neither true nor false",
        "nubesko-emu: warning: " + path + ":3: UpdateTime = 5x is not a number",
        "nubesko-emu: warning: " + path + ":5: group header without its closing ']': \"[Other\"",
        "nubesko-emu: warning: " + path + ":6: SizeW = wide is not a number",
    };
    auto check = [&](const std::string& err) {
        size_t at = 0;
        for (const std::string& line : expected) {
            const size_t found = err.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << err;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_EQ(count(err, "warning:"), int(expected.size())) << err;
    };

    RunResult run = runScript(home, "expect-plugin live\n");
    EXPECT_EQ(run.status, 0) << run.err;
    check(run.err);

    EmulatorProcess window;
    ASSERT_TRUE(window.start(home, {}, { { "SDL_VIDEODRIVER", "dummy" } }));
    ASSERT_TRUE(window.waitForOutput("plug-in: created and activated")) << window.out() << window.err();
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(), 0) << window.err();
    check(window.err());
}

// The transcript says what each command did; the end of the script ends the run with 0.
TEST_F(Framework, TranscriptSaysWhatEachCommandDid)
{
    writeFile(home.workPath("script.txt"), "advance 90m\nadvance 1h30m\nadvance 500ms\nlcd dim\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_EQ(emulator.wait(), 0) << emulator.err();
    const std::string out = emulator.out();
    EXPECT_THAT(out, HasSubstr("advance 90m: 1 timer event fired, clock 01:30:00.000"));
    EXPECT_THAT(out, HasSubstr("advance 1h30m: 2 timer events fired, clock 03:00:00.000"));
    EXPECT_THAT(out, HasSubstr("advance 500ms: 0 timer events fired, clock 03:00:00.500"));
    EXPECT_THAT(out, HasSubstr("message EZX/System DPL_BKLGT_DIMMED -"));
    EXPECT_THAT(out, HasSubstr("script: end"));
}

// Without --home the emulator makes a home of its own, removed at exit unless it is kept.
TEST_F(Framework, TemporaryHomeIsRemovedUnlessKept)
{
    const std::string tmp = home.root() + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    for (bool keep : { false, true }) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        writeFile(home.workPath("script.txt"), "expect-plugin live\n");
        EmulatorProcess emulator;
        emulator.setTemporaryHome(true);
        std::vector<std::string> arguments = { "--script", "script.txt" };
        if (keep)
            arguments.push_back("--keep-home");
        ASSERT_TRUE(emulator.start(home, arguments, { { "TMPDIR", tmp } }));
        ASSERT_EQ(emulator.wait(), 0) << emulator.err();
        std::smatch found;
        std::string out = emulator.out();
        ASSERT_TRUE(std::regex_search(out, found, std::regex("home: (.*)\n"))) << out;
        const std::string path = found[1];
        EXPECT_EQ(path.compare(0, tmp.size(), tmp), 0) << path;
        EXPECT_EQ(fileExists(path + "/local/plugins/Nubesko"), keep);
    }
}

// Mistakes on the command line: one line naming the argument, status 2; a library that cannot
// be loaded, status 1.
TEST_F(Framework, CommandLineMistakes)
{
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        { { "--script", "script.txt", "--wallpaper", "missing.png" }, 2, "wallpaper missing.png: no such file" },
        { { "--script", "script.txt", "--wallpaper", "script.txt" }, 2, "not a readable PNG or JPEG picture" },
        { { "--script", "script.txt", "--screen", "10x10" }, 2, "--screen: '10x10'" },
        { { "--script", "script.txt", "--frobnicate" }, 2, "unknown option --frobnicate" },
        { { "--script=script.txt", "--build" }, 2, "option --build needs BUILD" },
        { { "--script", "missing-script.txt" }, 2, "cannot read the script: missing-script.txt does not exist" },
        { { "--script", "script.txt", "--lang", "missing.lang" }, 2, "language file missing.lang" },
        { { "--script", "script.txt", "--library", "/nonexistent/libx.so" }, 1, "plug-in library not found: /nonexistent/libx.so" },
    };
    writeFile(home.workPath("script.txt"), "quit\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EmulatorProcess emulator;
        ASSERT_TRUE(emulator.start(home, c.arguments));
        EXPECT_EQ(emulator.wait(), c.status);
        std::string err = emulator.err();
        EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_EQ(count(err, "\n"), 1) << err;
        // Found before the QCop server starts.
        EXPECT_THAT(emulator.out(), Not(HasSubstr("qcop socket:")));
    }
}

// With SDL's display-less driver the window runs in real time, prints the key map and ends
// cleanly on SIGTERM.
// The key map is the manual's, and a --verbose window's at start; a plain start is a few lines.
TEST_F(Framework, WindowRunsAndEndsOnTerminate)
{
    for (bool verbose : { false, true }) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        EmulatorProcess emulator;
        std::vector<std::string> arguments;
        if (verbose)
            arguments.push_back("--verbose");
        ASSERT_TRUE(emulator.start(home, arguments, { { "SDL_VIDEODRIVER", "dummy" } }));
        ASSERT_TRUE(emulator.waitForOutput("window: ")) << emulator.out() << emulator.err();
        EXPECT_THAT(emulator.out(), HasSubstr("plug-in: created and activated"));
        if (verbose) {
            EXPECT_THAT(emulator.out(), HasSubstr("keys:\n"));
            EXPECT_THAT(emulator.out(), HasSubstr("left soft key"));
        } else {
            EXPECT_THAT(emulator.out(), Not(HasSubstr("keys:")));
        }
        emulator.signal(SIGTERM);
        EXPECT_EQ(emulator.wait(), 0) << emulator.err();
        EXPECT_THAT(emulator.out(), HasSubstr("plug-in: destroyed"));
    }
}

} // namespace
