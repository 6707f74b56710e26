#include "window/WindowSession.h"

#include "commands/CommandRegistry.h"
#include "system/Transcript.h"
#include "system/WallClock.h"
#include "framework/CallBudget.h"
#include "framework/PluginCalls.h"
#include "framework/DescriptorWatch.h"
#include "framework/HomeScreen.h"
#include "framework/PluginShell.h"
#include "system/FileWatch.h"
#include "system/HeapCounter.h"
#include "system/OutputFile.h"
#include "system/Interrupt.h"
#include "window/KeyMap.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "screen/Recorder.h"
#include "screen/Screenshots.h"
#include "system/CommandLine.h"
#include "window/DesktopShare.h"
#include "window/EventLog.h"
#include "window/SdlWindow.h"
#include "window/WindowCommands.h"
#include "window/WindowState.h"
#include "framework/ConfigurationCheck.h"

#include <FilePaths.h>
#include <PathParts.h>
#include <HSPlugin.h>
#include <qevent.h>
#include <qscreen_p.h>
#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <ctype.h>
#include <math.h>
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr long long kMinuteMs = 60000;
// Where the display connection cannot be watched, its events are looked at this often.
constexpr int kPumpIntervalMs = 10;
// How far one press of the joystick moves the plug-in in edit mode.
constexpr int kMoveStep = 4;
// How many of the timers to come the panel lists.
constexpr size_t kListedDeadlines = 4;
// The steps of the faster and slower commands.
const int kSpeeds[] = { 1, 10, 60, 600, 3600 };

std::string clockText(long long ms)
{
    char text[32];
    snprintf(text, sizeof text, "%02lld:%02lld", ms / 3600000, ms / 60000 % 60);
    return text;
}

// The plug-in's name as the start of a screenshot's file name: "Nubesko" -> "nubesko".
std::string fileStem(const std::string& name)
{
    std::string stem;
    for (unsigned char c : name)
        stem += isalnum(c) ? char(tolower(c)) : c == '.' || c == '_' ? char(c) : '-';
    return stem;
}

std::string dateText(long long wallMs)
{
    const time_t seconds = time_t(wallMs / 1000);
    tm local;
    localtime_r(&seconds, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// A timer's interval as a script's durations read: 30m, 1h30m, 15s, 250ms.
std::string durationText(long long ms)
{
    if (ms <= 0 || ms % 1000 != 0)
        return std::to_string(ms) + "ms";
    std::string text;
    const long long s = ms / 1000;
    if (s >= 3600)
        text += std::to_string(s / 3600) + "h";
    if (s % 3600 >= 60)
        text += std::to_string(s % 3600 / 60) + "m";
    if (s % 60)
        text += std::to_string(s % 60) + "s";
    return text;
}

// Whose timer it is: a QTimer is known by the object it belongs to.
std::string receiverText(const QObject& object)
{
    auto named = [](const QObject& o) {
        std::string text = o.className();
        // Qt's stand-in name for an object nobody named says nothing.
        if (o.name() && *o.name() && strcmp(o.name(), "unnamed") != 0)
            text += std::string(" '") + o.name() + "'";
        return text;
    };
    std::string text = named(object);
    if (object.parent())
        text += " of " + named(*object.parent());
    return text;
}

// The sample pictures drawn at build time beside bin/ (samples/), as wallpapers to pick.
std::vector<std::string> wallpaperSamples()
{
    // As the user would write it: "…/build/release/samples", not "…/bin/../samples".
    const std::string named = runningProgramDirectory() + "/../samples";
    char resolved[PATH_MAX];
    const std::string dir = realpath(named.c_str(), resolved) ? std::string(resolved) : named;
    std::vector<std::string> samples;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".jpg") == 0))
                samples.push_back(dir + "/" + name);
        }
        closedir(listing);
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

} // namespace

WindowSession::WindowSession(HomeScreen& home, SdlWindow& window, const WindowSettings& settings,
                             const std::string& build, CommandRegistry& registry)
    : m_home(home)
    , m_window(window)
    , m_settings(settings)
    , m_build(build)
    , m_registry(registry)
{
    WindowCommands::add(registry, *this);
    // Every command holds the display back while it runs, as the clock's jump does; an advance
    // or a speed moves the title's minute.
    registry.setObservers([this] { setBusy(true); },
                          [this] {
                              setBusy(false);
                              startTitleTimer();
                              updateTitle();
                          });
}

