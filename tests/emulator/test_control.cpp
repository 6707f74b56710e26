// A running emulator driven from outside: script commands over its control channel (qcop
// --run), a script on standard input line by line, the plug-in reloaded when its library
// file is replaced, and the examples of every --help.

#include "childprocess.h"
#include "emulator_run.h"
#include "testtime.h"

#include <PathParts.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class Control : public ::testing::Test
{
protected:
    // qcop runs in a directory of its own, not the emulator's (home.work()).
    ProcessResult run(const std::string& line, const std::string& socket)
    {
        mkdir(callerDir().c_str(), 0700);
        return runProcess({ qcopTool(), "--socket", socket, "--run", line }, callerDir());
    }
    std::string callerDir() const { return home.root() + "/caller"; }

    // A copy of a build at a path beside the home, which the emulator watches.
    std::string library() const { return home.root() + "/libnubesko-test.so"; }
    static std::string thisBuild()
    {
        return readFile(std::string(NUBESKO_PLUGIN_DIR) + "/libnubesko-" + currentBuild() + ".so");
    }
    ::testing::AssertionResult startWatching(EmulatorProcess& emulator, const std::string& built)
    {
        if (built.empty())
            return ::testing::AssertionFailure() << "no build of the plug-in";
        if (!writeFile(library(), built))
            return ::testing::AssertionFailure() << "cannot write " << library();
        if (!emulator.start(home, { "--library", library(), "--watch" }, kInvisibleWindow)
            || !emulator.waitForOutput("watching " + library()))
            return ::testing::AssertionFailure() << emulator.out() << emulator.err();
        return ::testing::AssertionSuccess();
    }

    EmulatorHome home;
};

// Every command a script has reaches a window; each answers its status, a mistake its error,
// and the window goes on.
TEST_F(Control, ScriptCommandsRunInARunningWindowAndAnswer)
{
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, {}, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("plug-in: pluginName()")) << emulator.out() << emulator.err();
    const std::string socket = socketOf(emulator);
    ASSERT_FALSE(socket.empty()) << emulator.out();

    const struct {
        const char* line;
        int status;
        const char* said;      // on the emulator's transcript, or in the error
    } cases[] = {
        { "advance 2h", 0, "advance 2h: 2 timer events fired" },
        { "focus on", 0, "plug-in: setFocused(true)" },
        { "lcd dim", 0, "message EZX/System DPL_BKLGT_DIMMED" },
        { "suspend", 0, "plug-in: suspend()" },
        { "suspend", 3, "already in front" },
        { "resume", 0, "plug-in: resume()" },
        { "expect-plugin live", 0, "expect-plugin live: ok" },
        { "expect-plugin none", 3, "a plug-in object is live" },
        { "advance 3x", 3, "bad duration '3x'" },
        { "frobnicate", 3, "unknown command 'frobnicate'" },
        // The error once, after the line: not "expect-plugin none: expect-plugin: ...".
        { "expect-plugin none", 3, "qcop: expect-plugin none: a plug-in object is live\n" },
        // Skipped as a script skips it, and answered.
        { "# a comment", 0, "control: # a comment" },
        // A relative path is the caller's.
        { "screenshot shot.png", 0, "/caller/shot.png: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProcessResult result = run(c.line, socket);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0)
            EXPECT_TRUE(emulator.waitForOutput(c.said)) << emulator.out();
        else
            EXPECT_THAT(result.err, HasSubstr(c.said));
    }
    EXPECT_TRUE(fileExists(callerDir() + "/shot.png"));
    EXPECT_FALSE(fileExists(home.workPath("shot.png")));

    // Standard input's lines, one answer each, in order, each naming its line.
    ChildProcess many;
    const std::string script = home.workPath("lines.txt");
    writeFile(script, "lcd on\n# a comment\nnonsense here\nexpect-plugin none\nexpect-plugin live\n");
    ASSERT_TRUE(many.start({ "/bin/sh", "-c", qcopTool() + " --socket '" + socket + "' --run - < '" + script + "'" }));
    EXPECT_EQ(many.wait(), 3) << many.err();
    EXPECT_EQ(many.out(), "ok: lcd on\nerror: nonsense here: unknown command 'nonsense'\n"
                          "error: expect-plugin none: a plug-in object is live\nok: expect-plugin live\n");

    // Lines past the bound, named by it: on qcop's command line, in its standard input (found
    // at the bound, however long the line goes on), and sent as a bare message.
    const std::string limit = "16384";
    ProcessResult longLine = run("expect-file x " + std::string(20000, 'a'), socket);
    EXPECT_EQ(longLine.status, 2);
    EXPECT_THAT(longLine.err, HasSubstr("longer than the limit of " + limit));
    ChildProcess endless;
    ASSERT_TRUE(endless.start({ "/bin/sh", "-c", "{ echo 'lcd on'; head -c 50000000 /dev/zero | tr '\\0' a; } | "
                                                   + qcopTool() + " --socket '" + socket + "' --run -" }));
    EXPECT_EQ(endless.wait(), 3) << endless.err();
    EXPECT_EQ(endless.out(), "ok: lcd on\nerror: line 2 is longer than the limit of " + limit + " bytes\n");
    ProcessResult bare = runProcess(
        { qcopTool(), "--socket", socket, "EMU/Control", "run(QString,QString)", "key " + std::string(17000, 'b'), "" });
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_TRUE(emulator.waitForOutput("control: key bbbb")) << emulator.out();
    for (int i = 0; i < 200 && emulator.err().find("longer than the limit of " + limit) == std::string::npos; ++i)
        usleep(50000);
    EXPECT_THAT(emulator.err(), HasSubstr("the command line is 17004 bytes, longer than the limit of " + limit));

    // A peer's working directory must be absolute: a relative one would be taken from the
    // emulator's own, which the peer does not know.
    ProcessResult relative = runProcess({ qcopTool(), "--socket", socket, "EMU/Control", "run(QString,QString,QString)",
                                          "screenshot rel.png", "", "some/dir" });
    EXPECT_EQ(relative.status, 0) << relative.err;
    for (int i = 0; i < 200 && emulator.err().find("is not an absolute path") == std::string::npos; ++i)
        usleep(50000);
    EXPECT_THAT(emulator.err(), HasSubstr("the working directory 'some/dir' is not an absolute path"));
    EXPECT_FALSE(fileExists(home.workPath("some/dir/rel.png")));
    EXPECT_FALSE(fileExists(home.workPath("rel.png")));

    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
}

