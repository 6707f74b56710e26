/*
 * Implements the object core: a tree of parents and children, string-named signals and slots,
 * event filters, and timers that are handed to the event loop. connect() resolves both names
 * through the meta-objects and puts one shared connection record into the sender's outgoing and
 * the receiver's incoming list; activate() walks the outgoing list to make the calls. Filters are
 * likewise recorded on both sides. The destructor relies on this mirroring to unlink the object
 * from its peers, so code that changes one list of a pair must change the other.
 */
#include "qobject.h"

#include "qevent.h"
#include "qeventloop.h"
#include "qmetaobject.h"
#include "qobject_p.h"
#include "qcallgate_p.h"

#include <algorithm>
#include <cstring>

// ---- QObjectList ------------------------------------------------------------------------

QObjectList::QObjectList(const QObjectList& other)
{
    *this = other;
}

// Copies the pointers only; the list does not own the objects. Capacity grows when needed and is
// not reduced by a shorter source.
QObjectList& QObjectList::operator=(const QObjectList& other)
{
    if (this == &other)
        return *this;
    // The new array is allocated before the old one is freed, so a failing allocation leaves this
    // list as it was.
    if (other.m_count > m_capacity) {
        QObject** items = new QObject*[other.m_count];
        delete[] m_items;
        m_items = items;
        m_capacity = other.m_count;
    }
    if (other.m_count)
        std::memcpy(m_items, other.m_items, other.m_count * sizeof(QObject*));
    m_count = other.m_count;
    return *this;
}

QObjectList::~QObjectList()
{
    delete[] m_items;
}

// Doubles the array when it is full, giving capacities 4, 8, 16 and so on: the fifth append moves
// four pointers into an array of eight. Duplicates are not looked for; insertChild() keeps them
// out by checking the parent first.
void QObjectList::append(QObject* object)
{
    if (m_count == m_capacity) {
        const uint capacity = m_capacity ? m_capacity * 2 : 4;
        QObject** items = new QObject*[capacity];
        if (m_count)
            std::memcpy(items, m_items, m_count * sizeof(QObject*));
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_count++] = object;
}

int QObjectList::findRef(const QObject* object) const
{
    for (uint i = 0; i < m_count; ++i) {
        if (m_items[i] == object)
            return int(i);
    }
    return -1;
}

bool QObjectList::removeRef(const QObject* object)
{
    const int i = findRef(object);
    if (i < 0)
        return false;
    // Closes the gap and keeps the order of the rest. With five items and i = 1, three pointers
    // move down by one; for the last item the length is zero. The ranges overlap, hence memmove.
    std::memmove(m_items + i, m_items + i + 1, (m_count - uint(i) - 1) * sizeof(QObject*));
    --m_count;
    return true;
}

// ---- meta-object ------------------------------------------------------------------------

static const QMetaData qt_meta_slots_QObject[] = {
    { "deleteLater()", QMetaData::Public },
};

// The position in this table is the signal's index within the class: destroyed() emits index 0.
// The counts given to staticMetaObject must follow the lengths of the two tables.
static const QMetaData qt_meta_signals_QObject[] = {
    { "destroyed()", QMetaData::Protected },
};

const QMetaObject QObject::staticMetaObject("QObject", nullptr,
    qt_meta_slots_QObject, 1, qt_meta_signals_QObject, 1, &QObject::qt_static_invoke);

const QMetaObject* QObject::metaObject() const { return &staticMetaObject; }

const char* QObject::className() const { return "QObject"; }

// The case numbers are positions in qt_meta_slots_QObject, so the table and this switch must
// change together. An unknown number does nothing.
void QObject::qt_static_invoke(QObject* _o, int _id, void** _a)
{
    switch (_id) {
    case 0: _o->deleteLater(); break;
    }
}

void QObject::destroyed()
{
    QMetaObject::activate(this, &staticMetaObject, 0, 0);
}

// ---- life -------------------------------------------------------------------------------

QObject::QObject(QObject* parent, const char* name)
    : m_name(name), m_d(new QObjectPrivate(this))
{
    if (parent)
        parent->insertChild(this);
}

// Removes the first match only, which is enough because connect() puts a record into a list once.
static void eraseOne(std::vector<QConnectionPtr>& list, const QConnection* c)
{
    auto it = std::find_if(list.begin(), list.end(), [c](const QConnectionPtr& p) { return p.get() == c; });
    if (it != list.end())
        list.erase(it);
}

