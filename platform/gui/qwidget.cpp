/*
 * Implements a widget tree in which each top-level widget other than the desktop owns a backing
 * store and child widgets draw into their window's store through target(). update() posts one
 * merged request per widget; event() turns it into repaint(), which runs paintTree() for the
 * widget and its children and then paintAbove() for whatever is stacked over it. Visibility,
 * geometry and focus changes send events synchronously, and a handler may delete widgets, so code
 * takes a QObjectRef first and checks it before touching members again. The order of
 * m_childWidgets is the stacking order, last on top.
 */
#include "qwidget.h"
#include "qwidget_p.h"

#include "qapplication.h"
#include "qbackingstore_p.h"
#include "qevent.h"
#include "qeventloop.h"
#include "qlayout.h"
#include "qobject_p.h"
#include "qpainter.h"
#include "qraster_p.h"
#include "qscreen_p.h"

#include <algorithm>
#include <vector>

namespace {

const QEvent::Type UpdateRequest = QUpdateRequestEventType;

// Carries the area still to be painted, in the receiving widget's coordinates. update() enlarges
// rect in place while the event waits in the queue, which is why the field is neither const nor
// private.
class QUpdateRequestEvent : public QEvent
{
public:
    explicit QUpdateRequestEvent(const QRect& r) : QEvent(UpdateRequest), rect(r) {}
    QRect rect;
};

// The bound on positions and sizes (see setGeometry()).
const int MaxCoordinate = 1 << 24;

bool isAlive(const QObjectRef& ref)
{
    // The reference must be taken before the handler runs; afterwards it reads null if the object
    // was destroyed, whereas a raw pointer would dangle.
    return *ref != nullptr;
}

// Weak references to a widget's children as they were when made, for walks that call
// handlers: one of them may create or delete a later sibling. A few fit inline, so a paint
// walk allocates nothing.
class ChildRefs
{
public:
    explicit ChildRefs(const QPodVector<QWidget*>& children) : m_count(children.size())
    {
        // Up to 8 children use m_inline; a ninth moves all of them to the heap. m_heap stays null
        // in the inline case, so the destructor's delete[] does nothing.
        if (m_count > sizeof m_inline / sizeof m_inline[0])
            m_refs = m_heap = new QObjectRef[m_count];
        for (size_t i = 0; i < m_count; ++i)
            m_refs[i] = QObjectPrivate::ref(children[i]);
    }
    ~ChildRefs() { delete[] m_heap; }
    // A copy's m_refs would still point into the source's m_inline, and a heap array would be
    // freed twice.
    ChildRefs(const ChildRefs&) = delete;
    ChildRefs& operator=(const ChildRefs&) = delete;

    const QObjectRef* begin() const { return m_refs; }
    const QObjectRef* end() const { return m_refs + m_count; }

private:
    QObjectRef m_inline[8];
    QObjectRef* m_heap { nullptr };
    QObjectRef* m_refs { m_inline };
    size_t m_count { 0 };
};

} // namespace

class QWidgetPrivate
{
public:
    // A copy: handlers called while walking it may create or delete siblings.
    static std::vector<QWidget*> childWidgets(const QWidget* w) { return { w->m_childWidgets.begin(), w->m_childWidgets.end() }; }
    // This is the live list, which handlers can change during a loop. Wrap it in ChildRefs before
    // running anything that sends events.
    static const QPodVector<QWidget*>& children(const QWidget* w) { return w->m_childWidgets; }
    static QWidget* widget(const QObjectRef& ref) { return static_cast<QWidget*>(*ref); }

    static void setVisibleTree(QWidget* w, bool visible);
    // False when w was deleted meanwhile (by a handler).
    static bool paintTree(QWidget* w, const QRect& area, bool erase);
    static void paintAbove(QWidget* w, const QRect& area);
    static void ensureStore(QWidget* topLevel);
    static void defaultFocus(QWidget* topLevel);
    static void dropFocusWithin(QWidget* w, bool sendEvents);
    static bool contains(const QWidget* ancestor, const QWidget* w);
};

bool QWidgetPrivate::contains(const QWidget* ancestor, const QWidget* w)
{
    // A widget counts as containing itself. The walk ends at the first top-level widget, so a
    // dialog is not contained in the widget that is its parent.
    for (; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
        if (w->isTopLevel())
            break;
    }
    return false;
}

