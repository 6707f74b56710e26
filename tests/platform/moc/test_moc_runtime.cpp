// The code the moc generates for sample.h and edgecases.h, compiled into this test and run
// against the object runtime: tables, class names, connections, emission and slot calls.

#include "edgecases.h"
#include "sample.h"

#include "Normalize.h"

#include <gtest/gtest.h>

#include <qmetaobject.h>

#include <cstring>
#include <string>

// Declared in edgecases.h without a body; qt_static_invoke calls them.
void Edge::Widgetish::fromPointer(const QObject* const object, unsigned char byte)
{
    // The 1000 shows that the pointer arrived non-null and the small remainder shows the byte, so
    // one sum checks both arguments.
    m_sum += byte + (object ? 1000 : 0);
}

void Edge::Widgetish::secret()
{
    m_log += "secret";
}

namespace {

// Signals are protected; these expose them to the test without another Q_OBJECT class.
class SenderProbe : public Sender {
public:
    using Sender::done;
    using Sender::message;
    using Sender::textChanged;
};

class WidgetProbe : public Edge::Widgetish {
public:
    using Edge::Widgetish::computed;
    using Edge::Widgetish::constSignal;
    using Edge::Widgetish::listChanged;
};

struct Entry {
    const char* signature;
    QMetaData::Access access;
};

// Compares one class's own slots or signals with the expected list, position by position. Each
// signature is also looked up by text and must give back the same index, so the table and the
// lookup are checked against each other. Entries must be written in normalised form, in
// declaration order.
void expectTable(const QMetaObject& mo, bool slotTable, std::initializer_list<Entry> entries)
{
    int n = slotTable ? mo.numSlots() : mo.numSignals();
    // Must come before the loop, which uses the list's length to index the table. A failed ASSERT
    // returns from this helper only, so the calling test goes on to its next table.
    ASSERT_EQ(n, int(entries.size())) << mo.className();
    int i = 0;
    for (const Entry& e : entries) {
        const QMetaData* d = slotTable ? mo.slot(i) : mo.signal(i);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, e.signature);
        EXPECT_EQ(d->access, e.access) << e.signature;
        EXPECT_EQ(slotTable ? mo.findSlot(e.signature) : mo.findSignal(e.signature), i) << e.signature;
        ++i;
    }
}

TEST(MocRuntime, TablesHoldEveryMemberInDeclarationOrderWithItsAccess)
{
    // Signatures carry no parameter names or default values: setLimits is declared with an uneven
    // space and a default of 10, yet is listed as two plain unsigned ints.
    expectTable(Sender::staticMetaObject, true,
        { { "setValue(int)", QMetaData::Public }, { "setText(const QString&)", QMetaData::Public },
            { "setLimits(unsigned int,unsigned int)", QMetaData::Public }, { "reset()", QMetaData::Protected },
            { "onMessage(const QCString&,const QByteArray&)", QMetaData::Private },
            { "attach(QObject*)", QMetaData::Private } });
    // Signals are listed as Protected because `signals` expands to `protected`.
    expectTable(Sender::staticMetaObject, false,
        { { "valueChanged(int)", QMetaData::Protected }, { "textChanged(const QString&)", QMetaData::Protected },
            { "message(const QCString&,const QByteArray&)", QMetaData::Protected }, { "done()", QMetaData::Protected } });
    expectTable(Derived::staticMetaObject, true,
        { { "start()", QMetaData::Public }, { "step(int,const QString&)", QMetaData::Protected } });
    // An empty list still checks something: the slot count must be 0, although the loop never
    // runs.
    expectTable(SignalsOnly::staticMetaObject, true, {});
    expectTable(SignalsOnly::staticMetaObject, false, { { "pinged()", QMetaData::Protected } });

    // Base members come first in the global numbering, so a subclass keeps them in place.
    EXPECT_EQ(Derived::staticMetaObject.slotOffset(), Sender::staticMetaObject.numSlots(true));
    // Passing true includes the base classes and gives a global index. Without it, as in the next
    // check, only the class's own table is searched, so an inherited slot gives -1.
    EXPECT_EQ(Derived::staticMetaObject.findSlot("setValue(int)", true), Sender::staticMetaObject.findSlot("setValue(int)", true));
    EXPECT_EQ(Derived::staticMetaObject.findSlot("setValue(int)"), -1);
}

TEST(MocRuntime, ClassNamesAndInheritanceFollowTheFirstBase)
{
    Derived d;
    QObject* o = &d;
    EXPECT_STREQ(o->className(), "Derived");
    // Compares addresses, not contents: the virtual call through the base pointer must return the
    // one static object of the class.
    EXPECT_EQ(o->metaObject(), &Derived::staticMetaObject);
    EXPECT_EQ(Derived::staticMetaObject.superClass(), &Sender::staticMetaObject);
    EXPECT_EQ(Sender::staticMetaObject.superClass(), &QObject::staticMetaObject);
    EXPECT_STREQ(Derived::staticMetaObject.superClassName(), "Sender");
    EXPECT_TRUE(o->inherits("Sender"));
    EXPECT_TRUE(o->inherits("QObject"));
    EXPECT_FALSE(o->inherits("Mixin")); // a plain second base is not part of the table chain
    // isA matches the exact class only, while inherits also accepts the bases along the superclass
    // chain.
    EXPECT_TRUE(o->isA("Derived"));
    EXPECT_FALSE(o->isA("Sender"));

    Edge::Widgetish w;
    EXPECT_STREQ(w.className(), "Edge::Widgetish");
    EXPECT_TRUE(w.inherits("QObject"));
    EXPECT_FALSE(w.inherits("Plain"));
}

