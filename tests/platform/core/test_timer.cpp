// QTimer and object timers on the virtual clock.

#include "testobjects.h"

#include "signalspy.h"

#include <qevent.h>
#include <qeventloop.h>
#include <qtimer.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs each test on the event loop's virtual clock, so hours of timer activity pass without
// waiting. The loop is a shared instance whose clock need not read zero when a test begins, so
// tests measure time from start.
class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop->setClockMode(QEventLoop::Virtual);
        // Read after the mode switch, so that start and later readings come from the same clock.
        start = loop->now();
    }
    // Delivers what is still queued, so that events posted in one test do not arrive during the
    // next.
    void TearDown() override { QEventLoop::sendPostedEvents(); }

    long long elapsed() const { return loop->now() - start; }

    QEventLoop* loop { QEventLoop::instance() };
    long long start { 0 };
};

TEST_F(TimerTest, RepeatingTimerFiresEveryInterval)
{
    QTimer timer;
    SignalSpy spy(&timer, SIGNAL(timeout()));
    timer.start(100);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 100);
    loop->advanceClock(99);
    EXPECT_EQ(spy.count(), 0);
    loop->advanceClock(1);
    EXPECT_EQ(spy.count(), 1);
    // The clock goes from 100 to 1100, which adds ten ticks to the first.
    loop->advanceClock(1000);
    EXPECT_EQ(spy.count(), 11);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(TimerTest, SingleShotFiresOnceAndStops)
{
    QTimer timer;
    SignalSpy spy(&timer, SIGNAL(timeout()));
    timer.start(50, true);
    loop->advanceClock(500);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(TimerTest, StopAndRestart)
{
    QTimer timer;
    SignalSpy spy(&timer, SIGNAL(timeout()));
    timer.start(100);
    // One tick falls at 100; the next would be due at 200, but the timer is stopped at 150.
    loop->advanceClock(150);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    loop->advanceClock(1000);
    EXPECT_EQ(spy.count(), 1);

    // start() on a running timer restarts its period from now.
    timer.start(100);
    // Neither 80 ms stretch completes a period, although together they exceed one. The tick comes
    // 20 ms later, 100 ms after the second start().
    loop->advanceClock(80);
    timer.start(100);
    loop->advanceClock(80);
    EXPECT_EQ(spy.count(), 1);
    loop->advanceClock(20);
    EXPECT_EQ(spy.count(), 2);

    timer.changeInterval(10);
    // Three periods of 10 ms fit in, raising the count from 2 to 5.
    loop->advanceClock(30);
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(timer.interval(), 10);
}

TEST_F(TimerTest, AdvanceSetsTheClockToEachTickAsItFires)
{
    QTimer timer;
    std::vector<long long> at;
    Receiver r;
    // Reading the clock inside the slot shows the time each tick sees; reading it after
    // advanceClock() would give only the final 1000.
    r.m_hook = [&] { at.push_back(elapsed()); };
    QObject::connect(&timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer.start(300);
    loop->advanceClock(1000);
    EXPECT_EQ(at, (std::vector<long long> { 300, 600, 900 }));
    EXPECT_EQ(elapsed(), 1000);
}

TEST_F(TimerTest, AnHourOfFiveMinuteTicksIsTwelveTicks)
{
    QTimer timer;
    SignalSpy spy(&timer, SIGNAL(timeout()));
    timer.start(5 * 60000);
    loop->advanceClock(60LL * 60000);
    EXPECT_EQ(spy.count(), 12);
}

TEST_F(TimerTest, HourlyTimerFiresAtExactMultiplesOfItsPeriod)
{
    const int period = 60 * 60000;
    QTimer timer;
    std::vector<long long> at;
    Receiver r;
    r.m_hook = [&] { at.push_back(elapsed()); };
    QObject::connect(&timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer.start(period);
    loop->advanceClock(24LL * period);
    ASSERT_EQ(at.size(), 24u);
    // Each tick is compared with a multiple of the period counted from the start, so even a small
    // drift that builds up from tick to tick would show.
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ(at[i], (long long)(i + 1) * period);
}

TEST_F(TimerTest, SeveralTimersInterleaveInDueOrderTiesInStartOrder)
{
    // Periods in minutes; each timer was started in this order.
    const std::vector<std::pair<const char*, int>> timers = { { "t20", 20 }, { "t5", 5 }, { "t7", 7 } };
    std::vector<std::string> log;
    std::vector<std::unique_ptr<QTimer>> owned;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (const auto& t : timers) {
        owned.emplace_back(new QTimer);
        receivers.emplace_back(new Receiver(0, t.first));
        Receiver* r = receivers.back().get();
        // The hook runs after this iteration has ended, so it captures its own copy of the name
        // pointer. It holds log by reference, which is valid because log is declared before the
        // timers and receivers and so outlives them.
        const char* name = t.first;
        r->m_hook = [&log, this, name] { log.push_back(std::to_string(elapsed() / 60000) + ":" + name); };
        QObject::connect(owned.back().get(), SIGNAL(timeout()), r, SLOT(onPing()));
        owned.back()->start(t.second * 60000);
    }
    loop->advanceClock(60LL * 60000);

    // Expected: every multiple of each period up to 60, by time, then by start order.
    std::vector<std::string> expected;
    // At minute 20 both t20 and t5 are due, and t20 comes first because it was started first,
    // despite its longer period.
    for (int minute = 1; minute <= 60; ++minute) {
        for (const auto& t : timers) {
            if (minute % t.second == 0)
                expected.push_back(std::to_string(minute) + ":" + t.first);
        }
    }
    EXPECT_EQ(log, expected);
    // Up to 60 there are 3 multiples of 20, 12 of 5 and 8 of 7. This checks the expected list
    // itself, independently of the loop that built it.
    EXPECT_EQ(expected.size(), size_t(3 + 12 + 8));
}

TEST_F(TimerTest, ZeroIntervalTimerFiresOncePerPass)
{
    QTimer timer;
    SignalSpy spy(&timer, SIGNAL(timeout()));
    timer.start(0);
    // A zero interval is due again at once, so a pass must fire the timer once and return, not
    // loop until nothing is due.
    loop->processEvents();
    EXPECT_EQ(spy.count(), 1);
    loop->processEvents();
    loop->processEvents();
    EXPECT_EQ(spy.count(), 3);

    QTimer other;
    other.start(10);
    spy.clear();
    loop->advanceClock(30);   // three steps of the other timer, plus the first pass
    EXPECT_EQ(spy.count(), 4);
}

TEST_F(TimerTest, TimerKilledByAnEarlierTimerOfTheSameTickDoesNotFire)
{
    QTimer first, second;
    SignalSpy secondSpy(&second, SIGNAL(timeout()));
    Receiver killer;
    // Both timers are due at 100 and first was started earlier, so its slot stops second when that
    // one is already due but has not yet fired.
    killer.m_hook = [&] { second.stop(); };
    QObject::connect(&first, SIGNAL(timeout()), &killer, SLOT(onPing()));
    first.start(100);
    second.start(100);
    loop->advanceClock(100);
    EXPECT_EQ(killer.m_calls, 1);
    EXPECT_EQ(secondSpy.count(), 0);
}

TEST_F(TimerTest, DeletingARunningTimerStopsIt)
{
    QTimer* timer = new QTimer;
    Receiver r;
    QObject::connect(timer, SIGNAL(timeout()), &r, SLOT(onPing()));
    timer->start(10);
    delete timer;
    loop->advanceClock(100);
    EXPECT_EQ(r.m_calls, 0);
    // No timer is left in the loop at all. The call count alone would not show this, since
    // deleting the sender also breaks the connection.
    EXPECT_EQ(loop->nextTimerDue(), -1);
}

TEST_F(TimerTest, StaticSingleShotCallsTheMemberOnce)
{
    Receiver r;
    QTimer::singleShot(250, &r, SLOT(onPing()));
    loop->advanceClock(249);
    EXPECT_EQ(r.m_calls, 0);
    // The tick comes 1 ms into this step; the rest covers several more periods, in which a
    // repeating timer would fire again.
    loop->advanceClock(1000);
    EXPECT_EQ(r.m_calls, 1);
    EXPECT_EQ(loop->nextTimerDue(), -1);
}

TEST_F(TimerTest, StaticSingleShotForAReceiverThatDiedDoesNothing)
{
    Receiver* r = new Receiver;
    // The count lives outside the receiver, because its own m_calls cannot be read once it is
    // deleted.
    int calls = 0;
    r->m_hook = [&] { ++calls; };
    QTimer::singleShot(100, r, SLOT(onPing()));
    delete r;
    loop->advanceClock(1000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loop->nextTimerDue(), -1);   // its timer object is gone as well (ASan: no leak)
}

// Object timers deliver QTimerEvent with their id.
class Ticker : public QObject
{
public:
    std::vector<int> m_ids;

protected:
    void timerEvent(QTimerEvent* e) override { m_ids.push_back(e->timerId()); }
};

TEST_F(TimerTest, ObjectTimersDeliverTimerEvents)
{
    Ticker t;
    const int a = t.startTimer(10);
    const int b = t.startTimer(25);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(loop->timerInterval(b), 25);
    loop->advanceClock(30);
    // By 30 ms, a is due at 10, 20 and 30 and b at 25, which gives a, a, b, a.
    EXPECT_EQ(t.m_ids, (std::vector<int> { a, a, b, a }));
    t.killTimer(a);
    // The clock reaches 50, where b has its second tick.
    loop->advanceClock(20);
    EXPECT_EQ(t.m_ids.back(), b);
    t.killTimers();
    // An interval of -1 marks an id that no longer has a running timer.
    EXPECT_EQ(loop->timerInterval(b), -1);
}

} // namespace
