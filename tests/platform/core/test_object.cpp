// The object tree, names, class information, event filters and deferred deletion.

#include "testobjects.h"

#include <qevent.h>
#include <qeventloop.h>
#include <qobject.h>
#include <qtimer.h>

#include "signalspy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs its own destruction, and can take a sibling with it.
class Tracked : public QObject
{
public:
    // The log is borrowed and must outlive the object, because the destructor writes to it.
    Tracked(std::vector<std::string>* log, QObject* parent, const char* name)
        : QObject(parent, name), m_log(log) {}
    // This body runs before ~QObject, so the name and parent are still readable and the object's
    // own children still exist. A victim therefore dies while the parent is in the middle of
    // deleting its children.
    ~Tracked() override
    {
        m_log->push_back(name());
        if (m_parentOut)
            *m_parentOut = parent();
        if (m_victim)
            delete m_victim;
    }

    std::vector<std::string>* m_log;
    // Deleted by the destructor, so nothing else may delete it first.
    QObject* m_victim { nullptr };
    // Where the destructor stores parent() as it sees it; the value is good for comparing
    // addresses, not for use.
    QObject** m_parentOut { nullptr };
};

// Keeps the type and pointer of each child event. After ChildRemoved the pointer may dangle, so
// the tests just compare it.
class ChildWatcher : public QObject
{
public:
    std::vector<std::pair<int, QObject*>> m_events;

protected:
    void childEvent(QChildEvent* e) override { m_events.push_back({ e->type(), e->child() }); }
};

// Logs each event it sees and can consume one type.
class Filter : public QObject
{
public:
    // The default -1 matches none of the event types sent here, so such a filter logs and lets
    // everything pass.
    Filter(std::vector<std::string>* log, const char* name, int consume = -1)
        : QObject(0, name), m_log(log), m_consume(consume) {}

    // The log entry comes first, so it is there even when the filter then deletes the watched
    // object. The pointer is cleared before the delete, so an event sent during the destruction
    // cannot delete it twice. The event itself belongs to the sender and stays valid for the
    // return value.
    bool eventFilter(QObject*, QEvent* e) override
    {
        m_log->push_back(std::string(name()) + ":" + std::to_string(e->type()));
        if (m_deleteWatched) {
            QObject* w = m_deleteWatched;
            m_deleteWatched = nullptr;
            delete w;
        }
        return e->type() == m_consume;
    }

    std::vector<std::string>* m_log;
    int m_consume;
    QObject* m_deleteWatched { nullptr };
};

class EventTarget : public QObject
{
public:
    explicit EventTarget(std::vector<std::string>* log) : m_log(log) {}
    // An entry here means that the event passed the filters. The base call keeps QObject's own
    // handling working.
    bool event(QEvent* e) override
    {
        m_log->push_back("target:" + std::to_string(e->type()));
        return QObject::event(e);
    }
    std::vector<std::string>* m_log;
};

// The loop is one shared instance, so a test sets the clock it needs. The virtual clock spares the
// timer tests real waiting. Posted events are sent at the end, so those left over, such as
// ChildInserted, do not reach the next test.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { QEventLoop::instance()->setClockMode(QEventLoop::Virtual); }
    void TearDown() override { QEventLoop::sendPostedEvents(); }
    std::vector<std::string> log;
};

TEST_F(ObjectTest, ParentDeletesChildrenAndGrandchildrenInInsertionOrder)
{
    QObject* root = new Tracked(&log, 0, "root");
    QObject* a = new Tracked(&log, root, "a");
    new Tracked(&log, a, "a1");
    new Tracked(&log, root, "b");
    new Tracked(&log, root, "c");
    ASSERT_NE(root->children(), nullptr);
    EXPECT_EQ(root->children()->count(), 3u);
    EXPECT_EQ(a->parent(), root);

    delete root;
    // A destructor body runs before its base class deletes the children, so a parent logs before
    // its children, and "a1" comes before "b" because the whole branch of "a" goes first.
    EXPECT_EQ(log, (std::vector<std::string> { "root", "a", "a1", "b", "c" }));
}

