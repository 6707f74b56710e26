#include "qeventloop.h"

#include "qcallgate_p.h"
#include "qevent.h"
#include "qeventloop_unix_p.h"
#include "qobject.h"
#include "qobject_p.h"
#include "qsocketnotifier.h"

#include <algorithm>
#include <tuple>
#include <list>
#include <map>

namespace {

// deleteLater()'s event remembers how deep the loops and handlers were when it was asked for
// (see QObject).
class QDeferredDeleteEvent : public QEvent
{
public:
    explicit QDeferredDeleteEvent(int level) : QEvent(DeferredDelete), m_level(level) {}
    int level() const { return m_level; }

private:
    int m_level;
};

struct PostedEvent
{
    QObject* receiver;
    QEvent* event;
    unsigned long long seq;
};

struct Timer
{
    int id;
    QObject* object;
    int interval;
    QEventLoop::TimerClock clock;
    long long due;   // on the loop's clock, or on steadyMs() for a RealTime timer
    unsigned long long order;
    unsigned long long firedPass;
};

struct Notifier
{
    QSocketNotifier* notifier;
    unsigned long long serial;
};

struct LoopRecord
{
    bool exit { false };
};

long long steadyMs()
{
    return QEventLoopUnix::monotonicMs();
}

} // namespace

class QEventLoopPrivate
{
public:
    std::list<PostedEvent> posted;
    unsigned long long nextSeq { 1 };
    // Positions of the sendPosted() calls in progress (nested when a handler runs a pass);
    // every removal goes through erasePosted(), which moves them past the entry it removes.
    std::vector<std::list<PostedEvent>::iterator*> cursors;

    std::map<int, Timer> timers;
    int nextTimerId { 1 };
    unsigned long long nextOrder { 1 };
    unsigned long long passCounter { 0 };

    std::vector<Notifier> notifiers;
    unsigned long long nextSerial { 1 };
    QEventLoopUnix dispatcher;

    std::vector<LoopRecord*> loops;
    bool quitAll { false };
    int exitCode { 0 };

    QEventLoop::ClockMode mode { QEventLoop::Real };
    // The real clock reads realOrigin at steady time realBase and runs `speed` times as fast
    // as steady time from there.
    long long realBase { steadyMs() };
    long long realOrigin { 0 };
    int speed { 1 };
    long long virtualNow { 0 };

    std::function<void()> idleHandler;
    int maxIdleWait { -1 };
    int handlerDepth { 0 };   // sendEvent() calls in progress

    long long now() const
    {
        return mode == QEventLoop::Virtual ? virtualNow : realOrigin + (steadyMs() - realBase) * speed;
    }
    // Real milliseconds until the clock has moved by `clockMs` (rounded up, so that a wait
    // never ends before a timer is due).
    long long realWait(long long clockMs) const { return (clockMs + speed - 1) / speed; }
    void rebaseReal(long long clockValue)
    {
        realOrigin = clockValue;
        realBase = steadyMs();
    }
    int level() const { return int(loops.size()); }
    // How deep the stack of running loops and handlers is: each loop level and each
    // sendEvent() in progress is one frame.
    int depth() const { return level() + handlerDepth; }
    // The depth a deferred deletion asked for now waits to fall below: the asking code counts
    // as a frame of its own even outside a handler (an idle handler), so that the pass of its
    // own loop that follows it qualifies. Outside any loop it is 0: then any pass outside a
    // handler qualifies, a loop entered later included.
    int deferredDeleteLevel() const { return level() > 0 ? level() + std::max(handlerDepth, 1) : 0; }
    // Real milliseconds until the first RealTime timer is due (0 when it is), -1 when none.
    long long realTimeWait() const;

