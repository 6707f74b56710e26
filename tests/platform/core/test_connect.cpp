// Connections by signature text: matching, warnings, argument rules, disconnection, and
// deletion of either end during an emission.

#include "testobjects.h"

#include "messagecapture.h"
#include "signalspy.h"

#include <qeventloop.h>
#include <qtimer.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The tests connect an Emitter to one or more Receivers by signature text, fire a signal through
// an emit helper, and then read the call counters, last values or shared log that the receivers'
// slots filled in. The fixture gives every test its own named sender and receiver; tests that
// destroy an end allocate that object themselves. Code that must run in the middle of an emission
// goes into a receiver's hook, so the order of the connect() calls decides what has already been
// reached when the hook acts. Expected warnings are counted by a MessageCapture created before the
// call that provokes them.
class ConnectTest : public ::testing::Test
{
protected:
    // TearDown runs while emitter and receiver still exist, so whatever a test left queued is
    // delivered here and not during a later test.
    void TearDown() override { QEventLoop::sendPostedEvents(); }
    Emitter emitter { 0, "emitter" };
    Receiver receiver { 0, "receiver" };
};

TEST_F(ConnectTest, SignaturesMatchWhateverTheBlanks)
{
    // Stringizing already trims the outer blanks and reduces each inner run to one, so the
    // variation that reaches connect() is single blanks around the punctuation.
    const char* signals_[] = {
        SIGNAL(pair(const QCString&,const QByteArray&)),
        SIGNAL(pair(const QCString &,const QByteArray &)),
        SIGNAL( pair ( const QCString & , const  QByteArray & ) ),
    };
    const char* slots_[] = {
        SLOT(onPair(const QCString&,const QByteArray&)),
        SLOT(onPair(const QCString &, const QByteArray &)),
    };
    for (const char* s : signals_) {
        for (const char* m : slots_) {
            // A new receiver for each of the 3 x 2 pairs starts its counter at zero, and its
            // destruction at the end of the pass takes the connection away before the next pair is
            // tried.
            Receiver r;
            EXPECT_TRUE(QObject::connect(&emitter, s, &r, m)) << s << " -> " << m;
            QByteArray data(3);
            // The zero byte in the middle shows that the array travels by length: handled as a C
            // string, "a\0z" would arrive as one byte instead of three.
            data.data()[0] = 'a'; data.data()[1] = '\0'; data.data()[2] = 'z';
            emitter.emitPair("msg", data);
            EXPECT_EQ(r.m_calls, 1);
            EXPECT_EQ(r.m_msg, QCString("msg"));
            EXPECT_EQ(r.m_data, data);
        }
    }
}

struct BadConnection
{
    // Label printed when an expectation fails, to tell which row it was.
    const char* what;
    const char* signal;
    const char* member;
    const char* warning;   // the exact line
};