TEST_F(ObjectTest, DeletedChildLeavesItsParentsList)
{
    QObject parent;
    QObject* a = new QObject(&parent, "a");
    QObject* b = new QObject(&parent, "b");
    delete a;
    ASSERT_NE(parent.children(), nullptr);
    EXPECT_EQ(parent.children()->count(), 1u);
    EXPECT_EQ(parent.children()->first(), b);
    delete b;
    EXPECT_EQ(parent.children(), nullptr);   // Qt 2: no list when there are no children
}

// Past the list's first growth: removal from the middle keeps the order, and an iterator
// walks the list as it was when it was made.
TEST_F(ObjectTest, ManyChildrenKeepTheirOrderThroughRemovalsAndSnapshots)
{
    QObject parent;
    std::vector<QObject*> kids;
    for (int i = 0; i < 11; ++i)
        kids.push_back(new QObject(&parent));
    // The iterator takes its own copy of the list, so it keeps all 11 entries through the
    // deletions below.
    QObjectListIt before(*parent.children());
    // Removes the first, a middle and the last child, leaving 8 of 11.
    delete kids[0];
    delete kids[5];
    delete kids[10];
    std::vector<QObject*> expected;
    for (int i : { 1, 2, 3, 4, 6, 7, 8, 9 })
        expected.push_back(kids[size_t(i)]);
    const QObjectList* list = parent.children();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<QObject*>(list->begin(), list->end()), expected);
    EXPECT_EQ(list->last(), kids[9]);
    // With 0 and 5 gone, children 1, 2, 3 and 4 take positions 0 to 3, so child 6 is at 4.
    // Position 8 is just past the eight entries and gives null.
    EXPECT_EQ(list->findRef(kids[6]), 4);
    EXPECT_EQ(list->at(8), nullptr);

    // The copy grows to 9 and is assigned back to 8. An append that reached the shared original
    // would show up as 9 in both.
    QObjectList copy = *list;
    copy.append(&parent);
    copy = *list;
    EXPECT_EQ(copy.count(), 8u);
    EXPECT_EQ(before.count(), 11u);
    EXPECT_EQ(before.current(), kids[0]); // the snapshot still holds the pointer it was made with
}