// Children first, as Qt does: by the time a widget hears of its showing, its children are shown.
void QWidgetPrivate::setVisibleTree(QWidget* w, bool visible)
{
    // m_visible changes before any handler runs, so handlers see the new state. Hiding goes the
    // other way round from showing: the widget gets its event first, then its children. m_hidden
    // is left alone here, so a child that was hidden explicitly stays out when its parent is shown
    // again, while the others come back.
    QObjectRef ref = QObjectPrivate::ref(w);
    w->m_visible = visible;
    if (visible) {
        for (const QObjectRef& cref : ChildRefs(children(w))) {
            QWidget* c = widget(cref);
            if (c && !c->m_topLevel && !c->m_hidden && !c->m_visible)
                setVisibleTree(c, true);
            if (!isAlive(ref))
                return;
        }
        QShowEvent e;
        QEventLoop::sendEvent(w, &e);
    } else {
        QHideEvent e;
        QEventLoop::sendEvent(w, &e);
        if (!isAlive(ref))
            return;
        for (const QObjectRef& cref : ChildRefs(children(w))) {
            QWidget* c = widget(cref);
            if (c && !c->m_topLevel && c->m_visible)
                setVisibleTree(c, false);
            if (!isAlive(ref))
                return;
        }
    }
}

void QWidgetPrivate::ensureStore(QWidget* tl)
{
    // The desktop widget has no store, hence the test.
    if (tl->m_store)
        tl->m_store->setSize(tl->size());
}

// `area` is in w's coordinates and inside w->rect().
bool QWidgetPrivate::paintTree(QWidget* w, const QRect& area, bool erase)
{
    QObjectRef ref = QObjectPrivate::ref(w);
    if (erase)
        w->erase(area);

    // A paint handler may call repaint() on the same widget, which nests this function. Saving
    // both values lets the outer paint go on with its own clip. After the event they are restored
    // only if w survived, since otherwise the write would hit freed memory.
    const QRect savedClip = w->m_paintClip;
    const bool savedPainting = w->m_painting;
    w->m_paintClip = area;
    w->m_painting = true;
    QPaintEvent pe(area, erase);
    // Only the emulator's diagnostics want the area on the screen: no walk up the parents
    // for every paint event without them.
    if (QScreen* screen = QScreen::instance(); screen->observesPaints())
        screen->notePaint(QRect(w->mapToGlobal(area.topLeft()), area.size()));
    QEventLoop::sendEvent(w, &pe);
    if (!isAlive(ref))
        return false;
    w->m_paintClip = savedClip;
    w->m_painting = savedPainting;

    if (w->m_childWidgets.empty())
        return true;
    for (const QObjectRef& cref : ChildRefs(children(w))) {
        // A child's paint handler may have hidden w, in which case the remaining children must not
        // be drawn.
        if (!w->m_visible)
            return true;
        QWidget* c = widget(cref);
        if (!c || c->m_topLevel || !c->m_visible)
            continue;
        // Cuts the area to the child and moves it into the child's coordinates: area (0,0 100x50)
        // and a child at (20,10) sized 30x20 give (20,10 30x20), then (0,0 30x20). Children are
        // erased whatever `erase` was for w, because w has just painted beneath them.
        QRect r = area & c->geometry();
        if (r.isEmpty())
            continue;
        r.moveBy(-c->x(), -c->y());
        paintTree(c, r, true);
        if (!isAlive(ref))
            return false;
    }
    return true;
}

// After painting `area` of w on its own, what lies above it (later siblings of w and of each of
// its ancestors) is painted again, so that painting a widget never covers one stacked over it.
void QWidgetPrivate::paintAbove(QWidget* w, const QRect& area)
{
    // r is carried up one level per round and clipped to each parent. With w at (10,5) and area
    // (0,0 20x20), r becomes (10,5 20x20) in the parent. A later sibling at (25,0) sized 30x30
    // overlaps it in (25,5 5x20), which is (0,5 5x20) in its own coordinates.
    QRect r = area;
    for (QWidget* cur = w; !cur->m_topLevel;) {
        QWidget* p = cur->parentWidget();
        r.moveBy(cur->x(), cur->y());
        r = r & p->rect();
        if (r.isEmpty())
            return;
        const ChildRefs siblings(children(p));
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [cur](const QObjectRef& s) { return *s == cur; });
        if (it != siblings.end()) {
            // Only p is guarded, because cur is not used again once the siblings start painting;
            // the next round continues from p.
            QObjectRef pref = QObjectPrivate::ref(p);
            for (++it; it != siblings.end(); ++it) {
                QWidget* s = widget(*it);
                if (!s || s->m_topLevel || !s->m_visible)
                    continue;
                QRect sr = r & s->geometry();
                if (sr.isEmpty())
                    continue;
                sr.moveBy(-s->x(), -s->y());
                paintTree(s, sr, true);
                if (!isAlive(pref))
                    return;
            }
        }
        cur = p;
    }
}