static void eraseObject(std::vector<QObject*>& list, const QObject* o)
{
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
}

// Takes the object apart in an order that matters: destroyed() goes out while the connections
// still exist, then the links to other objects are cut, then the children are deleted, and the
// private data goes last.
QObject::~QObject()
{
    QObjectPrivate* d = m_d;
    if (!m_signalsBlocked)
        destroyed();
    // activate_filters() holds such a reference across its filter calls and stops once it has
    // become null.
    d->clearRefs();

    for (const QConnectionPtr& c : d->outgoing) {
        // An activate() further up the stack may still hold this record in its own copy of the
        // targets; the flag makes it skip the call.
        c->connected = false;
        // A connection from the object to itself stays in the incoming list here, so that the next
        // loop still finds it and clears receiverAlive.
        if (c->receiver != this)
            eraseOne(QObjectPrivate::get(c->receiver)->incoming, c.get());
    }
    d->outgoing.clear();
    for (const QConnectionPtr& c : d->incoming) {
        c->connected = false;
        c->receiverAlive = false;
        if (c->sender != this)
            eraseOne(QObjectPrivate::get(c->sender)->outgoing, c.get());
    }
    d->incoming.clear();

    // Both directions have to be undone: the objects this one watches forget it as a filter, and
    // its own filters forget it as a watched object. Otherwise they would keep a pointer to a
    // deleted object.
    for (QObject* watched : d->filtering)
        eraseObject(QObjectPrivate::get(watched)->filters, this);
    for (QObject* filter : d->filters)
        eraseObject(QObjectPrivate::get(filter)->filtering, this);
    d->filtering.clear();
    d->filters.clear();

    QEventLoop::instance()->objectDestroyed(this);

    if (m_children) {
        // Stops removeChild() from deleting the list when the last child leaves, since the loop
        // below still tests m_children after that.
        d->deletingChildren = true;
        // Each child leaves the list in its own destructor, and may take siblings with it.
        while (!m_children->isEmpty())
            delete m_children->first();
        delete m_children;
        m_children = nullptr;
    }

    if (m_parent)
        m_parent->removeChild(this);

    // Must come after the children are gone and the parent is told, because removeChild(), called
    // by each dying child, reads m_d of its parent.
    delete d;
    m_d = nullptr;
}

// Repeated calls post a single event, so the object is not deleted twice. The deletion itself
// happens in event(), when the DeferredDelete event arrives.
void QObject::deleteLater()
{
    if (m_d->deferredDeletePending)
        return;
    m_d->deferredDeletePending = true;
    QEventLoop::instance()->postDeferredDelete(this);
}

// ---- names and classes ------------------------------------------------------------------

const char* QObject::name() const
{
    return m_name.isNull() ? "unnamed" : m_name.data();
}

void QObject::setName(const char* name)
{
    m_name = name;
}

// Compares with the object's own class only, while inherits() also accepts base classes. A null
// name gives false.
bool QObject::isA(const char* className) const
{
    return className && std::strcmp(metaObject()->className(), className) == 0;
}

bool QObject::inherits(const char* className) const
{
    return metaObject()->inherits(className);
}

// ---- tree -------------------------------------------------------------------------------

void QObject::insertChild(QObject* child)
{
    Q_ASSERT(child && child != this);
    // Adding the same child again must not list it twice, as removeRef() would later take out just
    // one entry.
    if (child->m_parent == this)
        return;
    // A child has one parent at a time. The former parent lets go first, so the child is briefly
    // without a parent.
    if (child->m_parent)
        child->m_parent->removeChild(child);
    if (!m_children)
        m_children = new QObjectList;
    m_children->append(child);
    child->m_parent = this;
    // Posted, not sent: the child is usually still inside its constructor here.
    QEventLoop::postEvent(this, new QChildEvent(QEvent::ChildInserted, child));
}

void QObject::removeChild(QObject* child)
{
    // The result of removeRef() doubles as the membership test: an object that is not a child here
    // is left untouched, including its m_parent.
    if (!child || !m_children || !m_children->removeRef(child))
        return;
    child->m_parent = nullptr;
    // The ChildInserted event was posted and may still be waiting with a pointer to this child, so
    // the event loop is told before the removal is announced.
    QEventLoop::instance()->removeChildEvents(this, child);
    if (!m_d->beingDestroyed) {
        QChildEvent e(QEvent::ChildRemoved, child);
        QEventLoop::sendEvent(this, &e);
    }
    // m_children is tested again because a handler of the event sent above may itself have removed
    // children and so deleted the list.
    if (m_children && m_children->isEmpty() && !m_d->deletingChildren) {
        delete m_children;
        m_children = nullptr;
    }
}

