/*
 * Runs plug-in objects inside the test process and gives tests the means to drive and observe
 * them. One application on a virtual clock serves the whole process, while each test gets its own
 * home directory, channels and pairs of host and plug-in. A test writes its configuration before
 * it creates an object, and the object's calls then land in its host's record. Posted events wait
 * until flush delivers them, which the sending, clock and lifetime helpers do themselves. Shell
 * jobs ignore the virtual clock, so their files are polled for in real time and the jobs still
 * running are killed when the test ends.
 */
#include "TestHost.h"

#include "testtime.h"

#include <QWallpaper.h>
#include <qapplication.h>
#include <qeventloop.h>
#include <qobjectlist.h>
#include <qscreen_p.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// One application object per test process, on the virtual clock, with the screen of this
// build's phone. The QCop server's variable is cleared so that channels stay in this process.
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        unsetenv("NUBESKO_QCOP_SOCKET");
        // QApplication holds on to argc and argv for as long as it lives, so they are static and
        // outlast this function.
        static int argc = 1;
        static char name[] = "test-plugin";
        static char* argv[] = { name, nullptr };
        m_app = new QApplication(argc, argv);
        QEventLoop::instance()->setClockMode(QEventLoop::Virtual);
        QScreen::instance()->setSize(screenSize());
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app { nullptr };
};

::testing::Environment* const hostEnvironment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

} // namespace

// ---- TestHost ------------------------------------------------------------------------------

TestHost::TestHost()
    : m_widget(new HostWidget)
{
}

// Deleting a widget deletes its children, so a view still attached would go here. That is why a
// plug-in object has to be destroyed before its host.
TestHost::~TestHost()
{
    delete m_widget;
}

void TestHost::setPluginRect(const QRect& rect)
{
    // The count starts at -1 and is never negative afterwards, so only the first call takes this
    // snapshot. It comes before the rectangle is applied, to show the state the plug-in had
    // reached when it called.
    if (widgetChildrenAtSetRect < 0) {
        // The event loop is shared by the process, so a timer of another plug-in object counts
        // here as well.
        timerRunningAtSetRect = QEventLoop::instance()->nextTimerDue() >= 0;
        widgetChildrenAtSetRect = childCount(m_widget);
    }
    calls.push_back("setPluginRect");
    m_rect = rect;
    // The geometry is set before show, so that the widget first appears in its proper rectangle.
    m_widget->setGeometry(rect);
    m_widget->show();
}

QWidget* TestHost::hostWidget()
{
    calls.push_back("hostWidget");
    return m_widget;
}

// ---- PluginTest ----------------------------------------------------------------------------

PluginLibrary& PluginTest::library()
{
    // Loading runs once and the object is never deleted, which keeps the library's code mapped
    // until the process ends. A load failure is reported only in the test that triggers it; the
    // createInstance check in SetUp stops the later ones.
    static PluginLibrary* loaded = [] {
        PluginLibrary* lib = new PluginLibrary;
        if (!lib->load(NUBESKO_PLUGIN_LIBRARY))
            ADD_FAILURE() << lib->errorString();
        return lib;
    }();
    return *loaded;
}

namespace {

// This process's children, of every thread: /proc/self/task/TID/children.
std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return children;
    while (dirent* task = readdir(tasks)) {
        // Skips "." and ".."; the other entries are thread ids.
        if (task->d_name[0] == '.')
            continue;
        // A thread may end between the directory read and this open; the stream then yields
        // nothing and the loop moves on.
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        pid_t pid;
        while (list >> pid)
            children.push_back(pid);
    }
    closedir(tasks);
    return children;
}

// The plug-in's shell jobs (a download, the time stamp after it) run on in the background
// after the test that started them: one could still write the status file or a picture when
// the next test of this process reads it. This process adopts them as a child subreaper
// (SetUp), and they end with their test. Killing a job orphans its own children to us in
// turn, hence the rounds.
void endLeftoverJobs()
{
    // For a shell with one running child, the first round kills the shell, the second finds the
    // child now handed to us, and the third finds nothing and returns. The limit turns an endless
    // supply of jobs into a test failure.
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> children = childProcesses();
        if (children.empty())
            return;
        for (pid_t pid : children)
            kill(pid, SIGKILL);
        // A killed child remains ours until it is waited for and would be found again in the next
        // round. SIGKILL cannot be caught, so this wait is short.
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);
    }
    ADD_FAILURE() << "child processes keep appearing";
}

} // namespace

