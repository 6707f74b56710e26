#include "emulator_run.h"

#include <qpixmap.h>
#include <qstring.h>

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

const char* const kStatusFile = "/tmp/zNubesko";

namespace {

long long monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void pause10ms()
{
    poll(nullptr, 0, 10);
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

std::string makeTempDir(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return std::string();
    return buffer.data();
}

std::string sampleDirectory()
{
    // Drawn once per test program, kept until it exits.
    static std::string dir;
    if (dir.empty()) {
        dir = makeTempDir("nubesko-art-");
        std::string command = std::string("'") + NUBESKO_SAMPLE_ART + "' '" + dir + "' >/dev/null";
        if (dir.empty() || system(command.c_str()) != 0)
            ADD_FAILURE() << "nubesko-sample-art failed";
        atexit([] { nftw(dir.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); });
    }
    return dir;
}

} // namespace

std::string currentBuild()
{
    const char* build = getenv("NUBESKO_BUILD");
    return build && *build ? build : "gen1";
}

const NubeskoBuild& currentBuildRow()
{
    const NubeskoBuild* row = nubeskoBuild(currentBuild().c_str());
    if (!row) {
        fprintf(stderr, "NUBESKO_BUILD names no build of the table: %s\n", currentBuild().c_str());
        abort();
    }
    return *row;
}

bool isLandscape()
{
    return currentBuildRow().screenWidth > currentBuildRow().screenHeight;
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

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool waitForFirstLine(const std::string& path, bool (*accept)(const std::string&), int timeoutMs)
{
    const long long end = monotonicMs() + timeoutMs;
    do {
        std::string content = readFile(path);
        if (accept(content.substr(0, content.find('\n'))))
            return true;
        pause10ms();
    } while (monotonicMs() < end);
    return false;
}

EmulatorHome::EmulatorHome()
{
    m_root = makeTempDir("nubesko-emu-test-");
    m_home = m_root + "/home";
    m_work = m_root + "/work";
    mkdir(m_home.c_str(), 0700);
    mkdir(m_work.c_str(), 0700);
    // The emulator makes these itself; they exist here so that a test can put files in them first.
    mkdir((m_home + "/setup").c_str(), 0700);
    mkdir((m_home + "/local").c_str(), 0700);
    mkdir((m_home + "/local/plugins").c_str(), 0700);
    mkdir(dataDir().c_str(), 0700);
}

EmulatorHome::~EmulatorHome()
{
    if (!m_root.empty())
        nftw(m_root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void EmulatorHome::writeConfig(const std::string& body) const
{
    writeFile(configPath(), "[NubeskoPlugin]\n" + body);
}

void EmulatorHome::putData(const std::string& sample, const std::string& name) const
{
    writeFile(dataDir() + "/" + name, readFile(samplePicture(sample)));
}

EmulatorProcess::~EmulatorProcess()
{
    if (m_pid > 0 && m_status == -2) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (!m_outPath.empty()) {
        unlink(m_outPath.c_str());
        unlink(m_errPath.c_str());
    }
}

bool EmulatorProcess::start(const EmulatorHome& home, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment)
{
    m_outPath = home.root() + "/stdout.txt";
    m_errPath = home.root() + "/stderr.txt";
    std::vector<std::string> words = { NUBESKO_EMU, "--build", currentBuild() };
    if (!m_temporaryHome) {
        words.push_back("--home");
        words.push_back(home.home());
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(home.work().c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& variable : environment) {
            if (variable.second.empty())
                unsetenv(variable.first.c_str());
            else
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    m_pid = pid;
    m_status = -2;
    return true;
}

bool EmulatorProcess::waitForOutput(const std::string& text, int timeoutMs)
{
    const long long end = monotonicMs() + timeoutMs;
    for (;;) {
        if (out().find(text) != std::string::npos)
            return true;
        if (m_status != -2 || monotonicMs() > end)
            return false;
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pause10ms();
    }
}

int EmulatorProcess::wait(int timeoutMs)
{
    if (m_status != -2)
        return m_status;
    const long long end = monotonicMs() + timeoutMs;
    for (;;) {
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (monotonicMs() > end) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_status = -1;
            return m_status;
        }
        pause10ms();
    }
}

void EmulatorProcess::signal(int number)
{
    if (m_pid > 0 && m_status == -2)
        kill(m_pid, number);
}

std::string EmulatorProcess::out() const
{
    return readFile(m_outPath);
}

std::string EmulatorProcess::err() const
{
    return readFile(m_errPath);
}

RunResult runScript(const EmulatorHome& home, const std::string& script, const std::vector<std::string>& arguments)
{
    RunResult result;
    writeFile(home.workPath("script.txt"), script);
    std::vector<std::string> words = { "--script", "script.txt" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    EmulatorProcess emulator;
    if (!emulator.start(home, words)) {
        ADD_FAILURE() << "cannot start the emulator";
        return result;
    }
    result.status = emulator.wait();
    result.out = emulator.out();
    result.err = emulator.err();
    return result;
}

unsigned int pixelOf(const std::string& png, int x, int y)
{
    QPixmap picture;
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
    if (!expected.load(QString::fromLocal8Bit(reference.c_str())))
        return ::testing::AssertionFailure() << "the reference " << reference << " does not load";

    std::ostringstream problem;
    if (expected.size() != actual.size()) {
        problem << "size " << actual.width() << "x" << actual.height() << ", reference " << expected.width() << "x"
                << expected.height();
    } else {
        for (int y = 0; y < actual.height() && problem.str().empty(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                if (actual.pixel(x, y) != expected.pixel(x, y)) {
                    char text[128];
                    snprintf(text, sizeof text, "first differing pixel (%d, %d): %08x, reference %08x", x, y,
                             actual.pixel(x, y), expected.pixel(x, y));
                    problem << text;
                    break;
                }
            }
        }
    }
    if (problem.str().empty())
        return ::testing::AssertionSuccess();
    if (updating)
        return writeReference();
    const std::string outDir = std::string(NUBESKO_TEST_OUTPUT_DIR) + "/" + build;
    mkdir(NUBESKO_TEST_OUTPUT_DIR, 0755);
    mkdir(outDir.c_str(), 0755);
    const std::string saved = outDir + "/" + name + ".actual.png";
    writeFile(saved, readFile(actualPng));
    return ::testing::AssertionFailure() << name << ": " << problem.str() << "; actual frame written to " << saved;
}