// Searches depth first: a child is tested, then its whole subtree, before the next sibling. A null
// name or type matches anything. An object without a name does not match any given name, not even
// the "unnamed" that name() reports for it.
QObject* QObject::child(const char* name, const char* type)
{
    if (!m_children)
        return nullptr;
    for (QObject* c : *m_children) {
        const bool nameOk = !name || (!c->m_name.isNull() && std::strcmp(c->m_name.data(), name) == 0);
        if (nameOk && (!type || c->inherits(type)))
            return c;
        if (QObject* found = c->child(name, type))
            return found;
    }
    return nullptr;
}

// ---- events -----------------------------------------------------------------------------

bool QObject::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Timer:
        timerEvent(static_cast<QTimerEvent*>(e));
        return true;
    case QEvent::ChildInserted:
    case QEvent::ChildRemoved:
        childEvent(static_cast<QChildEvent*>(e));
        return true;
    case QEvent::DeferredDelete:
        // No member may be touched after this; the return value is a constant.
        delete this;
        return true;
    default:
        return false;
    }
}

bool QObject::eventFilter(QObject*, QEvent*)
{
    return false;
}

void QObject::timerEvent(QTimerEvent*)
{
}

void QObject::childEvent(QChildEvent*)
{
}

// Installing a filter again moves it to the end of the list, and activate_filters() runs from the
// end. With filters A, B, installing A once more gives B, A, so A now sees events first.
void QObject::installEventFilter(const QObject* filterObject)
{
    if (!filterObject)
        return;
    QObject* filter = const_cast<QObject*>(filterObject);
    eraseObject(m_d->filters, filter);
    eraseObject(QObjectPrivate::get(filter)->filtering, this);
    m_d->filters.push_back(filter);
    QObjectPrivate::get(filter)->filtering.push_back(this);
}

void QObject::removeEventFilter(const QObject* filterObject)
{
    if (!filterObject)
        return;
    eraseObject(m_d->filters, filterObject);
    eraseObject(QObjectPrivate::get(filterObject)->filtering, this);
}

// While this is null, callFilter() and callSlot() make their calls directly.
QCallGate* QCallGate::s_gate = nullptr;

void QCallGate::install(QCallGate* gate)
{
    s_gate = gate;
}

namespace {

// The lambda captures nothing and receives its data through the context pointer. That data lives
// in this stack frame, so the gate has to make the call before pass() returns.
bool callFilter(QObject* filter, QObject* watched, QEvent* e)
{
    QCallGate* gate = QCallGate::installed();
    if (!gate)
        return filter->eventFilter(watched, e);
    struct Call
    {
        QObject* filter;
        QObject* watched;
        QEvent* event;
        bool consumed;
    } call { filter, watched, e, false };
    // A call the gate refuses consumes nothing.
    gate->pass(filter, QCallGate::EventFilter, nullptr, e->type(), [](void* context) {
        Call* c = static_cast<Call*>(context);
        c->consumed = c->filter->eventFilter(c->watched, c->event);
    }, &call);
    return call.consumed;
}

// Runs a slot directly or through the gate. The member number is local to memberClass, as locate()
// computed it. There is no result, so the caller does not learn whether a gate let the call
// through.
void callSlot(const QMetaObject* memberClass, QObject* receiver, int member, void** args)
{
    QCallGate* gate = QCallGate::installed();
    if (!gate) {
        memberClass->invoke(receiver, member, args);
        return;
    }
    struct Call
    {
        const QMetaObject* memberClass;
        QObject* receiver;
        int member;
        void** args;
    } call { memberClass, receiver, member, args };
    const QMetaData* slot = memberClass->slot(member);
    gate->pass(receiver, QCallGate::Slot, slot ? slot->name : nullptr, 0, [](void* context) {
        Call* c = static_cast<Call*>(context);
        c->memberClass->invoke(c->receiver, c->member, c->args);
    }, &call);
}

} // namespace

