#ifndef NUBESKO_TEST_SIGNALSPY_H
#define NUBESKO_TEST_SIGNALSPY_H

#include <qmetaobject.h>
#include <qobject.h>

#include <any>
#include <string>
#include <vector>

// Records every emission of one signal, with its arguments.
//
//   SignalSpy spy(timer, SIGNAL(timeout()));
//   ... EXPECT_EQ(spy.count(), 1);
//   SignalSpy msgs(channel, SIGNAL(received(const QCString&,const QByteArray&)));
//   ... EXPECT_EQ(msgs.arg<QCString>(0, 0), QCString("LCDOn"));
//
// A signature the sender does not have fails the running test (and isValid() is false), so a
// typo cannot pass as "no emission". Arguments of the types listed in signalspy.cpp are
// copied; others are recorded as an empty std::any.
//
// The spy is a QObject with a table of its own: one slot whose signature is the signal's, so
// that it connects through the ordinary connect().
class SignalSpy : public QObject
{
public:
    SignalSpy(const QObject* sender, const char* signal);

    const QMetaObject* metaObject() const override { return &m_meta; }
    const char* className() const override { return "SignalSpy"; }

    bool isValid() const { return m_valid; }
    int count() const { return int(m_calls.size()); }
    bool isEmpty() const { return m_calls.empty(); }
    void clear() { m_calls.clear(); m_senders.clear(); }

    // Arguments of emission `call` (0 is the first).
    const std::vector<std::any>& arguments(int call) const { return m_calls.at(size_t(call)); }
    template <typename T>
    T arg(int call, int index) const { return std::any_cast<T>(arguments(call).at(size_t(index))); }
    // What sender() answered inside the spy's slot for emission `call`.
    const QObject* senderOf(int call) const { return m_senders.at(size_t(call)); }

private:
    static void invoke(QObject* object, int slot, void** args);
    void record(void** args);

    std::string m_signature;
    std::vector<std::string> m_types;
    QMetaData m_slot;
    QMetaObject m_meta;
    bool m_valid { false };
    std::vector<std::vector<std::any>> m_calls;
    std::vector<const QObject*> m_senders;
};

#endif