void QWidgetPrivate::defaultFocus(QWidget* tl)
{
    if (tl->m_focusWidget)
        return;
    // Depth first in stacking order, which is creation order unless raised: the tab chain.
    std::vector<QWidget*> todo = childWidgets(tl);
    // The vector is used as a stack, so the children are pushed in reverse to pop the first one
    // first. With children A and B, and A1 inside A, the order tested is A, A1, B. Plain pointers
    // are enough here since no events are sent during the walk.
    std::reverse(todo.begin(), todo.end());
    while (!todo.empty()) {
        QWidget* c = todo.back();
        todo.pop_back();
        if (c->m_topLevel || !c->m_visible)
            continue;
        if ((c->m_focusPolicy & QWidget::TabFocus) && c->isEnabled()) {
            tl->m_focusWidget = c;
            return;
        }
        std::vector<QWidget*> kids = childWidgets(c);
        todo.insert(todo.end(), kids.rbegin(), kids.rend());
    }
}

void QWidgetPrivate::dropFocusWithin(QWidget* w, bool sendEvents)
{
    QWidget* tl = w->topLevelWidget();
    QWidget* f = tl->m_focusWidget;
    if (!f || !contains(w, f))
        return;
    // Cleared before the event goes out, so the focus-out handler already finds the window without
    // a focus widget. The focus reason is static state shared by focus events and has to be reset
    // after sending.
    tl->m_focusWidget = nullptr;
    if (sendEvents && tl->isActiveWindow()) {
        QFocusEvent::setReason(QFocusEvent::Other);
        QFocusEvent e(QEvent::FocusOut);
        QEventLoop::sendEvent(f, &e);
        QFocusEvent::resetReason();
    }
}

// ---------------------------------------------------------------------------------------------

QWidget::QWidget(QWidget* parent, const char* name, WFlags f)
    : QObject(parent, name), m_flags(f)
{
    // A widget with a parent is still a window if one of these flags is set. It is then owned by
    // the parent but does not enter the parent's m_childWidgets, so it takes no part in the
    // parent's painting or stacking.
    m_topLevel = !parent || (f & (WType_TopLevel | WType_Modal | WType_Popup | WType_Desktop));
    QScreen* screen = QScreen::instance();
    if (m_topLevel) {
        // A phone's windows fill the screen unless told otherwise.
        m_geometry = QRect(0, 0, screen->width(), screen->height());
        // A window stays hidden until show() is called on it.
        m_hidden = true;
        if (!isDesktop()) {
            m_store = new QBackingStore;
            screen->addTopLevel(this);
        }
    } else {
        // A child made before its parent is shown appears along with the parent; one added to a
        // visible parent needs its own show().
        m_hidden = parent->isVisible();
        parent->m_childWidgets.push_back(this);
    }
}

QWidget::~QWidget()
{
    // Tells the destructors of our children not to call update() on a parent that is going away.
    m_inDestructor = true;
    QWidget* p = parentWidget();
    // Remembered because m_visible is cleared next, and the end of the destructor needs it to
    // decide whether the parent has an uncovered area to repaint.
    const bool wasVisible = m_visible;
    m_visible = false;

    // Children go first, while this is still a widget (a child's destructor may look at us).
    while (children() && !children()->isEmpty())
        delete children()->first();

    if (m_managedBy)
        m_managedBy->removeWidget(this);
    if (qApp)
        qApp->widgetDestroyed(this);
    if (m_topLevel) {
        if (!isDesktop())
            QScreen::instance()->removeTopLevel(this);
        delete m_store;
        m_store = nullptr;
    } else if (p) {
        // Comparing with this widget alone is enough: its children are already destroyed, and each
        // of them cleared the pointer if it held the focus.
        QWidget* tl = p->topLevelWidget();
        if (tl->m_focusWidget == this)
            tl->m_focusWidget = nullptr;
        auto& siblings = p->m_childWidgets;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (wasVisible && !p->m_inDestructor)
            p->update(m_geometry);
    }
}