    bool deliverable(const PostedEvent& p, int requestedType) const
    {
        if (p.event->type() != QEvent::DeferredDelete || requestedType == QEvent::DeferredDelete)
            return true;
        // Done only once every frame that was running when it was asked for has returned:
        // a nested loop or a processEvents() started by the handler that asked is deeper than
        // that handler, the next pass of the loop that called the handler is not. Asked for
        // outside any loop and handler, any pass outside a handler does it.
        const int askedAt = static_cast<QDeferredDeleteEvent*>(p.event)->level();
        if (askedAt == 0)
            return handlerDepth == 0;
        return depth() < askedAt;
    }

    bool hasDeliverable() const
    {
        for (const PostedEvent& p : posted) {
            if (deliverable(p, 0))
                return true;
        }
        return false;
    }

    std::list<PostedEvent>::iterator erasePosted(std::list<PostedEvent>::iterator it);
    int sendPosted(QObject* receiver, int type);
    int fireTimers(int* onLoopClock = nullptr);
    int pollNotifiers(int timeout);
    void idle(LoopRecord* loop);
    void pass(LoopRecord* loop);
    long long nextDue(bool laterThanNow) const;
};

QEventLoop* QEventLoop::instance()
{
    // Never destroyed: objects that outlive main() may still unregister from it.
    static QEventLoop* loop = new QEventLoop;
    return loop;
}

QEventLoop::QEventLoop() : m_d(new QEventLoopPrivate) {}

QEventLoop::~QEventLoop()
{
    delete m_d;
}

// ---- posted events ----------------------------------------------------------------------

void QEventLoop::postEvent(QObject* receiver, QEvent* event)
{
    Q_ASSERT(event);
    if (!receiver) {
        qWarning("QEventLoop::postEvent: Unexpected null receiver");
        delete event;
        return;
    }
    QEventLoopPrivate* d = instance()->m_d;
    d->posted.push_back(PostedEvent { receiver, event, d->nextSeq++ });
}

bool QEventLoop::sendEvent(QObject* receiver, QEvent* event)
{
    if (!receiver || !event)
        return false;
    QEventLoopPrivate* d = instance()->m_d;
    ++d->handlerDepth;
    bool handled = receiver->activate_filters(event);
    if (!handled) {
        if (QCallGate* gate = QCallGate::installed()) {
            struct Call
            {
                QObject* receiver;
                QEvent* event;
                bool handled;
            } call { receiver, event, false };
            gate->pass(receiver, QCallGate::Event, nullptr, event->type(), [](void* context) {
                Call* c = static_cast<Call*>(context);
                c->handled = c->receiver->event(c->event);
            }, &call);
            handled = call.handled;
        } else {
            handled = receiver->event(event);
        }
    }
    --d->handlerDepth;
    return handled;
}

// Drops the entry without deleting its event. A deferred delete taken off the queue, delivered
// or not, lets the receiver ask for another one.
std::list<PostedEvent>::iterator QEventLoopPrivate::erasePosted(std::list<PostedEvent>::iterator it)
{
    const auto next = std::next(it);
    for (std::list<PostedEvent>::iterator* cursor : cursors) {
        if (*cursor == it)
            *cursor = next;
    }
    if (it->event->type() == QEvent::DeferredDelete)
        QObjectPrivate::get(it->receiver)->deferredDeletePending = false;
    posted.erase(it);
    return next;
}

int QEventLoopPrivate::sendPosted(QObject* receiver, int type)
{
    // Events posted while these are delivered wait for the next call, so a handler that
    // posts to itself cannot hold a pass forever. The queue is in posting order, and whether
    // an entry may be delivered here does not change while this call runs, so one walk from
    // the head serves, even when handlers remove entries or run a nested pass.
    const unsigned long long limit = nextSeq;
    int delivered = 0;
    auto it = posted.begin();
    cursors.push_back(&it);
    while (it != posted.end() && it->seq < limit) {
        if ((receiver && it->receiver != receiver) || (type && it->event->type() != type)
            || !deliverable(*it, type)) {
            ++it;
            continue;
        }
        const PostedEvent p = *it;
        it = erasePosted(it);
        QEventLoop::sendEvent(p.receiver, p.event);
        delete p.event;
        ++delivered;
    }
    cursors.pop_back();
    return delivered;
}

