// Posted events, nested loops, the idle hook, the virtual clock's jumps and socket notifiers.

#include "testobjects.h"

#include "messagecapture.h"
#include "signalspy.h"

#include <qevent.h>
#include <qeventloop.h>
#include <qsocketnotifier.h>
#include <qtimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Records the custom events it receives; the event value identifies each one.
class Sink : public QObject
{
public:
    // With a log, several sinks write into one vector and the order across receivers shows;
    // without one, the sink fills m_own. The vector is borrowed and must live as long as events
    // can still arrive.
    explicit Sink(std::vector<int>* log = nullptr) : m_log(log) {}
    bool event(QEvent* e) override
    {
        // Lower types are the toolkit's own events and are not QCustomEvent objects, so the cast
        // below would be invalid for them.
        if (e->type() < QEvent::User)
            return QObject::event(e);
        // The number travels in the data pointer itself: nothing is allocated for it, and the
        // pointer must not be dereferenced.
        const int value = int(reinterpret_cast<intptr_t>(static_cast<QCustomEvent*>(e)->data()));
        (m_log ? *m_log : m_own).push_back(value);
        // Runs after the value is recorded, so events that the hook delivers in a nested pass
        // appear behind this one in the log.
        if (m_onEvent)
            m_onEvent(value);
        return true;
    }
    std::vector<int>* m_log;
    std::vector<int> m_own;
    std::function<void(int)> m_onEvent;
};

// Puts the clock back to real speed however the test ends.
struct TearDownSpeed
{
    QEventLoop* loop;
    // The fixture does not reset the speed, so without this a test that raised it would leave
    // later real-clock tests running fast. As a local object it also runs when an ASSERT returns
    // early.
    ~TearDownSpeed() { loop->setClockSpeed(1); }
};

// The event is allocated on the heap because postEvent() takes ownership and the queue frees it
// after delivery or removal.
QCustomEvent* custom(int value, int type = QEvent::User)
{
    return new QCustomEvent(QEvent::Type(type), reinterpret_cast<void*>(intptr_t(value)));
}

// All tests share the one loop of the process, so its clock mode, idle handler and wait limit are
// set before and after each test. The clock's value is not reset, which is why tests measure from
// a start taken with now().
class EventLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop->setClockMode(QEventLoop::Virtual);
        loop->setIdleHandler({});
        loop->setMaxIdleWait(-1);
    }
    void TearDown() override
    {
        loop->setIdleHandler({});
        loop->setMaxIdleWait(-1);
        loop->setClockMode(QEventLoop::Virtual);
        // Empties the queue, so that an event left by this test cannot be delivered during the
        // next one.
        QEventLoop::sendPostedEvents();
    }
    QEventLoop* loop { QEventLoop::instance() };
};

