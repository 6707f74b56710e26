#ifndef NUBESKO_TEST_TESTHOST_H
#define NUBESKO_TEST_TESTHOST_H

// The in-process test host for the plug-in's tests: the real shared library, loaded as the
// framework loads it, on the platform stand-in of its build, with a host object of our own,
// a fresh home directory per test and the virtual clock.
//
// The status file is the fixed path /tmp/zNubesko, in the test program's own /tmp
// (tests/support/testmain.cpp). Nothing restores it: every activation resets it.

#include "framework/PluginLibrary.h"
#include "tempdir.h"

#include <HSPlugin.h>
#include <PluginHost.h>
#include <qcopchannel_qws.h>
#include <qpixmap.h>
#include <qrect.h>
#include <qwidget.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The framework's widget for one plug-in object: a top-level widget that records what reaches
// its own handlers, so that a test sees which events the plug-in's filter let through.
class HostWidget : public QWidget
{
public:
    HostWidget() : QWidget(0, "PluginHostWidget") {}

    int ownPaints { 0 };
    int ownResizes { 0 };

protected:
    void paintEvent(QPaintEvent*) override { ++ownPaints; }
    void resizeEvent(QResizeEvent*) override { ++ownResizes; }
};

// A PluginHost with a real top-level widget: setPluginRect gives the widget that geometry and
// shows it. It records the order of the plug-in's calls.
class TestHost : public PluginHost
{
public:
    TestHost();
    ~TestHost() override;
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    void setPluginRect(const QRect& rect) override;
    QWidget* hostWidget() override;
    QRect pluginRect() const override { return m_rect; }

    HostWidget* widget() const { return m_widget; }

    // Calls in the order they came: "hostWidget" and "setPluginRect".
    std::vector<std::string> calls;
    // At the first setPluginRect: whether some timer was running and how many children the
    // widget had (the view is one of them once it exists).
    bool timerRunningAtSetRect { false };
    int widgetChildrenAtSetRect { -1 };

private:
    HostWidget* m_widget { nullptr };
    QRect m_rect;
};

// Configuration keys of the plug-in's group, as "key = value" lines.
typedef std::vector<std::pair<std::string, std::string>> ConfigKeys;

// One test: a fresh home, the library of this build, plug-in objects that go away in the
// framework's order (plug-in, then host) when the test ends.
class PluginTest : public ::testing::Test
{
public:
    // The library of this build, loaded once per process; a load failure fails the test.
    static PluginLibrary& library();

protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& home() const { return m_home; }
    // <home>/local/plugins/Nubesko, created by SetUp.
    std::string dataDir() const { return m_home + "/local/plugins/Nubesko"; }
    std::string homeFile(const std::string& name) const { return m_home + "/" + name; }
    std::string weatherPath() const { return dataDir() + "/weather.png"; }
    std::string overlayPath() const { return dataDir() + "/back.png"; }
    static const char* statusPath() { return "/tmp/zNubesko"; }

    // Writes the configuration file with these keys in the plug-in's group (replacing it).
    void writeConfig(const ConfigKeys& keys);
    void removeConfig();

    // Creates the channels "/AM/Launcher" and "EZX/System" as the system would.
    void registerSystemChannels(bool launcher = true, bool system = true);
    void unregisterSystemChannels();
    // Sends a QCop message and delivers it with everything it causes.
    void send(const char* channel, const char* message, const QByteArray& data = QByteArray());
    // Delivers every posted event, including those posted while delivering.
    void flush();
    // Moves the virtual clock on, firing the timers that fall due, then flushes.
    void advance(long long ms);

    // A host and a plug-in object from createInstance; the fixture destroys both.
    struct Instance {
        TestHost* host { nullptr };
        HSPlugin* plugin { nullptr };
    };
    Instance create();
    // create(), activate() and the paint that follows.
    Instance start();
    // destroyInstance, then the host, as the framework does; the instance is forgotten.
    void destroy(Instance& instance);
    // destroyInstance alone: the host and its widget stay until the test ends.
    void destroyPlugin(Instance& instance);

    // The host widget's pixels as they are in its top-level backing store.
    static QPixmap grab(QWidget* widget);

private:
    std::unique_ptr<TempDir> m_homeDir;
    std::string m_home;
    std::vector<Instance> m_instances;
    std::vector<std::unique_ptr<QCopChannel>> m_channels;
};

// ---- Files ---------------------------------------------------------------------------------

// Whole files: readFile, writeFile and fileExists of tempdir.h.
// The first line of a file, without its line end.
std::string firstLine(const std::string& path);
// Waits in real time, at most `timeoutMs`, until `ready` holds; for files that background
// jobs write. Returns whether it held.
bool waitFor(const std::function<bool()>& ready, int timeoutMs = 10000);
bool waitForFile(const std::string& path, int timeoutMs = 10000);
// The arguments that nubesko-test-download recorded (NUL-separated).
std::vector<std::string> recordedArguments(const std::string& recordPath);
// Lines in a file (each ending with a newline).
int lineCount(const std::string& path);

// Number of an object's children (the view is the host widget's only one).
int childCount(const QObject* object);

// ---- Pictures ------------------------------------------------------------------------------

// A screen-sized wallpaper whose every pixel tells its position: red = x mod 256,
// green = y mod 256, blue 64 + 100 × (x / 256).
QPixmap patternWallpaper(int w, int h);
QRgb patternPixel(int x, int y);
// The screen size of this build's phone.
QSize screenSize();

// The first pixel where two pictures differ, as "(x, y): a != b"; empty when equal.
std::string firstDifference(const QPixmap& a, const QPixmap& b);
// Whether every pixel where a and b differ lies inside `band`; counts those pixels.
bool differencesInside(const QPixmap& a, const QPixmap& b, const QRect& band, int* count);

#endif
