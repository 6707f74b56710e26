// QCopChannel within one process, and the transport seam.

#include "testobjects.h"

#include "signalspy.h"

#include <qcopchannel_p.h>
#include <qcopchannel_qws.h>
#include <qeventloop.h>
#include <qtimer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The signal's signature in the form connect() and SignalSpy take.
const char* const RECEIVED = SIGNAL(received(const QCString&,const QByteArray&));

// Sending is queued here, so the tests run the loop to see a delivery. What is still posted at the
// end is sent before the next test starts.
class QCopTest : public ::testing::Test
{
protected:
    void SetUp() override { loop->setClockMode(QEventLoop::Virtual); }
    void TearDown() override { QEventLoop::sendPostedEvents(); }
    QEventLoop* loop { QEventLoop::instance() };
};

TEST_F(QCopTest, ChannelIsRegisteredWhileAnObjectForItExists)
{
    EXPECT_FALSE(QCopChannel::isRegistered("EZX/System"));
    // Two objects share the name. Deleting one leaves it registered, and it goes with the second.
    // Names are compared with their case.
    QCopChannel* a = new QCopChannel("EZX/System");
    QCopChannel* b = new QCopChannel("EZX/System");
    EXPECT_TRUE(QCopChannel::isRegistered("EZX/System"));
    EXPECT_FALSE(QCopChannel::isRegistered("/AM/Launcher"));
    EXPECT_FALSE(QCopChannel::isRegistered("ezx/system"));
    EXPECT_FALSE(QCopChannel::isRegistered(""));
    EXPECT_EQ(a->channel(), QCString("EZX/System"));
    delete a;
    EXPECT_TRUE(QCopChannel::isRegistered("EZX/System"));
    delete b;
    EXPECT_FALSE(QCopChannel::isRegistered("EZX/System"));
}

TEST_F(QCopTest, SendQueuesAndTheLoopDelivers)
{
    QCopChannel channel("EZX/System");
    SignalSpy spy(&channel, RECEIVED);
    EXPECT_TRUE(QCopChannel::send("EZX/System", "LCDOn"));
    EXPECT_EQ(spy.count(), 0);   // never during send()
    loop->processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.arg<QCString>(0, 0), QCString("LCDOn"));
    // Sending without data delivers an empty array as the second argument.
    EXPECT_TRUE(spy.arg<QByteArray>(0, 1).isEmpty());
    EXPECT_EQ(spy.senderOf(0), &channel);
}

TEST_F(QCopTest, EveryChannelOfTheNameGetsItInCreationOrder)
{
    std::vector<std::string> log;
    // The channels are made in one order and connected below in the other, so the log can tell
    // them apart: it follows the order of creation. "other" has a different name and stays out.
    QCopChannel first("/AM/Launcher"), other("EZX/System"), second("/AM/Launcher");
    Receiver r1(0, "first"), r2(0, "second"), r3(0, "other");
    for (Receiver* r : { &r1, &r2, &r3 })
        r->m_log = &log;
    QObject::connect(&second, RECEIVED, &r2, SLOT(onPair(const QCString&,const QByteArray&)));
    QObject::connect(&first, RECEIVED, &r1, SLOT(onPair(const QCString&,const QByteArray&)));
    QObject::connect(&other, RECEIVED, &r3, SLOT(onPair(const QCString&,const QByteArray&)));
    QCopChannel::send("/AM/Launcher", "showWallPaper");
    loop->processEvents();
    EXPECT_EQ(log, (std::vector<std::string> { "first:onPair", "second:onPair" }));
    EXPECT_EQ(r2.m_msg, QCString("showWallPaper"));
}

TEST_F(QCopTest, DataArrivesIntact)
{
    // The bytes include a zero and 0xff, so the data must travel by its size and not as a C
    // string.
    QCopChannel channel("EZX/HSFRAMEWORK");
    SignalSpy spy(&channel, RECEIVED);
    QByteArray data(5);
    const char bytes[] = { 'N', '\0', '\xff', '\n', 'o' };
    for (int i = 0; i < 5; ++i)
        data.data()[i] = bytes[i];
    QCopChannel::send("EZX/HSFRAMEWORK", "activePlugIn()", data);
    data.data()[0] = 'X';   // the queued copy must not change with the sender's buffer
    loop->processEvents();
    ASSERT_EQ(spy.count(), 1);
    const QByteArray got = spy.arg<QByteArray>(0, 1);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got.data()[i], bytes[i]) << i;
}