// qcop says so when a message reaches nobody, and so does the emulator's transcript; --run
// with nobody taking commands is one line and status 1.
TEST_F(Control, MessagesThatNobodyHearsAreSaid)
{
    writeFile(home.workPath("script.txt"), "wait-file sent " + waitFileBound(20) + "\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt", "--no-system-channel" }));
    ASSERT_TRUE(emulator.waitForOutput("home: ")) << emulator.err();
    const std::string socket = socketOf(emulator);

    ProcessResult unheard = runProcess({ qcopTool(), "--socket", socket, "EZX/System", "LCDOn" });
    EXPECT_EQ(unheard.status, 0);
    EXPECT_THAT(unheard.err, HasSubstr("nobody listens on EZX/System"));
    ProcessResult typed = runProcess({ qcopTool(), "--socket", socket, "EZX/HSFRAMEWORK", "activePlugIn(QString)", "Nubesko" });
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.err, "");
    writeFile(home.workPath("sent"), "yes\n");
    ASSERT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("qcop: nobody listens on EZX/System (LCDOn)"));
    EXPECT_THAT(emulator.out(), HasSubstr("qcop: nobody listens for activePlugIn(QString) on EZX/HSFRAMEWORK"));

    ProcessResult gone = runProcess({ qcopTool(), "--socket", socket, "--run", "advance 1s" });
    EXPECT_EQ(gone.status, 1);
}