WindowSession::~WindowSession()
{
    QScreen::instance()->setPaintObserver(nullptr);
    m_registry.setObservers(nullptr, nullptr);
    QEventLoop::instance()->setIdleHandler(nullptr);
    if (m_ownRecorder && m_ownRecorder->isOpen()) {
        std::string error;
        if (!record("stop", &error))
            warn("record: %s", error.c_str());
    }
    std::string unwritten;
    if (m_scripting && !finishScript(&unwritten))
        warn("record-script: %s", unwritten.c_str());
}

void WindowSession::setLog(EventLog* log)
{
    m_log = log;
    m_panel.reset(log ? new SidePanel(*log) : nullptr);
    if (m_panel && !m_settings.screenshotDir.empty())
        m_panel->setScreenshotDirectory(m_settings.screenshotDir);
}

void WindowSession::setInstance(const std::string& socketPath)
{
    m_socketPath = socketPath;
    // The socket's own name tells two emulators apart: "qcop" for the default place's, the
    // fresh directory's name ("qcop-XXXXXX") for another's.
    std::string name = socketPath;
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "/socket") == 0)
        name.erase(name.size() - 7);
    m_instance = socketPath.empty() ? std::string("no socket") : lastComponent(name);
    if (!socketPath.empty()) {
        m_desktopShare.reset(new DesktopShare(socketPath, SdlWindow::displayName(),
                                              [this](int column, int columns) { shareDesktop(column, columns); }));
        m_window.setDesktopShare(m_desktopShare->column(), m_desktopShare->columns());
        if (m_desktopShare->columns() > 1)
            sayShare(m_desktopShare->column(), m_desktopShare->columns());
    }
    m_window.show();
}

void WindowSession::shareDesktop(int column, int columns)
{
    m_window.setDesktopShare(column, columns);
    sayShare(column, columns);
    // The panel's new size says again whether its sections are in view.
    m_panelFitSaid = false;
    updateTitle();
}

void WindowSession::sayShare(int column, int columns)
{
    if (columns > 1)
        say("window: %d emulators' windows share the desktop, this one in column %d of %d: %s", columns, column + 1,
            columns, zoomText().c_str());
    else
        say("window: the desktop is this window's alone again: %s", zoomText().c_str());
}

int WindowSession::run()
{
    if (!m_settings.recordScript.empty()) {
        std::string error;
        recordScript(m_settings.recordScript, &error);
    }
    if (m_instance.empty())
        setInstance(std::string());
    if (m_verbose)
        KeyMap::print();
    say("window: %s (the desktop holds %d), %s renderer, panel %s", zoomText().c_str(), m_window.fitZoom(),
        m_window.rendererName(), m_window.isPanelShown() ? "shown" : "hidden");
    QEventLoop* loop = QEventLoop::instance();
    loop->setClockSpeed(m_settings.speed);
    if (m_window.displayDescriptor() >= 0) {
        m_displayWatch.reset(new DescriptorWatch(m_window.displayDescriptor(), [this] { pumpDisplay(); }));
    } else {
        warn("the %s display cannot be watched; looking at it every %d ms", m_window.driverName(), kPumpIntervalMs);
        // On real time: it is no deadline of the phone's.
        m_pumpTimer = loop->registerTimer(this, kPumpIntervalMs, QEventLoop::TimerClock::RealTime);
    }
    if (!m_configurationPath.empty()) {
        // An edit of the configuration from outside wakes the loop, which shows it at once.
        m_configurationFileWatch.reset(new FileWatch(m_configurationPath));
        if (m_configurationFileWatch->descriptor() >= 0)
            m_configurationWatch.reset(new DescriptorWatch(m_configurationFileWatch->descriptor(),
                                                           [this] { m_configurationFileWatch->drain(); }));
    }
    if (interruptDescriptor() >= 0)
        m_interruptWatch.reset(new DescriptorWatch(interruptDescriptor(), [] { QEventLoop::instance()->exit(0); }));
    startTitleTimer();
    updateTitle();
    loop->setIdleHandler([this] { idle(); });
    const int code = loop->exec();
    loop->setIdleHandler(nullptr);
    m_displayWatch.reset();
    m_interruptWatch.reset();
    m_configurationWatch.reset();
    m_configurationFileWatch.reset();
    return code;
}

void WindowSession::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_pumpTimer) {
        pumpDisplay();
    } else if (e->timerId() == m_flashTimer) {
        QEventLoop::instance()->unregisterTimer(m_flashTimer);
        m_flashTimer = 0;
        m_window.setNeedsRepaint();
    } else if (e->timerId() == m_titleTimer) {
        // Restarted on each tick, so that it keeps to whole minutes of the clock whatever
        // the speed and however the clock jumped.
        startTitleTimer();
        updateTitle();
    }
}