TEST_F(ObjectTest, ChildDestructorMayDeleteASiblingWhileTheParentDeletesChildren)
{
    QObject* parent = new QObject;
    Tracked* a = new Tracked(&log, parent, "a");
    Tracked* b = new Tracked(&log, parent, "b");
    new Tracked(&log, parent, "c");
    a->m_victim = b;
    delete parent;
    // "b" is logged inside the destructor of "a" and appears once, so the parent must notice that
    // it is gone and go on with "c". The parent is a plain QObject and logs nothing.
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(ObjectTest, ParentStaysSetWhileTheParentDestroysAChild)
{
    QObject* parent = new QObject;
    Tracked* child = new Tracked(&log, parent, "child");
    QObject* seen = nullptr;
    child->m_parentOut = &seen;
    delete parent;
    EXPECT_EQ(seen, parent);   // address only: the parent is being destroyed
}

TEST_F(ObjectTest, InsertChildMovesAnObjectBetweenParents)
{
    QObject p1, p2;
    QObject* c = new QObject(&p1);
    // Inserting takes the child out of its old parent first. Otherwise both parents would delete
    // it.
    p2.insertChild(c);
    EXPECT_EQ(c->parent(), &p2);
    EXPECT_EQ(p1.children(), nullptr);
    ASSERT_NE(p2.children(), nullptr);
    EXPECT_TRUE(p2.children()->containsRef(c));
    // Removal leaves the child without an owner, so the test has to delete it.
    p2.removeChild(c);
    EXPECT_EQ(c->parent(), nullptr);
    delete c;
}

TEST_F(ObjectTest, ChildInsertedIsPostedAndDroppedIfTheChildDiesFirst)
{
    ChildWatcher parent;
    QObject* kept = new QObject(&parent);
    QObject* gone = new QObject(&parent);
    // ChildInserted is posted, because during the child's constructor the object is not complete
    // yet.
    EXPECT_TRUE(parent.m_events.empty());   // never sent from inside the child's constructor
    delete gone;                            // ChildRemoved is sent at once
    ASSERT_EQ(parent.m_events.size(), 1u);
    EXPECT_EQ(parent.m_events[0].first, QEvent::ChildRemoved);

    QEventLoop::sendPostedEvents();
    // Two children were made but one insertion arrives: the event for the deleted child must leave
    // the queue, or it would carry a dangling pointer.
    ASSERT_EQ(parent.m_events.size(), 2u);
    EXPECT_EQ(parent.m_events[1], std::make_pair(int(QEvent::ChildInserted), kept));
}

TEST_F(ObjectTest, NamesAndChildLookup)
{
    QObject root(0, "root");
    QObject unnamed;
    EXPECT_STREQ(root.name(), "root");
    // An object without a name answers with the text "unnamed", not with a null pointer.
    EXPECT_STREQ(unnamed.name(), "unnamed");
    unnamed.setName("now");
    EXPECT_STREQ(unnamed.name(), "now");

    QObject* a = new QObject(&root, "a");
    QTimer* t = new QTimer(a, "deep");
    // The timer is a grandchild of root, so the lookup goes down the tree. With a class name both
    // have to match: "Receiver" finds nothing although the name fits.
    EXPECT_EQ(root.child("deep"), t);
    EXPECT_EQ(root.child("deep", "QTimer"), t);
    EXPECT_EQ(root.child("deep", "Receiver"), nullptr);
    EXPECT_EQ(root.child("none"), nullptr);
}

TEST_F(ObjectTest, ClassInformationThroughTwoLevels)
{
    SubReceiver sub;
    // Asked through the base type, the object still has to answer for its real class.
    const QObject& o = sub;
    EXPECT_STREQ(o.className(), "SubReceiver");
    EXPECT_TRUE(o.inherits("SubReceiver"));
    EXPECT_TRUE(o.inherits("Receiver"));
    EXPECT_TRUE(o.inherits("QObject"));
    EXPECT_FALSE(o.inherits("QTimer"));
    EXPECT_FALSE(o.inherits(0));
    // isA() takes the exact class, where inherits() goes up the chain.
    EXPECT_TRUE(o.isA("SubReceiver"));
    EXPECT_FALSE(o.isA("Receiver"));
    EXPECT_FALSE(o.isWidgetType());

    const QMetaObject* mo = o.metaObject();
    ASSERT_NE(mo->superClass(), nullptr);
    EXPECT_STREQ(mo->superClassName(), "Receiver");
    EXPECT_STREQ(mo->superClass()->superClassName(), "QObject");
    // The chain ends at QObject's own static object, compared by address, so the levels are linked
    // and not copied.
    EXPECT_EQ(mo->superClass()->superClass(), &QObject::staticMetaObject);

    QTimer timer;
    EXPECT_STREQ(timer.className(), "QTimer");
    EXPECT_TRUE(timer.inherits("QObject"));
}

TEST_F(ObjectTest, MetaObjectTablesAndGlobalIndices)
{
    const QMetaObject* mo = &SubReceiver::staticMetaObject;
    EXPECT_EQ(mo->numSlots(), 1);
    // Global slot numbers count the base classes first: QObject with all above it, then Receiver.
    // SubReceiver's single slot is 0 in its own table and `base` in the global count, which is
    // also its slotOffset().
    const int base = QObject::staticMetaObject.numSlots(true) + Receiver::staticMetaObject.numSlots();
    EXPECT_EQ(mo->numSlots(true), base + 1);
    EXPECT_EQ(mo->slotOffset(), base);
    EXPECT_EQ(mo->findSlot("onExtra()"), 0);
    EXPECT_EQ(mo->findSlot("onExtra()", true), base);
    // Without the second argument the base classes are not searched, so an inherited slot is not
    // found.
    EXPECT_EQ(mo->findSlot("onPing()"), -1);
    const int onPing = mo->findSlot("onPing()", true);
    ASSERT_GE(onPing, 0);
    // The global index found above leads back to the same slot, though it lies in a base class's
    // table. An index out of range gives null.
    EXPECT_STREQ(mo->slot(onPing, true)->name, "onPing()");
    EXPECT_EQ(mo->slot(99, true), nullptr);

    const int privateSlot = Receiver::staticMetaObject.findSlot("onPrivate()");
    ASSERT_GE(privateSlot, 0);
    EXPECT_EQ(Receiver::staticMetaObject.slot(privateSlot)->access, QMetaData::Private);
    EXPECT_GE(mo->findSignal("destroyed()", true), 0);
    EXPECT_GE(mo->findSignal("relayed()", true), 0);
}

TEST_F(ObjectTest, NormalizeSignatureRemovesOnlyNeedlessBlanks)
{
    // A blank stays where it separates two words, as in "unsigned int", and goes beside
    // punctuation. Thus "> >" closes up to ">>", and both spellings of a signature compare equal.
    const struct { const char* in; const char* out; } rows[] = {
        { "received(const QCString &,const QByteArray &)", "received(const QCString&,const QByteArray&)" },
        { " received ( const  QCString&, const QByteArray& ) ", "received(const QCString&,const QByteArray&)" },
        { "f(unsigned  int)", "f(unsigned int)" },
        { "f(const char *)", "f(const char*)" },
        { "f(QValueList<QValueList<int> >)", "f(QValueList<QValueList<int>>)" },
        { "f()", "f()" },
        { "", "" },
    };
    for (const auto& row : rows) {
        const QCString n = QMetaObject::normalizeSignature(row.in);
        // EXPECT_STREQ treats null and "" as different, so a null result is turned into "" for the
        // row with no text.
        EXPECT_STREQ(n.isNull() ? "" : n.data(), row.out) << row.in;
    }
}

TEST_F(ObjectTest, EventFiltersRunNewestFirstAndOneCanConsume)
{
    EventTarget target(&log);
    Filter older(&log, "older"), newer(&log, "newer", QEvent::User);
    target.installEventFilter(&older);
    target.installEventFilter(&newer);

    QEvent passes(QEvent::Show);
    QEventLoop::sendEvent(&target, &passes);
    // The numbers are the event types: 17 is QEvent::Show and 1000, below, QEvent::User. The
    // filter installed last runs first.
    EXPECT_EQ(log, (std::vector<std::string> { "newer:17", "older:17", "target:17" }));

    log.clear();
    QEvent consumed(QEvent::User);
    // A consumed event counts as handled: sendEvent() returns true, and neither the older filter
    // nor the target sees it.
    EXPECT_TRUE(QEventLoop::sendEvent(&target, &consumed));
    EXPECT_EQ(log, (std::vector<std::string> { "newer:1000" }));

    log.clear();
    target.removeEventFilter(&newer);
    QEventLoop::sendEvent(&target, &consumed);
    EXPECT_EQ(log, (std::vector<std::string> { "older:1000", "target:1000" }));
}

TEST_F(ObjectTest, DeletedFilterIsRemovedAutomatically)
{
    EventTarget target(&log);
    Filter* filter = new Filter(&log, "filter");
    target.installEventFilter(filter);
    // The target must forget the filter when it dies, or the next event would call into freed
    // memory.
    delete filter;
    QEvent e(QEvent::Show);
    QEventLoop::sendEvent(&target, &e);
    EXPECT_EQ(log, (std::vector<std::string> { "target:17" }));
}

TEST_F(ObjectTest, FilterThatDeletesItsTargetEndsTheDelivery)
{
    EventTarget* target = new EventTarget(&log);
    Filter outer(&log, "outer"), deleter(&log, "deleter");
    target->installEventFilter(&outer);
    target->installEventFilter(&deleter);
    // The deleter was installed last, so it runs first. It returns false, which would normally
    // pass the event on, but the target is gone: delivery has to stop before the outer filter and
    // report the event as handled. The test does not delete the target itself.
    deleter.m_deleteWatched = target;
    QEvent e(QEvent::Show);
    EXPECT_TRUE(QEventLoop::sendEvent(target, &e));
    EXPECT_EQ(log, (std::vector<std::string> { "deleter:17" }));
}

TEST_F(ObjectTest, DestroyedIsEmittedBeforeTheChildrenGo)
{
    QObject* parent = new QObject;
    Receiver* child = new Receiver(parent, "child");
    Receiver watcher(0, "watcher");
    QObject::connect(parent, SIGNAL(destroyed()), &watcher, SLOT(onPing()));
    bool childAliveAtSignal = false;
    // Runs inside the parent's destructor, when destroyed() is emitted. The list is checked for
    // null first because a parent without children has none.
    watcher.m_hook = [&] { childAliveAtSignal = parent->children() && parent->children()->containsRef(child); };
    delete parent;
    EXPECT_EQ(watcher.m_calls, 1);
    EXPECT_TRUE(childAliveAtSignal);
}

// The outer timer fires in the first loop, and its handler asks for the deletion and enters a
// second loop. The inner timer ends that one. The victim must be alive on return, since the code
// that asked is still running; it goes once the outer loop has ended and posted events are sent.
TEST_F(ObjectTest, DeleteLaterWaitsForTheLoopAndForTheLevelItWasAskedAt)
{
    QEventLoop* loop = QEventLoop::instance();
    Receiver* victim = new Receiver(0, "victim");
    Receiver watcher;
    QObject::connect(victim, SIGNAL(destroyed()), &watcher, SLOT(onPing()));

    // Asked for in the outer loop, then a nested loop runs: the object must survive it.
    QTimer outer, inner;
    // Stays -1 if the handler never ran, so that failure differs from 0, which means that the
    // victim died in the nested loop.
    int survivedNested = -1;
    Receiver driver;
    driver.m_hook = [&] {
        victim->deleteLater();
        victim->deleteLater();   // asking twice deletes once
        inner.start(10, true);
        loop->enterLoop();
        survivedNested = watcher.m_calls == 0 ? 1 : 0;
        loop->exitLoop();
    };
    Receiver innerEnd;
    innerEnd.m_hook = [&] { loop->exitLoop(); };
    QObject::connect(&outer, SIGNAL(timeout()), &driver, SLOT(onPing()));
    QObject::connect(&inner, SIGNAL(timeout()), &innerEnd, SLOT(onPing()));
    outer.start(10, true);
    loop->enterLoop();
    EXPECT_EQ(survivedNested, 1);
    QEventLoop::sendPostedEvents();
    // One call of onPing() for two requests: a second deletion would be a double delete.
    EXPECT_EQ(watcher.m_calls, 1);
}

TEST_F(ObjectTest, DeleteLaterWorksAgainAfterItsEventWasRemoved)
{
    // The event is removed once with type 0 and once by its own type. In both rounds the object
    // must accept a new request, so a note that deletion is already pending has to be undone with
    // the event.
    for (int type : { 0, int(QEvent::DeferredDelete) }) {
        SCOPED_TRACE(type);
        Receiver* victim = new Receiver;
        SignalSpy gone(victim, SIGNAL(destroyed()));
        victim->deleteLater();
        QEventLoop::removePostedEvents(victim, type);
        QEventLoop::sendPostedEvents();
        ASSERT_EQ(gone.count(), 0);
        victim->deleteLater();
        QEventLoop::sendPostedEvents();
        EXPECT_EQ(gone.count(), 1);
        // If the second request failed, the victim is still alive and is deleted here, so a
        // failing round leaves nothing behind.
        if (gone.count() == 0)
            delete victim;
    }
}

TEST_F(ObjectTest, DeleteLaterIsNotDoneByProcessEventsInsideAHandler)
{
    QEventLoop* loop = QEventLoop::instance();
    Receiver* victim = new Receiver;
    SignalSpy gone(victim, SIGNAL(destroyed()));
    QTimer timer;
    Receiver driver;
    int goneInsideSlot = -1;
    driver.m_hook = [&] {
        victim->deleteLater();
        // The handler is still running at the level where the deletion was asked for, so handling
        // events here must leave the victim alone.
        loop->processEvents();
        goneInsideSlot = gone.count();
        loop->exitLoop();
    };
    QObject::connect(&timer, SIGNAL(timeout()), &driver, SLOT(onPing()));
    timer.start(5, true);
    loop->enterLoop();
    EXPECT_EQ(goneInsideSlot, 0);
    QEventLoop::sendPostedEvents();
    EXPECT_EQ(gone.count(), 1);
}

} // namespace