// A script inside wait-file answers a shell's commands at once, and the wait goes on after
// them: the answer does not wait for the file, and what the command did is what the script's
// next lines see.
TEST_F(Control, CommandsAreAnsweredWhileAScriptWaits)
{
    writeFile(home.workPath("script.txt"), "wait-file go 30s\nexpect-message EZX/System DPL_BKLGT_DIMMED\n");
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--script", "script.txt" }));
    ASSERT_TRUE(emulator.waitForOutput("plug-in: pluginName()")) << emulator.err();
    const std::string socket = socketOf(emulator);
    // Bounded well under the wait's 30 s: an answer that waited for the file would miss it.
    ProcessResult dim = runProcess({ qcopTool(), "--socket", socket, "--run", "lcd dim" }, home.work(), 10000);
    EXPECT_EQ(dim.status, 0) << dim.err;
    ProcessResult wrong = runProcess({ qcopTool(), "--socket", socket, "--run", "advance 3x" }, home.work(), 10000);
    EXPECT_EQ(wrong.status, 3) << wrong.err;
    EXPECT_THAT(emulator.out(), Not(HasSubstr("wait-file go:")));
    writeFile(home.workPath("go"), "now\n");
    EXPECT_EQ(emulator.wait(), 0) << emulator.out() << emulator.err();
    EXPECT_THAT(emulator.out(), HasSubstr("wait-file go: "));
}

// Each line runs as it comes: the writer sends the next only once the emulator has done what
// the last one said, which an emulator reading the whole script first would never see.
TEST_F(Control, ScriptOnStandardInputRunsLineByLine)
{
    const std::string shot = home.workPath("first.png");
    const std::string pipeline = "{ echo 'screenshot first.png'; n=0; while [ ! -s first.png ] && [ $n -lt 400 ]; do "
                                 "sleep 0.05; n=$((n+1)); done; echo 'advance 60m'; echo 'expect-plugin live'; } | XDG_RUNTIME_DIR='"
        + home.runtime() + "' '" + std::string(NUBESKO_EMU) + "' --build " + currentBuild() + " --home '" + home.home()
        + "' --script -";
    ProcessResult result = runProcess({ "/bin/sh", "-c", pipeline }, home.work(), 60000);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("screenshot first.png"));
    EXPECT_THAT(result.out, HasSubstr("advance 60m: 1 timer event fired"));
    EXPECT_THAT(result.out, HasSubstr("script: end"));

    // A mistake in a stream that is no terminal ends the run as in a file, naming its line.
    ProcessResult wrong = runProcess({ "/bin/sh", "-c", "printf 'advance 1s\\nbogus\\nadvance 1s\\n' | XDG_RUNTIME_DIR='"
                                                         + home.runtime() + "' '" + NUBESKO_EMU + "' --build " + currentBuild()
                                                         + " --home '" + home.home() + "' --script -" },
                                     home.work(), 60000);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("stdin:2: unknown command 'bogus'"));
}

// A rebuild replaces the file (renamed over, or written in place); the plug-in is taken out
// and started from the new file, a broken build leaves no plug-in and a line, and the next
// good one loads. The run's clock goes on.
TEST_F(Control, WatchedLibraryIsReloadedOnEachNewBuild)
{
    const std::string library = this->library();
    const std::string built = thisBuild();
    EmulatorProcess emulator;
    ASSERT_TRUE(startWatching(emulator, built));
    const std::string socket = socketOf(emulator);
    ASSERT_EQ(run("advance 90m", socket).status, 0);

    const std::string next = library + ".new";
    ASSERT_TRUE(writeFile(next, built));
    ASSERT_EQ(rename(next.c_str(), library.c_str()), 0);
    ASSERT_TRUE(emulator.waitForOutput("plug-in: library loaded")) << emulator.out() << emulator.err();
    EXPECT_EQ(run("expect-plugin live", socket).status, 0);

    ASSERT_TRUE(writeFile(library, "not a library\n"));
    for (int i = 0; i < 600 * testTimeFactor() && emulator.err().find("no plug-in until a build loads") == std::string::npos; ++i)
        usleep(50000);
    ASSERT_THAT(emulator.err(), HasSubstr("is not a plug-in library")) << emulator.out();
    EXPECT_EQ(run("expect-plugin none", socket).status, 0);
    // Why there is none is the build's own error, as the panel shows it.
    ProcessResult why = run("expect-plugin live", socket);
    EXPECT_EQ(why.status, 3);
    EXPECT_THAT(why.err, HasSubstr("a plug-in object is not live (" + library + " did not load: "));
    EXPECT_THAT(why.err, HasSubstr("is not a plug-in library"));
    ProcessResult settings = run("settings", socket);
    EXPECT_EQ(settings.status, 0) << settings.err;

    ASSERT_TRUE(writeFile(library, built));
    const std::string out = emulator.out();
    for (int i = 0; i < 600 * testTimeFactor() && emulator.out().find("plug-in: library loaded", out.size()) == std::string::npos; ++i)
        usleep(50000);
    EXPECT_EQ(run("expect-plugin live", socket).status, 0) << emulator.out() << emulator.err();
    // The clock went on from where it was.
    ProcessResult clock = run("advance 30m", socket);
    EXPECT_EQ(clock.status, 0);
    EXPECT_TRUE(emulator.waitForOutput("advance 30m: ")) << emulator.out();
    EXPECT_THAT(emulator.out(), HasSubstr("clock 02:0"));

    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_EQ(readFile(home.home() + "/.plugin-builds/plugin-1.so"), "") << "a private copy was left behind";
}