TEST_F(ConnectTest, BadConnectionsFailWithOneWarningNamingBothSides)
{
    // The two incompatible rows fail for different reasons: ping() offers no argument where
    // onValue(int) needs one, while valueChanged(int) offers the right number but the wrong type.
    // In the row that passes SLOT(ping()) as the signal, the macro's code character stays in the
    // text, hence "1ping()" in the expected line.
    const BadConnection rows[] = {
        { "unknown slot", SIGNAL(ping()), SLOT(foo()),
          "QObject::connect: No such slot Receiver::foo() (signal Emitter::ping())" },
        { "unknown signal", SIGNAL(pong()), SLOT(onPing()),
          "QObject::connect: No such signal Emitter::pong() (slot Receiver::onPing())" },
        { "unknown signal as member", SIGNAL(ping()), SIGNAL(nothing()),
          "QObject::connect: No such signal Receiver::nothing() (signal Emitter::ping())" },
        { "slot has more arguments", SIGNAL(ping()), SLOT(onValue(int)),
          "QObject::connect: Incompatible sender/receiver arguments Emitter::ping() --> Receiver::onValue(int)" },
        { "argument types differ", SIGNAL(valueChanged(int)), SLOT(onText(const QString&)),
          "QObject::connect: Incompatible sender/receiver arguments Emitter::valueChanged(int) --> Receiver::onText(const QString&)" },
        { "signal without SIGNAL()", "ping()", SLOT(onPing()),
          "QObject::connect: Use the SIGNAL macro to bind Emitter::ping() (slot Receiver::onPing())" },
        { "slot passed as signal", SLOT(ping()), SLOT(onPing()),
          "QObject::connect: Use the SIGNAL macro to bind Emitter::1ping() (slot Receiver::onPing())" },
        { "member without SLOT()", SIGNAL(ping()), "onPing()",
          "QObject::connect: Use the SLOT or SIGNAL macro to connect Receiver::onPing() (signal Emitter::ping())" },
    };
    for (const BadConnection& row : rows) {
        // One capture per row, so the count of 1 belongs to this connect() alone.
        MessageCapture capture;
        EXPECT_FALSE(QObject::connect(&emitter, row.signal, &receiver, row.member)) << row.what;
        // This has to be an ASSERT: without a captured message, reading messages()[0] next would
        // be out of range.
        ASSERT_EQ(capture.count(), 1) << row.what;
        EXPECT_EQ(capture.messages()[0], row.warning) << row.what;
    }
    // A connect() that returned false but still left a link behind would show up here as a call.
    emitter.emitPing();
    emitter.emitValue(1);
    EXPECT_EQ(receiver.m_calls, 0);
}

TEST_F(ConnectTest, NullEndsFailWithAWarning)
{
    MessageCapture capture;
    EXPECT_FALSE(QObject::connect(0, SIGNAL(ping()), &receiver, SLOT(onPing())));
    EXPECT_FALSE(QObject::connect(&emitter, SIGNAL(ping()), 0, SLOT(onPing())));
    EXPECT_EQ(capture.count(), 2);
}

TEST_F(ConnectTest, SlotMayTakeFewerArgumentsThanTheSignal)
{
    // The signal carries two arguments; this slot takes the first and the next one takes none, so
    // one emission gives two calls in total.
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(pair(const QCString&,const QByteArray&)),
                                 &receiver, SLOT(onMsgOnly(const QCString&))));
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(pair(const QCString&,const QByteArray&)),
                                 &receiver, SLOT(onPing())));
    emitter.emitPair("hello", QByteArray());
    EXPECT_EQ(receiver.m_calls, 2);
    EXPECT_EQ(receiver.m_msg, QCString("hello"));
}

TEST_F(ConnectTest, ProtectedAndPrivateSlotsConnect)
{
    // The slot is looked up by its text at run time, so C++ access control, which would reject a
    // direct call from here, does not apply.
    EXPECT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onProtected())));
    EXPECT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPrivate())));
    emitter.emitPing();
    EXPECT_EQ(receiver.m_calls, 2);
}

TEST_F(ConnectTest, InheritedSignalsAndSlotsConnect)
{
    SubReceiver sub;
    EXPECT_TRUE(QObject::connect(&emitter, SIGNAL(valueChanged(int)), &sub, SLOT(onValue(int))));
    EXPECT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), &sub, SLOT(onExtra())));
    emitter.emitValue(42);
    emitter.emitPing();
    EXPECT_EQ(sub.m_value, 42);
    EXPECT_EQ(sub.m_extra, 1);
}

TEST_F(ConnectTest, ArgumentsArriveIntactAndSenderIsKnownInsideTheSlot)
{
    // The member form of connect() leaves out the receiver, which is the object it is called on.
    ASSERT_TRUE(receiver.connect(&emitter, SIGNAL(textChanged(const QString&)), SLOT(onText(const QString&))));
    emitter.emitText("Nubesko");
    EXPECT_EQ(receiver.m_text, QString("Nubesko"));
    EXPECT_EQ(receiver.m_lastSender, &emitter);

    SignalSpy spy(&emitter, SIGNAL(valueChanged(int)));
    emitter.emitValue(-7);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.arg<int>(0, 0), -7);
    EXPECT_EQ(spy.senderOf(0), &emitter);
}

