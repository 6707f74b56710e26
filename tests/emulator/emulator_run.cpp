/*
 * Lays out throwaway homes, starts the emulator in them as a child process and judges what it
 * prints and draws. EmulatorHome makes the directories, EmulatorProcess turns a home, a build and
 * environment changes into a command, and runScript joins the two for a script run to its end. The
 * polling waits share one scheme: a condition tried about every 10 ms against a monotonic deadline
 * stretched by the time factor. NUBESKO_BUILD selects the table row, the plug-in's rectangle and
 * the reference directory, while setBuild changes only the emulator that is started.
 */
#include "emulator_run.h"

#include "screen/Screenshots.h"
#include "otheruser.h"
#include "testtime.h"

#include <qeventloop_unix_p.h>
#include <qpixmap.h>
#include <qstring.h>

#include <errno.h>
#include <linux/capability.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

const char* const kStatusFile = "/tmp/zNubesko";

namespace {

void pause10ms()
{
    // With no descriptors poll is a plain sleep. A signal may end it early, which is harmless
    // because callers test their condition again.
    poll(nullptr, 0, 10);
}

std::string sampleDirectory()
{
    // Drawn once per test program, kept until it exits.
    static TempDir dir("nubesko-art-");
    static bool drawn = false;
    // The flag is set before the tool runs, so a failed drawing is reported once and not tried
    // again for each picture.
    if (!drawn) {
        drawn = true;
        const ProcessResult art = runProcess({ NUBESKO_SAMPLE_ART, dir.root() });
        if (art.status != 0)
            ADD_FAILURE() << "nubesko-sample-art failed: " << art.err;
    }
    return dir.root();
}

} // namespace

std::string currentBuild()
{
    const char* build = getenv("NUBESKO_BUILD");
    // A variable set to nothing counts as unset.
    return build && *build ? build : "gen1";
}

const NubeskoBuild& currentBuildRow()
{
    const NubeskoBuild* row = nubeskoBuild(currentBuild().c_str());
    // The function returns a reference, so without a row there is nothing to hand back and the
    // whole test program stops.
    if (!row) {
        fprintf(stderr, "NUBESKO_BUILD names no build of the table: %s\n", currentBuild().c_str());
        abort();
    }
    return *row;
}

PluginPlace defaultPluginPlace()
{
    // The plug-in's per-profile constants (nubesko-plugin/profiles/).
    const struct {
        const char* profile;
        int top;
    } tops[] = { { "gen1", 90 }, { "gen2", 33 }, { "gen3-y75", 75 }, { "gen3-y90", 90 } };
    const NubeskoBuild& build = currentBuildRow();
    // Stays -1 when no row has the build's profile, which the check below reports.
    int top = -1;
    for (const auto& row : tops) {
        if (std::string(row.profile) == build.profile)
            top = row.top;
    }
    EXPECT_GE(top, 0) << "no default place for the profile " << build.profile;
    // Both corners lie inside the rectangle, hence 199 and 99. On a screen 240 wide, left is 120 -
    // 100 = 20 and right is 219, which makes 200 columns.
    const int left = build.screenWidth / 2 - 100;
    return { left, top, left + 199, top + 99 };
}

std::string testDownloadTool()
{
    return NUBESKO_TEST_DOWNLOAD;
}

std::string qcopTool()
{
    return NUBESKO_QCOP_TOOL;
}

std::string samplePicture(const std::string& name)
{
    return sampleDirectory() + "/" + name;
}

std::string waitFileBound(int seconds)
{
    // The cap comes after the scaling: with a factor of 2, 10 gives "20s" but 200 gives "300s",
    // not "400s".
    return std::to_string(std::min(scaledTimeout(seconds * 1000) / 1000, 300)) + "s";
}

bool waitUntil(const std::function<bool()>& ready, int timeoutMs)
{
    const long long end = QEventLoopUnix::monotonicMs() + scaledTimeout(timeoutMs);
    // The condition is tried before the clock is looked at, so it gets one try even with a timeout
    // of 0.
    do {
        if (ready())
            return true;
        pause10ms();
    } while (QEventLoopUnix::monotonicMs() < end);
    return false;
}

bool waitForFirstLine(const std::string& path, bool (*accept)(const std::string&), int timeoutMs)
{
    return waitUntil([&] {
        const std::string content = readFile(path);
        // Without a newline find gives npos and substr takes the whole content, so accept can be
        // handed a line still being written and must refuse it.
        return accept(content.substr(0, content.find('\n')));
    }, timeoutMs);
}

