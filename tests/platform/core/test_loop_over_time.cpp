// The event loop over time: a timer that fell behind on the real clock, a handler that keeps
// posting to itself, and when a deferred deletion is done while loops nest.

#include <qevent.h>
#include <qeventloop.h>
#include <qobject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

QEventLoop* loop()
{
    return QEventLoop::instance();
}

class LoopOverTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop()->setClockMode(QEventLoop::Virtual);
        loop()->setIdleHandler({});
    }
    void TearDown() override
    {
        loop()->setIdleHandler({});
        loop()->setClockMode(QEventLoop::Virtual);
        QEventLoop::sendPostedEvents();
    }
};

// Keeps the thread busy, without serving the loop, until `clock` (the loop's clock, or steady
// milliseconds for real-time timers) reads at least `until`.
void busyUntil(const std::function<long long()>& clock, long long until)
{
    while (clock() < until)
        usleep(2000);
}

long long steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Ticker : QObject
{
    int ticks { 0 };
    long long lastTickAt { -1 };
    void timerEvent(QTimerEvent*) override
    {
        ++ticks;
        lastTickAt = loop()->now();
    }
};

// A timer that missed several periods while the program was busy ticks once and then keeps
// its period from now: a burst of the missed ticks would run a clock's refresh five times in
// a row after every stall. Both timers that run on real time skip so: the loop's own on the
// real clock, and the real-time ones on either clock.
TEST_F(LoopOverTimeTest, TimerThatFellBehindTicksOnceNotInABurst)
{
    const int interval = 100;
    const struct {
        const char* name;
        QEventLoop::ClockMode mode;
        QEventLoop::TimerClock clock;
    } rows[] = {
        { "loop timer on the real clock", QEventLoop::Real, QEventLoop::TimerClock::LoopClock },
        { "real-time timer on the virtual clock", QEventLoop::Virtual, QEventLoop::TimerClock::RealTime },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        loop()->setClockMode(row.mode);
        Ticker ticker;
        const bool realTime = row.clock == QEventLoop::TimerClock::RealTime;
        const std::function<long long()> clock = realTime ? std::function<long long()>(steadyMs)
                                                          : [] { return loop()->now(); };
        const long long started = clock();
        const int id = loop()->registerTimer(&ticker, interval, row.clock);
        busyUntil(clock, started + interval * 5 / 2);   // two periods and a half missed
        const long long before = clock();
        loop()->processEvents(0);
        EXPECT_EQ(ticker.ticks, 1);
        // The next pass follows at once: nothing may be due again yet.
        loop()->processEvents(0);
        EXPECT_EQ(ticker.ticks, 1) << "the missed periods fired as a burst";
        if (!realTime) {
            EXPECT_GT(loop()->nextTimerDue(), before) << "the next tick is still in the past";
        }
        EXPECT_TRUE(loop()->unregisterTimer(id));
    }
}

// Late by less than a period, a timer keeps its phase: the next tick is one period after
// the one it was late for, not one period after it finally ran, so that a minute timer started
// on the minute stays on the minute however busy the loop was.
TEST_F(LoopOverTimeTest, TimerLateByLessThanAPeriodKeepsItsPhase)
{
    const int interval = 300;
    loop()->setClockMode(QEventLoop::Real);
    Ticker ticker;
    const int id = loop()->registerTimer(&ticker, interval);
    const long long due = loop()->nextTimerDue();
    ASSERT_GE(due, 0);
    busyUntil([] { return loop()->now(); }, due + interval / 5);
    loop()->processEvents(0);
    ASSERT_EQ(ticker.ticks, 1);
    if (ticker.lastTickAt >= due + interval) {
        loop()->unregisterTimer(id);
        GTEST_SKIP() << "the machine stalled for a whole period; the phase cannot be told";
    }
    EXPECT_EQ(loop()->nextTimerDue(), due + interval);
    EXPECT_TRUE(loop()->unregisterTimer(id));
}