// True means that the event must not be delivered: either a filter consumed it, or this object was
// deleted during a filter call. Members may be read after such a call only once *self has been
// tested.
bool QObject::activate_filters(QEvent* e)
{
    const size_t count = m_d->filters.size();
    if (count == 0)
        return false;
    QObjectRef self = QObjectPrivate::ref(this);
    if (count == 1) {
        // The usual case, on every event of a watched object: with no other filter there is
        // nothing that this one could remove before its turn.
        if (callFilter(m_d->filters.front(), this, e))
            return true;
        return !*self;
    }
    // The filters as they were when the event came, newest first. A few fit on the stack;
    // the heap is only for objects with many.
    QObject* inlineSnapshot[8];
    std::vector<QObject*> heapSnapshot;
    QObject** snapshot = inlineSnapshot;
    // Up to eight filters use the stack array; the ninth moves the snapshot to the heap.
    if (count > sizeof inlineSnapshot / sizeof inlineSnapshot[0]) {
        heapSnapshot.resize(count);
        snapshot = heapSnapshot.data();
    }
    std::copy(m_d->filters.rbegin(), m_d->filters.rend(), snapshot);
    for (size_t i = 0; i < count; ++i) {
        QObject* filter = snapshot[i];
        // A filter may remove or delete another filter, or delete this object.
        if (!*self)
            return true;
        const std::vector<QObject*>& current = m_d->filters;
        // The pointer is only compared here, not followed: a deleted filter has taken itself off
        // the list in its destructor. A filter installed during the walk is not in the snapshot
        // and first sees the next event.
        if (std::find(current.begin(), current.end(), filter) == current.end())
            continue;
        if (callFilter(filter, this, e))
            return true;
    }
    return !*self;
}

// ---- timers -----------------------------------------------------------------------------

int QObject::startTimer(int interval)
{
    return QEventLoop::instance()->registerTimer(this, interval);
}

void QObject::killTimer(int id)
{
    QEventLoop::instance()->unregisterTimer(id);
}

void QObject::killTimers()
{
    QEventLoop::instance()->unregisterTimers(this);
}

// ---- connections ------------------------------------------------------------------------

const QObject* QObject::sender()
{
    // Set by QObjectPrivate::activate() around each slot call.
    return m_d->currentSender;
}

// Splits the text between the first opening and the last closing parenthesis into types: "f(const
// QString&,int)" gives "QString" and "int". It expects a normalized signature, since it trims no
// blanks.
std::vector<std::string> qt_signatureArgumentTypes(const std::string& signature)
{
    std::vector<std::string> types;
    const size_t open = signature.find('(');
    const size_t close = signature.rfind(')');
    // An empty argument list ends here: in "f()" open is 1 and close is 2, so close <= open + 1.
    // Without this the final flush would add one empty type.
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return types;
    int depth = 0;
    std::string current;
    auto flush = [&]() {
        std::string t = current;
        current.clear();
        // A reference compares like a value, so a signal with const QString& fits a slot taking
        // QString. The const is dropped only together with the reference.
        if (!t.empty() && t.back() == '&') {
            t.pop_back();
            if (t.compare(0, 6, "const ") == 0)
                t.erase(0, 6);
        }
        types.push_back(t);
    };
    for (size_t i = open + 1; i < close; ++i) {
        const char c = signature[i];
        if (c == '<' || c == '(' || c == '[')
            ++depth;
        else if (c == '>' || c == ')' || c == ']')
            --depth;
        // A comma inside brackets belongs to the type: "QMap<int,char>" stays one argument because
        // depth is 1 there.
        if (c == ',' && depth == 0)
            flush();
        else
            current += c;
    }
    flush();
    return types;
}

namespace {

struct Member
{
    const QMetaObject* cls { nullptr };
    int local { -1 };
    int global { -1 };
};

// Finds the class holding global member `global`, searching from `mo` up.
Member locate(const QMetaObject* mo, int global, bool isSignal)
{
    Member m;
    m.global = global;
    for (; mo; mo = mo->superClass()) {
        const int offset = isSignal ? mo->signalOffset() : mo->slotOffset();
        // Indexes count through the class chain, base classes first. With an offset of 3, global
        // index 5 is local index 2 of that class, while index 1 is left for a superclass. If no
        // class fits, cls stays null.
        if (global >= offset) {
            m.cls = mo;
            m.local = global - offset;
            return m;
        }
    }
    return m;
}

// A member may take fewer arguments than the signal sends, but those it takes must be the leading
// ones. A signal (int,QString) fits members taking (int) or nothing, but not (QString).
bool argumentsMatch(const std::string& signal, const std::string& member)
{
    const std::vector<std::string> s = qt_signatureArgumentTypes(signal);
    const std::vector<std::string> m = qt_signatureArgumentTypes(member);
    if (m.size() > s.size())
        return false;
    return std::equal(m.begin(), m.end(), s.begin());
}

// Lets the warnings below name an object that may be null.
const char* classOf(const QObject* o)
{
    return o ? o->className() : "(null)";
}

const char* kindOf(int code)
{
    return code == QSIGNAL_CODE ? "signal" : "slot";
}

// Reads the digit that the SIGNAL and SLOT macros put before the signature, so '1' becomes 1. Null
// or empty text gives 0.
int codeOf(const char* text)
{
    return text && *text ? *text - '0' : 0;
}

const char* bare(const char* text)
{
    return text && *text ? text + 1 : "";
}

} // namespace