QWidget* QWidget::parentWidget() const
{
    QObject* p = parent();
    return p && p->isWidgetType() ? static_cast<QWidget*>(p) : nullptr;
}

QWidget* QWidget::topLevelWidget() const
{
    const QWidget* w = this;
    // Stops at the nearest top-level widget, even when that one has a parent widget itself.
    while (!w->m_topLevel && w->parentWidget())
        w = w->parentWidget();
    return const_cast<QWidget*>(w);
}

// ---- Geometry -------------------------------------------------------------------------------

void QWidget::setGeometry(const QRect& r)
{
    setGeometry(r.x(), r.y(), r.width(), r.height());
}

void QWidget::setGeometry(int x, int y, int w, int h)
{
    // The minimum is applied last and so wins over a smaller maximum: with minimum 50 and maximum
    // 30, a request for 40 gives 30 and then 50.
    w = QMAX(m_minimumSize.width(), QMIN(w, m_maximumSize.width()));
    h = QMAX(m_minimumSize.height(), QMIN(h, m_maximumSize.height()));
    // With these bounds x + w is at most 33554432, so adding positions and sizes stays far from
    // the limit of a 32-bit int.
    w = QMAX(0, QMIN(w, MaxCoordinate));
    h = QMAX(0, QMIN(h, MaxCoordinate));
    x = QMAX(-MaxCoordinate, QMIN(x, MaxCoordinate));
    y = QMAX(-MaxCoordinate, QMIN(y, MaxCoordinate));
    const QRect old = m_geometry;
    const QRect now(x, y, w, h);
    const bool moved = old.topLeft() != now.topLeft();
    const bool resized = old.size() != now.size();
    if (!moved && !resized)
        return;
    // Stored before the layout and the events run, so that both work with the new geometry.
    m_geometry = now;

    if (m_topLevel) {
        // A hidden window's store is left as it is, because show() sizes it before the window
        // appears.
        if (resized && m_visible)
            QWidgetPrivate::ensureStore(this);
        if (m_visible)
            QScreen::instance()->markChanged();
    }
    if (resized && m_layout)
        m_layout->activate();
    // For a child, both the place it left and the place it now covers are repainted through the
    // parent; update() merges the two requests. A window that only moved keeps valid contents in
    // its store, so markChanged() is enough.
    if (m_visible) {
        if (!m_topLevel) {
            QWidget* p = parentWidget();
            p->update(old);
            p->update(now);
        } else if (resized) {
            update();
        }
    }

    QObjectRef ref = QObjectPrivate::ref(this);
    if (moved) {
        QMoveEvent e(now.topLeft(), old.topLeft());
        QEventLoop::sendEvent(this, &e);
        if (!isAlive(ref))
            return;
    }
    if (resized) {
        QResizeEvent e(now.size(), old.size());
        QEventLoop::sendEvent(this, &e);
    }
}

void QWidget::move(int x, int y)
{
    setGeometry(x, y, width(), height());
}

void QWidget::resize(int w, int h)
{
    setGeometry(x(), y(), w, h);
}

void QWidget::setMinimumSize(int w, int h)
{
    m_minimumSize = QSize(QMAX(w, 0), QMAX(h, 0));
    if (width() < m_minimumSize.width() || height() < m_minimumSize.height())
        resize(QMAX(width(), m_minimumSize.width()), QMAX(height(), m_minimumSize.height()));
}

void QWidget::setMaximumSize(int w, int h)
{
    m_maximumSize = QSize(QMAX(w, 0), QMAX(h, 0));
    if (width() > m_maximumSize.width() || height() > m_maximumSize.height())
        resize(QMIN(width(), m_maximumSize.width()), QMIN(height(), m_maximumSize.height()));
}

void QWidget::setFixedSize(int w, int h)
{
    // The limits are set before resizing because setGeometry() clamps to them; the other way
    // round, the old limits would still apply.
    m_minimumSize = QSize(QMAX(w, 0), QMAX(h, 0));
    m_maximumSize = m_minimumSize;
    resize(w, h);
}