// The work a plug-in's teardown leaves for the loop (an event for an object of its own, that
// object's deferred deletion) runs before its library goes, and an event posted to the plug-in
// object as it died never arrives: after the unload, that code is no longer there.
TEST_F(Control, ReloadRunsTheOldPluginsQueuedWorkBeforeTheLibraryGoes)
{
    if (currentBuild() != "gen1")
        GTEST_SKIP() << "the queued-work plug-in is built for gen1";
    const std::string library = home.root() + "/libqueued-work.so";
    const std::string built = readFile(NUBESKO_QUEUED_WORK_PLUGIN);
    ASSERT_FALSE(built.empty());
    ASSERT_TRUE(writeFile(library, built));

    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--library", library, "--name", "QueuedWork", "--watch" }, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("watching " + library)) << emulator.out() << emulator.err();
    const std::string socket = socketOf(emulator);
    const std::string next = library + ".new";
    ASSERT_TRUE(writeFile(next, built));
    ASSERT_EQ(rename(next.c_str(), library.c_str()), 0);
    ASSERT_TRUE(emulator.waitForOutput("plug-in: library loaded\nqueued-work: activated")) << emulator.out() << emulator.err();
    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();

    // The lines of the reload, from the old plug-in's end to the new one's start.
    const std::string out = emulator.out();
    std::vector<std::string> steps;
    const size_t from = out.find("queued-work: plug-in destroyed");
    ASSERT_NE(from, std::string::npos) << out;
    std::istringstream lines(out.substr(from));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 13, "queued-work: ") == 0 || line.compare(0, 19, "plug-in: library un") == 0
            || line == "plug-in: library loaded")
            steps.push_back(line);
        if (line == "queued-work: activated")
            break;
    }
    EXPECT_EQ(steps, (std::vector<std::string> { "queued-work: plug-in destroyed", "queued-work: leftover's event",
                                                 "queued-work: leftover destroyed",
                                                 "plug-in: library unloaded, loading " + library,
                                                 "plug-in: library loaded", "queued-work: activated" }))
        << out;
    EXPECT_EQ(out.find("after it was destroyed"), std::string::npos) << out;
}

// A new build that comes while the settings screen is open waits for the screen: the screen's
// loop runs in the old library's code, which must not be unloaded under it. The screen goes on
// answering keys, and once it closes, the new build loads.
TEST_F(Control, ANewBuildWaitsForTheOpenSettingsScreen)
{
    const std::string library = this->library();
    const std::string built = thisBuild();
    EmulatorProcess emulator;
    ASSERT_TRUE(startWatching(emulator, built));
    const std::string socket = socketOf(emulator);

    // Answered once the screen closes, so sent from a child of its own.
    mkdir(callerDir().c_str(), 0700);
    ChildProcess opener;
    opener.setWorkingDirectory(callerDir());
    ASSERT_TRUE(opener.start({ qcopTool(), "--socket", socket, "--run", "settings" }));
    ASSERT_TRUE(emulator.waitForOutput("settings: opening")) << emulator.out() << emulator.err();

    const std::string next = library + ".new";
    ASSERT_TRUE(writeFile(next, built));
    ASSERT_EQ(rename(next.c_str(), library.c_str()), 0);
    ASSERT_TRUE(emulator.waitForOutput("the new build waits until the settings screen")) << emulator.out() << emulator.err();
    // Still the old library, and its screen still takes keys.
    EXPECT_THAT(emulator.out(), Not(HasSubstr("plug-in: library unloaded")));
    EXPECT_EQ(run("key down", socket).status, 0);
    EXPECT_EQ(run("expect-plugin live", socket).status, 0);

    EXPECT_EQ(run("key soft2", socket).status, 0);
    EXPECT_EQ(opener.wait(), 0) << opener.err();
    ASSERT_TRUE(emulator.waitForOutput("plug-in: library loaded")) << emulator.out() << emulator.err();
    const std::string out = emulator.out();
    const size_t closed = out.find("settings: closed");
    ASSERT_NE(closed, std::string::npos) << out;
    EXPECT_LT(closed, out.find("plug-in: library unloaded")) << out;
    EXPECT_EQ(run("expect-plugin live", socket).status, 0);

    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
}

