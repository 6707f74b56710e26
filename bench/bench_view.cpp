// The weather view on the real gen1 plug-in library, loaded and driven as the framework does:
// what a paint event of the host widget costs (one rectangle copy from the stored picture,
// so it follows the exposed area), against what the refresh operations cost (decoding and
// composing happen there).

#include "framework/EmulatorHost.h"
#include "framework/PluginLibrary.h"
#include "benchsupport.h"
#include "bench_counts.h"
#include "system/HeapCounter.h"

#include <HSPlugin.h>
#include <QWallpaper.h>
#include <qcopchannel_qws.h>
#include <qcolor.h>
#include <qeventloop.h>
#include <qpainter.h>
#include <qpixelstore_p.h>
#include <qpixmap.h>
#include <qscreen_p.h>
#include <qwidget.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

} // namespace

// A weather picture: an opaque sun and a translucent cloud on a transparent ground, placed
// relative to the size.
QPixmap benchWeatherPicture(int w, int h)
{
    QPixmap picture(w, h);
    const int cx = w * 3 / 10, cy = h * 45 / 100, r = (w < h ? w : h) * 3 / 10;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool sun = dx * dx + dy * dy < r * r;
            const bool cloud = y > h * 4 / 10 && y < h * 8 / 10 && x > w * 4 / 10 && x < w * 9 / 10;
            picture.setPixel(x, y, sun ? qRgba(255, 200, 0, 255) : cloud ? qRgba(230, 230, 240, 220) : 0);
        }
    }
    return picture;
}

// The overlay: a translucent band under the update line, transparent above it.
QPixmap benchOverlayPicture(int w, int h)
{
    QPixmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, y >= h - 16 ? qRgba(255, 255, 255, 160) : qRgba(0, 0, 0, 0));
    return picture;
}

QPixmap benchWallpaperPicture(int w, int h)
{
    QPixmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return picture;
}

namespace {

// One plug-in object of a given size, activated once in a temporary home, kept for every
// view benchmark of that size.
class PluginSession
{
public:
    PluginSession(int w, int h) : m_width(w), m_height(h) {}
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
        m_dir.reset();
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Empty on success, else what went wrong. With `measureFirst`, the heap's peak growth
    // from the first plug-in object's creation to its first paint goes to firstHeapPeak(), the
    // fonts having been set up before as the framework has them when it loads plug-ins.
    std::string start(bool measureFirst = false)
    {
        m_dir.reset(new TempDir("nubesko-bench-"));
        m_home.root = m_dir->root();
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
        // The rectangle is centred on the screen's middle column, at the top for a full-screen
        // picture.
        const std::string config = "[NubeskoPlugin]\nActivated = 1\nSizeW = " + std::to_string(m_width)
            + "\nSizeH = " + std::to_string(m_height) + "\nPositionY = " + (m_height > 200 ? "0" : "90")
            + "\nUpdateTime = 60\nShowUpdTime = 1\n";
        if (!writeFile(m_home.configPath(), config))
            return "cannot write " + m_home.configPath();
        if (!benchWeatherPicture(m_width, m_height).save(QString(weatherPath().c_str()), "PNG"))
            return "cannot write " + weatherPath();
        if (!benchOverlayPicture(m_width, m_height).save(QString(overlayPath().c_str()), "PNG"))
            return "cannot write " + overlayPath();

        QScreen* screen = QScreen::instance();
        QWallpaper::setWallpaper(benchWallpaperPicture(screen->width(), screen->height()));
        m_channels.emplace_back(new QCopChannel("/AM/Launcher"));
        m_channels.emplace_back(new QCopChannel("EZX/System"));

        if (!m_library.load(defaultPluginLibraryPath("gen1")))
            return m_library.errorString();
        if (measureFirst) {
            // The update line's font loaded, as the framework has loaded it for its own text
            // (a word of its own drawn in it), but not the line's glyphs.
            QPixmap scratch(m_width, m_height);
            QPainter painter(&scratch);
            setUpUpdateLinePainter(painter);
            painter.drawText(2, m_height - 2, QString("Menu"));
            painter.end();
            QPixelStore::dropKept();
            HeapCounter::start();
        }
        m_host = new EmulatorHost;
        m_plugin = m_library.createInstance(m_host);
        if (m_plugin)
            m_plugin->activate();
        deliverPostedEvents();
        if (measureFirst)
            m_firstHeapPeak = HeapCounter::stop();
        if (!m_plugin)
            return "createInstance gave no plug-in object";
        if (!widget()->isVisible() || widget()->width() != m_width || widget()->height() != m_height)
            return "the host widget is not a visible " + std::to_string(m_width) + "x" + std::to_string(m_height)
                + " widget after activation";
        return std::string();
    }

