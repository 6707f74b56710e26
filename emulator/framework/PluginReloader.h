#ifndef NUBESKO_EMU_PLUGINRELOADER_H
#define NUBESKO_EMU_PLUGINRELOADER_H

#include <qobject.h>

#include <memory>
#include <string>

class DescriptorWatch;
class FileWatch;
class HomeScreen;

// --watch: the plug-in taken out and loaded again whenever its library file is replaced, as
// a rebuild does (HomeScreen::reloadPlugin()).
//
// A build writes the file in place or writes another and renames it over; either ends with
// an event on the file's name (closed after writing, or renamed onto), seen through an
// inotify watch on its directory in the loop's one poll(). The reload waits until no such
// event has come for a moment (a build may write the file more than once), and then runs
// from the loop's idle handler (runPending()), never inside a command or a nested loop; while
// the settings screen is open it waits for it to close.
class PluginReloader : public QObject
{
public:
    PluginReloader(HomeScreen& home, const std::string& libraryPath);
    ~PluginReloader() override;

    // False when the file's directory cannot be watched (errorString() says why).
    bool isWatching() const;
    const std::string& errorString() const { return m_error; }
    // Reloads when a new build has settled and nothing is in the way.
    void runPending();

    // How long a new build must go without another write before it is loaded.
    static constexpr int kSettleMs = 300;

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void changed();

    HomeScreen& m_home;
    std::string m_path;
    std::string m_error;
    std::unique_ptr<FileWatch> m_watch;
    std::unique_ptr<DescriptorWatch> m_woken;
    int m_settleTimer { 0 };
    bool m_due { false };
    bool m_toldWaiting { false };
};

#endif