void PluginTest::SetUp()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A fatal failure here skips the test body but not TearDown, which copes with a home that was
    // never made.
    ASSERT_TRUE(library().createInstance) << library().errorString();
    m_homeDir = std::make_unique<TempDir>("nubesko-plugin-");
    m_home = m_homeDir->root();
    ASSERT_FALSE(m_home.empty());
    std::filesystem::create_directories(m_home + "/setup");
    // dataDir is built from m_home, so the home must be known by now.
    std::filesystem::create_directories(dataDir());
    // Both variables must be set before a plug-in object is created, since its rectangle already
    // depends on the configuration under this path.
    setenv("EZX_APP_WRITE_PATH", m_home.c_str(), 1);
    setenv("EZX_LOCAL_PATH", (m_home + "/local/").c_str(), 1);
    QSize screen = screenSize();
    QWallpaper::setWallpaper(patternWallpaper(screen.width(), screen.height()));
}

void PluginTest::TearDown()
{
    while (!m_instances.empty())
        destroy(m_instances.back());
    // Runs once the plug-in objects are gone, so that none of them can start another job, and
    // before the home directory is given up, where a job might still be writing.
    endLeftoverJobs();
    m_channels.clear();
    flush();
    QWallpaper::clearWallpaper();
    unsetenv("EZX_APP_WRITE_PATH");
    unsetenv("EZX_LOCAL_PATH");
    m_homeDir.reset();
    m_home.clear();
}

void PluginTest::writeConfig(const ConfigKeys& keys)
{
    // The pair SizeW and 201 gives the group header followed by "SizeW = 201". Values go in
    // unescaped, so a line break in one would start a new line of the file.
    std::string text = "[NubeskoPlugin]\n";
    for (const auto& key : keys)
        text += key.first + " = " + key.second + "\n";
    // The path comes from m_home and not from the environment, so a test may change
    // EZX_APP_WRITE_PATH and still write to its own home. A failure ends only this helper; the
    // calling test runs on, marked as failed.
    ASSERT_TRUE(writeFile(m_home + "/setup/plg_idle_Nubesko.cfg", text));
}

void PluginTest::removeConfig()
{
    unlink((m_home + "/setup/plg_idle_Nubesko.cfg").c_str());
}

void PluginTest::registerSystemChannels(bool launcher, bool system)
{
    if (launcher)
        m_channels.emplace_back(new QCopChannel("/AM/Launcher"));
    if (system)
        m_channels.emplace_back(new QCopChannel("EZX/System"));
}

void PluginTest::unregisterSystemChannels()
{
    // Drops every channel the test registered, whichever of the two it asked for.
    m_channels.clear();
}

void PluginTest::send(const char* channel, const char* message, const QByteArray& data)
{
    QCopChannel::send(channel, message, data);
    flush();
}

void PluginTest::flush()
{
    // Delivering a message may post a paint, which posts nothing further; the bound only
    // catches a loop that never settles.
    for (int pass = 0; pass < 100 && QEventLoop::instance()->hasPendingEvents(); ++pass)
        QApplication::sendPostedEvents();
    EXPECT_FALSE(QEventLoop::instance()->hasPendingEvents()) << "events keep being posted";
}

void PluginTest::advance(long long ms)
{
    QEventLoop::instance()->advanceClock(ms);
    flush();
}

PluginTest::Instance PluginTest::create()
{
    Instance instance;
    instance.host = new TestHost;
    instance.plugin = library().createInstance(instance.host);
    // Not fatal, so that the host below is still recorded and freed; start therefore checks the
    // pointer before it activates.
    EXPECT_NE(instance.plugin, nullptr);
    // The caller gets a copy of this entry. The host pointer is what links the two later, so it
    // must stay unchanged in the copy.
    m_instances.push_back(instance);
    return instance;
}

PluginTest::Instance PluginTest::start()
{
    Instance instance = create();
    if (instance.plugin)
        instance.plugin->activate();
    flush();
    return instance;
}

void PluginTest::destroy(Instance& instance)
{
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it->host == instance.host) {
            m_instances.erase(it);
            break;
        }
    }
    library().destroyInstance(instance.plugin);
    delete instance.host;
    instance = Instance();
    flush();
}