EmulatorHome::EmulatorHome()
    : m_dir("nubesko-emu-test-")
{
    m_home = m_dir.path("home");
    m_work = m_dir.path("work");
    m_runtime = m_dir.path("runtime");
    mkdir(m_home.c_str(), 0700);
    mkdir(m_work.c_str(), 0700);
    mkdir(m_runtime.c_str(), 0700);
    // The emulator makes these itself; they exist here so that a test can put files in them first.
    mkdir((m_home + "/setup").c_str(), 0700);
    // mkdir makes one level at a time, so each parent comes before its child; dataDir() lies below
    // local/plugins.
    mkdir((m_home + "/local").c_str(), 0700);
    mkdir((m_home + "/local/plugins").c_str(), 0700);
    mkdir(dataDir().c_str(), 0700);
}

void EmulatorHome::writeConfig(const std::string& body) const
{
    // The body goes in as it stands, so its lines must bring their own newlines.
    writeFile(configPath(), "[NubeskoPlugin]\n" + body);
}

void EmulatorHome::putData(const std::string& sample, const std::string& name) const
{
    writeFile(dataDir() + "/" + name, readFile(samplePicture(sample)));
}

bool EmulatorProcess::start(const EmulatorHome& home, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> words = { NUBESKO_EMU, "--build", m_build.empty() ? currentBuild() : m_build };
    // Even without --home, the given home still supplies the working directory and the XDG
    // defaults below.
    if (!m_temporaryHome) {
        words.push_back("--home");
        words.push_back(home.home());
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    ChildProcess::Environment changes;
    // Presence of the key decides, not its value: a caller that maps XDG_RUNTIME_DIR to "" gets it
    // removed, not replaced by the default.
    if (!environment.count("XDG_RUNTIME_DIR"))
        changes.push_back({ "XDG_RUNTIME_DIR", home.runtime() });
    // The window's remembered state is the test's own, never the developer's.
    if (!environment.count("XDG_STATE_HOME"))
        changes.push_back({ "XDG_STATE_HOME", home.root() + "/state" });
    for (const auto& variable : environment) {
        // An empty value becomes nullopt, a removal, so this map cannot set a variable to the
        // empty string.
        if (variable.second.empty())
            changes.push_back({ variable.first, std::nullopt });
        else
            changes.push_back({ variable.first, variable.second });
    }
    m_child.setEnvironment(changes);
    m_child.setWorkingDirectory(home.work());
    return m_child.start(words);
}

bool EmulatorProcess::waitForOutput(const std::string& text, int timeoutMs)
{
    const long long end = QEventLoopUnix::monotonicMs() + scaledTimeout(timeoutMs);
    for (;;) {
        if (out().find(text) != std::string::npos)
            return true;
        // The output is searched again here because the child may have written the text and exited
        // after the search above.
        if (m_child.hasExited() || QEventLoopUnix::monotonicMs() > end)
            return out().find(text) != std::string::npos;
        pause10ms();
    }
}

RunResult runScript(const EmulatorHome& home, const std::string& script, const std::vector<std::string>& arguments)
{
    RunResult result;
    writeFile(home.workPath("script.txt"), script);
    // The name is relative because the child's working directory is the home's work directory,
    // where the script was just written.
    std::vector<std::string> words = { "--script", "script.txt" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    EmulatorProcess emulator;
    if (!emulator.start(home, words)) {
        ADD_FAILURE() << "cannot start the emulator";
        return result;
    }
    // The exit is awaited first, so that the streams are read complete.
    result.status = emulator.wait();
    result.out = emulator.out();
    result.err = emulator.err();
    return result;
}

unsigned int pixelOf(const std::string& png, int x, int y)
{
    QPixmap picture;
    // A fully transparent black pixel is 0 too; sizeOf can tell that from a file that does not
    // load.
    if (!picture.load(QString::fromLocal8Bit(png.c_str())))
        return 0;
    return picture.pixel(x, y);
}

std::pair<int, int> sizeOf(const std::string& png)
{
    QPixmap picture;
    if (!picture.load(QString::fromLocal8Bit(png.c_str())))
        return { 0, 0 };
    return { picture.width(), picture.height() };
}

::testing::AssertionResult matchesReference(const std::string& actualPng, const std::string& name)
{
    const std::string build = currentBuild();
    const std::string reference = std::string(NUBESKO_REFERENCE_DIR) + "/" + build + "/" + name + ".png";
    const char* update = getenv("NUBESKO_UPDATE_REFERENCES");
    const bool updating = update && std::string(update) == "1";

    QPixmap actual;
    if (!actual.load(QString::fromLocal8Bit(actualPng.c_str())))
        return ::testing::AssertionFailure() << "the screenshot " << actualPng << " does not load";
    // Used for a missing reference and for one that differs. It copies the PNG's bytes and does
    // not encode the picture again.
    auto writeReference = [&] {
        mkdir(NUBESKO_REFERENCE_DIR, 0755);
        mkdir((std::string(NUBESKO_REFERENCE_DIR) + "/" + build).c_str(), 0755);
        writeFile(reference, readFile(actualPng));
        return ::testing::AssertionSuccess() << "wrote the reference " << reference;
    };

    QPixmap expected;
    if (!fileExists(reference)) {
        if (updating)
            return writeReference();
        return ::testing::AssertionFailure() << "missing reference " << reference
                                             << " (run with NUBESKO_UPDATE_REFERENCES=1 to write it)";
    }
    // This comes before the look at updating, so a reference that does not load fails an updating
    // run too and has to be removed before it can be rewritten.
    if (!expected.load(QString::fromLocal8Bit(reference.c_str())))
        return ::testing::AssertionFailure() << "the reference " << reference << " does not load";

    const Screenshots::Comparison result = Screenshots::compare(actual, expected, 0);
    // A matching reference is left alone even when updating, so such a run touches only the files
    // whose picture changed.
    if (result.sameSize && result.differing == 0)
        return ::testing::AssertionSuccess();
    if (updating)
        return writeReference();
    std::ostringstream problem;
    if (!result.sameSize) {
        problem << "size " << actual.width() << "x" << actual.height() << ", reference " << expected.width() << "x"
                << expected.height();
    } else {
        // The fixed text takes 47 characters, three ints at most 33 and two hexadecimal words 16:
        // 96 in all, within the 128.
        char text[128];
        snprintf(text, sizeof text, "%d differing pixels, the first (%d, %d): %08x, reference %08x", result.differing,
                 result.firstX, result.firstY, unsigned(result.actualPixel), unsigned(result.expectedPixel));
        problem << text;
    }
    const std::string outDir = std::string(NUBESKO_TEST_OUTPUT_DIR) + "/" + build;
    mkdir(NUBESKO_TEST_OUTPUT_DIR, 0755);
    mkdir(outDir.c_str(), 0755);
    const std::string saved = outDir + "/" + name + ".actual.png";
    writeFile(saved, readFile(actualPng));
    if (result.sameSize) {
        const std::string differences = outDir + "/" + name + ".diff.png";
        std::string error;
        // A difference picture that cannot be saved is just not mentioned; the mismatch remains
        // the reported failure.
        if (Screenshots::savePng(result.difference, differences, &error))
            problem << "; the differing pixels in red in " << differences;
    }
    return ::testing::AssertionFailure() << name << ": " << problem.str() << "; actual frame written to " << saved;
}

// start() reads the empty values as removals, so both display variables are unset, not blank.
const std::map<std::string, std::string> kInvisibleWindow = {
    { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "offscreen" } };

std::string socketOf(const EmulatorProcess& emulator)
{
    std::smatch found;
    // The match keeps iterators into this string, so it needs a named copy that outlives the
    // search. The pattern ends in a newline, so a half-written line gives no socket.
    const std::string out = emulator.out();
    return std::regex_search(out, found, std::regex("qcop socket: (.*)\n")) ? found[1].str() : std::string();
}

bool runWithoutFileModeOverrides(const std::function<ProcessResult()>& run, std::string* answer)
{
    ChildTask child;
    const bool started = child.start([&] {
        // The bounding set cannot be refilled, hence the forked child. It takes effect at the next
        // exec, where root's capabilities are cut to it, so it is the programs started by `run`
        // that meet the file modes.
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER }) {
            if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                return std::string("cannot drop capability ") + std::to_string(capability) + "\n";
        }
        const ProcessResult result = run();
        return std::to_string(result.status) + "\n" + result.out + result.err;
    }, ChildTask::Stay::No);
    if (!started)
        return false;
    *answer = child.answer();
    // A bad end of the child is recorded as a test failure, yet the result is still true, since
    // the answer was delivered.
    EXPECT_EQ(child.release(), 0);
    return true;
}