void QEventLoop::sendPostedEvents(QObject* receiver, int type)
{
    instance()->m_d->sendPosted(receiver, type);
}

void QEventLoop::removePostedEvents(QObject* receiver, int type)
{
    QEventLoopPrivate* d = instance()->m_d;
    for (auto it = d->posted.begin(); it != d->posted.end();) {
        if (it->receiver == receiver && (!type || it->event->type() == type)) {
            QEvent* event = it->event;
            it = d->erasePosted(it);
            delete event;
        } else {
            ++it;
        }
    }
}

bool QEventLoop::hasPendingEvent(const QObject* receiver, int type) const
{
    return pendingEvent(receiver, type) != nullptr;
}

QEvent* QEventLoop::pendingEvent(const QObject* receiver, int type) const
{
    for (const PostedEvent& p : m_d->posted) {
        if (p.receiver == receiver && p.event->type() == type)
            return p.event;
    }
    return nullptr;
}

bool QEventLoop::hasPendingEvents() const
{
    return m_d->hasDeliverable();
}

void QEventLoop::removeChildEvents(QObject* parent, QObject* child)
{
    std::list<PostedEvent>& posted = m_d->posted;
    for (auto it = posted.begin(); it != posted.end();) {
        if (it->receiver == parent && it->event->type() == QEvent::ChildInserted
            && static_cast<QChildEvent*>(it->event)->child() == child) {
            QEvent* event = it->event;
            it = m_d->erasePosted(it);
            delete event;
        } else {
            ++it;
        }
    }
}

void QEventLoop::postDeferredDelete(QObject* object)
{
    postEvent(object, new QDeferredDeleteEvent(m_d->deferredDeleteLevel()));
}

void QEventLoop::objectDestroyed(QObject* object)
{
    std::list<PostedEvent>& posted = m_d->posted;
    for (auto it = posted.begin(); it != posted.end();) {
        const bool childEvent = it->event->type() == QEvent::ChildInserted
            || it->event->type() == QEvent::ChildRemoved;
        if (it->receiver == object || (childEvent && static_cast<QChildEvent*>(it->event)->child() == object)) {
            QEvent* event = it->event;
            it = m_d->erasePosted(it);
            delete event;
        } else {
            ++it;
        }
    }
    unregisterTimers(object);
}

// ---- timers -----------------------------------------------------------------------------

int QEventLoop::registerTimer(QObject* object, int interval, TimerClock clock)
{
    if (!object || interval < 0) {
        qWarning("QObject::startTimer: %s", object ? "negative interval" : "null object");
        return 0;
    }
    const int id = m_d->nextTimerId++;
    const long long start = clock == TimerClock::RealTime ? steadyMs() : m_d->now();
    m_d->timers[id] = Timer { id, object, interval, clock, start + interval, m_d->nextOrder++, 0 };
    return id;
}

bool QEventLoop::unregisterTimer(int id)
{
    return m_d->timers.erase(id) > 0;
}

void QEventLoop::unregisterTimers(QObject* object)
{
    for (auto it = m_d->timers.begin(); it != m_d->timers.end();) {
        if (it->second.object == object)
            it = m_d->timers.erase(it);
        else
            ++it;
    }
}

int QEventLoop::timerInterval(int id) const
{
    auto it = m_d->timers.find(id);
    return it == m_d->timers.end() ? -1 : it->second.interval;
}

long long QEventLoopPrivate::nextDue(bool laterThanNow) const
{
    const long long t = now();
    long long best = -1;
    for (const auto& entry : timers) {
        if (entry.second.clock != QEventLoop::TimerClock::LoopClock)
            continue;
        const long long due = entry.second.due;
        if (laterThanNow && due <= t)
            continue;
        if (best < 0 || due < best)
            best = due;
    }
    return best;
}

