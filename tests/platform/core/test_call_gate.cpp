// The call gate a host of foreign code installs: every slot, event filter and event handler
// call goes through it with what it is, the calls it makes behave as without it (a filter's
// consumption, a handler's answer, a slot's arguments), and a call it refuses is not made.

#include "testobjects.h"

#include <qcallgate_p.h>
#include <qevent.h>
#include <qeventloop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class RecordingGate : public QCallGate
{
public:
    bool pass(QObject* receiver, Kind kind, const char* member, int eventType, Call call, void* context) override
    {
        seen.push_back(std::to_string(int(kind)) + " " + (member ? member : "-") + " " + std::to_string(eventType));
        if (refused.count(receiver))
            return false;
        call(context);
        return true;
    }
    std::vector<std::string> seen;
    std::set<const QObject*> refused;
};

class Consumer : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::User; }
};

class Handler : public QObject
{
public:
    bool event(QEvent* e) override
    {
        ++events;
        return e->type() == QEvent::User ? true : QObject::event(e);
    }
    int events { 0 };
};

class CallGateTest : public ::testing::Test
{
protected:
    void SetUp() override { QCallGate::install(&gate); }
    void TearDown() override { QCallGate::install(nullptr); }
    RecordingGate gate;
};

TEST_F(CallGateTest, FiltersAndHandlersAnswerAsWithoutAGate)
{
    Handler target;
    Consumer consumer;
    QEvent user(QEvent::User);
    EXPECT_TRUE(QEventLoop::sendEvent(&target, &user));
    EXPECT_EQ(target.events, 1);
    QEvent show(QEvent::Show);
    EXPECT_FALSE(QEventLoop::sendEvent(&target, &show)) << "an event nobody handles";

    target.installEventFilter(&consumer);
    EXPECT_TRUE(QEventLoop::sendEvent(&target, &user));
    EXPECT_EQ(target.events, 2) << "the filter consumed it: the handler never saw it";
    EXPECT_EQ(gate.seen.back(), std::to_string(int(QCallGate::EventFilter)) + " - " + std::to_string(int(QEvent::User)));

    // Refused, the filter consumes nothing and the handler answers.
    gate.refused.insert(&consumer);
    EXPECT_TRUE(QEventLoop::sendEvent(&target, &user));
    EXPECT_EQ(target.events, 3);
    gate.refused.insert(&target);
    EXPECT_FALSE(QEventLoop::sendEvent(&target, &user));
    EXPECT_EQ(target.events, 3);
    target.removeEventFilter(&consumer);
}

TEST_F(CallGateTest, SlotsAreNamedAndRefusedOnesNotCalled)
{
    Emitter emitter;
    Receiver first;
    Receiver second;
    QObject::connect(&emitter, SIGNAL(valueChanged(int)), &first, SLOT(onValue(int)));
    QObject::connect(&emitter, SIGNAL(valueChanged(int)), &second, SLOT(onValue(int)));
    gate.refused.insert(&second);
    emitter.emitValue(7);
    EXPECT_EQ(first.m_value, 7);
    EXPECT_EQ(second.m_calls, 0);
    const std::string slot = std::to_string(int(QCallGate::Slot)) + " onValue(int) 0";
    EXPECT_EQ(std::count(gate.seen.begin(), gate.seen.end(), slot), 2);
}

} // namespace