void QWidget::setFixedWidth(int w)
{
    // Only the width limits are pinned; the height keeps the range it had.
    m_minimumSize = QSize(QMAX(w, 0), m_minimumSize.height());
    m_maximumSize = QSize(QMAX(w, 0), m_maximumSize.height());
    resize(w, height());
}

void QWidget::setFixedHeight(int h)
{
    m_minimumSize = QSize(m_minimumSize.width(), QMAX(h, 0));
    m_maximumSize = QSize(m_maximumSize.width(), QMAX(h, 0));
    resize(width(), h);
}

QSize QWidget::sizeHint() const
{
    return QSize(-1, -1);
}

QPoint QWidget::mapToGlobal(const QPoint& p) const
{
    QPoint r = p;
    // The position of a top-level widget is added too, but the walk stops there, since that
    // position is on the screen and not relative to its parent.
    for (const QWidget* w = this; w; w = w->m_topLevel ? nullptr : w->parentWidget())
        r = r + w->pos();
    return r;
}

QPoint QWidget::mapFromGlobal(const QPoint& p) const
{
    // Subtracts the widget's own origin: with the origin at (15,25), the global point (20,30)
    // becomes (5,5).
    return p - mapToGlobal(QPoint(0, 0));
}

// ---- Tree -----------------------------------------------------------------------------------

void QWidget::raise()
{
    if (m_topLevel) {
        if (!isDesktop())
            QScreen::instance()->raise(this);
        return;
    }
    // Moving to the end of the list puts the widget on top, because painting follows list order.
    // Its own update() is then sufficient, as nothing that was covering it needs to be drawn
    // again.
    auto& siblings = parentWidget()->m_childWidgets;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end() || it + 1 == siblings.end())
        return;
    siblings.erase(it);
    siblings.push_back(this);
    update();
}

void QWidget::lower()
{
    if (m_topLevel) {
        if (!isDesktop())
            QScreen::instance()->lower(this);
        return;
    }
    // Here the parent is updated instead of this widget: siblings that were below now lie above
    // and have to be drawn over it.
    QWidget* p = parentWidget();
    auto& siblings = p->m_childWidgets;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end() || it == siblings.begin())
        return;
    siblings.erase(it);
    siblings.insert(siblings.begin(), this);
    if (m_visible)
        p->update(m_geometry);
}

// ---- Visibility -----------------------------------------------------------------------------

void QWidget::show()
{
    if (isDesktop())
        return;
    // Cleared even if the parent is not visible yet, so that setVisibleTree() includes this child
    // when the parent is shown.
    m_hidden = false;
    QObjectRef ref = QObjectPrivate::ref(this);
    if (m_topLevel) {
        QScreen* screen = QScreen::instance();
        if (!m_visible) {
            // The store gets its size before any show handler runs, and defaultFocus() comes after
            // the tree is visible because it skips invisible widgets.
            QWidgetPrivate::ensureStore(this);
            if (m_layout)
                m_layout->activate();
            QWidgetPrivate::setVisibleTree(this, true);
            if (!isAlive(ref))
                return;
            QWidgetPrivate::defaultFocus(this);
            update();
        }
        // Showing a window brings it to the top, even when it was already visible.
        screen->raise(this);
        return;
    }
    QWidget* p = parentWidget();
    if (!m_visible && p->isVisible()) {
        if (m_layout)
            m_layout->activate();
        QWidgetPrivate::setVisibleTree(this, true);
        if (!isAlive(ref))
            return;
        // The parent's layout runs again once the child's visible flag has changed, as it does in
        // hide().
        if (p->m_layout)
            p->m_layout->activate();
        update();
    }
}

void QWidget::hide()
{
    // Set even when nothing is on the screen, so that showing the parent later leaves this widget
    // out.
    m_hidden = true;
    if (!m_visible)
        return;
    QObjectRef ref = QObjectPrivate::ref(this);
    // A window keeps its focus widget while hidden; the change of active window sends the
    // focus-out. Inside a window the focus cannot stay on a hidden widget.
    if (!m_topLevel) {
        QWidgetPrivate::dropFocusWithin(this, true);
        if (!isAlive(ref))
            return;
    }
    QWidgetPrivate::setVisibleTree(this, false);
    if (!isAlive(ref))
        return;
    if (m_topLevel) {
        QScreen::instance()->markChanged();
        QScreen::instance()->stackingChanged();
    } else {
        QWidget* p = parentWidget();
        if (p->m_layout)
            p->m_layout->activate();
        p->update(m_geometry);
    }
}