void PluginTest::destroyPlugin(Instance& instance)
{
    // The fixture's own entry must lose the pointer as well, or TearDown would destroy the plug-in
    // object a second time. Its host stays, to be deleted then.
    for (Instance& kept : m_instances) {
        if (kept.host == instance.host)
            kept.plugin = nullptr;
    }
    library().destroyInstance(instance.plugin);
    instance.plugin = nullptr;
    flush();
}

QPixmap PluginTest::grab(QWidget* widget)
{
    QPixmap copy(widget->width(), widget->height());
    bitBlt(&copy, 0, 0, widget, 0, 0, widget->width(), widget->height());
    return copy;
}

// ---- Files ---------------------------------------------------------------------------------

std::string firstLine(const std::string& path)
{
    std::string text = readFile(path);
    // Without a newline find returns npos, and substr then gives the whole text.
    return text.substr(0, text.find('\n'));
}

bool waitFor(const std::function<bool()>& ready, int timeoutMs)
{
    // Background shell jobs run in real time; the virtual clock cannot stand in for them.
    const int stepMs = 10;
    const int boundMs = scaledTimeout(timeoutMs);
    // With a bound of 20 the condition is tried after 0, 10 and 20 ms of sleep; the check after
    // the loop covers the last sleep.
    for (int waited = 0; waited <= boundMs; waited += stepMs) {
        if (ready())
            return true;
        timespec step { 0, stepMs * 1000000L };
        nanosleep(&step, nullptr);
    }
    return ready();
}

bool waitForFile(const std::string& path, int timeoutMs)
{
    // Shows only that the file exists. A job may still be writing it, so a test that needs the
    // content should wait for the content with waitFor.
    return waitFor([&] { return fileExists(path); }, timeoutMs);
}

std::vector<std::string> recordedArguments(const std::string& recordPath)
{
    std::vector<std::string> arguments;
    std::string content = readFile(recordPath);
    std::string::size_type start = 0;
    // The bytes a, NUL, b, NUL give "a" and "b", and two NULs in a row give an empty argument.
    // Text after the last NUL is dropped, so a record that holds an error message gives an empty
    // list.
    for (std::string::size_type end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(content.substr(start, end - start));
    return arguments;
}

int lineCount(const std::string& path)
{
    std::string text = readFile(path);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

int childCount(const QObject* object)
{
    const QObjectList* children = object->children();
    // Qt returns a null list, not an empty one, for an object without children.
    return children ? int(children->count()) : 0;
}

// ---- Pictures ------------------------------------------------------------------------------

QRgb patternPixel(int x, int y)
{
    // At (300, 10) red is 44, green 10 and blue 164. Blue separates columns 44 and 300, which
    // share their red; it fits in a byte only for x below 512.
    return qRgb(x % 256, y % 256, 64 + 100 * (x / 256));
}

QPixmap patternWallpaper(int w, int h)
{
    QPixmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, patternPixel(x, y));
    return picture;
}

QSize screenSize()
{
    // rfind with position 0 tests for a prefix, so every build whose name begins with gen2 gets
    // the landscape screen.
    return std::string(NUBESKO_TEST_BUILD).rfind("gen2", 0) == 0 ? QSize(320, 240) : QSize(240, 320);
}

std::string firstDifference(const QPixmap& a, const QPixmap& b)
{
    char text[128];
    // Sizes are compared first, so that the loops below never read outside the second picture.
    if (a.size() != b.size()) {
        snprintf(text, sizeof text, "sizes %dx%d != %dx%d", a.width(), a.height(), b.width(), b.height());
        return text;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                snprintf(text, sizeof text, "(%d, %d): %08x != %08x", x, y, a.pixel(x, y), b.pixel(x, y));
                return text;
            }
        }
    }
    return std::string();
}

bool differencesInside(const QPixmap& a, const QPixmap& b, const QRect& band, int* count)
{
    // Pictures of different size give false with a count of 0, and no pixel is read.
    bool inside = a.size() == b.size();
    *count = 0;
    // The scan ends after the row that holds the first difference outside the band, so the count
    // is complete only when the result is true.
    for (int y = 0; inside && y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++*count;
            if (!band.contains(QPoint(x, y)))
                inside = false;
        }
    }
    return inside;
}