long long QEventLoop::nextTimerDue() const
{
    return m_d->nextDue(false);
}

std::vector<QEventLoop::TimerDue> QEventLoop::upcomingTimers(size_t count) const
{
    // Ties in the order the timers were started, as they fire.
    std::vector<std::tuple<long long, unsigned long long, const Timer*>> all;
    for (const auto& entry : m_d->timers) {
        if (entry.second.clock == TimerClock::LoopClock)
            all.emplace_back(entry.second.due, entry.second.order, &entry.second);
    }
    const size_t n = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(n), all.end());
    std::vector<TimerDue> upcoming;
    for (size_t i = 0; i < n; ++i) {
        const Timer& timer = *std::get<2>(all[i]);
        upcoming.push_back(TimerDue { timer.due, timer.interval, timer.object });
    }
    return upcoming;
}

int QEventLoopPrivate::fireTimers(int* onLoopClock)
{
    const long long t = now();
    const long long steady = steadyMs();
    const unsigned long long pass = ++passCounter;
    // The loop's timers in due order, then the real-time ones in theirs: due times on two
    // clocks do not compare.
    std::vector<std::tuple<bool, long long, unsigned long long, int>> due;
    for (const auto& entry : timers) {
        const bool realTime = entry.second.clock == QEventLoop::TimerClock::RealTime;
        if (entry.second.due <= (realTime ? steady : t))
            due.emplace_back(realTime, entry.second.due, entry.second.order, entry.first);
    }
    std::sort(due.begin(), due.end());
    int fired = 0;
    for (const auto& item : due) {
        // Earlier timers' handlers may have killed or restarted this one.
        auto it = timers.find(std::get<3>(item));
        if (it == timers.end())
            continue;
        Timer& timer = it->second;
        const bool realTime = timer.clock == QEventLoop::TimerClock::RealTime;
        const long long clockNow = realTime ? steady : t;
        if (timer.due > clockNow || timer.firedPass == pass)
            continue;
        timer.firedPass = pass;
        timer.due += timer.interval;
        if ((realTime || mode == QEventLoop::Real) && timer.due <= clockNow)
            timer.due = clockNow + timer.interval;   // fell behind by a whole period: skip, don't burst
        if (!realTime && onLoopClock)
            ++*onLoopClock;
        QObject* object = timer.object;
        QTimerEvent e(timer.id);
        QEventLoop::sendEvent(object, &e);
        ++fired;
    }
    return fired;
}

long long QEventLoopPrivate::realTimeWait() const
{
    const long long steady = steadyMs();
    long long best = -1;
    for (const auto& entry : timers) {
        if (entry.second.clock != QEventLoop::TimerClock::RealTime)
            continue;
        const long long wait = std::max(0LL, entry.second.due - steady);
        if (best < 0 || wait < best)
            best = wait;
    }
    return best;
}

// ---- descriptors ------------------------------------------------------------------------

void QEventLoop::registerSocketNotifier(QSocketNotifier* notifier)
{
    for (const Notifier& n : m_d->notifiers) {
        if (n.notifier == notifier)
            return;
    }
    m_d->notifiers.push_back(Notifier { notifier, m_d->nextSerial++ });
}

void QEventLoop::unregisterSocketNotifier(QSocketNotifier* notifier)
{
    std::vector<Notifier>& list = m_d->notifiers;
    list.erase(std::remove_if(list.begin(), list.end(), [notifier](const Notifier& n) { return n.notifier == notifier; }),
               list.end());
}