bool QWidget::close(bool alsoDelete)
{
    QObjectRef ref = QObjectPrivate::ref(this);
    // closeEvent() accepts by default; an override that ignores the event keeps the widget open. A
    // widget deleted by its own close handler also returns false here, without reading any member.
    QCloseEvent e;
    QEventLoop::sendEvent(this, &e);
    if (!isAlive(ref) || !e.isAccepted())
        return false;
    const bool isMain = qApp && qApp->mainWidget() == this;
    hide();
    if (!isAlive(ref))
        return true;
    if (isMain)
        qApp->quit();
    // Deferred: close() is usually called from one of this widget's own handlers.
    if (alsoDelete || testWFlags(WDestructiveClose))
        deleteLater();
    return true;
}

bool QWidget::isEnabled() const
{
    // One disabled ancestor disables everything below it, up to and including the window; a parent
    // beyond the window has no influence.
    for (const QWidget* w = this; w; w = w->m_topLevel ? nullptr : w->parentWidget())
        if (!w->m_enabled)
            return false;
    return true;
}

// ---- Painting -------------------------------------------------------------------------------

void QWidget::update()
{
    update(rect());
}

// update(10, 0, -1, -1) on a 100x40 widget covers 90x40 starting at x = 10.
void QWidget::update(int x, int y, int w, int h)
{
    // Qt's convention: a negative size reaches to the right or bottom edge.
    if (w < 0)
        w = width() - x;
    if (h < 0)
        h = height() - y;
    update(QRect(x, y, w, h));
}

void QWidget::update(const QRect& r)
{
    if (!m_visible)
        return;
    const QRect area = r & rect();
    if (area.isEmpty())
        return;
    QEventLoop* loop = QEventLoop::instance();
    // Requests merge into their bounding rectangle, so (0,0 10x10) and (50,50 10x10) become (0,0
    // 60x60) and cause a single paint that also covers the space between them.
    if (QEvent* pending = loop->pendingEvent(this, UpdateRequest)) {
        // Nothing else posts this type.
        auto* u = static_cast<QUpdateRequestEvent*>(pending);
        u->rect = u->rect | area;
        return;
    }
    QEventLoop::postEvent(this, new QUpdateRequestEvent(area));
}

void QWidget::repaint(bool erase)
{
    repaint(rect(), erase);
}

void QWidget::repaint(int x, int y, int w, int h, bool erase)
{
    if (w < 0)
        w = width() - x;
    if (h < 0)
        h = height() - y;
    repaint(QRect(x, y, w, h), erase);
}

// Paints at once, so handlers run before this returns. QRect's right and bottom are inclusive,
// hence width() - 1: a 100 wide widget ends at 99. paintTree() returns false if this widget was
// deleted, and the && then keeps the following tests from reading its members.
void QWidget::repaint(const QRect& r, bool erase)
{
    if (!m_visible)
        return;
    // r & rect(), without the call into the core library's intersection.
    const QRect area(QPoint(QMAX(r.left(), 0), QMAX(r.top(), 0)),
                     QPoint(QMIN(r.right(), width() - 1), QMIN(r.bottom(), height() - 1)));
    if (area.isEmpty())
        return;
    // Nothing is stacked over a top-level widget within its own store.
    if (QWidgetPrivate::paintTree(this, area, erase) && m_visible && !m_topLevel)
        QWidgetPrivate::paintAbove(this, area);
}

void QWidget::erase()
{
    erase(rect());
}

void QWidget::erase(int x, int y, int w, int h)
{
    if (w < 0)
        w = width() - x;
    if (h < 0)
        h = height() - y;
    erase(QRect(x, y, w, h));
}

