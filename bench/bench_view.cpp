// The weather view on the real gen1 plug-in library, loaded and driven as the framework does:
// what a paint event of the host widget costs (one rectangle copy from the stored picture,
// so it follows the exposed area), against what the refresh operations cost (decoding and
// composing happen there).

#include "EmulatorHost.h"
#include "PluginLibrary.h"
#include "benchsupport.h"

#include <HSPlugin.h>
#include <QWallpaper.h>
#include <qcopchannel_qws.h>
#include <qcolor.h>
#include <qpixmap.h>
#include <qscreen_p.h>
#include <qwidget.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the plug-in's files go in its home: the layout the emulator gives each run.
struct Home
{
    std::string root;
    std::string dataDir() const { return root + "/local/plugins/Nubesko"; }
    std::string configPath() const { return root + "/setup/plg_idle_Nubesko.cfg"; }
};

// A weather picture of the plug-in's size: opaque drawing on a transparent ground.
QPixmap weatherPicture()
{
    QPixmap picture(200, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const int dx = x - 60, dy = y - 45;
            const bool sun = dx * dx + dy * dy < 30 * 30;
            const bool cloud = y > 40 && y < 80 && x > 80 && x < 180;
            picture.setPixel(x, y, sun ? qRgba(255, 200, 0, 255) : cloud ? qRgba(230, 230, 240, 220) : 0);
        }
    }
    return picture;
}

// The overlay: a translucent band under the update line.
QPixmap overlayPicture()
{
    QPixmap picture(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, y >= 84 ? qRgba(255, 255, 255, 160) : qRgba(0, 0, 0, 0));
    return picture;
}

QPixmap wallpaperPicture(int w, int h)
{
    QPixmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return picture;
}

// One plug-in object, activated once in a temporary home, kept for every view benchmark.
class PluginSession
{
public:
    ~PluginSession()
    {
        if (m_plugin)
            m_library.destroyInstance(m_plugin);
        delete m_host;
        m_channels.clear();
        deliverPostedEvents();
        QWallpaper::clearWallpaper();
        unsetenv("EZX_APP_WRITE_PATH");
        unsetenv("EZX_LOCAL_PATH");
        removeTree(m_home.root);
    }

    // Empty on success, else what went wrong.
    std::string start()
    {
        m_home.root = makeTempDir("nubesko-bench-");
        if (m_home.root.empty())
            return "cannot make a temporary home directory";
        std::error_code error;
        std::filesystem::create_directories(m_home.root + "/setup", error);
        std::filesystem::create_directories(m_home.dataDir(), error);
        if (error)
            return "cannot make the home's directories: " + error.message();
        setenv("EZX_APP_WRITE_PATH", m_home.root.c_str(), 1);
        setenv("EZX_LOCAL_PATH", (m_home.root + "/local/").c_str(), 1);
        // No download command: activation runs no download, only the status file's reset.
        if (!writeFile(m_home.configPath(), "[NubeskoPlugin]\nActivated = 1\nSizeW = 200\nSizeH = 100\n"
                                             "PositionY = 90\nUpdateTime = 60\nShowUpdTime = 1\n"))
            return "cannot write " + m_home.configPath();
        if (!weatherPicture().save(QString(weatherPath().c_str()), "PNG"))
            return "cannot write " + weatherPath();
        if (!overlayPicture().save(QString((m_home.dataDir() + "/back.png").c_str()), "PNG"))
            return "cannot write back.png";

        QScreen* screen = QScreen::instance();
        QWallpaper::setWallpaper(wallpaperPicture(screen->width(), screen->height()));
        m_channels.emplace_back(new QCopChannel("/AM/Launcher"));
        m_channels.emplace_back(new QCopChannel("EZX/System"));

        if (!m_library.load(NUBESKO_BENCH_PLUGIN))
            return m_library.errorString();
        m_host = new EmulatorHost;
        m_plugin = m_library.createInstance(m_host);
        if (!m_plugin)
            return "createInstance gave no plug-in object";
        m_plugin->activate();
        deliverPostedEvents();
        if (!widget()->isVisible() || widget()->width() != 200 || widget()->height() != 100)
            return "the host widget is not a visible 200x100 widget after activation";
        return std::string();
    }

    QWidget* widget() const { return m_host->hostWidget(); }
    std::string weatherPath() const { return m_home.dataDir() + "/weather.png"; }

private:
    Home m_home;
    PluginLibrary m_library;
    EmulatorHost* m_host { nullptr };
    HSPlugin* m_plugin { nullptr };
    std::vector<std::unique_ptr<QCopChannel>> m_channels;
};

std::unique_ptr<PluginSession> g_session;
std::string g_sessionError;

// The session, started on first use so that a filtered run of other benchmarks does not load
// the plug-in; null (and the benchmark failed) when it could not start.
PluginSession* session(benchmark::State& state)
{
    if (!g_session && g_sessionError.empty()) {
        g_session.reset(new PluginSession);
        g_sessionError = g_session->start();
        if (!g_sessionError.empty())
            g_session.reset();
    }
    if (!g_session)
        benchFail(state, g_sessionError);
    return g_session.get();
}

// A paint event for a w × h rectangle in the middle of the host widget, delivered as the
// window system does; the view's filter answers it with a copy from its stored picture.
void BM_ViewPaint(benchmark::State& state)
{
    PluginSession* s = session(state);
    if (!s)
        return;
    const int w = int(state.range(0)), h = int(state.range(1));
    QWidget* widget = s->widget();
    const QRect exposed((widget->width() - w) / 2, (widget->height() - h) / 2, w, h);
    for (auto _ : state)
        widget->repaint(exposed, FALSE);
    state.SetItemsProcessed(state.iterations() * w * h);
    state.counters["pixels"] = w * h;
}
BENCHMARK(BM_ViewPaint)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 20, 20 });

// "LCDOn" on "EZX/System": refreshPicture (weather.png decoded, the update line drawn over
// the stored background) and the full paint it asks for.
void BM_ViewRefreshPicture(benchmark::State& state)
{
    if (!session(state))
        return;
    for (auto _ : state) {
        QCopChannel::send("EZX/System", "LCDOn");
        deliverPostedEvents();
    }
}
BENCHMARK(BM_ViewRefreshPicture);

// "showWallPaper" on "/AM/Launcher": refreshBackground (the wallpaper region copied and
// back.png decoded and drawn), then refreshPicture and the paint.
void BM_ViewRefreshBackground(benchmark::State& state)
{
    if (!session(state))
        return;
    for (auto _ : state) {
        QCopChannel::send("/AM/Launcher", "showWallPaper");
        deliverPostedEvents();
    }
}
BENCHMARK(BM_ViewRefreshBackground);

// The decoding share of a refresh: loading the 200×100 weather picture.
void BM_LoadWeatherPicture(benchmark::State& state)
{
    PluginSession* s = session(state);
    if (!s)
        return;
    const QString path(s->weatherPath().c_str());
    for (auto _ : state) {
        QPixmap picture;
        if (!picture.load(path, 0, QPixmap::Auto)) {
            benchFail(state, "cannot load " + s->weatherPath());
            break;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_LoadWeatherPicture);

} // namespace

void endPluginSession()
{
    g_session.reset();
}