TEST(MocRuntime, SlotsWithoutArgumentsAreCalledByIndex)
{
    SenderProbe s;
    Ticker t;
    // The slot takes fewer arguments than the signal sends; the connection is still valid and the
    // int is dropped.
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(valueChanged(int)), &t, SLOT(tick())));
    s.fire(1);
    s.fire(2);
    EXPECT_EQ(t.m_ticks, 2);
    // Added after tick, so the third fire raises the count from 2 to 3 and then clears it. In the
    // opposite order the count would end at 1.
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(valueChanged(int)), &t, SLOT(reset())));
    s.fire(3);
    EXPECT_EQ(t.m_ticks, 0); // the connections in order: tick, then reset
}

TEST(MocRuntime, EmittedSignalsReachConnectedSlotsOfEveryAccess)
{
    SenderProbe s;
    Sender r;
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(valueChanged(int)), &r, SLOT(setValue(int))));
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(valueChanged(int)), &r, SLOT(reset())));
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(message(const QCString&, const QByteArray&)), &r,
        SLOT(onMessage(const QCString&,const QByteArray&))));
    // The spacing inside SIGNAL differs from that inside SLOT on purpose: connect has to normalise
    // both before it looks them up.
    ASSERT_TRUE(QObject::connect(&s, SIGNAL(textChanged( const QString & )), &r, SLOT(setText(const QString&))));

    s.fire(42);
    EXPECT_EQ(r.m_value, 42);
    EXPECT_EQ(r.m_resets, 1);

    QByteArray data;
    data.resize(3);
    s.message(QCString("msg"), data);
    // onMessage adds the data size plus one, so three bytes give 4 and an empty array would still
    // count as 1.
    EXPECT_EQ(r.m_messages, 4);

    s.textChanged(QString("hello"));
    EXPECT_EQ(r.m_text, QString("hello"));
}

TEST(MocRuntime, InheritedSignalsAndSignalToSignalConnectionsUseGlobalIndices)
{
    Derived d;
    Sender r;
    ASSERT_TRUE(QObject::connect(&d, SIGNAL(valueChanged(int)), &r, SLOT(setValue(int))));
    // Emitting finished emits done on the same object, which in turn runs reset on r. The signal
    // finished belongs to Derived and done to its base, so their positions in the two classes' own
    // tables must not be confused.
    ASSERT_TRUE(QObject::connect(&d, SIGNAL(finished(bool)), &d, SIGNAL(done())));
    ASSERT_TRUE(QObject::connect(&d, SIGNAL(done()), &r, SLOT(reset())));
    d.fire(7);
    EXPECT_EQ(r.m_value, 7);
    d.start();
    EXPECT_EQ(r.m_resets, 1);
}

TEST(MocRuntime, InvokeReadsArgumentsOfEachForm)
{
    Derived d;
    Sender other;

    unsigned int low = 3, high = 4;
    // Each array element is the address of an argument, starting with the first parameter at index
    // 0. The slot adds 3 and 4, giving 7.
    void* limits[] = { &low, &high };
    // The index is looked up in the same meta-object that invokes it, and the target may be an
    // instance of a subclass.
    Sender::staticMetaObject.invoke(&d, Sender::staticMetaObject.findSlot("setLimits(unsigned int,unsigned int)"), limits);
    EXPECT_EQ(d.m_value, 7);

    QObject* target = &other;
    // A pointer argument is passed as the address of the pointer variable, not as the pointer
    // itself.
    void* attach[] = { &target };
    Sender::staticMetaObject.invoke(&d, Sender::staticMetaObject.findSlot("attach(QObject*)"), attach);
    EXPECT_EQ(d.m_messages, 1);

    int count = 5;
    QString label("five");
    void* step[] = { &count, &label };
    Derived::staticMetaObject.invoke(&d, Derived::staticMetaObject.findSlot("step(int,const QString&)"), step);
    EXPECT_EQ(d.m_steps, 5);
    EXPECT_EQ(d.m_label, QString("five"));
}