void QWidget::erase(const QRect& r)
{
    if (m_backgroundMode == NoBackground || !m_visible)
        return;
    const QRect area = r & rect();
    if (area.isEmpty())
        return;
    if (m_backgroundMode == FixedPixmap && !m_backgroundPixmap.isNull()) {
        // Tiles are copied, not blended: erasing replaces whatever was there. The destination
        // first: it may detach from a pixmap it shares with the background.
        const QPaintTarget d = paintTarget();
        const QPaintTarget s = m_backgroundPixmap.sourceTarget();
        if (d.isNull() || s.isNull())
            return;
        // `to` is in device coordinates, already clipped to what may be written; subtracting the
        // origin in the loops gives widget coordinates again.
        const QRasterRect to = QRasterRect::fromQRect(area).translated(d.originX, d.originY).intersected(d.writable);
        const int tw = s.deviceWidth;
        const int th = s.deviceHeight;
        // Widget coordinates inside `to` are not negative, so % gives the offset in the tile.
        for (int y = to.y0; y < to.y1; ++y) {
            QRgb* row = d.bits + ptrdiff_t(y) * d.stride;
            const QRgb* tile = s.bits + ptrdiff_t((y - d.originY) % th) * s.stride;
            for (int x = to.x0; x < to.x1;) {
                // Each step copies up to the end of the tile or of the area. With a tile 16 wide
                // and widget columns 10 to 39, the runs are 6, 16 and 8 pixels long.
                const int tx = (x - d.originX) % tw;
                const int n = QMIN(tw - tx, to.x1 - x);
                QRaster::copyRect(row + x, d.stride, tile + tx, s.stride, n, 1);
                x += n;
            }
        }
        return;
    }
    // Also reached in FixedPixmap mode when the pixmap is null.
    QPainter p(this);
    p.fillRect(area, m_backgroundColor);
}

void QWidget::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    m_backgroundPixmap = QPixmap();
    // NoBackground survives a change of colour or pixmap; the new value is stored but erase()
    // still draws nothing.
    if (m_backgroundMode != NoBackground)
        m_backgroundMode = FixedColor;
    update();
}

void QWidget::setBackgroundPixmap(const QPixmap& pixmap)
{
    m_backgroundPixmap = pixmap;
    if (m_backgroundMode != NoBackground)
        m_backgroundMode = pixmap.isNull() ? FixedColor : FixedPixmap;
    update();
}

QPaintTarget QWidget::paintTarget()
{
    return target(true);
}

QPaintTarget QWidget::sourceTarget() const
{
    return target(false);
}

QPaintTarget QWidget::target(bool forWriting) const
{
    QPaintTarget t;
    // A hidden widget yields a null target for writing, though its part of the store can still be
    // read.
    if (forWriting && !m_visible)
        return t;

    // The visible part, carried up into each ancestor's coordinates. Inline half-open
    // rectangles: this runs for every painter operation and every bitBlt.
    QRasterRect visible { 0, 0, width(), height() };
    // The offsets keep the unclipped origin while `visible` shrinks at each level. A child 50 wide
    // at x = 80 in a parent 100 wide spans 80 to 130 and is cut to 80 to 100, yet its origin
    // remains 80.
    int offsetX = 0, offsetY = 0;
    const QWidget* w = this;
    while (!w->m_topLevel) {
        const QWidget* p = w->parentWidget();
        if (!p)
            return t;
        offsetX += w->x();
        offsetY += w->y();
        visible = visible.translated(w->x(), w->y()).intersected(QRasterRect { 0, 0, p->width(), p->height() });
        w = p;
    }
    QBackingStore* store = w->m_store;
    if (!store)
        return t;
    const QPaintTarget s = forWriting ? store->paintTarget() : store->sourceTarget();
    if (s.isNull())
        return t;
    t.bits = s.bits;
    t.stride = s.stride;
    t.originX = s.originX + offsetX;
    t.originY = s.originY + offsetY;
    t.deviceWidth = width();
    t.deviceHeight = height();
    // Reading is bounded by the widget's full rectangle and the store, writing additionally by
    // every ancestor. During a paint event writing is narrowed further to m_paintClip, so a
    // handler cannot draw outside the area being painted.
    t.readable = QRasterRect::fromXYWH(t.originX, t.originY, t.deviceWidth, t.deviceHeight).intersected(s.readable);
    t.writable = visible.translated(s.originX, s.originY).intersected(s.writable);
    if (m_painting)
        t.writable = t.writable.intersected(QRasterRect::fromQRect(m_paintClip).translated(t.originX, t.originY));
    // The caller writes through a raw pointer that nobody can observe, so handing out a writable
    // target already counts as a change of the screen.
    if (forWriting)
        QScreen::instance()->markChanged();
    return t;
}

// ---- Focus ----------------------------------------------------------------------------------

