#ifndef QEVENTLOOP_H
#define QEVENTLOOP_H

#include "qglobal.h"
#include <functional>
#include <vector>

class QObject;
class QEvent;
class QSocketNotifier;
class QEventLoopPrivate;

// The process's event engine: posted events, timers, watched descriptors, the clock and the
// loop levels. QApplication is a thin face over it (enter_loop() is enterLoop()).
//
// Nested loops: every modal dialog and every settings screen runs enterLoop() from inside a
// handler of the loop below it, so loops stack up on the C++ stack and end innermost first.
// A stored pointer or state of "the current loop" may be gone by the time it is used: code
// that starts a loop must not assume that the objects it saw before are still alive when
// enterLoop() returns, and exitLoop() always means the innermost loop, whoever calls it. Timers,
// posted events and QCop messages are served by whichever loop is innermost.
//
// One pass of a loop: deliver the posted events that were queued when the pass began, poll
// the watched descriptors without waiting, fire each timer that is due (each at most once per
// pass, in due order, ties in start order). A pass that found nothing to do is idle: the idle
// handler is called if there is one; otherwise the loop waits (real clock) for the next
// timer, a descriptor or the maximum idle wait, or (virtual clock) moves the clock to the next
// timer. A loop that has nothing at all to wait for warns and returns instead of hanging. The
// wait itself, the only system call here, is QEventLoopUnix's, inside the platform library.
class Q_EXPORT QEventLoop
{
public:
    enum ClockMode { Real, Virtual };

    static QEventLoop* instance();

    // Takes ownership of `event`; delivered by a later pass, dropped if `receiver` is deleted
    // first. Events are delivered in posting order.
    static void postEvent(QObject* receiver, QEvent* event);
    // Delivers at once: the receiver's event filters, then its event(). Returns event()'s result
    // (true when a filter consumed it).
    static bool sendEvent(QObject* receiver, QEvent* event);
    // Delivers the queued events for `receiver` (all receivers when null) of `type` (all types
    // when 0) now.
    static void sendPostedEvents(QObject* receiver = 0, int type = 0);
    // Drops queued events without delivering them.
    static void removePostedEvents(QObject* receiver, int type = 0);

    // For coalescing: whether an event of `type` for `receiver` is queued, and the first such
    // event (still owned by the queue; it may be changed in place).
    bool hasPendingEvent(const QObject* receiver, int type) const;
    QEvent* pendingEvent(const QObject* receiver, int type) const;
    bool hasPendingEvents() const;

    // Runs passes until the matching exitLoop(), or exit(); returns exit()'s code or 0.
    int enterLoop();
    // Ends the innermost running loop after its current pass; ignored when none runs.
    void exitLoop();
    // Ends the loop running at `level` (1 is the outermost): after its current pass when it
    // is the innermost; with loops running above it, those go on, and it ends as soon as they
    // have (a modal dialog closed while a loop its own code started still runs). Ignored when
    // no loop runs at that level.
    void exitLoopAt(int level);
    // Number of loops running; 0 outside any loop.
    int loopLevel() const;
    // The outermost loop: enterLoop() until exit(code), which ends every running level.
    int exec();
    void exit(int code = 0);
    // One pass, never waiting and never calling the idle handler.
    void processEvents();
    // One pass; when it found nothing to do, waits up to `maxWaitMs` real milliseconds for a
    // watched descriptor (on the real clock, no longer than until the next timer), in either
    // clock mode. Never moves the virtual clock and never calls the idle handler: for a caller
    // that waits for something outside the loop (a file to appear) while descriptors keep
    // being served. Returns whether anything was delivered, activated or fired.
    bool processEvents(int maxWaitMs);

    // The clock, in milliseconds. It starts at 0 when the loop is made and never goes back;
    // switching modes continues from the current value, unless the switch says AtZero: then
    // the clock reads 0 from there on, and every timer keeps the time it had left. AtZero is
    // for a program's start (the emulator's script begins at 0.000 however long its setup
    // took); later, it would move the clock back under everything that remembers a time.
    enum class ClockStart { Continue, AtZero };
    void setClockMode(ClockMode mode, ClockStart start = ClockStart::Continue);
    ClockMode clockMode() const;
    long long now() const;
    // Virtual clock only: fires every timer falling due in (now, now + ms] in due order,
    // setting now() to each one's due time as it fires and delivering posted events between
    // ticks; ends with now() at now + ms. Timers already due fire first. May be called from a
    // handler (the emulator's script runner does), even inside a nested loop. Returns the
    // number of timer events fired.
    int advanceClock(long long ms);
    // Due time of the next timer, or -1 when there is none.
    long long nextTimerDue() const;
    // The next `count` timers on the loop's clock, in due order (the RealTime ones left out,
    // as nextTimerDue() leaves them). `object` is the timer's receiver; it is only good until
    // the loop runs again.
    struct TimerDue
    {
        long long due;
        int interval;
        const QObject* object;
    };
    std::vector<TimerDue> upcomingTimers(size_t count) const;
    // Real clock only: from now on the clock runs `factor` (at least 1) times as fast as real
    // time, and idle waits for a timer shrink to match; 1, the default, is real time. The clock
    // continues from its current value; a switch to the virtual clock and back keeps the factor.
    void setClockSpeed(int factor);
    int clockSpeed() const;

    // Called by the innermost running loop on each idle pass. An empty function removes it.
    void setIdleHandler(std::function<void()> handler);
    // Longest real-clock wait of an idle pass, in ms; -1 (the default) waits for the next timer
    // or descriptor only.
    void setMaxIdleWait(int ms);

    // Object timers (QObject::startTimer): a QTimerEvent every `interval` ms until killed.
    // A LoopClock timer runs on now()'s clock, virtual or real. A RealTime timer runs on real
    // elapsed time in either mode, at real speed: for waits that concern the system, not the
    // program's time (a pause before retrying what the system refused). The virtual clock
    // never jumps to one; every wait of the loop, processEvents(maxWaitMs) included, ends
    // when one is due, and a pass fires it. nextTimerDue() and advanceClock()'s count leave
    // them out.
    enum class TimerClock { LoopClock, RealTime };
    int registerTimer(QObject* object, int interval, TimerClock clock = TimerClock::LoopClock);
    bool unregisterTimer(int id);
    void unregisterTimers(QObject* object);
    // Interval of timer `id`, or -1 when there is no such timer.
    int timerInterval(int id) const;

    void registerSocketNotifier(QSocketNotifier* notifier);
    void unregisterSocketNotifier(QSocketNotifier* notifier);

private:
    friend class QObject;
    friend class QCallGate;
    QEventLoop();
    ~QEventLoop();
    QEventLoop(const QEventLoop&) = delete;
    QEventLoop& operator=(const QEventLoop&) = delete;

    // Forgets everything that refers to `object`; called by ~QObject.
    void objectDestroyed(QObject* object);
    // Drops `parent`'s queued ChildInserted events for `child`.
    void removeChildEvents(QObject* parent, QObject* child);
    void postDeferredDelete(QObject* object);

    QEventLoopPrivate* m_d;
};

#endif