TEST_F(ConnectTest, ReceiversAreCalledInConnectionOrder)
{
    std::vector<std::string> log;
    Receiver a(0, "a"), b(0, "b"), c(0, "c");
    // The connection order b, a, c differs from the order of construction and of the names, so
    // neither of those could produce the expected log.
    for (Receiver* r : { &b, &a, &c }) {
        r->m_log = &log;
        QObject::connect(&emitter, SIGNAL(ping()), r, SLOT(onPing()));
    }
    emitter.emitPing();
    EXPECT_EQ(log, (std::vector<std::string> { "b:onPing", "a:onPing", "c:onPing" }));
}

TEST_F(ConnectTest, SignalToSignal)
{
    SignalSpy relayed(&receiver, SIGNAL(relayed()));
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SIGNAL(relayed())));
    emitter.emitPing();
    EXPECT_EQ(relayed.count(), 1);
    EXPECT_EQ(receiver.m_calls, 0);
}

TEST_F(ConnectTest, DisconnectForms)
{
    Receiver other;
    QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing()));
    QObject::connect(&emitter, SIGNAL(valueChanged(int)), &receiver, SLOT(onValue(int)));
    QObject::connect(&emitter, SIGNAL(ping()), &other, SLOT(onPing()));

    // The first call removes the only matching connection and returns true; the repeat finds
    // nothing and returns false.
    EXPECT_TRUE(QObject::disconnect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing())));
    EXPECT_FALSE(QObject::disconnect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing())));
    emitter.emitPing();
    emitter.emitValue(3);
    EXPECT_EQ(receiver.m_calls, 1);   // only onValue
    EXPECT_EQ(other.m_calls, 1);

    // The value connection goes with this, so emitting 4 leaves m_value at the earlier 3.
    EXPECT_TRUE(emitter.disconnect(&receiver));          // everything to one receiver
    emitter.emitValue(4);
    EXPECT_EQ(receiver.m_value, 3);

    EXPECT_TRUE(emitter.disconnect(SIGNAL(ping())));      // one signal, every receiver
    emitter.emitPing();
    EXPECT_EQ(other.m_calls, 1);

    MessageCapture capture;
    EXPECT_FALSE(emitter.disconnect(SIGNAL(nosuch())));
    EXPECT_EQ(capture.count(), 1);
}

TEST_F(ConnectTest, BlockedSignalsReachNobody)
{
    QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing()));
    // An emission made while blocked is dropped, not held back: of the two pings, only the one
    // after unblocking is counted.
    emitter.blockSignals(true);
    EXPECT_TRUE(emitter.signalsBlocked());
    emitter.emitPing();
    emitter.blockSignals(false);
    emitter.emitPing();
    EXPECT_EQ(receiver.m_calls, 1);
}

TEST_F(ConnectTest, ConnectionsDieWithEitherEnd)
{
    std::vector<std::string> log;
    receiver.m_log = &log;
    // A receiver goes: the emission reaches the others, and only them.
    Receiver* gone = new Receiver(0, "gone");
    // The log is kept outside the receivers because a deleted one can no longer be asked for its
    // counters.
    gone->m_log = &log;
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), gone, SLOT(onPing())));
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing())));
    delete gone;
    emitter.emitPing();
    EXPECT_EQ(log, (std::vector<std::string> { "receiver:onPing" }));

    // A sender goes: the receiver keeps its other connection, and that one alone. (Its own
    // destructor walks its incoming connections too: a stale one would be a use of freed
    // memory, which the ASan build sees.)
    Emitter* e = new Emitter;
    ASSERT_TRUE(QObject::connect(e, SIGNAL(ping()), &receiver, SLOT(onPing())));
    delete e;
    log.clear();
    emitter.emitPing();
    EXPECT_EQ(log, (std::vector<std::string> { "receiver:onPing" }));
    // True and then false shows that exactly one connection was left, the one from emitter.
    EXPECT_TRUE(QObject::disconnect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing())));
    EXPECT_FALSE(QObject::disconnect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing())));
    emitter.emitPing();
    EXPECT_EQ(log.size(), 1u);
}