// Checks everything before it changes anything, so a refused connection leaves both objects as
// they were. Connecting the same pair twice makes two records, and the member is then called twice
// per signal.
bool QObject::connect(const QObject* sender, const char* signal,
                      const QObject* receiver, const char* member)
{
    if (!sender || !receiver || !signal || !member) {
        qWarning("QObject::connect: Cannot connect %s::%s to %s::%s", classOf(sender),
                 signal ? bare(signal) : "(null)", classOf(receiver), member ? bare(member) : "(null)");
        return false;
    }
    if (codeOf(signal) != QSIGNAL_CODE) {
        qWarning("QObject::connect: Use the SIGNAL macro to bind %s::%s (%s %s::%s)",
                 classOf(sender), signal, kindOf(codeOf(member)), classOf(receiver), bare(member));
        return false;
    }
    const int memberCode = codeOf(member);
    if (memberCode != QSLOT_CODE && memberCode != QSIGNAL_CODE) {
        qWarning("QObject::connect: Use the SLOT or SIGNAL macro to connect %s::%s (signal %s::%s)",
                 classOf(receiver), member, classOf(sender), bare(signal));
        return false;
    }
    const bool memberIsSignal = memberCode == QSIGNAL_CODE;
    const std::string sig = qt_normalizeSignature(signal + 1);
    const std::string mem = qt_normalizeSignature(member + 1);

    const QMetaObject* smo = sender->metaObject();
    const int signalIndex = smo->findSignal(sig.c_str(), true);
    if (signalIndex < 0) {
        qWarning("QObject::connect: No such signal %s::%s (%s %s::%s)", classOf(sender), sig.c_str(),
                 kindOf(memberCode), classOf(receiver), mem.c_str());
        return false;
    }
    const QMetaObject* rmo = receiver->metaObject();
    const int memberIndex = memberIsSignal ? rmo->findSignal(mem.c_str(), true) : rmo->findSlot(mem.c_str(), true);
    if (memberIndex < 0) {
        qWarning("QObject::connect: No such %s %s::%s (signal %s::%s)", kindOf(memberCode),
                 classOf(receiver), mem.c_str(), classOf(sender), sig.c_str());
        return false;
    }
    if (!argumentsMatch(sig, mem)) {
        qWarning("QObject::connect: Incompatible sender/receiver arguments %s::%s --> %s::%s",
                 classOf(sender), sig.c_str(), classOf(receiver), mem.c_str());
        return false;
    }

    // The signal is kept as a global index, which activate() compares, but the member as class and
    // local index, which the class's invoke() takes.
    const Member target = locate(rmo, memberIndex, memberIsSignal);
    QConnectionPtr c(new QConnection);
    c->sender = const_cast<QObject*>(sender);
    c->signal = signalIndex;
    c->receiver = const_cast<QObject*>(receiver);
    c->memberClass = target.cls;
    c->member = target.local;
    c->memberIsSignal = memberIsSignal;
    // Both lists share the one record, so a flag set through either side is seen by the other and
    // by a running activate().
    QObjectPrivate::get(sender)->outgoing.push_back(c);
    QObjectPrivate::get(receiver)->incoming.push_back(c);
    return true;
}

bool QObject::connect(const QObject* sender, const char* signal, const char* member) const
{
    return connect(sender, signal, this, member);
}