int QEventLoopPrivate::pollNotifiers(int timeout)
{
    // Copied: handlers may add or remove notifiers while the ready ones are served.
    const std::vector<Notifier> watched = notifiers;
    std::vector<QEventLoopUnix::Watch> watches;
    watches.reserve(watched.size());
    for (const Notifier& n : watched) {
        QEventLoopUnix::Interest interest = QEventLoopUnix::Readable;
        if (n.notifier->type() == QSocketNotifier::Write)
            interest = QEventLoopUnix::Writable;
        else if (n.notifier->type() == QSocketNotifier::Exception)
            interest = QEventLoopUnix::Urgent;
        watches.push_back(QEventLoopUnix::Watch { n.notifier->socket(), interest });
    }
    if (dispatcher.wait(watches, timeout) <= 0)
        return 0;
    int activated = 0;
    for (size_t i = 0; i < watched.size(); ++i) {
        if (watches[i].readiness == QEventLoopUnix::NotReady)
            continue;
        // A handler may have deleted or disabled this notifier, or another one.
        auto it = std::find_if(notifiers.begin(), notifiers.end(), [&](const Notifier& n) {
            return n.serial == watched[i].serial;
        });
        if (it == notifiers.end())
            continue;
        QSocketNotifier* notifier = it->notifier;
        if (watches[i].readiness == QEventLoopUnix::Invalid) {
            qWarning("QSocketNotifier: descriptor %d is not open; notifier disabled", notifier->socket());
            notifier->setEnabled(false);
            continue;
        }
        QEvent e(QEvent::SockAct);
        QEventLoop::sendEvent(notifier, &e);
        ++activated;
    }
    return activated;
}

// ---- loops ------------------------------------------------------------------------------

void QEventLoopPrivate::pass(LoopRecord* loop)
{
    int work = sendPosted(nullptr, 0);
    work += pollNotifiers(0);
    work += fireTimers();
    if (work || !loop || loop->exit || quitAll)
        return;
    idle(loop);
}