// The window's state is replaced through a fresh temporary of its own: FIFOs planted at the
// state file's name and at the name its temporary once had neither hold the window nor get
// written through.
TEST_F(Control, WindowStateBesideFifosIsWrittenWithoutWaiting)
{
    const std::string directory = home.root() + "/state/nubesko";
    std::filesystem::create_directories(directory);
    ASSERT_EQ(mkfifo((directory + "/window.new").c_str(), 0600), 0);
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, { "--panel", "shown" }, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("home: ")) << emulator.err();
    const std::string socket = socketOf(emulator);
    ProcessResult hidden = run("panel off", socket);
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_THAT(readFile(directory + "/window"), HasSubstr("panel=hidden"));
    struct stat info;
    ASSERT_EQ(lstat((directory + "/window.new").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A build caught half-written (cut inside its segments) is refused in one line, where mapping
// it ended the emulator with SIGBUS; the window stays, and the finished build loads.
TEST_F(Control, TruncatedBuildUnderWatchKeepsTheWindow)
{
    const std::string library = this->library();
    const std::string built = thisBuild();
    ASSERT_GT(built.size(), 20000u);
    EmulatorProcess emulator;
    ASSERT_TRUE(startWatching(emulator, built));
    const std::string socket = socketOf(emulator);

    ASSERT_TRUE(writeFile(library, built.substr(0, 20000)));
    for (int i = 0; i < 600 && emulator.err().find("no plug-in until a build loads") == std::string::npos; ++i)
        usleep(50000);
    ASSERT_THAT(emulator.err(), HasSubstr(library + " is cut short (it has 20000 bytes")) << emulator.out();
    EXPECT_EQ(run("expect-plugin none", socket).status, 0) << emulator.err();

    const std::string out = emulator.out();
    ASSERT_TRUE(writeFile(library, built));
    for (int i = 0; i < 600 && emulator.out().find("plug-in: library loaded", out.size()) == std::string::npos; ++i)
        usleep(50000);
    EXPECT_EQ(run("expect-plugin live", socket).status, 0) << emulator.out() << emulator.err();
    EXPECT_EQ(run("quit", socket).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
}

} // namespace

namespace {

// The example lines of a manual: those after "Examples:", each the command before its
// description (two blanks or more apart, or the next line, indented further).
std::vector<std::string> examplesOf(const std::string& manual)
{
    std::vector<std::string> examples;
    std::istringstream lines(manual.substr(std::min(manual.size(), manual.find("Examples:"))));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.compare(0, 2, "  ") == 0) {
        const std::string text = line.substr(2);
        if (text.compare(0, 1, " ") != 0)
            examples.push_back(text.substr(0, text.find("  ")));
    }
    return examples;
}

// Each example of a man page made from a manual is an item of its own (".TP"), not a line of
// one paragraph: each has a description. Empty when help2man made no page.
int manPageExamples(const std::string& program)
{
    const std::string page = readFile(std::string(NUBESKO_MAN_DIR) + "/" + program + ".1");
    const size_t start = page.find(".SH EXAMPLES");
    if (start == std::string::npos)
        return -1;
    const std::string section = page.substr(start, page.find("\n.SH", start + 1) - start);
    int items = 0;
    for (size_t at = section.find(".TP\n"); at != std::string::npos; at = section.find(".TP\n", at + 1))
        ++items;
    return items;
}

// The option and entry rows of a manual whose text does not start at the column every other
// row's does (28), on the row's line or the next.
std::vector<std::string> misalignedRows(const std::string& manual)
{
    std::vector<std::string> wrong;
    std::istringstream lines(manual);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, "  --") != 0)
            continue;
        const size_t gap = line.find("  ", 2);
        if (gap != std::string::npos && line.find_first_not_of(' ', gap) != 28)
            wrong.push_back(line);
    }
    return wrong;
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The example as a shell line, its program words replaced by the built programs' paths.
std::string asBuilt(const std::string& example, const std::string& name, const std::string& path)
{
    return std::regex_replace(example, std::regex("(^|\\| )" + name + " "), "$1" + shellQuoted(path) + " ");
}