// Null arguments widen the match: a null signal means every signal, a null receiver every
// receiver, a null member every member. The member narrows the match only together with a
// receiver, because its name is looked up in the receiver's class. Returns true if at least one
// connection was removed.
bool QObject::disconnect(const QObject* sender, const char* signal,
                         const QObject* receiver, const char* member)
{
    if (!sender) {
        qWarning("QObject::disconnect: Unexpected null sender");
        return false;
    }
    int signalIndex = -1;
    if (signal) {
        if (codeOf(signal) != QSIGNAL_CODE) {
            qWarning("QObject::disconnect: Use the SIGNAL macro to bind %s::%s", classOf(sender), signal);
            return false;
        }
        const std::string sig = qt_normalizeSignature(signal + 1);
        signalIndex = sender->metaObject()->findSignal(sig.c_str(), true);
        if (signalIndex < 0) {
            qWarning("QObject::disconnect: No such signal %s::%s", classOf(sender), sig.c_str());
            return false;
        }
    }
    Member target;
    bool memberIsSignal = false;
    if (member && receiver) {
        const int code = codeOf(member);
        if (code != QSLOT_CODE && code != QSIGNAL_CODE) {
            qWarning("QObject::disconnect: Use the SLOT or SIGNAL macro to disconnect %s::%s",
                     classOf(receiver), member);
            return false;
        }
        memberIsSignal = code == QSIGNAL_CODE;
        const std::string mem = qt_normalizeSignature(member + 1);
        const QMetaObject* rmo = receiver->metaObject();
        const int index = memberIsSignal ? rmo->findSignal(mem.c_str(), true) : rmo->findSlot(mem.c_str(), true);
        if (index < 0) {
            qWarning("QObject::disconnect: No such %s %s::%s", kindOf(code), classOf(receiver), mem.c_str());
            return false;
        }
        target = locate(rmo, index, memberIsSignal);
    }

    bool removed = false;
    std::vector<QConnectionPtr>& out = QObjectPrivate::get(sender)->outgoing;
    // The index advances only past a record that stays; after an erase the next record has moved
    // to position i.
    for (size_t i = 0; i < out.size();) {
        const QConnectionPtr c = out[i];
        const bool match = (signalIndex < 0 || c->signal == signalIndex)
            && (!receiver || c->receiver == receiver)
            && (!target.cls || (c->memberClass == target.cls && c->member == target.local
                                && c->memberIsSignal == memberIsSignal));
        if (!match) {
            ++i;
            continue;
        }
        // If this is called from a slot, the emission under way still has the record in its copy,
        // and the flag keeps it from being called.
        c->connected = false;
        eraseOne(QObjectPrivate::get(c->receiver)->incoming, c.get());
        out.erase(out.begin() + i);
        removed = true;
    }
    return removed;
}

bool QObject::disconnect(const char* signal, const QObject* receiver, const char* member)
{
    return disconnect(this, signal, receiver, member);
}

bool QObject::disconnect(const QObject* receiver, const char* member)
{
    return disconnect(this, 0, receiver, member);
}

// Calls the members in the order they were connected. The signal number is global, and args is
// passed on unchanged to each of them.
void QObjectPrivate::activate(QObject* sender, int signal, void** args)
{
    QObjectPrivate* d = sender->m_d;
    if (sender->m_signalsBlocked || d->outgoing.empty())
        return;
    // The copy keeps the walk valid while slots change the outgoing list, and holds the records
    // alive. A connection made by one of these slots is not part of this emission.
    std::vector<QConnectionPtr> targets;
    for (const QConnectionPtr& c : d->outgoing) {
        if (c->signal == signal)
            targets.push_back(c);
    }
    // Any call below may disconnect, delete the receiver, or delete the sender; each
    // connection records that, and nothing here touches an object whose connection is gone.
    for (const QConnectionPtr& c : targets) {
        if (!c->connected)
            continue;
        QObject* receiver = c->receiver;
        // A signal connected to a signal is emitted by the receiver in turn: local index 2 in a
        // class with signal offset 1 becomes 3. The slots behind it see that receiver as sender(),
        // and blocking its signals stops the chain here.
        if (c->memberIsSignal) {
            QObjectPrivate::activate(receiver, c->memberClass->signalOffset() + c->member, args);
            continue;
        }
        QObjectPrivate* rd = receiver->m_d;
        // Calls can nest: a slot may cause another signal that reaches the same receiver. Keeping
        // the former value lets the outer slot get its own sender() back afterwards.
        const QObject* previous = rd->currentSender;
        rd->currentSender = sender;
        callSlot(c->memberClass, receiver, c->member, args);
        if (c->receiverAlive)
            rd->currentSender = previous;
    }
}