TEST_F(QCopTest, ChannelsDeletedBeforeDeliveryGetNothingNewOnesGetIt)
{
    QCopChannel* gone = new QCopChannel("EZX/System");
    Receiver goneReceiver;
    QObject::connect(gone, RECEIVED, &goneReceiver, SLOT(onPing()));
    // The receivers are looked up at delivery, not when the message is sent. The channel deleted
    // in between misses it, and the one made afterwards gets it.
    QCopChannel::send("EZX/System", "LCDOn");
    delete gone;
    QCopChannel late("EZX/System");
    SignalSpy spy(&late, RECEIVED);
    loop->processEvents();
    EXPECT_EQ(goneReceiver.m_calls, 0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(QCopTest, ChannelDeletedByAnEarlierReceiverGetsNothing)
{
    QCopChannel first("EZX/System");
    QCopChannel* second = new QCopChannel("EZX/System");
    Receiver r1, r2;
    // Runs during the delivery to the first channel and deletes the one that is next in line. The
    // delivery has to notice that before it touches it.
    r1.m_hook = [&] { delete second; second = nullptr; };
    QObject::connect(&first, RECEIVED, &r1, SLOT(onPing()));
    QObject::connect(second, RECEIVED, &r2, SLOT(onPing()));
    QCopChannel::send("EZX/System", "LCDOn");
    loop->processEvents();
    EXPECT_EQ(r1.m_calls, 1);
    EXPECT_EQ(r2.m_calls, 0);
}

TEST_F(QCopTest, MessagesAreDeliveredInsideANestedLoop)
{
    QCopChannel channel("EZX/System");
    Receiver inNested;
    QObject::connect(&channel, RECEIVED, &inNested, SLOT(onMsgOnly(const QCString&)));
    QTimer opener;
    Receiver onOpen;
    int levelAtDelivery = 0;
    // The level tells which loop delivered: 1 would be the outer loop, 2 the nested one. Leaving
    // from here ends the nested loop.
    inNested.m_hook = [&] { levelAtDelivery = loop->loopLevel(); loop->exitLoop(); };
    // The message is queued before the nested loop starts, so that loop has to deliver it. The
    // second exitLoop() is reached after the nested loop has ended and stops the outer one.
    onOpen.m_hook = [&] {
        QCopChannel::send("EZX/System", "DPL_BKLGT_DIMMED");
        loop->enterLoop();
        loop->exitLoop();
    };
    QObject::connect(&opener, SIGNAL(timeout()), &onOpen, SLOT(onPing()));
    opener.start(1, true);
    loop->enterLoop();
    EXPECT_EQ(levelAtDelivery, 2);
    EXPECT_EQ(inNested.m_msg, QCString("DPL_BKLGT_DIMMED"));
}

TEST_F(QCopTest, SendToAnEmptyNameFails)
{
    // An empty and a null name are refused alike, and the caller learns it from the result.
    EXPECT_FALSE(QCopChannel::send("", "x"));
    EXPECT_FALSE(QCopChannel::send(QCString(), "x"));
}

class Recorder : public QCopChannel
{
public:
    using QCopChannel::QCopChannel;
    std::vector<std::string> m_seen;
    // Notes text and data size, as in "LCDOn/2". It does not call the base class, which is where
    // the received() signal comes from, so a spy on this channel sees nothing.
    void receive(const QCString& msg, const QByteArray& data) override
    {
        m_seen.push_back(std::string(msg.data()) + "/" + std::to_string(data.size()));
    }
};

TEST_F(QCopTest, ReceiveCanBeOverridden)
{
    Recorder channel("EZX/System");
    SignalSpy spy(&channel, RECEIVED);
    QCopChannel::send("EZX/System", "LCDOn", QByteArray(2));
    loop->processEvents();
    EXPECT_EQ(channel.m_seen, (std::vector<std::string> { "LCDOn/2" }));
    EXPECT_EQ(spy.count(), 0);   // the override replaces the default emission
}

// A transport standing in for another process: it records what the channels ask of it.
class FakeTransport : public QCopTransport
{
public:
    void registerChannel(const QCString& c) override { m_log.push_back("register " + std::string(c.data())); }
    void unregisterChannel(const QCString& c) override { m_log.push_back("unregister " + std::string(c.data())); }
    // Knows the name "remote" and no other, whatever was registered, so an answer from here is
    // easy to tell from one by the local channels.
    bool isRegistered(const QCString& c) const override { return std::string(c.data()) == "remote"; }
    bool send(const QCString& c, const QCString& m, const QByteArray&) override
    {
        m_log.push_back("send " + std::string(c.data()) + " " + std::string(m.data()));
        return m_accept;
    }
    std::vector<std::string> m_log;
    // The result of send(), so a test can play a transport that refuses.
    bool m_accept { true };
};

TEST_F(QCopTest, TransportSeamCarriesRegistrationSendingAndIncomingMessages)
{
    QCopChannel existing("EZX/System");
    FakeTransport transport;
    // The channel made before the transport was set has to be announced to it now; this is the
    // first entry in the expected log.
    qcopSetTransport(&transport);
    {
        // Two objects of one name cause one "register mine" and, when the block ends, one
        // "unregister mine".
        QCopChannel a("mine"), b("mine");
        SignalSpy spy(&a, RECEIVED);
        EXPECT_TRUE(QCopChannel::isRegistered("remote"));
        EXPECT_FALSE(QCopChannel::isRegistered("mine"));   // the transport answers for the system
        EXPECT_TRUE(QCopChannel::send("remote", "hello"));
        transport.m_accept = false;
        EXPECT_FALSE(QCopChannel::send("remote", "refused"));

        // A message coming from outside is queued like a local one: the spy sees it after the loop
        // has run, not during this call.
        qcopDeliverLocal("mine", "incoming", QByteArray());
        EXPECT_EQ(spy.count(), 0);
        loop->processEvents();
        EXPECT_EQ(spy.count(), 1);
    }
    // Reset while the transport and the first channel both still exist. That channel ends later
    // without reaching the transport, so the log has no "unregister EZX/System".
    qcopSetTransport(0);
    EXPECT_EQ(transport.m_log, (std::vector<std::string> {
        "register EZX/System", "register mine", "send remote hello", "send remote refused", "unregister mine" }));
    // After the reset the former way of answering is back and still knows the channel made before
    // the switch.
    EXPECT_TRUE(QCopChannel::isRegistered("EZX/System"));
    EXPECT_EQ(qcopTransport() != &transport, true);
}

} // namespace