TEST(MocRuntime, EdgeCaseSlotsAreCalledWithTheirArguments)
{
    Edge::Widgetish w;
    const QMetaObject& mo = Edge::Widgetish::staticMetaObject;
    // Looks the slot up by its normalised signature and invokes it on w. The ASSERT returns from
    // the lambda alone, so a missing slot is reported and never invoked with index -1. The calls
    // share w, so later expected values build on earlier ones.
    auto call = [&](const char* sig, void** args) {
        int index = mo.findSlot(sig);
        ASSERT_GE(index, 0) << sig;
        mo.invoke(&w, index, args);
    };

    const char* text = "ab";
    int repeat = 2;
    void* appendArgs[] = { &text, &repeat };
    call("appendText(const char*,int)", appendArgs);
    // Two repeats of "ab" and then the closing brace that the slot appends once, after its loop.
    EXPECT_EQ(w.m_log, QCString("abab}"));

    QValueList<int> list;
    list.append(9);
    // Differs from the declared default, sizeof(int) * 5, so a sum of 5 shows that the passed
    // value was used.
    unsigned int weight = 5;
    void* listArgs[] = { &list, &weight };
    call("setList(const QValueList<int>&,unsigned int)", listArgs);
    EXPECT_EQ(w.m_list.m_last, 9);
    EXPECT_EQ(w.m_sum, 5);

    IntTable table;
    table.append(QValueList<int>());
    QValueList<QValueList<int> >* out = nullptr;
    void* tableArgs[] = { &table, &out };
    // The header writes the nested template with a space between its closing brackets; the table
    // holds them joined, and keeps the typedef name IntTable unexpanded.
    call("setTable(IntTable,QValueList<QValueList<int>>*)", tableArgs);
    EXPECT_EQ(w.m_table.count(), 1);

    QCString c("x");
    long long n = 11;
    void* defaultArgs[] = { &c, &n };
    call("withDefaultCall(const QCString&,long long)", defaultArgs);
    EXPECT_EQ(w.m_log, QCString("x"));
    // This slot assigns instead of adding, so the earlier 5 is replaced. The default would have
    // given 1.
    EXPECT_EQ(w.m_sum, 11);

    const QObject* object = &w;
    unsigned char byte = 2;
    void* pointerArgs[] = { &object, &byte };
    call("fromPointer(const QObject*const,unsigned char)", pointerArgs);
    // The sum is 11 from the previous call, plus 2 for the byte and 1000 for the non-null object.
    EXPECT_EQ(w.m_sum, 1013);

    // A null array is fine here because neither slot has arguments to read. The slot declared with
    // (void) is listed with empty parentheses.
    call("bareSlots()", nullptr);
    call("secret()", nullptr);
    EXPECT_EQ(w.m_log, QCString("xbaresecret"));
    // The private slot was invoked above all the same: the table records the access but does not
    // block the call.
    EXPECT_EQ(mo.slot(mo.findSlot("secret()"))->access, QMetaData::Private);
    EXPECT_EQ(mo.slot(mo.findSlot("bareSlots()"))->access, QMetaData::Public);
}

TEST(MocRuntime, EdgeCaseSignalsCarryTheirArguments)
{
    WidgetProbe w;
    Edge::Widgetish r;
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(constSignal(const char*)), &r, SLOT(note(const char*))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(computed(int,int)), &r, SLOT(add(int,int))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(listChanged(const QValueList<int>&)), &r, SLOT(storeList(const QValueList<int>&))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(computed(int,int)), &r, SLOT(bareSlots())));

    // The signal is emitted through a const reference, which compiles only if the generated
    // definition keeps the const of the declaration.
    const WidgetProbe& constSender = w;
    constSender.constSignal("const");
    w.computed(6, 7);
    QValueList<int> list;
    list.append(3);
    w.listChanged(list);

    // The log holds "const" from note and then "bare" from the second slot connected to computed,
    // which ignores both ints. The first slot multiplies them: 6 * 7 = 42.
    EXPECT_EQ(r.m_log, QCString("constbare"));
    EXPECT_EQ(r.m_sum, 42);
    EXPECT_EQ(r.m_list.m_last, 3);
}

// The moc writes the table entries and the runtime normalises connect() arguments; a
// difference between the two would make connect() miss members that exist.
TEST(MocRuntime, MocAndRuntimeNormaliseAlike)
{
    struct Case {
        const char* text;
        const char* normalised;
    };
    // White space survives as a single space only between two identifier characters, where
    // removing it would join two words. Everywhere else it goes, so "const char * const *" becomes
    // "const char*const*".
    const Case cases[] = {
        { "f()", "f()" },
        { "  f ( ) ", "f()" },
        { "received( const QCString &, const QByteArray & )", "received(const QCString&,const QByteArray&)" },
        { "f(unsigned  int)", "f(unsigned int)" },
        { "f(unsigned\tint,\n long\r\nlong)", "f(unsigned int,long long)" },
        { "f(QValueList<QValueList<int> >)", "f(QValueList<QValueList<int>>)" },
        { "f(const char * const *)", "f(const char*const*)" },
        { "f(Ns :: Type)", "f(Ns::Type)" },
        { "f(a_1 b2)", "f(a_1 b2)" },
        { "f(\xc3\xa9 x)", "f(\xc3\xa9x)" }, // UTF-8 bytes are not identifier characters
        { "", "" },
    };
    // Both normalisers are held to the same expected text rather than to each other, so a mistake
    // they share would also show.
    for (const Case& c : cases) {
        EXPECT_EQ(Moc::normalizeSignature(c.text), c.normalised) << c.text;
        EXPECT_STREQ(QMetaObject::normalizeSignature(c.text).data(), c.normalised) << c.text;
    }
}

}