// Under ASan these catch a use of a freed object during emission.
TEST_F(ConnectTest, ReceiverDeletingItselfDuringEmission)
{
    Receiver* first = new Receiver(0, "first");
    Receiver after(0, "after");
    first->m_deleteSelf = true;
    // Connected first, so the deletion happens while the emission still has the second receiver to
    // reach.
    QObject::connect(&emitter, SIGNAL(ping()), first, SLOT(onPing()));
    QObject::connect(&emitter, SIGNAL(ping()), &after, SLOT(onPing()));
    emitter.emitPing();
    EXPECT_EQ(after.m_calls, 1);
    // The second emission checks that the connection list is still usable after an entry vanished
    // in the middle of a walk.
    emitter.emitPing();
    EXPECT_EQ(after.m_calls, 2);
}

TEST_F(ConnectTest, ReceiverDeletingALaterReceiverDuringEmission)
{
    Receiver first(0, "first");
    Receiver* later = new Receiver(0, "later");
    // Counted in a local variable, since the receiver's own counter would be gone with it.
    int laterCalls = 0;
    later->m_hook = [&] { ++laterCalls; };
    // Clearing the pointer lets the last expectation prove that the hook really ran; otherwise
    // zero calls to the later receiver could simply mean that nothing was emitted.
    first.m_hook = [&] { delete later; later = nullptr; };
    QObject::connect(&emitter, SIGNAL(ping()), &first, SLOT(onPing()));
    QObject::connect(&emitter, SIGNAL(ping()), later, SLOT(onPing()));
    emitter.emitPing();
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(later, nullptr);
}

TEST_F(ConnectTest, ReceiverDeletingTheSenderDuringEmission)
{
    Emitter* e = new Emitter;
    Receiver first(0, "first"), second(0, "second");
    // The sender is destroyed inside its own emitPing(), so from here on only the receivers are
    // examined and e is not touched again.
    first.m_hook = [&] { delete e; };
    QObject::connect(e, SIGNAL(ping()), &first, SLOT(onPing()));
    QObject::connect(e, SIGNAL(ping()), &second, SLOT(onPing()));
    e->emitPing();
    EXPECT_EQ(first.m_calls, 1);
    EXPECT_EQ(second.m_calls, 0);   // the sender is gone, and with it its connections
}

TEST_F(ConnectTest, ConnectionMadeDuringEmissionWaitsForTheNextOne)
{
    Receiver late(0, "late");
    receiver.m_hook = [&] { QObject::connect(&emitter, SIGNAL(ping()), &late, SLOT(onPing())); receiver.m_hook = nullptr; };
    QObject::connect(&emitter, SIGNAL(ping()), &receiver, SLOT(onPing()));
    // This emission creates the connection after it has begun, so late stays at 0; the next one
    // brings it to 1.
    emitter.emitPing();
    EXPECT_EQ(late.m_calls, 0);
    emitter.emitPing();
    EXPECT_EQ(late.m_calls, 1);
}

TEST_F(ConnectTest, DeleteLaterIsASlot)
{
    // On the heap because the slot ends in a delete of the object; the test never deletes it
    // itself.
    Receiver* r = new Receiver;
    SignalSpy gone(r, SIGNAL(destroyed()));
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(ping()), r, SLOT(deleteLater())));
    emitter.emitPing();
    EXPECT_EQ(gone.count(), 0);
    // The emission only queued the deletion, which is why destroyed() had not been seen yet;
    // delivering the posted events carries it out.
    QEventLoop::sendPostedEvents();
    EXPECT_EQ(gone.count(), 1);
}

TEST(SignalSpyTest, UnknownSignatureFailsTheTest)
{
    Emitter e;
    MessageCapture capture;
    // Starts as true so that the final check can pass only if the spy was really built and
    // reported itself invalid.
    bool valid = true;
    // The macro intercepts the failure the spy reports and demands exactly one non-fatal failure
    // containing this text, so the expected failure does not fail this test.
    EXPECT_NONFATAL_FAILURE({ SignalSpy spy(&e, SIGNAL(nosuch(int))); valid = spy.isValid(); }, "cannot watch");
    EXPECT_FALSE(valid);
}

} // namespace