void QWidget::setFocus()
{
    if (!isEnabled())
        return;
    QWidget* tl = topLevelWidget();
    QWidget* old = tl->m_focusWidget;
    if (old == this)
        return;
    // Set before the events, so the focus-out handler sees the new focus widget. In an inactive
    // window the choice is merely remembered and no event is sent.
    tl->m_focusWidget = this;
    if (!tl->isActiveWindow())
        return;
    QFocusEvent::setReason(QFocusEvent::Other);
    if (old) {
        QFocusEvent out(QEvent::FocusOut);
        QEventLoop::sendEvent(old, &out);
    }
    // The focus-out handler may have moved the focus elsewhere; this widget must not be told then
    // that it gained it.
    if (tl->m_focusWidget == this) {
        QFocusEvent in(QEvent::FocusIn);
        QEventLoop::sendEvent(this, &in);
    }
    QFocusEvent::resetReason();
}

void QWidget::clearFocus()
{
    QWidget* tl = topLevelWidget();
    if (tl->m_focusWidget != this)
        return;
    QWidgetPrivate::dropFocusWithin(this, true);
}

bool QWidget::hasFocus() const
{
    return QApplication::focusWidget() == this;
}

QWidget* QWidget::focusWidget() const
{
    // This is the window's remembered focus widget and may be set while the window is inactive;
    // hasFocus() asks for the application's focus widget instead.
    return topLevelWidget()->m_focusWidget;
}

bool QWidget::isActiveWindow() const
{
    return QApplication::activeWindow() == topLevelWidget();
}

// ---- Attributes -----------------------------------------------------------------------------

QFont QWidget::font() const
{
    if (m_hasFont)
        return m_font;
    // Inheritance crosses window boundaries, unlike isEnabled(): a dialog without a font of its
    // own uses its parent's.
    if (QWidget* p = parentWidget())
        return p->font();
    return QApplication::font(this);
}

void QWidget::setFont(const QFont& font)
{
    m_font = font;
    m_hasFont = true;
    update();
}

void QWidget::unsetFont()
{
    m_hasFont = false;
    update();
}

#if ZSDK_WIDGET_MIGRATE
void QWidget::migrate(Qt::DisplayID)
{
}
#endif

// ---- Events ---------------------------------------------------------------------------------

bool QWidget::event(QEvent* e)
{
    switch (int(e->type())) {
    case UpdateRequest:
        // The flag also ends up in the paint event, so a NoBackground widget's handler is told
        // that nothing was erased.
        repaint(static_cast<QUpdateRequestEvent*>(e)->rect, m_backgroundMode != NoBackground);
        return true;
    case QEvent::Paint:
        paintEvent(static_cast<QPaintEvent*>(e));
        return true;
    case QEvent::Resize:
        resizeEvent(static_cast<QResizeEvent*>(e));
        return true;
    case QEvent::Move:
        moveEvent(static_cast<QMoveEvent*>(e));
        return true;
    case QEvent::KeyPress:
        keyPressEvent(static_cast<QKeyEvent*>(e));
        // True means the event was dispatched; whether the key was used is told by the event's
        // accepted state.
        return true;
    case QEvent::KeyRelease:
        keyReleaseEvent(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::Show:
        showEvent(static_cast<QShowEvent*>(e));
        return true;
    case QEvent::Hide:
        hideEvent(static_cast<QHideEvent*>(e));
        return true;
    case QEvent::Close:
        closeEvent(static_cast<QCloseEvent*>(e));
        return true;
    case QEvent::FocusIn:
        focusInEvent(static_cast<QFocusEvent*>(e));
        return true;
    case QEvent::FocusOut:
        focusOutEvent(static_cast<QFocusEvent*>(e));
        return true;
    default:
        return QObject::event(e);
    }
}

void QWidget::paintEvent(QPaintEvent*) {}
void QWidget::resizeEvent(QResizeEvent*) {}
void QWidget::moveEvent(QMoveEvent*) {}
// Keys are ignored by default, so the sender can tell that the widget did not use them.
void QWidget::keyPressEvent(QKeyEvent* e) { e->ignore(); }
void QWidget::keyReleaseEvent(QKeyEvent* e) { e->ignore(); }
void QWidget::showEvent(QShowEvent*) {}
void QWidget::hideEvent(QHideEvent*) {}
void QWidget::closeEvent(QCloseEvent* e) { e->accept(); }
void QWidget::focusInEvent(QFocusEvent*) {}
void QWidget::focusOutEvent(QFocusEvent*) {}