    // A second plug-in object from creation to its first paint, then gone again; the heap's
    // peak growth meanwhile, 0 when it cannot be counted.
    size_t activationHeapPeak()
    {
        // Blocks kept from earlier pictures would hide the pictures' own growth.
        QPixelStore::dropKept();
        HeapCounter::start();
        const bool made = activateAnother();
        const size_t peak = HeapCounter::stop();
        return made ? peak : 0;
    }

    // Another plug-in object created, activated and painted, then destroyed.
    bool activateAnother()
    {
        EmulatorHost* host = new EmulatorHost;
        HSPlugin* plugin = m_library.createInstance(host);
        if (plugin)
            plugin->activate();
        deliverPostedEvents();
        if (plugin)
            m_library.destroyInstance(plugin);
        delete host;
        deliverPostedEvents();
        return plugin != nullptr;
    }

    // From now on a tick hands a download to the shell: a command that does nothing.
    bool setDownloadCommand()
    {
        const std::string config = readFile(m_home.configPath());
        return !config.empty() && writeFile(m_home.configPath(), config + "DWNL = true\n");
    }

    size_t firstHeapPeak() const { return m_firstHeapPeak; }
    QWidget* widget() const { return m_host->hostWidget(); }
    std::string weatherPath() const { return m_home.dataDir() + "/weather.png"; }
    std::string overlayPath() const { return m_home.dataDir() + "/back.png"; }

private:
    int m_width;
    int m_height;
    std::unique_ptr<TempDir> m_dir;
    Home m_home;
    PluginLibrary m_library;
    EmulatorHost* m_host { nullptr };
    HSPlugin* m_plugin { nullptr };
    size_t m_firstHeapPeak { 0 };
    std::vector<std::unique_ptr<QCopChannel>> m_channels;
};

std::unique_ptr<PluginSession> g_session;
std::string g_sessionError;

// The session of the benchmark's size (its arguments w and h, 200 × 100 without arguments),
// started on first use so that a filtered run of other benchmarks does not load the plug-in;
// one of another size ends first, since the plug-in's files and the environment are one per
// process. Null (and `*error` says why) when it could not start.
PluginSession* sessionOf(int w, int h, std::string* error)
{
    if (g_session && (g_session->width() != w || g_session->height() != h)) {
        g_session.reset();
        g_sessionError.clear();
    }
    if (!g_session && g_sessionError.empty()) {
        g_session.reset(new PluginSession(w, h));
        g_sessionError = g_session->start();
        if (!g_sessionError.empty())
            g_session.reset();
    }
    if (!g_session)
        *error = g_sessionError;
    return g_session.get();
}

// As sessionOf, the benchmark failed when there is none.
PluginSession* session(benchmark::State& state, int w = 200, int h = 100)
{
    std::string error;
    PluginSession* s = sessionOf(w, h, &error);
    if (!s)
        benchFail(state, error);
    return s;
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

// A paint event for the whole host widget of a plug-in of w × h: the copy of whole rows of
// the picture into the widget's store.
void BM_ViewPaintFull(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    PluginSession* s = session(state, w, h);
    if (!s)
        return;
    QWidget* widget = s->widget();
    for (auto _ : state)
        widget->repaint(FALSE);
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ViewPaintFull)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

// "LCDOn" on "EZX/System": refreshPicture (weather.png decoded, the update line drawn over
// the stored background) and the full paint it asks for.
void BM_ViewRefreshPicture(benchmark::State& state)
{
    if (!session(state, int(state.range(0)), int(state.range(1))))
        return;
    for (auto _ : state) {
        QCopChannel::send("EZX/System", "LCDOn");
        deliverPostedEvents();
    }
}
BENCHMARK(BM_ViewRefreshPicture)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

// "showWallPaper" on "/AM/Launcher": refreshBackground (the wallpaper region copied and
// back.png decoded and drawn), then refreshPicture and the paint.
void BM_ViewRefreshBackground(benchmark::State& state)
{
    if (!session(state, int(state.range(0)), int(state.range(1))))
        return;
    for (auto _ : state) {
        QCopChannel::send("/AM/Launcher", "showWallPaper");
        deliverPostedEvents();
    }
}
BENCHMARK(BM_ViewRefreshBackground)->ArgNames({ "w", "h" })->Args({ 200, 100 })->Args({ 240, 320 });

// refreshPicture with a status file whose first line is 64 MiB long (no line end, and
// mostly a hole in the file): it must cost what it costs with the normal line.
void BM_ViewRefreshPictureLongStatusLine(benchmark::State& state)
{
    if (!session(state))
        return;
    const char* const status = "/tmp/zNubesko";
    const int fd = ::open(status, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::write(fd, "12:34:56_01/02/03", 17) == 17 && ::ftruncate(fd, off_t(64) << 20) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!made) {
        benchFail(state, "cannot write a 64 MiB status file");
        return;
    }
    for (auto _ : state) {
        QCopChannel::send("EZX/System", "LCDOn");
        deliverPostedEvents();
    }
    writeFile(status, "00:00:00_00/00/0000\n");
}
BENCHMARK(BM_ViewRefreshPictureLongStatusLine);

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

// The heap's peak growth while a plug-in object of 200 × 100 is created, activated and
// painted once (the library loaded and the fonts set up by the session before), as the
// counter "heap_peak" in bytes. The time is that of the whole cycle, shells included.
void BM_ViewActivationHeap(benchmark::State& state)
{
    PluginSession* s = session(state);
    if (!s)
        return;
    if (!HeapCounter::available()) {
        state.SkipWithError("the heap cannot be counted in this build (sanitizers)");
        return;
    }
    size_t peak = 0;
    for (auto _ : state)
        peak = s->activationHeapPeak();
    if (peak == 0)
        benchFail(state, "the second plug-in object could not be made");
    state.counters["heap_peak"] = double(peak);
}
BENCHMARK(BM_ViewActivationHeap)->Iterations(5);

// The same for the first plug-in object of a session at 200 × 100, from its creation to its
// first paint, with the library loaded and the update line's font drawn once before (as the
// framework has its fonts when it loads plug-ins) and no pixel blocks kept from earlier
// pictures. Each iteration starts a session of its own, so the time is a whole start.
void BM_ViewActivationHeapFirst(benchmark::State& state)
{
    if (!HeapCounter::available()) {
        state.SkipWithError("the heap cannot be counted in this build (sanitizers)");
        return;
    }
    g_session.reset();
    g_sessionError.clear();
    size_t peak = 0;
    for (auto _ : state) {
        QPixelStore::dropKept();
        PluginSession first(200, 100);
        const std::string error = first.start(true);
        if (!error.empty()) {
            benchFail(state, error);
            return;
        }
        // The largest: the first iteration's, unless the glyphs of an earlier run are cached.
        peak = std::max(peak, first.firstHeapPeak());
    }
    // An object that allocated nothing was not counted at all.
    if (peak == 0)
        benchFail(state, "the first plug-in object's heap was not counted");
    state.counters["heap_peak"] = double(peak);
}
BENCHMARK(BM_ViewActivationHeapFirst)->Iterations(3);

} // namespace

BenchWork viewWork(const std::string& operation, int w, int h, std::string* error)
{
    PluginSession* s = sessionOf(w, h, error);
    if (!s)
        return BenchWork();
    QWidget* widget = s->widget();
    if (operation == "paint20") {
        const QRect exposed((w - 20) / 2, (h - 20) / 2, 20, 20);
        return [widget, exposed](std::string*) {
            widget->repaint(exposed, FALSE);
            return true;
        };
    }
    if (operation == "paintFull")
        return [widget](std::string*) {
            widget->repaint(FALSE);
            return true;
        };
    if (operation == "refreshPicture" || operation == "refreshBackground") {
        const bool picture = operation == "refreshPicture";
        return [picture](std::string*) {
            if (picture)
                QCopChannel::send("EZX/System", "LCDOn");
            else
                QCopChannel::send("/AM/Launcher", "showWallPaper");
            deliverPostedEvents();
            return true;
        };
    }
    if (operation == "activation")
        return [s](std::string* error) {
            if (s->activateAnother())
                return true;
            *error = "the second plug-in object could not be made";
            return false;
        };
    if (operation == "tick") {
        // The shell's job writes the status file a moment later, so a session's other
        // operations must come before its ticks.
        if (!s->setDownloadCommand()) {
            *error = "cannot add a download command to the configuration";
            return BenchWork();
        }
        return [](std::string* error) {
            QEventLoop* loop = QEventLoop::instance();
            const long long due = loop->nextTimerDue();
            if (due < 0 || loop->advanceClock(due - loop->now()) < 1) {
                *error = "no update tick was due";
                return false;
            }
            return true;
        };
    }
    *error = "no view operation named " + operation;
    return BenchWork();
}

void endPluginSession()
{
    g_session.reset();
}
