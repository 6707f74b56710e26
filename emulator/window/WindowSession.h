#ifndef NUBESKO_EMU_WINDOWSESSION_H
#define NUBESKO_EMU_WINDOWSESSION_H

#include "window/SdlWindow.h"
#include "window/SidePanel.h"
#include "window/WindowSettings.h"

#include <qobject.h>
#include <qpoint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandRegistry;
class DescriptorWatch;
class DesktopShare;
class EventLog;
class FileWatch;
class HomeScreen;
class Recorder;
class SdlWindow;
struct PhoneKey;

// The window front end: the real clock under the user's control, the window's commands and
// its side panel.
//
// Nothing wakes it while nothing is due: the event loop waits in one poll() on the display
// connection, the QCop sockets, the signal pipe and the next timer. The idle handler (called
// at every loop level, so the settings screen's nested loop keeps the window alive too) draws
// a changed screen or panel and reads what the display library queued meanwhile; the only
// timer of its own is the title's clock, which ticks once a minute of the clock. The panel is
// drawn only when something it shows changed (a line in the log, the clock's minute, the
// phone's state) or it had input: it never animates.
//
// The clock: real time, `speed` times as fast; the next-timer command jumps it to the next
// deadline of the phone's timers (the title's runs on real time and is none of them), firing
// what falls due there as a script's advance does.
//
// Every key and panel control is a command line run through the run's command registry, to
// which the session adds the window's own commands (window/WindowCommands: the clock's jumps
// and speed, the zoom, the panel, the window's screenshot and recording), so that a shell's
// lines reach them too. While any command runs, from whichever front end, the display waits,
// so that a key cannot start a command inside it; the title shows what it did.
class WindowSession : public QObject
{
public:
    // The panel's narrowest width in the window's pixels: room for its longest rows in its
    // 15-pixel face. It takes what the desktop leaves beside the phone (SdlWindow::setPanel).
    static constexpr int kPanelWidth = 420;

    // Adds the window's commands to `registry`, which must not run them once the session has gone.
    WindowSession(HomeScreen& home, SdlWindow& window, const WindowSettings& settings, const std::string& build,
                  CommandRegistry& registry);
    ~WindowSession() override;

    // Records what the panel shows, in real time; the recorder must outlive the session.
    void setRecorder(Recorder* recorder) { m_recorder = recorder; }
    // The log the panel shows; it must outlive the session.
    void setLog(EventLog* log);
    // This emulator among others: its QCop socket (empty: none). The window is shown in its
    // share of the desktop beside the other emulators' windows on this display, and gives way
    // or takes the width back as they come and go (window/DesktopShare).
    void setInstance(const std::string& socketPath);
    // The display the window is on, as the note beside the socket names it.
    static std::string displayName() { return SdlWindow::displayName(); }
    void setConfigurationPath(const std::string& path) { m_configurationPath = path; }
    // Prints the key map at start.
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Work of another front end (the shell control's commands), done on each idle pass. While
    // it runs the display waits, as during the clock's jump, so that a key cannot start a
    // command inside it; a modal screen it opens gives the display back to the user.
    void setIdleWork(std::function<void()> work) { m_idleWork = std::move(work); }
    // Runs until the window is closed or the emulator is interrupted.
    int run();

    // Runs one command line as a key or a control gives it; a failure is said in one line
    // (and shown in the panel). False when it failed.
    bool runLine(const std::string& line);
    // The paint diagnostics (diagnostics on|off): the areas each repaint covers flash over
    // the phone, the plug-in's rectangle outlined, paints counted, the pixel under the mouse.
    void setDiagnostics(bool on);
    // The session as a script (record-script FILE|stop, --record-script FILE): every key,
    // click and command of the script's language from then on, each after an advance by the
    // virtual time gone by since the last, so that the script mode plays it back to the same
    // screens; written to FILE when it stops or the window closes.
    bool recordScript(const std::string& argument, std::string* error);
    // The log's commands (log clear, log export FILE).
    bool clearLog(std::string* error);
    bool exportLog(const std::string& path, std::string* error);

    // What the window's commands do (WindowCommands): false with *error set when it cannot.
    void jumpToNextTimer();
    void setSpeed(int speed);
    bool setZoom(int zoom, std::string* error);
    bool setPanelShown(bool shown, std::string* error);
    // The numbered screenshot (F12).
    bool screenshot(std::string* error);
    bool windowScreenshot(const std::string& path, std::string* error);
    // FILE, or "stop".
    bool record(const std::string& argument, std::string* error);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void idle();
    void setBusy(bool busy);
    void pumpDisplay();
    void action(WindowAction action);
    void phoneKey(const PhoneKey& key);
    // Runs the commands the panel's frames asked for; whether there were any.
    bool runPanelCommands();
    void updateTitle();
    void startTitleTimer();
    // The next deadline of the phone's timers (the title's is not one), or -1.
    long long nextDeadline();
    // The next few deadlines as the panel lists them: when, how far away, whose timer.
    std::vector<std::string> deadlines();
    std::string zoomText() const;
    SidePanel::State panelState();
    // What the panel shows that can change without a line in the log.
    std::string panelSignature();
    std::vector<SidePanel::State::BudgetRow> budgetRows();

    HomeScreen& m_home;
    SdlWindow& m_window;
    WindowSettings m_settings;
    std::string m_build;
    Recorder* m_recorder { nullptr };
    // A recording started from the panel or a command line.
    std::unique_ptr<Recorder> m_ownRecorder;
    CommandRegistry& m_registry;
    std::unique_ptr<SidePanel> m_panel;
    EventLog* m_log { nullptr };
    std::vector<std::string> m_panelCommands;
    std::string m_lastResult;
    SdlWindow::Overlay overlay() const;
    std::string pixelUnderMouse() const;
    static constexpr int kFlashMs = 250;
    static constexpr size_t kMaxRepaintedAreas = 64;
    bool m_diagnostics { false };
    // Appends a line of the session's script, after the time gone by since the last one.
    void recordLine(const std::string& line);
    bool isScriptLine(const std::string& line) const;
    bool finishScript(std::string* error);
    std::string m_scriptPath;
    std::string m_script;
    long long m_scriptAt { 0 };
    bool m_scripting { false };
    std::vector<QRect> m_repainted;
    unsigned long m_paints { 0 };
    int m_flashTimer { 0 };
    // The configuration as the live plug-in read it, at the activation counted.
    std::vector<ConfigurationRow> m_inEffect;
    unsigned long m_readAtActivation { 0 };
    std::string m_lastLine;
    bool m_lastFailed { false };
    std::string m_socketPath;
    std::string m_instance;
    std::unique_ptr<DesktopShare> m_desktopShare;
    void shareDesktop(int column, int columns);
    void sayShare(int column, int columns);
    std::string m_configurationPath;
    bool m_verbose { false };
    std::function<void()> m_idleWork;
    std::unique_ptr<DescriptorWatch> m_displayWatch;
    std::unique_ptr<DescriptorWatch> m_interruptWatch;
    std::unique_ptr<FileWatch> m_configurationFileWatch;
    std::unique_ptr<DescriptorWatch> m_configurationWatch;
    int m_titleTimer { 0 };
    int m_pumpTimer { 0 };
    bool m_advancing { false };
    // In edit mode, where the joystick has dragged the plug-in to so far.
    bool m_dragging { false };
    QPoint m_dragTo;
    unsigned long m_shown { ~0UL };
    unsigned long m_logShown { ~0UL };
    std::string m_panelShownState;
    bool m_panelFitSaid { false };
    std::string m_title;
};

#endif