// Posts to itself on every event, up to a cap that only a loop which never ends its pass
// reaches (so that such a mistake fails here instead of hanging the test).
class SelfPoster : public QObject
{
public:
    static constexpr int cap = 2000000;
    int events { 0 };
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (++events < cap)
            QEventLoop::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};

// A handler that posts to itself gets one event per pass: timers still fire, and the loop
// still ends when asked, on the real clock as in a virtual advance.
TEST_F(LoopOverTimeTest, HandlerThatPostsToItselfDoesNotHoldAPass)
{
    struct Ender : QObject
    {
        int ticks { 0 };
        void timerEvent(QTimerEvent*) override
        {
            ++ticks;
            loop()->exitLoop();
        }
    };
    {
        SCOPED_TRACE("a running loop on the real clock");
        loop()->setClockMode(QEventLoop::Real);
        SelfPoster poster;
        Ender ender;
        const int id = ender.startTimer(20);
        QEventLoop::postEvent(&poster, new QEvent(QEvent::User));
        loop()->enterLoop();
        ender.killTimer(id);
        EXPECT_EQ(ender.ticks, 1);
        EXPECT_LT(poster.events, SelfPoster::cap) << "the posted events were served until none was left";
        EXPECT_GT(poster.events, 1);
    }
    {
        SCOPED_TRACE("an advance of the virtual clock");
        loop()->setClockMode(QEventLoop::Virtual);
        SelfPoster poster;
        Ticker ticker;
        const int id = ticker.startTimer(10);
        QEventLoop::postEvent(&poster, new QEvent(QEvent::User));
        EXPECT_EQ(loop()->advanceClock(100), 10);
        ticker.killTimer(id);
        EXPECT_EQ(ticker.ticks, 10);
        EXPECT_LT(poster.events, 100) << "one step of the advance served more than one pass's events";
        QEventLoop::removePostedEvents(&poster);
    }
    {
        // Two, so that each one's new event lands behind the other's queued one, where a walk
        // of the queue that ignored when an event was posted would reach it.
        SCOPED_TRACE("one pass");
        SelfPoster first, second;
        QEventLoop::postEvent(&first, new QEvent(QEvent::User));
        QEventLoop::postEvent(&second, new QEvent(QEvent::User));
        loop()->processEvents();
        EXPECT_EQ(first.events, 1);
        EXPECT_EQ(second.events, 1);
        QEventLoop::removePostedEvents(&first);
        QEventLoop::removePostedEvents(&second);
    }
}

// Runs `step` once, `ms` after it is made, on the loop's clock.
class Later : public QObject
{
public:
    Later(int ms, std::function<void()> step) : m_step(std::move(step)) { m_id = startTimer(ms); }
    void timerEvent(QTimerEvent*) override
    {
        killTimer(m_id);
        m_step();
    }

private:
    std::function<void()> m_step;
    int m_id { 0 };
};

// Says in the log at which loop level it was destroyed.
class Victim : public QObject
{
public:
    explicit Victim(std::vector<std::string>* log) : m_log(log) {}
    ~Victim() override { m_log->push_back("deleted at level " + std::to_string(loop()->loopLevel())); }

private:
    std::vector<std::string>* m_log;
};

