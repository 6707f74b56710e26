/*
 * Turns finished writes of the plug-in library into reloads, in two stages. The watch's descriptor
 * wakes changed(), which starts a settle timer; its expiry only marks a reload as due. The reload
 * itself happens in runPending(), which has to be called repeatedly, since a due build may have to
 * wait.
 */
#include "framework/PluginReloader.h"

#include "framework/DescriptorWatch.h"
#include "framework/HomeScreen.h"
#include "system/Transcript.h"
#include "system/FileWatch.h"

#include <qevent.h>
#include <qeventloop.h>

PluginReloader::PluginReloader(HomeScreen& home, const std::string& libraryPath)
    : m_home(home)
    , m_path(libraryPath)
    , m_watch(new FileWatch(libraryPath))
{
    if (m_watch->descriptor() < 0) {
        m_error = "cannot watch the directory of " + m_path + " for new builds";
        return;
    }
    m_woken.reset(new DescriptorWatch(m_watch->descriptor(), [this] { changed(); }));
}

PluginReloader::~PluginReloader()
{
    if (m_settleTimer)
        QEventLoop::instance()->unregisterTimer(m_settleTimer);
}

bool PluginReloader::isWatching() const
{
    return m_woken != nullptr;
}

void PluginReloader::changed()
{
    if (m_watch->drain() != FileWatch::Finished::Yes)
        return;
    // On real time whatever the clock: a build takes the time it takes.
    QEventLoop* loop = QEventLoop::instance();
    // Restarting the timer makes a burst of writes end in one reload, kSettleMs after the last.
    if (m_settleTimer)
        loop->unregisterTimer(m_settleTimer);
    m_settleTimer = loop->registerTimer(this, kSettleMs, QEventLoop::TimerClock::RealTime);
}

void PluginReloader::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_settleTimer)
        return;
    QEventLoop::instance()->unregisterTimer(m_settleTimer);
    m_settleTimer = 0;
    m_due = true;
    m_toldWaiting = false;
    say("plug-in: a new build of %s", m_path.c_str());
}

void PluginReloader::runPending()
{
    // A write finishing while a reload is due starts the timer again, which holds that reload back
    // too.
    if (!m_due || m_settleTimer)
        return;
    if (m_home.isSettingsOpen() || QEventLoop::instance()->loopLevel() > 1) {
        if (!m_toldWaiting)
            say("plug-in: the new build waits until the settings screen (or another modal screen) closes");
        m_toldWaiting = true;
        return;
    }
    // Cleared before the attempt, so a failed reload is not retried until another build arrives.
    m_due = false;
    std::string error;
    if (!m_home.reloadPlugin(&error))
        warn("reload: %s", error.c_str());
}