void WindowSession::setBusy(bool busy)
{
    m_advancing = busy;
    if (m_displayWatch)
        m_displayWatch->setEnabled(!busy);
}

void WindowSession::idle()
{
    QEventLoop* loop = QEventLoop::instance();
    // Idle while busy: inside a modal screen that the idle work opened, where the display is
    // the user's again. (The clock's jump, the other busy time, has no idle pass.)
    if (m_advancing)
        setBusy(false);
    if (m_idleWork) {
        setBusy(true);
        m_idleWork();
        setBusy(false);
        updateTitle();
    }
    // Drawing talks to the display, which may queue events that its descriptor no longer
    // shows: read them before the loop waits again.
    for (;;) {
        if (interruptRequested() || m_window.isClosed()) {
            loop->exit(0);
            return;
        }
        // What the side panel shows changed: a line in the log, or the phone's state.
        bool panelChanged = false;
        if (m_window.isPanelShown() && m_panel) {
            std::string shown = panelSignature();
            if (m_log->changeCount() != m_logShown || shown != m_panelShownState) {
                m_logShown = m_log->changeCount();
                m_panelShownState = std::move(shown);
                panelChanged = true;
            }
        }
        const bool screenChanged = PhoneScreen::panelChangeCount() != m_shown;
        if (screenChanged || panelChanged || m_window.needsRepaint()) {
            m_shown = PhoneScreen::panelChangeCount();
            const QPixmap& panel = PhoneScreen::panel();
            std::function<void()> build;
            SidePanel::State state;
            if (m_panel && m_window.isPanelShown()) {
                state = panelState();
                build = [this, &state] { m_panel->build(state, &m_panelCommands); };
            }
            m_window.setOverlay(overlay());
            const bool flashed = m_diagnostics && !m_repainted.empty();
            m_repainted.clear();
            m_window.present(panel, build);
            if (build && !m_panelFitSaid) {
                // Once, for the sections as they start (and after the desktop's share
                // changed): whether the window's size left them room.
                m_panelFitSaid = true;
                const int below = int(ceilf(m_panel->overflow()));
                if (below > 0)
                    say("panel: its sections run %d px past the window's bottom: scroll it, or close a section", below);
                else
                    say("panel: every section in view, nothing to scroll");
            }
            // The repainted areas flash: a frame without them follows a moment later.
            if (flashed && !m_flashTimer)
                m_flashTimer = loop->registerTimer(this, kFlashMs, QEventLoop::TimerClock::RealTime);
            if (screenChanged) {
                if (m_recorder && m_recorder->isOpen())
                    m_recorder->addFrame(panel, QEventLoopUnix::monotonicMs());
                if (m_ownRecorder && m_ownRecorder->isOpen())
                    m_ownRecorder->addFrame(panel, QEventLoopUnix::monotonicMs());
            }
            updateTitle();
            // After the frame: a command may open a nested loop, which draws frames itself.
            // What the commands changed is drawn at once, not at the next input: after what
            // they set off has been delivered (the idle pass comes again then), or now.
            if (runPanelCommands()) {
                if (loop->hasPendingEvents())
                    return;
                continue;
            }
        }
        if (!m_window.hasQueuedEvents())
            return;
        pumpDisplay();
        // What the events set off (paints, messages) is delivered by the loop first.
        if (loop->hasPendingEvents())
            return;
    }
}

void WindowSession::pumpDisplay()
{
    // The clock's advance serves descriptors between its timers, the display's too: what the
    // user does meanwhile waits for the advance to end, so that a key cannot start another
    // advance, or the settings screen's loop, inside it.
    if (m_advancing)
        return;
    SdlWindow::Handlers handlers;
    handlers.key = [this](const PhoneKey& key) { phoneKey(key); };
    handlers.action = [this](WindowAction a) { action(a); };
    m_window.pumpEvents(handlers);
    if (m_window.isClosed())
        QEventLoop::instance()->exit(0);
}

