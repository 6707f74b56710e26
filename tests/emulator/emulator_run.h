#ifndef NUBESKO_TEST_EMULATOR_RUN_H
#define NUBESKO_TEST_EMULATOR_RUN_H

#include "childprocess.h"
#include "tempdir.h"

#include <NubeskoBuilds.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// End-to-end runs of the real emulator on the real plug-in libraries.
//
// Every test gets a fresh directory with the phone's home (home/), a working directory
// (work/, the emulator's current directory, where scripts and screenshots go) and a runtime
// directory (runtime/, mode 0700: the emulators' XDG_RUNTIME_DIR, so that their default QCop
// socket is never the developer's own, where a qcop of theirs would reach a test's emulator). The emulator is
// a child process whose standard streams go to files; waits are bounded and poll for files or
// the exit, never sleep for a fixed time.

// The build under test: the environment's NUBESKO_BUILD, gen1 when unset.
std::string currentBuild();
// Its row of the build table (platform, profile, screen).
const NubeskoBuild& currentBuildRow();
// The plug-in's rectangle with its defaults on the current build, in Qt 2's inclusive corners:
// 200 x 100, centred on the build table's screen width, its top the profile's default
// "PositionY". The one place the tests state the profiles' defaults.
struct PluginPlace
{
    int left, top, right, bottom;
};
PluginPlace defaultPluginPlace();
// The status file every plug-in writes.
extern const char* const kStatusFile;
// Tools beside the emulator.
std::string testDownloadTool();
std::string qcopTool();
// The sample pictures of nubesko-sample-art, drawn once per test program.
std::string samplePicture(const std::string& name);

// The bound of a script's wait-file for what a child of the emulator writes: "<N>s", `seconds`
// times the suite's time factor (testtime.h), at most the five minutes wait-file takes.
std::string waitFileBound(int seconds);

// Polls until `ready` holds, at most `timeoutMs` (times the time factor); for what background
// jobs do.
bool waitUntil(const std::function<bool()>& ready, int timeoutMs);
// Polls until `path` exists and its first line satisfies `accept`, at most `timeoutMs` (times
// the time factor).
bool waitForFirstLine(const std::string& path, bool (*accept)(const std::string&), int timeoutMs);

class EmulatorHome
{
public:
    EmulatorHome();
    EmulatorHome(const EmulatorHome&) = delete;
    EmulatorHome& operator=(const EmulatorHome&) = delete;

    const std::string& root() const { return m_dir.root(); }
    const std::string& home() const { return m_home; }
    const std::string& work() const { return m_work; }
    const std::string& runtime() const { return m_runtime; }
    std::string dataDir() const { return m_home + "/local/plugins/Nubesko"; }
    std::string configPath() const { return m_home + "/setup/plg_idle_Nubesko.cfg"; }
    std::string workPath(const std::string& name) const { return m_work + "/" + name; }

    // The configuration file: the group line, then `body` ("key = value" lines).
    void writeConfig(const std::string& body) const;
    // Copies a sample picture into the data directory under `name`.
    void putData(const std::string& sample, const std::string& name) const;

private:
    TempDir m_dir;
    std::string m_home;
    std::string m_work;
    std::string m_runtime;
};

class EmulatorProcess
{
public:

    // Starts `nubesko-emu --build BUILD --home HOME ARGS...` in the home's working directory,
    // with `environment` added to (or, for an empty value, removed from) this process's, and
    // XDG_RUNTIME_DIR set to the home's runtime directory and XDG_STATE_HOME to ROOT/state
    // (where the window remembers its panel) unless `environment` names them.
    bool start(const EmulatorHome& home, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
    // Runs another build than the one under test (before start()).
    void setBuild(const std::string& build) { m_build = build; }
    // Leaves out --home, so that the emulator makes a temporary one (under TMPDIR).
    void setTemporaryHome(bool temporary) { m_temporaryHome = temporary; }
    // Waits until standard output holds `text`; false after `timeoutMs` (times the time
    // factor) or once the
    // emulator has exited without it. The bound only ends a hung run: it is wide, because a
    // sanitizer build on a loaded two-core machine starts a window in seconds, not milliseconds.
    bool waitForOutput(const std::string& text, int timeoutMs = 60000);
    // Waits for the exit: its status, 128 + signal for a signal, -1 when it had to be killed
    // after `timeoutMs`.
    int wait(int timeoutMs = 60000) { return m_child.wait(timeoutMs); }
    void signal(int number) { m_child.signal(number); }
    pid_t pid() const { return m_child.pid(); }
    std::string out() const { return m_child.out(); }
    std::string err() const { return m_child.err(); }

private:
    bool m_temporaryHome { false };
    std::string m_build;
    ChildProcess m_child;
};

using RunResult = ProcessResult;

// Writes `script` to work/script.txt and runs it to the end.
RunResult runScript(const EmulatorHome& home, const std::string& script, const std::vector<std::string>& arguments = {});

// Compares a PNG with tests/emulator/references/<build>/<name>.png pixel for pixel, by the
// comparison expect-screenshot makes (screen/Screenshots.h). A missing reference fails unless
// NUBESKO_UPDATE_REFERENCES=1, which writes (or rewrites) it. On a mismatch the actual frame
// and the differing pixels in red are written to the test output directory and the first
// differing pixel is reported.
::testing::AssertionResult matchesReference(const std::string& actualPng, const std::string& name);

// The environment that keeps an emulator's window off every display, for runs driven over QCop.
extern const std::map<std::string, std::string> kInvisibleWindow;
// The QCop socket a started emulator says it serves; empty until it has said so.
std::string socketOf(const EmulatorProcess& emulator);

// For a test run as root: runs `run` in a forked child that first gives up the capabilities by
// which root passes over file modes, so that the run meets the modes as any user would.
// `answer` is the run's exit status on the first line, then its output, or the line that names
// a capability that stayed. False when the child did not start; that it ended well is checked here.
bool runWithoutFileModeOverrides(const std::function<ProcessResult()>& run, std::string* answer);

// Pixel of a PNG file as 0xAARRGGBB; 0 if the file does not load.
unsigned int pixelOf(const std::string& png, int x, int y);
// Width and height of a PNG file, 0 × 0 if it does not load.
std::pair<int, int> sizeOf(const std::string& png);

#endif
