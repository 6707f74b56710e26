#include "window/WindowSession.h"

#include "framework/Backlight.h"
#include "system/Console.h"
#include "framework/DescriptorWatch.h"
#include "framework/HomeScreen.h"
#include "system/Interrupt.h"
#include "window/KeyMap.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "screen/Recorder.h"
#include "screen/Screenshots.h"
#include "window/SdlWindow.h"

#include <HSPlugin.h>
#include <qevent.h>
#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr long long kMinuteMs = 60000;
// Where the display connection cannot be watched, its events are looked at this often.
constexpr int kPumpIntervalMs = 10;
// How far one press of the joystick moves the plug-in in edit mode.
constexpr int kMoveStep = 4;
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

} // namespace

WindowSession::WindowSession(HomeScreen& home, SdlWindow& window, Backlight& backlight, const WindowSettings& settings,
                             const std::string& build)
    : m_home(home)
    , m_window(window)
    , m_backlight(backlight)
    , m_settings(settings)
    , m_build(build)
{
}

WindowSession::~WindowSession()
{
    QEventLoop::instance()->setIdleHandler(nullptr);
}

int WindowSession::run()
{
    KeyMap::print();
    QEventLoop* loop = QEventLoop::instance();
    loop->setClockSpeed(m_settings.speed);
    if (m_window.displayDescriptor() >= 0) {
        m_displayWatch.reset(new DescriptorWatch(m_window.displayDescriptor(), [this] { pumpDisplay(); }));
    } else {
        warn("the %s display cannot be watched; looking at it every %d ms", m_window.driverName(), kPumpIntervalMs);
        // On real time: it is no deadline of the phone's.
        m_pumpTimer = loop->registerTimer(this, kPumpIntervalMs, QEventLoop::TimerClock::RealTime);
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
    return code;
}

void WindowSession::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_pumpTimer) {
        pumpDisplay();
    } else if (e->timerId() == m_titleTimer) {
        // Restarted on each tick, so that it keeps to whole minutes of the clock whatever
        // the speed and however the clock jumped.
        startTitleTimer();
        updateTitle();
    }
}

void WindowSession::idle()
{
    QEventLoop* loop = QEventLoop::instance();
    // Drawing talks to the display, which may queue events that its descriptor no longer
    // shows: read them before the loop waits again.
    for (;;) {
        if (interruptRequested() || m_window.isClosed()) {
            loop->exit(0);
            return;
        }
        if (PhoneScreen::panelChangeCount() != m_shown || m_window.needsRepaint()) {
            m_shown = PhoneScreen::panelChangeCount();
            const QPixmap& panel = PhoneScreen::panel();
            m_window.present(panel);
            if (m_recorder)
                m_recorder->addFrame(panel, QEventLoopUnix::monotonicMs());
            updateTitle();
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
        const int zoom = m_window.zoom() + (action == WindowAction::ZoomIn ? 1 : -1);
        if (zoom >= WindowSettings::kMinZoom && zoom <= WindowSettings::kMaxZoom) {
            m_window.setZoom(zoom);
            updateTitle();
        }
        break;
    }
    case WindowAction::Screenshot:
        screenshot();
        break;
    case WindowAction::NextTimer:
        jumpToNextTimer();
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
        setSpeed(next);
        break;
    }
    case WindowAction::Display:
        m_backlight.toggleDisplay();
        break;
    case WindowAction::Focus: {
        const bool on = !m_home.isPluginFocused();
        say("focus %s", on ? "on" : "off");
        if (!m_home.setPluginFocused(on))
            warn("focus: no plug-in object is live");
        updateTitle();
        break;
    }
    case WindowAction::EditMode:
        say("edit-mode %s", m_home.isEditMode() ? "off" : "on");
        m_home.setEditMode(!m_home.isEditMode());
        m_dragging = false;
        updateTitle();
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
        m_home.pressKey(key);
        return;
    }
    if (!m_home.plugin()) {
        warn("move: no plug-in object is live");
        return;
    }
    // The drag goes on from where the last press put it, whether or not the plug-in follows.
    if (!m_dragging) {
        m_dragTo = m_home.plugin()->pluginRect().topLeft();
        m_dragging = true;
    }
    m_dragTo += QPoint(dx, dy);
    const QPoint to = m_dragTo;
    say("move %d %d", to.x(), to.y());
    std::string error;
    if (!m_home.movePlugin(to, &error))
        warn("move: %s", error.c_str());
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
    m_advancing = true;
    if (m_displayWatch)
        m_displayWatch->setEnabled(false);
    loop->setClockMode(QEventLoop::Virtual);
    const int fired = loop->advanceClock(std::max(0LL, next - loop->now()));
    loop->setClockMode(QEventLoop::Real);
    if (m_displayWatch)
        m_displayWatch->setEnabled(true);
    m_advancing = false;
    say("clock %s: jumped to the next timer, %d timer event%s fired", clockText(loop->now()).c_str(), fired,
        fired == 1 ? "" : "s");
    startTitleTimer();
    updateTitle();
}

void WindowSession::screenshot()
{
    char cwd[PATH_MAX];
    const std::string dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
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
    std::string error;
    if (path.empty()) {
        warn("screenshot: %s holds 9999 screenshots already", dir.c_str());
    } else if (!Screenshots::savePng(PhoneScreen::framebuffer(), path, &error)) {
        warn("screenshot: %s", error.c_str());
    } else {
        say("screenshot: %s", path.c_str());
    }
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
    std::string title = m_home.pluginName() + " emulator · " + m_build + " · zoom " + std::to_string(m_window.zoom()) + " · clock "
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