namespace {

// The shorter of two waits, where -1 is a wait without end.
long long shorterWait(long long a, long long b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

void QEventLoopPrivate::idle(LoopRecord* loop)
{
    if (idleHandler) {
        // Copied: the handler may replace itself.
        std::function<void()> handler = idleHandler;
        handler();
        if (loop->exit || quitAll || hasDeliverable() || mode == QEventLoop::Virtual)
            return;
    }
    const long long t = now();
    const long long next = nextDue(false);
    // Real-time timers bound every wait, also on the virtual clock, which never waits for its
    // own timers.
    const long long realTime = realTimeWait();
    long long timeout = shorterWait(maxIdleWait, realTime);
    bool canWait;
    if (mode == QEventLoop::Virtual) {
        if (next >= 0) {
            if (next > virtualNow)
                virtualNow = next;
            return;
        }
        canWait = !notifiers.empty() || realTime >= 0;
    } else {
        if (next >= 0)
            timeout = shorterWait(timeout, realWait(std::max(0LL, next - t)));
        canWait = timeout >= 0 || !notifiers.empty();
    }
    if (canWait) {
        pollNotifiers(int(std::min<long long>(timeout, 1 << 30)));
        return;
    }
    if (idleHandler)
        return;
    qWarning("QEventLoop: nothing to wait for (no timer, no descriptor, no idle handler); leaving loop level %d",
             level());
    loop->exit = true;
}

int QEventLoop::enterLoop()
{
    QEventLoopPrivate* d = m_d;
    LoopRecord record;
    d->loops.push_back(&record);
    while (!record.exit && !d->quitAll)
        d->pass(&record);
    d->loops.pop_back();
    const int code = d->quitAll ? d->exitCode : 0;
    if (d->loops.empty()) {
        d->quitAll = false;
        d->exitCode = 0;
    }
    return code;
}

void QEventLoop::exitLoop()
{
    if (!m_d->loops.empty())
        m_d->loops.back()->exit = true;
}

void QEventLoop::exitLoopAt(int level)
{
    // A loop below the innermost is in a pass, inside the handler that started the loops
    // above it; it sees the mark when that pass is over.
    if (level >= 1 && level <= m_d->level())
        m_d->loops[size_t(level - 1)]->exit = true;
}

QCallGate::Mark QCallGate::mark()
{
    const QEventLoopPrivate* d = QEventLoop::instance()->m_d;
    return Mark { d->level(), d->handlerDepth, d->cursors.size() };
}

void QCallGate::unwindTo(const Mark& mark)
{
    QEventLoopPrivate* d = QEventLoop::instance()->m_d;
    if (int(d->loops.size()) > mark.loops)
        d->loops.resize(mark.loops);
    d->handlerDepth = mark.handlerDepth;
    if (d->cursors.size() > mark.cursors)
        d->cursors.resize(mark.cursors);
}

int QEventLoop::loopLevel() const
{
    return m_d->level();
}

int QEventLoop::exec()
{
    return enterLoop();
}

void QEventLoop::exit(int code)
{
    if (m_d->loops.empty())
        return;
    m_d->quitAll = true;
    m_d->exitCode = code;
}

void QEventLoop::processEvents()
{
    m_d->pass(nullptr);
}

bool QEventLoop::processEvents(int maxWaitMs)
{
    QEventLoopPrivate* d = m_d;
    int work = d->sendPosted(nullptr, 0);
    work += d->pollNotifiers(0);
    work += d->fireTimers();
    if (work || maxWaitMs <= 0)
        return work > 0;
    long long timeout = shorterWait(maxWaitMs, d->realTimeWait());
    const long long next = d->nextDue(false);
    if (d->mode == Real && next >= 0)
        timeout = std::min(timeout, d->realWait(std::max(0LL, next - d->now())));
    if (d->pollNotifiers(int(timeout)) > 0)
        return true;
    // A real-time timer may have come due during the wait.
    return d->fireTimers() > 0;
}

// ---- clock ------------------------------------------------------------------------------

void QEventLoop::setClockMode(ClockMode mode, ClockStart start)
{
    if (mode == m_d->mode && start == ClockStart::Continue)
        return;
    const long long t = m_d->now();
    long long value = t;
    if (start == ClockStart::AtZero) {
        for (auto& entry : m_d->timers) {
            if (entry.second.clock == TimerClock::LoopClock)
                entry.second.due -= t;
        }
        value = 0;
    }
    if (mode == Virtual)
        m_d->virtualNow = value;
    else
        m_d->rebaseReal(value);
    m_d->mode = mode;
}

void QEventLoop::setClockSpeed(int factor)
{
    Q_ASSERT(factor >= 1);
    if (factor < 1)
        factor = 1;
    if (m_d->mode == Real)
        m_d->rebaseReal(m_d->now());
    m_d->speed = factor;
}

int QEventLoop::clockSpeed() const
{
    return m_d->speed;
}

QEventLoop::ClockMode QEventLoop::clockMode() const
{
    return m_d->mode;
}

long long QEventLoop::now() const
{
    return m_d->now();
}

int QEventLoop::advanceClock(long long ms)
{
    Q_ASSERT(m_d->mode == Virtual);
    Q_ASSERT(ms >= 0);
    QEventLoopPrivate* d = m_d;
    if (d->mode != Virtual || ms < 0)
        return 0;
    int fired = 0;
    const long long target = d->virtualNow + ms;
    for (;;) {
        d->sendPosted(nullptr, 0);
        d->pollNotifiers(0);
        d->fireTimers(&fired);
        // Timers of interval 0 stay due at now; they fire once per step, not in a spin.
        const long long next = d->nextDue(true);
        if (next < 0 || next > target)
            break;
        d->virtualNow = next;
    }
    // A handler may have advanced the clock further itself (a nested advanceClock).
    if (d->virtualNow < target)
        d->virtualNow = target;
    d->sendPosted(nullptr, 0);
    return fired;
}

void QEventLoop::setIdleHandler(std::function<void()> handler)
{
    m_d->idleHandler = std::move(handler);
}

void QEventLoop::setMaxIdleWait(int ms)
{
    m_d->maxIdleWait = ms;
}