void WindowSession::action(WindowAction action)
{
    switch (action) {
    case WindowAction::ZoomIn:
    case WindowAction::ZoomOut: {
        // From the scale shown, which a free resize may have left between two whole ones.
        const double scale = m_window.shownScale();
        int zoom = action == WindowAction::ZoomIn ? int(scale + 1e-6) + 1 : int(scale - 1e-6 + 0.999999) - 1;
        zoom = std::max(zoom, WindowSettings::kMinZoom);
        // Past the desktop the key does nothing, as it does past the largest zoom.
        if (zoom <= std::min(WindowSettings::kMaxZoom, m_window.fitZoom()))
            runLine("zoom " + std::to_string(zoom));
        break;
    }
    case WindowAction::Panel:
        runLine(std::string("panel ") + (m_window.isPanelShown() ? "off" : "on"));
        break;
    case WindowAction::CommandField:
        if (!m_panel)
            break;
        if (!m_window.isPanelShown())
            runLine("panel on");
        m_panel->focusCommandField();
        m_window.setNeedsRepaint();
        break;
    case WindowAction::Screenshot:
        runLine("screenshot");
        break;
    case WindowAction::NextTimer:
        runLine("next");
        break;
    case WindowAction::Faster:
    case WindowAction::Slower: {
        const int current = QEventLoop::instance()->clockSpeed();
        int next = current;
        if (action == WindowAction::Faster) {
            for (int speed : kSpeeds) {
                if (speed > current) {
                    next = speed;
                    break;
                }
            }
        } else {
            for (int speed : kSpeeds) {
                if (speed < current)
                    next = speed;
            }
        }
        if (next != current)
            runLine("speed " + std::to_string(next));
        break;
    }
    case WindowAction::Display: {
        // The display key steps through what the plug-in hears: lit, dimmed, off, lit again.
        const PhoneScreen::Backlight light = PhoneScreen::backlight();
        runLine(light == PhoneScreen::Backlight::On       ? "lcd dim"
                : light == PhoneScreen::Backlight::Dimmed ? "lcd off"
                                                          : "lcd on");
        break;
    }
    case WindowAction::Focus:
        runLine(std::string("focus ") + (m_home.isPluginFocused() ? "off" : "on"));
        break;
    case WindowAction::EditMode:
        m_dragging = false;
        runLine(std::string("edit-mode ") + (m_home.isEditMode() ? "off" : "on"));
        break;
    }
}

void WindowSession::phoneKey(const PhoneKey& key)
{
    // In edit mode the joystick drags the plug-in, as the idle screen's edit mode has it;
    // every other key stays a key.
    const std::string name = key.name;
    const int dx = name == "left" ? -kMoveStep : name == "right" ? kMoveStep : 0;
    const int dy = name == "up" ? -kMoveStep : name == "down" ? kMoveStep : 0;
    if (!m_home.isEditMode() || (dx == 0 && dy == 0)) {
        // The script's and the shell's line: one path for a key, recorded as that line.
        runLine(std::string("key ") + key.name);
        return;
    }
    if (!m_home.plugin()) {
        warn("move: no plug-in object is live");
        return;
    }
    // The drag goes on from where the last press put it, whether or not the plug-in follows.
    if (!m_dragging) {
        HSPlugin* plugin = m_home.plugin();
        PluginCalls::run("pluginRect", [&] { m_dragTo = plugin->pluginRect().topLeft(); });
        m_dragging = true;
    }
    m_dragTo += QPoint(dx, dy);
    runLine("move " + std::to_string(m_dragTo.x()) + " " + std::to_string(m_dragTo.y()));
}

SdlWindow::Overlay WindowSession::overlay() const
{
    SdlWindow::Overlay overlay;
    // Another application in front covers the idle screen, as it would on the phone.
    overlay.covered = m_home.isInBackground();
    if (!m_diagnostics)
        return overlay;
    overlay.repainted = m_repainted;
    if (HSPlugin* plugin = m_home.plugin()) {
        overlay.outline = true;
        overlay.plugin = plugin->pluginRect();
    }
    return overlay;
}

void WindowSession::setDiagnostics(bool on)
{
    m_diagnostics = on;
    m_repainted.clear();
    m_window.setTrackMouse(on);
    m_window.setNeedsRepaint();
    QScreen::instance()->setPaintObserver(on ? std::function<void(const QRect&)>([this](const QRect& area) {
        ++m_paints;
        // Enough to show where a frame's paints went; a burst beyond it shows its first ones.
        if (m_repainted.size() < kMaxRepaintedAreas)
            m_repainted.push_back(area);
    }) : std::function<void(const QRect&)>());
    if (on) {
        m_paints = 0;
        say("diagnostics on: repainted areas flash, the plug-in's rectangle outlined, paints counted, the pixel under the mouse shown");
    } else {
        say("diagnostics off: %lu paint%s while on", m_paints, m_paints == 1 ? "" : "s");
    }
}