std::string programBeside(const std::string& name)
{
    const std::string emu = NUBESKO_EMU;
    return pathIn(directoryOf(emu), name);
}

} // namespace

// Every example of every manual runs as printed: the emulators' against a demo script and an
// invisible window, qcop's against a running window, each without a complaint.
TEST(HelpExamples, EveryExampleWorks)
{
    if (currentBuild() != "gen1")
        GTEST_SKIP() << "the examples name gen1; run once";
    EmulatorHome home;
    const std::string environment = "export XDG_RUNTIME_DIR=" + shellQuoted(home.runtime())
        + "; unset NUBESKO_QCOP_SOCKET; export SDL_VIDEODRIVER=offscreen; unset DISPLAY WAYLAND_DISPLAY; cd "
        + shellQuoted(home.work()) + "; ";
    const std::string platform = currentBuildRow().platform;
    for (const std::string& program : { programBeside("nubesko-emu"), programBeside("nubesko-emu-" + platform) }) {
        ProcessResult help = runProcess({ program, "--help" });
        ASSERT_EQ(help.status, 0);
        const std::vector<std::string> examples = examplesOf(help.out);
        ASSERT_GE(examples.size(), 3u) << help.out;
        for (const std::string& example : examples) {
            SCOPED_TRACE(program + ": " + example);
            const std::string line = asBuilt(example, "nubesko-emu", program);
            ASSERT_NE(line, example);
            ChildProcess run;
            ASSERT_TRUE(run.start({ "/bin/sh", "-c", environment + "exec " + line + " --home " + shellQuoted(home.home()) }));
            if (example.find("--script") == std::string::npos && example.find("--info") == std::string::npos) {
                // The window: up, then told to quit.
                for (int i = 0; i < 1200 * testTimeFactor() && run.out().find("plug-in: pluginName()") == std::string::npos && !run.hasExited(); ++i)
                    usleep(50000);
                ProcessResult quit = runProcess({ "/bin/sh", "-c", environment + shellQuoted(qcopTool()) + " --run quit" });
                EXPECT_EQ(quit.status, 0) << quit.err << run.out() << run.err();
            }
            EXPECT_EQ(run.wait(60000), 0) << run.out() << run.err();
            EXPECT_THAT(run.out() + run.err(), Not(HasSubstr("nobody listens")));
        }
    }
    // The README's script example, the one shipped beside the emulator.
    ProcessResult demo = runProcess({ "/bin/sh", "-c", environment + shellQuoted(programBeside("nubesko-emu"))
                                                           + " --build gen1 --script "
                                                           + shellQuoted(std::string(NUBESKO_SOURCE_DIR) + "/emulator/examples/demo.txt")
                                                           + " --home " + shellQuoted(home.home()) },
                                    std::string(), 60000);
    EXPECT_EQ(demo.status, 0) << demo.out << demo.err;
    EXPECT_THAT(demo.out, HasSubstr("script: end"));

    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start(home, {}, kInvisibleWindow));
    ASSERT_TRUE(emulator.waitForOutput("plug-in: pluginName()")) << emulator.err();
    ProcessResult help = runProcess({ qcopTool(), "--help" });
    const std::vector<std::string> examples = examplesOf(help.out);
    ASSERT_GE(examples.size(), 3u) << help.out;
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        const std::string line = asBuilt(example, "qcop", qcopTool());
        ASSERT_NE(line, example);
        ProcessResult result = runProcess({ "/bin/sh", "-c", environment + line });
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(runProcess({ qcopTool(), "--socket", socketOf(emulator), "--run", "quit" }).status, 0);
    EXPECT_EQ(emulator.wait(), 0) << emulator.err();
    EXPECT_THAT(emulator.out(), Not(HasSubstr("nobody listens")));
    EXPECT_THAT(emulator.err(), Not(HasSubstr("ignored")));

    // The man pages keep the examples apart; every manual's rows line up.
    for (const char* program : { "nubesko-emu", "qcop" }) {
        SCOPED_TRACE(program);
        const int items = manPageExamples(program);
        if (items < 0)
            continue;   // no help2man on this machine
        const std::string manual = runProcess({ programBeside(program), "--help" }).out;
        EXPECT_EQ(items, int(examplesOf(manual).size())) << manual;
    }
    for (const char* program : { "nubesko-emu", "qcop", "nubesko-test-download" }) {
        const std::string manual = runProcess({ programBeside(program), "--help" }).out;
        EXPECT_EQ(misalignedRows(manual), std::vector<std::string>()) << program;
    }
    ProcessResult setup = runProcess({ std::string(NUBESKO_SOURCE_DIR) + "/scripts/setup", "--help" });
    EXPECT_EQ(setup.status, 0) << setup.err;
    EXPECT_THAT(setup.out, HasSubstr("Usage: scripts/setup"));
}