TEST_F(EventLoopTest, PostedEventsArriveInOrderFromTheLoopNotBefore)
{
    Sink a, b;
    std::vector<int> log;
    // One log for both receivers shows the order of the whole queue, not just the order within
    // each receiver.
    a.m_log = b.m_log = &log;
    QEventLoop::postEvent(&a, custom(1));
    QEventLoop::postEvent(&b, custom(2));
    QEventLoop::postEvent(&a, custom(3));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(loop->hasPendingEvents());
    loop->processEvents();
    EXPECT_EQ(log, (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE(loop->hasPendingEvents());
}

TEST_F(EventLoopTest, EventsPostedDuringDeliveryWaitForTheNextPass)
{
    Sink s;
    // Each delivery up to 2 posts the next number. A pass takes only what was queued when it
    // began, so three passes deliver 1, 2 and 3 in turn; otherwise a handler that keeps posting
    // could hold a pass forever.
    s.m_onEvent = [&](int v) { if (v < 3) QEventLoop::postEvent(&s, custom(v + 1)); };
    QEventLoop::postEvent(&s, custom(1));
    loop->processEvents();
    EXPECT_EQ(s.m_own, (std::vector<int> { 1 }));
    loop->processEvents();
    loop->processEvents();
    EXPECT_EQ(s.m_own, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(EventLoopTest, EventsForADeletedReceiverAreDropped)
{
    // On the heap, so that it can be destroyed while its event is still in the queue.
    Sink* gone = new Sink;
    Sink kept;
    QEventLoop::postEvent(gone, custom(1));
    QEventLoop::postEvent(&kept, custom(2));
    delete gone;   // under ASan: the queued event is freed, never delivered
    loop->processEvents();
    EXPECT_EQ(kept.m_own, (std::vector<int> { 2 }));
}

TEST_F(EventLoopTest, SendPostedEventsByReceiverAndType)
{
    Sink a, b;
    QEventLoop::postEvent(&a, custom(1, QEvent::User));
    QEventLoop::postEvent(&a, custom(2, QEvent::User + 1));
    QEventLoop::postEvent(&b, custom(3, QEvent::User));
    // Delivers at once, without the loop. The filter lets 2 overtake the earlier 1, which stays
    // queued; the call without a type then takes the rest for this receiver, and the call without
    // arguments empties the queue.
    QEventLoop::sendPostedEvents(&a, QEvent::User + 1);
    EXPECT_EQ(a.m_own, (std::vector<int> { 2 }));
    QEventLoop::sendPostedEvents(&a);
    EXPECT_EQ(a.m_own, (std::vector<int> { 2, 1 }));
    EXPECT_TRUE(b.m_own.empty());
    QEventLoop::sendPostedEvents();
    EXPECT_EQ(b.m_own, (std::vector<int> { 3 }));
}

TEST_F(EventLoopTest, HandlersMayDropOrDeliverTheEventsQueuedBehindTheirOwn)
{
    // 1 deletes the receiver of 2, the very next entry; 3 runs a nested pass that delivers 4.
    std::vector<int> log;
    Sink a(&log), c(&log);
    Sink* b = new Sink(&log);
    a.m_onEvent = [&](int value) {
        if (value == 1) {
            // Removes event 2 while the outer pass is still walking the queue, so the pass must
            // not hold on to a pointer to the next entry.
            delete b;
            b = nullptr;
        }
    };
    // The nested pass takes 4 from the queue while 3 is still being handled. When the outer pass
    // resumes, it must find 4 gone and not deliver it again.
    c.m_onEvent = [&](int) { loop->processEvents(); };
    QEventLoop::postEvent(&a, custom(1));
    QEventLoop::postEvent(b, custom(2));
    QEventLoop::postEvent(&c, custom(3));
    QEventLoop::postEvent(&a, custom(4));
    loop->processEvents();
    EXPECT_EQ(log, (std::vector<int> { 1, 3, 4 }));
    // A further pass adds nothing: neither the dropped nor the nested event was left in the queue.
    loop->processEvents();
    EXPECT_EQ(log, (std::vector<int> { 1, 3, 4 }));
}

TEST_F(EventLoopTest, PendingEventsCanBeFoundAndCoalesced)
{
    Sink s;
    EXPECT_FALSE(loop->hasPendingEvent(&s, QEvent::User));
    QEventLoop::postEvent(&s, custom(1));
    ASSERT_TRUE(loop->hasPendingEvent(&s, QEvent::User));
    // Coalescing in place: change the queued event instead of posting another.
    static_cast<QCustomEvent*>(loop->pendingEvent(&s, QEvent::User))->setData(reinterpret_cast<void*>(intptr_t(9)));
    // 9 arrives in place of 1, because pendingEvent() gives out the queued event itself and not a
    // copy. The queue still owns it, so the pointer must not be used after delivery.
    loop->processEvents();
    EXPECT_EQ(s.m_own, (std::vector<int> { 9 }));

    QEventLoop::postEvent(&s, custom(5));
    QEventLoop::removePostedEvents(&s, QEvent::User);
    loop->processEvents();
    EXPECT_EQ(s.m_own, (std::vector<int> { 9 }));
}

TEST_F(EventLoopTest, NestedLoopRunsTimersAndExitLoopEndsOnlyTheInnermost)
{
    std::vector<std::string> log;
    QTimer opener, ticker, closer;
    Receiver onOpen, onTick, onClose;
    int levelInNested = 0;
    onOpen.m_hook = [&] {
        log.push_back("open");
        // The ticker is due 100, 200 and 300 ms after this point and the closer at 350, which
        // gives exactly three ticks before the nested loop ends.
        ticker.start(100);
        closer.start(350, true);
        // The slot stays here, with the outer loop suspended beneath it, until the closer calls
        // exitLoop(). The opener is single-shot, so it does not fire again meanwhile.
        const int result = loop->enterLoop();
        log.push_back("closed:" + std::to_string(result));
        ticker.stop();
        loop->exitLoop();   // now ends the outer loop
    };
    onTick.m_hook = [&] { log.push_back("tick"); levelInNested = loop->loopLevel(); };
    onClose.m_hook = [&] { log.push_back("close"); loop->exitLoop(); };
    QObject::connect(&opener, SIGNAL(timeout()), &onOpen, SLOT(onPing()));
    QObject::connect(&ticker, SIGNAL(timeout()), &onTick, SLOT(onPing()));
    QObject::connect(&closer, SIGNAL(timeout()), &onClose, SLOT(onPing()));
    opener.start(10, true);

    EXPECT_EQ(loop->loopLevel(), 0);
    EXPECT_EQ(loop->enterLoop(), 0);
    EXPECT_EQ(loop->loopLevel(), 0);
    // Level 1 is the loop entered by the test and level 2 the one entered in the opener's slot;
    // outside both it is 0.
    EXPECT_EQ(levelInNested, 2);
    EXPECT_EQ(log, (std::vector<std::string> { "open", "tick", "tick", "tick", "close", "closed:0" }));
}

TEST_F(EventLoopTest, ExitEndsEveryLevelWithItsCode)
{
    QTimer opener, quitter;
    Receiver onOpen, onQuit;
    bool returnedFromNested = false;
    // The flag is set only if the nested enterLoop() returns, which shows that exit() unwinds
    // through the slot and does not just stop the outermost loop.
    onOpen.m_hook = [&] { quitter.start(5, true); loop->enterLoop(); returnedFromNested = true; };
    onQuit.m_hook = [&] { loop->exit(3); };
    QObject::connect(&opener, SIGNAL(timeout()), &onOpen, SLOT(onPing()));
    QObject::connect(&quitter, SIGNAL(timeout()), &onQuit, SLOT(onPing()));
    opener.start(5, true);
    // exit(3) is called at level 2. The nested loop ends first, the opener's slot finishes, and
    // then exec() returns the 3.
    EXPECT_EQ(loop->exec(), 3);
    EXPECT_TRUE(returnedFromNested);
    EXPECT_EQ(loop->loopLevel(), 0);

    // exit() outside a loop is ignored, and a finished exec() leaves no state behind.
    loop->exit(9);
    QTimer::singleShot(5, &onQuit, SLOT(onPing()));
    // The 3 comes from the timer's slot. Had the earlier exit(9) been remembered, this call could
    // have returned 9 without running the timer.
    EXPECT_EQ(loop->exec(), 3);
}

TEST_F(EventLoopTest, VirtualLoopJumpsToTheNextTimerWithoutWaiting)
{
    const long long start = loop->now();
    QTimer timer;
    Receiver r;
    r.m_hook = [&] { loop->exitLoop(); };
    QObject::connect(&timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer.start(60 * 60000, true);
    loop->enterLoop();
    // Equality holds because the virtual clock lands exactly on the due time, 3,600,000 ms ahead,
    // however little real time passes.
    EXPECT_EQ(loop->now() - start, 60LL * 60000);
}

TEST_F(EventLoopTest, LoopWithNothingToWaitForWarnsOnceAndReturns)
{
    MessageCapture capture;
    // There is no timer, notifier, posted event or idle handler, so a wait here could not end. The
    // loop returns 0 with one warning, and the same must hold below on the real clock, where it
    // would block.
    EXPECT_EQ(loop->enterLoop(), 0);
    ASSERT_EQ(capture.count(), 1);
    EXPECT_TRUE(capture.contains("nothing to wait for"));

    capture.clear();
    loop->setClockMode(QEventLoop::Real);
    EXPECT_EQ(loop->enterLoop(), 0);
    EXPECT_EQ(capture.count(), 1);
}

TEST_F(EventLoopTest, IdleHandlerRunsInTheInnermostLoop)
{
    std::vector<int> levels;
    int step = 0;
    loop->setIdleHandler([&] {
        levels.push_back(loop->loopLevel());
        ++step;
        // The handler is entered again from inside itself. Calls 1 and 2 run at level 1, calls 3
        // and 4 in the nested loop at level 2; call 4 ends that loop, and call 5 ends the outer
        // one at level 1.
        if (step == 2)
            loop->enterLoop();   // like a script command that opens a modal screen
        else if (step == 4 || step == 5)
            loop->exitLoop();
    });
    loop->enterLoop();
    EXPECT_EQ(levels, (std::vector<int> { 1, 1, 2, 2, 1 }));
}

TEST_F(EventLoopTest, IdleHandlerWaitsForPostedEventsAndDueTimers)
{
    Sink s;
    QTimer timer;
    SignalSpy fired(&timer, SIGNAL(timeout()));
    std::vector<std::string> log;
    loop->setIdleHandler([&] {
        log.push_back("idle:" + std::to_string(s.m_own.size()) + ":" + std::to_string(fired.count()));
        // The first call queues an event and a timer of 0 ms. Both must be served before the
        // handler runs again, so the second entry reads 1 and 1.
        if (log.size() == 1) {
            QEventLoop::postEvent(&s, custom(1));
            timer.start(0, true);
        } else {
            loop->exitLoop();
        }
    });
    loop->enterLoop();
    EXPECT_EQ(log, (std::vector<std::string> { "idle:0:0", "idle:1:1" }));
}

TEST_F(EventLoopTest, AdvanceClockDeliversPostedEventsBetweenTicks)
{
    std::vector<int> log;
    Sink s(&log);
    QTimer timer;
    Receiver r;
    int tick = 0;
    // Timer ticks are logged as negative numbers and the events they post as positive ones, which
    // makes the interleaving visible.
    r.m_hook = [&] { ++tick; log.push_back(-tick); QEventLoop::postEvent(&s, custom(tick)); };
    QObject::connect(&timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer.start(10);
    loop->advanceClock(30);
    // The 30 ms contain ticks at 10, 20 and 30. The queue is emptied after each of them; a jump
    // that fired all timers first would log -1, -2, -3, 1, 2, 3.
    EXPECT_EQ(log, (std::vector<int> { -1, 1, -2, 2, -3, 3 }));
}

TEST_F(EventLoopTest, AdvanceClockFromInsideANestedLoop)
{
    // The emulator's script runner advances the clock from the idle handler, also while a
    // modal loop runs.
    const long long start = loop->now();
    QTimer ticker;
    SignalSpy ticks(&ticker, SIGNAL(timeout()));
    ticker.start(1000);
    int step = 0;
    loop->setIdleHandler([&] {
        // The counter moves on before the case runs, so the nested loop opened in case 0 sees case
        // 1 and then the default. The default ends that nested loop, and case 0 resumes to end the
        // outer one.
        switch (step++) {
        case 0: loop->enterLoop(); loop->exitLoop(); break;
        case 1: loop->advanceClock(5000); break;
        default: loop->exitLoop(); break;
        }
    });
    loop->enterLoop();
    // A period of 1000 ms fits five times into the 5000, even though the clock is advanced from a
    // handler two loops deep.
    EXPECT_EQ(ticks.count(), 5);
    // The exact match also shows that the loops did not jump to the next tick by themselves while
    // an idle handler was set.
    EXPECT_EQ(loop->now() - start, 5000);
}

TEST_F(EventLoopTest, ClockNeverGoesBackAcrossModeSwitches)
{
    // Moves the virtual clock ahead of real time, so that the switch has to carry the value over
    // instead of starting from the system's clock.
    loop->advanceClock(123456);
    const long long t = loop->now();
    loop->setClockMode(QEventLoop::Real);
    EXPECT_GE(loop->now(), t);
    loop->setClockMode(QEventLoop::Virtual);
    EXPECT_GE(loop->now(), t);
}

// The emulator starts a script's clock at zero, however long its start-up took on the real
// clock; a timer started before keeps what it had left.
TEST_F(EventLoopTest, ClockStartsAtZeroWhenTheSwitchSaysSo)
{
    loop->setClockMode(QEventLoop::Real);
    QTimer timer;
    timer.start(5000, true);
    // Read after the start, so that the timer is due at most 5000 ms after it (read before,
    // a millisecond could pass between the two and leave 4999 below).
    const long long before = loop->now();
    const auto realStart = std::chrono::steady_clock::now();
    while (loop->now() < before + 2 && std::chrono::steady_clock::now() - realStart < std::chrono::seconds(5))
        ::usleep(500);
    ASSERT_GE(loop->now(), before + 2);

    loop->setClockMode(QEventLoop::Virtual, QEventLoop::ClockStart::AtZero);
    EXPECT_EQ(loop->now(), 0);
    const long long left = loop->nextTimerDue();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 4998);
    EXPECT_EQ(loop->advanceClock(left - 1), 0);
    EXPECT_EQ(loop->advanceClock(1), 1);

    // Virtual to virtual: exact.
    loop->advanceClock(123456);
    timer.start(300, true);
    loop->setClockMode(QEventLoop::Virtual, QEventLoop::ClockStart::AtZero);
    EXPECT_EQ(loop->now(), 0);
    EXPECT_EQ(loop->nextTimerDue(), 300);
}

// The timers to come, as a workbench lists them: in due order (ties in the order they were
// started), the real-time ones left out, no more than asked for, each with its receiver.
TEST_F(EventLoopTest, UpcomingTimersInDueOrderWithoutTheRealTimeOnes)
{
    QObject hourly, minutely, alsoMinutely, system;
    const long long now = loop->now();
    const int ids[] = { loop->registerTimer(&hourly, 3600000), loop->registerTimer(&minutely, 60000),
                        loop->registerTimer(&alsoMinutely, 60000),
                        loop->registerTimer(&system, 10, QEventLoop::TimerClock::RealTime) };
    const auto upcoming = loop->upcomingTimers(10);
    ASSERT_EQ(upcoming.size(), 3u);
    EXPECT_EQ(upcoming[0].object, &minutely);
    EXPECT_EQ(upcoming[1].object, &alsoMinutely);
    EXPECT_EQ(upcoming[2].object, &hourly);
    EXPECT_EQ(upcoming[0].due, now + 60000);
    EXPECT_EQ(upcoming[2].due, now + 3600000);
    EXPECT_EQ(upcoming[2].interval, 3600000);
    EXPECT_EQ(upcoming[0].due, loop->nextTimerDue());
    EXPECT_EQ(loop->upcomingTimers(1).size(), 1u);
    EXPECT_TRUE(loop->upcomingTimers(0).empty());
    // After a tick the minute timers come round again, still before the hour.
    loop->advanceClock(60000);
    EXPECT_EQ(loop->upcomingTimers(3)[1].due, now + 120000);
    for (int id : ids)
        loop->unregisterTimer(id);
    EXPECT_TRUE(loop->upcomingTimers(10).empty());
}

// A pause that concerns the system (retrying what it refused) runs on real time while the
// virtual clock stands still, and ends a wait that serves descriptors.
// Timers that all fell due while the loop was busy fire in the order they fell due, not in
// the order they were started, on the real clock as on the virtual one; and each once.
TEST_F(EventLoopTest, OverdueTimersFireInDueOrder)
{
    struct Ticker : QObject {
        std::vector<int> ticks;
        void timerEvent(QTimerEvent* e) override { ticks.push_back(e->timerId()); }
    };
    const struct {
        const char* name;
        QEventLoop::ClockMode mode;
        QEventLoop::TimerClock clock;
    } rows[] = {
        { "loop timers, real clock", QEventLoop::Real, QEventLoop::TimerClock::LoopClock },
        { "real-time timers", QEventLoop::Virtual, QEventLoop::TimerClock::RealTime },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        loop->setClockMode(row.mode);
        Ticker ticker;
        // Started longest first: start order is the reverse of due order.
        const int late = loop->registerTimer(&ticker, 90, row.clock);
        const int middle = loop->registerTimer(&ticker, 60, row.clock);
        const int early = loop->registerTimer(&ticker, 30, row.clock);
        // Busy past all three, without serving the loop.
        const auto busyStart = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - busyStart < std::chrono::milliseconds(120))
            usleep(5000);
        loop->processEvents(0);
        EXPECT_EQ(ticker.ticks, (std::vector<int> { early, middle, late }));
        for (int id : { early, middle, late })
            EXPECT_TRUE(loop->unregisterTimer(id));
    }
}

// A pause that concerns the system (retrying what it refused) runs on real time while the
// virtual clock stands still, and ends a wait that serves descriptors.
TEST_F(EventLoopTest, RealTimeTimerFiresOnRealTimeWhileTheVirtualClockStandsStill)
{
    struct Ticker : QObject {
        std::vector<int> ticks;
        std::function<void()> hook;
        void timerEvent(QTimerEvent* e) override
        {
            // Keeps the id and not just a count, so the test can tell that the tick belongs to the
            // timer it registered.
            ticks.push_back(e->timerId());
            if (hook)
                hook();
        }
    } ticker;
    const long long start = loop->now();
    const int id = loop->registerTimer(&ticker, 40, QEventLoop::TimerClock::RealTime);
    ASSERT_GT(id, 0);
    // -1 means that no timer is waiting on the virtual clock: the real-time one is left out, so
    // the loop cannot jump to it.
    EXPECT_EQ(loop->nextTimerDue(), -1);
    EXPECT_EQ(loop->timerInterval(id), 40);

    // An hour of virtual time is not 40 real milliseconds.
    EXPECT_EQ(loop->advanceClock(3600000), 0);
    EXPECT_TRUE(ticker.ticks.empty());

    const long long clock = loop->now();
    const auto realStart = std::chrono::steady_clock::now();
    // A pass may end without a tick, so it is repeated for up to 10 s. Its own wait of 60 s is far
    // longer than the timer's 40 ms, so a pass that ignored the timer would show in the elapsed
    // time.
    while (ticker.ticks.empty() && std::chrono::steady_clock::now() - realStart < std::chrono::seconds(10))
        loop->processEvents(60000);
    const auto real = std::chrono::steady_clock::now() - realStart;
    ASSERT_EQ(ticker.ticks, std::vector<int> { id });
    EXPECT_GE(real, std::chrono::milliseconds(35));
    EXPECT_LT(real, std::chrono::seconds(10));   // the 60 s wait ended for the timer
    EXPECT_EQ(loop->now(), clock);
    EXPECT_EQ(clock, start + 3600000);

    // An idle loop on the virtual clock with only this timer waits for it instead of leaving.
    MessageCapture capture;
    // The timer repeats, so its second tick ends the loop entered below; without this hook the
    // loop would keep waiting for further ticks.
    ticker.hook = [&] { loop->exitLoop(); };
    loop->enterLoop();
    // The missing warning shows that a real-time timer counts as something to wait for.
    EXPECT_EQ(capture.count(), 0);
    EXPECT_EQ(ticker.ticks.size(), 2u);
    EXPECT_EQ(loop->now(), clock);
    EXPECT_TRUE(loop->unregisterTimer(id));
}

TEST_F(EventLoopTest, FasterRealClockShortensTheWaitForATimer)
{
    loop->setClockMode(QEventLoop::Real);
    loop->setClockSpeed(1000);
    TearDownSpeed restore { loop };
    const long long start = loop->now();
    QTimer timer;
    Receiver r;
    r.m_hook = [&] { loop->exitLoop(); };
    QObject::connect(&timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer.start(20000, true);
    const auto realStart = std::chrono::steady_clock::now();
    loop->enterLoop();
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_EQ(r.m_calls, 1);
    EXPECT_GE(loop->now() - start, 20000);
    // 20 ms of real time at this speed; at real speed the wait would be 20 s.
    EXPECT_LT(real, std::chrono::seconds(5));

    // A change of speed continues from the clock's value, in both directions.
    const long long before = loop->now();
    loop->setClockSpeed(1);
    // The speed drops from 1000 to 1. A clock worked out afresh as elapsed real time multiplied by
    // the new speed would fall back here, so the value reached so far must be kept as the new
    // base.
    EXPECT_GE(loop->now(), before);
    EXPECT_LT(loop->now(), before + 1000);
    EXPECT_EQ(loop->clockSpeed(), 1);
}

// Gives each test a pipe of its own. Notifiers are locals of the test body and are gone before
// TearDown() closes the descriptors, so the loop does not watch a closed one.
class PipeTest : public EventLoopTest
{
protected:
    void SetUp() override
    {
        EventLoopTest::SetUp();
        ASSERT_EQ(::pipe(fds), 0);
    }
    void TearDown() override
    {
        ::close(fds[0]);
        ::close(fds[1]);
        EventLoopTest::TearDown();
    }
    // -1 is not a valid descriptor: if pipe() fails, close() in TearDown() just returns an error
    // and hits no other open file.
    int fds[2] { -1, -1 };
};

TEST_F(PipeTest, ReadNotifierFiresWhenDataIsWaiting)
{
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    SignalSpy spy(&notifier, SIGNAL(activated(int)));
    // With an empty pipe the read end is not ready, so the pass must return without a signal.
    loop->processEvents();
    EXPECT_EQ(spy.count(), 0);

    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    loop->processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.arg<int>(0, 0), fds[0]);

    // The byte stays unread throughout, so the missing signal is due to the disabled notifier and
    // not to an empty pipe.
    notifier.setEnabled(false);
    loop->processEvents();
    EXPECT_EQ(spy.count(), 1);
    notifier.setEnabled(true);
    loop->processEvents();
    EXPECT_EQ(spy.count(), 2);   // level-triggered: still unread
}

TEST_F(PipeTest, RealClockLoopWakesForADescriptor)
{
    loop->setClockMode(QEventLoop::Real);
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    Receiver r;
    // Takes the byte out of the pipe, since a notifier keeps firing while data is waiting, then
    // ends the loop.
    r.m_hook = [&] { char c; (void)::read(fds[0], &c, 1); loop->exitLoop(); };
    QObject::connect(&notifier, SIGNAL(activated(int)), &r, SLOT(onPing()));
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    // No timer is running here, so only the descriptor can bring the loop to its end.
    loop->enterLoop();
    EXPECT_EQ(r.m_calls, 1);
}

TEST_F(PipeTest, WaitingPassServesDescriptorsWithoutMovingTheVirtualClock)
{
    QTimer timer;
    SignalSpy fired(&timer, SIGNAL(timeout()));
    timer.start(1000, true);
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    SignalSpy activated(&notifier, SIGNAL(activated(int)));
    const long long start = loop->now();

    // Nothing ready: the wait runs out, the clock and the timer stay where they were.
    const auto realStart = std::chrono::steady_clock::now();
    // The argument is a limit in real milliseconds. The result is false because nothing was
    // served; the timer due in 1000 virtual ms neither fires nor shortens the wait.
    EXPECT_FALSE(loop->processEvents(30));
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(25));
    EXPECT_EQ(loop->now(), start);
    EXPECT_EQ(fired.count(), 0);

    // A descriptor that becomes ready ends the wait and is served.
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    // 60000 is only the upper limit: the byte already in the pipe ends the wait at once, and the
    // result is true because a notifier was served.
    EXPECT_TRUE(loop->processEvents(60000));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(loop->now(), start);
    EXPECT_EQ(fired.count(), 0);
}

TEST_F(PipeTest, PollThatFailsWarnsOnceAndDoesNotSpin)
{
    // poll() refuses to watch more descriptors than the process may have open (EINVAL).
    loop->setClockMode(QEventLoop::Real);
    // The three notifiers share one descriptor but are watched as three entries, which is what
    // exceeds the limit of 2 set below.
    QSocketNotifier first(fds[0], QSocketNotifier::Read);
    QSocketNotifier second(fds[0], QSocketNotifier::Read);
    QSocketNotifier third(fds[0], QSocketNotifier::Read);
    int idlePasses = 0;
    loop->setIdleHandler([&] {
        // Ends the loop on the fifth pass, so four passes go through the failing poll(). Without a
        // handler that counts, the loop would have no way out.
        if (++idlePasses == 5)
            loop->exitLoop();
    });
    MessageCapture capture;
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be restored without privileges.
    // Descriptors already open stay usable, but new ones cannot be opened until then.
    small.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    const auto start = std::chrono::steady_clock::now();
    loop->enterLoop();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::setrlimit(RLIMIT_NOFILE, &old);

    // Four failed polls give a single warning, so a lasting failure does not flood the log.
    EXPECT_EQ(capture.count(), 1);
    EXPECT_TRUE(capture.contains("cannot watch 3 descriptors"));
    // Each of the four idle passes that did not end the loop slept in place of the wait.
    EXPECT_GE(elapsed, std::chrono::milliseconds(40));
}

TEST_F(PipeTest, NotifierDeletedByAnotherNotifiersSlotIsNotActivated)
{
    QSocketNotifier first(fds[0], QSocketNotifier::Read);
    QSocketNotifier* second = new QSocketNotifier(fds[0], QSocketNotifier::Read);
    Receiver r;
    // Both notifiers are ready in the same pass when this slot deletes the second. The loop must
    // check that a notifier still exists before activating it, or it would use freed memory.
    r.m_hook = [&] { delete second; second = nullptr; };
    QObject::connect(&first, SIGNAL(activated(int)), &r, SLOT(onPing()));
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    loop->processEvents();
    EXPECT_EQ(r.m_calls, 1);
    EXPECT_EQ(second, nullptr);
}

} // namespace
