#ifndef NUBESKO_EMU_WINDOWSESSION_H
#define NUBESKO_EMU_WINDOWSESSION_H

#include "screen/DisplaySettings.h"
#include "window/WindowAction.h"

#include <qobject.h>
#include <qpoint.h>

#include <memory>
#include <string>

class Backlight;
class DescriptorWatch;
class HomeScreen;
class Recorder;
class SdlWindow;
struct PhoneKey;

// The window front end: the real clock under the user's control, and the window's commands.
//
// Nothing wakes it while nothing is due: the event loop waits in one poll() on the display
// connection, the QCop sockets, the signal pipe and the next timer. The idle handler (called
// at every loop level, so the settings screen's nested loop keeps the window alive too) draws
// a changed screen and reads what the display library queued meanwhile; the only timer of its
// own is the title's clock, which ticks once a minute of the clock.
//
// The clock: real time, `speed` times as fast; the next-timer command jumps it to the next
// deadline of the phone's timers (the title's runs on real time and is none of them), firing
// what falls due there as a script's advance does.
//
// The idle screen's focus and edit mode are the user's too, through the same HomeScreen calls
// as the script's focus, edit-mode and move: in edit mode the joystick drags the plug-in.
class WindowSession : public QObject
{
public:
    WindowSession(HomeScreen& home, SdlWindow& window, Backlight& backlight, const DisplaySettings& settings,
                  const std::string& build);
    ~WindowSession() override;

    // Records what the panel shows, in real time; the recorder must outlive the session.
    void setRecorder(Recorder* recorder) { m_recorder = recorder; }
    // Runs until the window is closed or the emulator is interrupted.
    int run();

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void idle();
    void pumpDisplay();
    void action(WindowAction action);
    void phoneKey(const PhoneKey& key);
    void jumpToNextTimer();
    void setSpeed(int speed);
    void screenshot();
    void updateTitle();
    void startTitleTimer();
    // The next deadline of the phone's timers (the title's is not one), or -1.
    long long nextDeadline();

    HomeScreen& m_home;
    SdlWindow& m_window;
    Backlight& m_backlight;
    DisplaySettings m_settings;
    std::string m_build;
    Recorder* m_recorder { nullptr };
    std::unique_ptr<DescriptorWatch> m_displayWatch;
    std::unique_ptr<DescriptorWatch> m_interruptWatch;
    int m_titleTimer { 0 };
    int m_pumpTimer { 0 };
    bool m_advancing { false };
    // In edit mode, where the joystick has dragged the plug-in to so far.
    bool m_dragging { false };
    QPoint m_dragTo;
    unsigned long m_shown { ~0UL };
    std::string m_title;
};

#endif