// Two emulators of one user: the second listens beside the first; qcop --list names both with
// their builds, a qcop without --socket sends to neither and names them, and once the first
// has died it reaches the one left.
TEST(Instances, ListedWithTheirBuildsAndAPlainQcopReachesTheOnlyOne)
{
    EmulatorHome first, second;
    const std::map<std::string, std::string> shared = { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" },
                                                        { "SDL_VIDEODRIVER", "offscreen" },
                                                        { "XDG_RUNTIME_DIR", first.runtime() } };
    EmulatorProcess one, two;
    ASSERT_TRUE(one.start(first, {}, shared));
    ASSERT_TRUE(one.waitForOutput("window: ")) << one.err();
    ASSERT_TRUE(two.start(second, {}, shared));
    ASSERT_TRUE(two.waitForOutput("window: ")) << two.err();
    const std::string socketOne = socketOf(one), socketTwo = socketOf(two);
    ASSERT_NE(socketOne, socketTwo);
    auto qcop = [&first](const std::vector<std::string>& arguments) {
        std::vector<std::string> command = { "/usr/bin/env", "-u", "NUBESKO_QCOP_SOCKET", "XDG_RUNTIME_DIR=" + first.runtime(),
                                             qcopTool() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProcess(command);
    };
    const ProcessResult list = qcop({ "--list" });
    EXPECT_EQ(list.status, 0) << list.err;
    const std::string build = "build " + currentBuild() + ", plug-in Nubesko, pid ";
    EXPECT_THAT(list.out, HasSubstr(socketOne + "  " + build + std::to_string(one.pid())));
    EXPECT_THAT(list.out, HasSubstr(socketTwo + "  " + build + std::to_string(two.pid())));

    const ProcessResult asked = qcop({ "--run", "lcd dim" });
    EXPECT_EQ(asked.status, 1);
    EXPECT_THAT(asked.err, HasSubstr("2 emulators answer; name one with --socket PATH"));
    EXPECT_THAT(asked.err, HasSubstr(socketTwo));
    EXPECT_THAT(one.out() + two.out(), Not(HasSubstr("lcd dim")));

    // The first one dies: its socket file stays, and answers nobody.
    one.signal(SIGKILL);
    EXPECT_EQ(one.wait(), 128 + SIGKILL);
    const ProcessResult reached = qcop({ "--run", "lcd dim" });
    EXPECT_EQ(reached.status, 0) << reached.err;
    EXPECT_TRUE(two.waitForOutput("lcd dim: sent DPL_BKLGT_DIMMED")) << two.out();
    const ProcessResult left = qcop({ "--list" });
    EXPECT_THAT(left.out, Not(HasSubstr(socketOne + "  ")));
    EXPECT_THAT(left.out, HasSubstr(socketTwo));
    two.signal(SIGTERM);
    EXPECT_EQ(two.wait(), 0) << two.err();
}