std::string WindowSession::pixelUnderMouse() const
{
    int x = 0, y = 0;
    if (!m_window.screenPointUnderMouse(&x, &y))
        return "-";
    const QPixmap& frame = PhoneScreen::framebuffer();
    if (x >= frame.width() || y >= frame.height() || !frame.constBits())
        return "-";
    const QRgb pixel = frame.constBits()[size_t(y) * size_t(frame.bytesPerLine() / 4) + size_t(x)];
    char text[96];
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (m_settings.depth == 16)
        snprintf(text, sizeof text, "%d,%d  #%02x%02x%02x  RGB565 0x%04x", x, y, r, g, b,
                 unsigned(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
    else
        snprintf(text, sizeof text, "%d,%d  #%02x%02x%02x", x, y, r, g, b);
    return text;
}

bool WindowSession::isScriptLine(const std::string& line) const
{
    std::vector<std::string> words;
    std::string error;
    if (!CommandLine::splitWords(line, &words, &error) || words.empty())
        return false;
    // The window's numbered screenshot is recorded with the name it wrote.
    if (words[0] == "screenshot" && words.size() == 1)
        return false;
    for (const std::string& name : m_registry.names(CommandReach::Everywhere)) {
        if (name == words[0])
            return true;
    }
    return false;
}

void WindowSession::recordLine(const std::string& line)
{
    if (!m_scripting)
        return;
    const long long now = QEventLoop::instance()->now();
    if (now > m_scriptAt)
        m_script += "advance " + std::to_string(now - m_scriptAt) + "ms\n";
    m_scriptAt = now;
    m_script += line + "\n";
}

bool WindowSession::recordScript(const std::string& argument, std::string* error)
{
    if (argument == "stop") {
        if (!m_scripting) {
            *error = "no script is being recorded";
            return false;
        }
        return finishScript(error);
    }
    if (m_scripting) {
        *error = "a script is being recorded already: record-script stop ends it";
        return false;
    }
    m_scriptPath = argument;
    m_scripting = true;
    // The script plays from the emulator's start: what came before is one advance.
    m_scriptAt = 0;
    m_script = "# recorded in the window (" + m_build + "); plays back with --script\n";
    say("record-script: %s", argument.c_str());
    return true;
}

bool WindowSession::finishScript(std::string* error)
{
    m_scripting = false;
    OutputFile file;
    if (!file.open(m_scriptPath, error) || !file.write(m_script.data(), m_script.size(), error) || !file.commit(error))
        return false;
    say("record-script stopped: %s", m_scriptPath.c_str());
    return true;
}

bool WindowSession::clearLog(std::string* error)
{
    if (!m_log) {
        *error = "this window has no log";
        return false;
    }
    m_log->clear();
    return true;
}

bool WindowSession::exportLog(const std::string& path, std::string* error)
{
    if (!m_log) {
        *error = "this window has no log";
        return false;
    }
    // Said after the writing, so that the file ends where the command began.
    const size_t lines = m_log->entries().size();
    if (!m_log->exportTo(path, error))
        return false;
    say("log export: %s, %zu lines", path.c_str(), lines);
    return true;
}

bool WindowSession::runLine(const std::string& line)
{
    // A command of the script's language is the session's script too (the window's own are
    // not: what they do to the clock is in the next advance). Written before it runs, since
    // one that opens a modal screen returns only after the lines that closed it; taken back
    // when it failed at once, so that the script plays back without the user's slips.
    const std::string mark = m_script;
    const bool scripted = m_scripting && isScriptLine(line);
    if (scripted)
        recordLine(line);
    const size_t recorded = m_script.size();
    const CommandResult result = m_registry.run(line);
    if (scripted && !result.ok && m_script.size() == recorded)
        m_script = mark;
    m_lastLine = line;
    m_lastFailed = !result.ok;
    if (result.ok) {
        m_lastResult = line + ": ok";
        return true;
    }
    m_lastResult = CommandLine::failureText(line, result.error);
    warn("%s", m_lastResult.c_str());
    return false;
}

bool WindowSession::setZoom(int zoom, std::string* error)
{
    if (zoom > m_window.fitZoom()) {
        *error = "zoom " + std::to_string(zoom) + " does not fit the desktop, which holds zoom "
            + std::to_string(m_window.fitZoom());
        return false;
    }
    m_window.setZoom(zoom);
    say("zoom %d", zoom);
    updateTitle();
    return true;
}

bool WindowSession::setPanelShown(bool shown, std::string* error)
{
    if (shown && !m_panel) {
        *error = "panel: this window has no panel";
        return false;
    }
    m_window.setPanelShown(shown);
    say("panel %s", shown ? "shown" : "hidden");
    std::string unsaved;
    if (!WindowState::setPanelShown(shown, &unsaved))
        warn("panel: %s", unsaved.c_str());
    updateTitle();
    return true;
}

bool WindowSession::runPanelCommands()
{
    // Taken first: a command may open a nested loop whose frames add more.
    std::vector<std::string> commands;
    commands.swap(m_panelCommands);
    if (commands.empty())
        return false;
    for (const std::string& line : commands)
        runLine(line);
    return true;
}

bool WindowSession::windowScreenshot(const std::string& path, std::string* error)
{
    // Drawn anew first, so that the picture is what the window shows now.
    m_window.present(PhoneScreen::panel(), m_panel ? std::function<void()>([this] {
        const SidePanel::State state = panelState();
        m_panel->build(state, &m_panelCommands);
    }) : std::function<void()>());
    QPixmap picture;
    if (!m_window.capture(&picture, error) || !Screenshots::savePng(picture, path, error))
        return false;
    say("screenshot --window: %s, %dx%d", path.c_str(), picture.width(), picture.height());
    return true;
}

bool WindowSession::record(const std::string& argument, std::string* error)
{
    if (argument == "stop") {
        Recorder* recorder = m_ownRecorder && m_ownRecorder->isOpen() ? m_ownRecorder.get()
            : (m_recorder && m_recorder->isOpen() ? m_recorder : nullptr);
        if (!recorder) {
            *error = "nothing is being recorded";
            return false;
        }
        if (!recorder->finish(QEventLoopUnix::monotonicMs(), error))
            return false;
        const int frames = recorder->framesWritten();
        say("recording stopped, %d frame%s", frames, frames == 1 ? "" : "s");
        return true;
    }
    if ((m_recorder && m_recorder->isOpen()) || (m_ownRecorder && m_ownRecorder->isOpen())) {
        *error = "a recording is running already: record stop ends it";
        return false;
    }
    const QPixmap& panel = PhoneScreen::panel();
    m_ownRecorder.reset(new Recorder);
    if (!m_ownRecorder->open(argument, panel.width(), panel.height(), 1, error))
        return false;
    m_ownRecorder->addFrame(panel, QEventLoopUnix::monotonicMs());
    say("recording: %s", argument.c_str());
    return true;
}

void WindowSession::setSpeed(int speed)
{
    QEventLoop* loop = QEventLoop::instance();
    if (speed == loop->clockSpeed())
        return;
    loop->setClockSpeed(speed);
    say("clock %s: %d times real time", clockText(loop->now()).c_str(), speed);
    // The title's minute now ends sooner or later in real time.
    startTitleTimer();
    updateTitle();
}

void WindowSession::jumpToNextTimer()
{
    QEventLoop* loop = QEventLoop::instance();
    const long long next = nextDeadline();
    if (next < 0) {
        say("clock %s: no timer to jump to", clockText(loop->now()).c_str());
        return;
    }
    // The virtual clock's advance fires what falls due in order, with the posted events in
    // between, as the script mode does; the real clock then continues from there.
    setBusy(true);
    loop->setClockMode(QEventLoop::Virtual);
    const int fired = loop->advanceClock(std::max(0LL, next - loop->now()));
    loop->setClockMode(QEventLoop::Real);
    PluginShell::clockMoved();
    setBusy(false);
    say("clock %s: jumped to the next timer, %d timer event%s fired", clockText(loop->now()).c_str(), fired,
        fired == 1 ? "" : "s");
    startTitleTimer();
    updateTitle();
}

bool WindowSession::screenshot(std::string* error)
{
    char cwd[PATH_MAX];
    const std::string dir = !m_settings.screenshotDir.empty() ? m_settings.screenshotDir
        : getcwd(cwd, sizeof cwd)                             ? cwd
                                                              : ".";
    std::string path;
    for (int n = 1; n < 10000; ++n) {
        char name[160];
        snprintf(name, sizeof name, "/%s-%s-%03d.png", fileStem(m_home.pluginName()).c_str(), m_build.c_str(), n);
        struct stat info;
        if (lstat((dir + name).c_str(), &info) != 0) {
            path = dir + name;
            break;
        }
    }
    if (path.empty()) {
        *error = "screenshot: " + dir + " holds 9999 screenshots already";
        return false;
    }
    if (!Screenshots::savePng(PhoneScreen::framebuffer(), path, error)) {
        *error = "screenshot: " + *error;
        return false;
    }
    say("screenshot: %s", path.c_str());
    // Played back, the shot goes to the script's working directory under the same name.
    recordLine("screenshot " + lastComponent(path));
    return true;
}

long long WindowSession::nextDeadline()
{
    return QEventLoop::instance()->nextTimerDue();
}

void WindowSession::startTitleTimer()
{
    QEventLoop* loop = QEventLoop::instance();
    if (m_titleTimer)
        loop->unregisterTimer(m_titleTimer);
    // A real-time timer, so that it is no deadline of the phone's: the clock never jumps to
    // it and the next-timer command passes it by. It is due when the clock's next minute
    // begins, at the clock's speed.
    const long long speed = loop->clockSpeed();
    const long long realMs = (kMinuteMs - loop->now() % kMinuteMs + speed - 1) / speed;
    m_titleTimer = loop->registerTimer(this, int(std::max(1LL, realMs)), QEventLoop::TimerClock::RealTime);
}

void WindowSession::updateTitle()
{
    QEventLoop* loop = QEventLoop::instance();
    const long long next = nextDeadline();
    std::string title = m_home.pluginName() + " emulator · " + m_build + (m_instance.empty() ? "" : " · " + m_instance)
        + " · " + zoomText() + " · clock "
        + clockText(loop->now()) + " · next tick " + (next < 0 ? std::string("none") : clockText(next));
    if (loop->clockSpeed() != 1)
        title += " · ×" + std::to_string(loop->clockSpeed());
    if (m_home.isPluginFocused())
        title += " · focus on the plug-in";
    if (m_home.isEditMode())
        title += " · edit mode";
    if (PhoneScreen::backlight() != PhoneScreen::Backlight::On)
        title += std::string(" · display ") + PhoneScreen::backlightName(PhoneScreen::backlight());
    if (title == m_title)
        return;
    m_title = title;
    m_window.setTitle(title);
}

std::string WindowSession::zoomText() const
{
    const double scale = m_window.shownScale();
    char text[32];
    if (std::abs(scale - double(int(scale + 0.5))) < 1e-6)
        snprintf(text, sizeof text, "zoom %d", int(scale + 0.5));
    else
        snprintf(text, sizeof text, "zoom %.2f", scale);
    return text;
}

std::vector<std::string> WindowSession::deadlines()
{
    QEventLoop* loop = QEventLoop::instance();
    const long long now = loop->now();
    std::vector<std::string> lines;
    for (const QEventLoop::TimerDue& timer : loop->upcomingTimers(kListedDeadlines)) {
        std::string line = dateText(PluginShell::wallAtZeroMs() + timer.due) + " (in " + clockText(std::max(0LL, timer.due - now))
            + "), interval " + durationText(timer.interval);
        if (timer.object)
            line += std::string(", ") + receiverText(*timer.object);
        lines.push_back(line);
    }
    return lines;
}

std::vector<SidePanel::State::BudgetRow> WindowSession::budgetRows()
{
    std::vector<SidePanel::State::BudgetRow> rows;
    const CallBudget* budget = CallBudget::installed();
    if (!budget)
        return rows;
    const auto ms = [](double value) {
        char text[32];
        snprintf(text, sizeof text, value < 0.1 ? "%.3f" : "%.2f", value);
        return std::string(text);
    };
    std::vector<const CallBudget::Figures*> costliest;
    for (const CallBudget::Figures& figures : budget->figures())
        costliest.push_back(&figures);
    std::stable_sort(costliest.begin(), costliest.end(),
                     [](const CallBudget::Figures* a, const CallBudget::Figures* b) { return a->total.cpuMs > b->total.cpuMs; });
    for (const CallBudget::Figures* figures : costliest) {
        SidePanel::State::BudgetRow row;
        row.call = figures->name;
        row.calls = std::to_string(figures->calls);
        row.cpu[0] = ms(figures->last.cpuMs);
        row.cpu[1] = ms(figures->worst.cpuMs);
        row.cpu[2] = ms(figures->total.cpuMs);
        if (HeapCounter::available()) {
            row.heapPeak = "+" + sizeText(figures->worst.heapPeak);
            const long long live = figures->total.heapLive;
            row.heapLive = (live < 0 ? "-" : "+") + sizeText(live < 0 ? -live : live);
        } else {
            row.heapPeak = row.heapLive = "not counted";
        }
        row.left = std::to_string(figures->total.descriptors) + ", " + std::to_string(figures->total.children);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string WindowSession::panelSignature()
{
    QEventLoop* loop = QEventLoop::instance();
    // A measured call changes the Budget section.
    std::string text = std::to_string(CallBudget::installed() ? CallBudget::installed()->generation() : 0) + " "
        + std::to_string(loop->now() / kMinuteMs) + " " + std::to_string(nextDeadline()) + " "
        + std::to_string(loop->clockSpeed()) + " " + zoomText() + " " + std::to_string(int(PhoneScreen::backlight()))
        + " " + std::to_string(m_home.isPluginLive()) + std::to_string(m_home.isPluginSuspended())
        + std::to_string(m_home.isCovered()) + std::to_string(m_home.isPluginFocused()) + std::to_string(m_home.isEditMode())
        + m_lastResult + (m_diagnostics ? " diagnostics " + std::to_string(m_paints) + " " + pixelUnderMouse() : std::string());
    for (const std::string& line : deadlines())
        text += "\n" + line;
    if (HSPlugin* plugin = m_home.plugin()) {
        const QRect rect = plugin->pluginRect();
        text += " " + std::to_string(rect.left()) + "," + std::to_string(rect.top()) + "," + std::to_string(rect.width())
            + "," + std::to_string(rect.height());
    }
    struct stat info;
    if (!m_configurationPath.empty() && stat(m_configurationPath.c_str(), &info) == 0)
        text += " " + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    return text;
}

SidePanel::State WindowSession::panelState()
{
    QEventLoop* loop = QEventLoop::instance();
    SidePanel::State state;
    state.title = m_home.pluginName() + " emulator · " + m_build;
    state.instance = m_socketPath.empty() ? std::string("no QCop socket") : m_instance + ": " + m_socketPath;
    const long long now = loop->now();
    state.clock = dateText(PluginShell::wallAtZeroMs() + now);
    state.elapsed = clockText(now) + " of virtual time";
    state.deadlines = deadlines();
    state.speed = loop->clockSpeed();
    state.zoom = zoomText();
    state.fitZoom = m_window.fitZoom();
    state.depth = m_settings.depth;
    state.renderer = m_window.rendererName();
    state.live = m_home.isPluginLive();
    state.suspended = m_home.isPluginSuspended();
    state.covered = m_home.isInBackground();
    state.focused = m_home.isPluginFocused();
    state.editMode = m_home.isEditMode();
    state.display = PhoneScreen::backlightName(PhoneScreen::backlight());
    if (HSPlugin* plugin = m_home.plugin()) {
        const QRect rect = plugin->pluginRect();
        state.hasRectangle = true;
        state.rectangleX = rect.left();
        state.rectangleY = rect.top();
        state.rectangle = std::to_string(rect.left()) + "," + std::to_string(rect.top()) + " "
            + std::to_string(rect.width()) + "×" + std::to_string(rect.height());
    }
    state.recording = (m_recorder && m_recorder->isOpen()) || (m_ownRecorder && m_ownRecorder->isOpen());
    state.configurationPath = m_configurationPath;
    if (!m_configurationPath.empty()) {
        // The plug-in reads its keys when it is activated: what it read then stays in effect
        // until the next activation, whatever the file says meanwhile.
        const std::vector<ConfigurationRow> rows = pluginConfigurationRows(m_configurationPath, m_home.pluginName());
        if (m_home.activationCount() != m_readAtActivation) {
            m_readAtActivation = m_home.activationCount();
            m_inEffect = rows;
        }
        for (const ConfigurationRow& row : rows) {
            SidePanel::State::Setting setting { row, {} };
            if (m_home.isPluginLive()) {
                for (const ConfigurationRow& read : m_inEffect) {
                    if (read.key == row.key)
                        setting.inEffect = read.value;
                }
            }
            state.configuration.push_back(setting);
        }
    }
    static const std::vector<std::string> samples = wallpaperSamples();
    state.wallpaperSamples = samples;
    state.lastResult = m_lastResult;
    state.diagnostics = m_diagnostics;
    state.scripting = m_scripting;
    state.paints = m_paints;
    state.pixel = m_diagnostics ? pixelUnderMouse() : std::string();
    state.budget = budgetRows();
    state.lastLine = m_lastLine;
    state.lastFailed = m_lastFailed;
    state.noPluginReason = m_home.noPluginReason();
    return state;
}