// deleteLater() is done by the first pass of a loop at the level where it was asked for, or
// lower, once the frame that asked has returned: never by a nested loop that frame started
// (the frame may still use the object when the loop ends), but also not left for later than
// that: an object dropped inside a settings screen's loop goes while the screen is open.
TEST_F(LoopOverTimeTest, DeferredDeletionWaitsForTheLevelItWasAskedAtAndNoLonger)
{
    struct Row
    {
        const char* name;
        // Sets the scene for a loop that the test then enters at level 1.
        std::function<void(Victim*, std::vector<std::string>&, std::list<std::unique_ptr<Later>>&)> scene;
        std::vector<std::string> expected;
    };
    using Steps = std::list<std::unique_ptr<Later>>;
    const auto endOuterLoop = [](Steps& steps, std::vector<std::string>& log) {
        steps.emplace_back(new Later(10, [&log] {
            log.push_back("outer loop ends");
            loop()->exitLoop();
        }));
    };
    // Run from a handler of the outer loop: a nested loop that ends `after` ms on, then the
    // outer loop ending once the nested one has returned.
    const auto runNestedLoop = [endOuterLoop](Steps& steps, std::vector<std::string>& log, int after) {
        steps.emplace_back(new Later(after, [&log] {
            log.push_back("nested loop ends");
            loop()->exitLoop();
        }));
        loop()->enterLoop();
        log.push_back("back in the outer loop");
        endOuterLoop(steps, log);
    };
    const auto nested = [runNestedLoop](Steps& steps, std::vector<std::string>& log,
                                        std::function<void()> inside) {
        steps.emplace_back(new Later(10, [&steps, &log, inside, runNestedLoop] {
            steps.emplace_back(new Later(10, inside));
            runNestedLoop(steps, log, 20);
        }));
    };
    const Row rows[] = {
        { "asked by a handler of the outer loop that then runs a nested loop",
          [&](Victim* victim, std::vector<std::string>& log, std::list<std::unique_ptr<Later>>& steps) {
              steps.emplace_back(new Later(10, [&steps, &log, victim, runNestedLoop] {
                  victim->deleteLater();
                  log.push_back("asked");
                  runNestedLoop(steps, log, 10);
              }));
          },
          { "asked", "nested loop ends", "back in the outer loop", "deleted at level 1", "outer loop ends" } },
        { "asked by a handler inside the nested loop",
          [&](Victim* victim, std::vector<std::string>& log, std::list<std::unique_ptr<Later>>& steps) {
              nested(steps, log, [&log, victim] {
                  victim->deleteLater();
                  log.push_back("asked");
              });
          },
          { "asked", "deleted at level 2", "nested loop ends", "back in the outer loop", "outer loop ends" } },
        { "asked before any loop runs",
          [&](Victim* victim, std::vector<std::string>& log, std::list<std::unique_ptr<Later>>& steps) {
              victim->deleteLater();
              log.push_back("asked");
              endOuterLoop(steps, log);
          },
          { "asked", "deleted at level 1", "outer loop ends" } },
        { "asked by the outer loop's idle handler",
          [](Victim* victim, std::vector<std::string>& log, std::list<std::unique_ptr<Later>>&) {
              auto calls = std::make_shared<int>(0);
              loop()->setIdleHandler([&log, victim, calls] {
                  if (++*calls == 1) {
                      victim->deleteLater();
                      log.push_back("asked");
                  } else {
                      log.push_back("outer loop ends");
                      loop()->exitLoop();
                  }
              });
          },
          { "asked", "deleted at level 1", "outer loop ends" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        std::list<std::unique_ptr<Later>> steps;
        Victim* victim = new Victim(&log);
        row.scene(victim, log, steps);
        loop()->enterLoop();
        loop()->setIdleHandler({});
        QEventLoop::sendPostedEvents();   // whatever the loop left, so that the victim goes
        EXPECT_EQ(log, row.expected);
    }
}

// Outside any loop, as the emulator's script runs the plug-in: a handler of an advance that
// asks for a deletion and then runs a pass keeps the object, the advance's next delivery
// deletes it; asked for by type, deferred deletions are done at once wherever the caller is.
TEST_F(LoopOverTimeTest, DeferredDeletionAskedForByAHandlerOutsideAnyLoop)
{
    std::vector<std::string> log;
    Victim* kept = new Victim(&log);
    Victim* forced = new Victim(&log);
    Later step(10, [&] {
        kept->deleteLater();
        forced->deleteLater();
        loop()->processEvents();
        log.push_back("pass inside the handler done");
        QEventLoop::sendPostedEvents(forced, QEvent::DeferredDelete);
        log.push_back("forced");
    });
    loop()->advanceClock(10);
    log.push_back("advance done");
    EXPECT_EQ(log, (std::vector<std::string> { "pass inside the handler done", "deleted at level 0", "forced",
                                               "deleted at level 0", "advance done" }));
}

} // namespace
