/*
 * Drives a visible window and its children through painting, geometry, visibility, focus and
 * layout changes, then checks the events they recorded and the pixels left in the window's store.
 * update() only queues a paint, so those tests call flushEvents() before looking, while repaint()
 * delivers at once. Children draw into their window's store, so storePixel() is asked for window
 * coordinates even when a child did the painting. Recorded events pile up from the moment a window
 * is shown, which is why lists are cleared just before the step under test. Child widgets are made
 * with new and belong to their parent, which deletes them.
 */
#include "widget_test_util.h"

#include "qlayout.h"
#include "qpixmap.h"
#include "qwidget_p.h"

#include <climits>
#include <memory>

namespace {

// The tests take the fixture's window to be shown at (10,20) with a size of 100x80; most expected
// rectangles below are worked from that.
class WidgetTest : public WindowTest
{
};

TEST_F(WidgetTest, UpdatesBeforeDeliveryMergeIntoOnePaintEventOfTheirUnion)
{
    EventRecorder rec;
    window->installEventFilter(&rec);
    window->paints.clear();

    window->update(5, 5, 10, 10);
    window->update(30, 40, 20, 10);
    EXPECT_TRUE(window->paints.empty()) << "update() must not paint before the loop runs";
    flushEvents();

    ASSERT_EQ(rec.paints.size(), 1u);
    // The first update covers 5 to 14 on both axes, the second x 30 to 49 and y 40 to 49. Their
    // bounding rectangle runs from (5,5) to (49,49), taking in the gap between them as well.
    EXPECT_EQ(rec.paints[0], QRect(QPoint(5, 5), QPoint(49, 49)));
    ASSERT_EQ(window->paints.size(), 1u);
    EXPECT_EQ(window->paints[0], rec.paints[0]);

    // Once delivered, the next update is a new event.
    window->update();
    flushEvents();
    ASSERT_EQ(rec.paints.size(), 2u);
    EXPECT_EQ(rec.paints[1], window->rect());
    // The recorder is a local and the window belongs to the fixture, so the filter has to come off
    // before the recorder goes out of scope.
    window->removeEventFilter(&rec);
}

TEST_F(WidgetTest, UpdateOfHiddenWidgetOrOutsideRectPaintsNothing)
{
    window->paints.clear();
    // The widget ends at x = 99 and y = 79, so this rectangle has no pixel inside it and must not
    // lead to an empty paint event.
    window->update(200, 200, 10, 10);
    flushEvents();
    EXPECT_TRUE(window->paints.empty());

    window->hide();
    window->update();
    flushEvents();
    EXPECT_TRUE(window->paints.empty());
}

// repaint() of a rectangle partly outside the widget delivers only the part inside it, on
// each side; one wholly outside delivers nothing.
TEST_F(WidgetTest, RepaintIsClippedToTheWidget)
{
    // Worked for the second row: x runs from -5 to -5 + 10 = 5 and y from -7 to -7 + 10 = 3, ends
    // excluded, which leaves 5x3 pixels at the origin.
    const struct
    {
        const char* name;
        QRect asked, delivered;
    } cases[] = {
        { "past_right_and_bottom", QRect(90, 70, 30, 30), QRect(90, 70, 10, 10) },
        { "past_left_and_top", QRect(-5, -7, 10, 10), QRect(0, 0, 5, 3) },
        { "around_it", QRect(-1, -1, 102, 82), QRect(0, 0, 100, 80) },
        { "inside", QRect(40, 30, 20, 20), QRect(40, 30, 20, 20) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->paints.clear();
        window->repaint(c.asked, FALSE);
        ASSERT_EQ(window->paints.size(), 1u);
        EXPECT_EQ(window->paints[0], c.delivered);
    }
    window->paints.clear();
    // x = 100 is the first column past the widget, so a clip that is off by one would deliver a
    // paint here.
    window->repaint(QRect(100, 0, 5, 5), FALSE);
    EXPECT_TRUE(window->paints.empty());
}

TEST_F(WidgetTest, FilterThatConsumesPaintStopsTheWidgetsOwnPainting)
{
    EventRecorder rec;
    rec.consumePaint = true;
    window->installEventFilter(&rec);
    window->paints.clear();
    window->update();
    flushEvents();
    EXPECT_EQ(rec.count(QEvent::Paint), 1);
    EXPECT_TRUE(window->paints.empty());

    rec.consumePaint = false;
    window->repaint();
    // The recorder's count runs on from the consumed event, while the window's own list gets its
    // first entry only now that the filter lets the paint through.
    EXPECT_EQ(rec.count(QEvent::Paint), 2);
    EXPECT_EQ(window->paints.size(), 1u);
    window->removeEventFilter(&rec);
}

TEST_F(WidgetTest, EraseFillsWithBackgroundColourUnlessNoBackground)
{
    // Painted outside any paint event: the store keeps these pixels, so they show later whether an
    // erase has run over them.
    QPainter(window.get()).fillRect(0, 0, 100, 80, QColor(255, 0, 0));
    ASSERT_EQ(storePixel(window.get(), 50, 40), Red);

    window->setBackgroundMode(QWidget::NoBackground);
    EXPECT_EQ(int(window->backgroundMode()), 2);
    window->repaint();
    EXPECT_EQ(storePixel(window.get(), 50, 40), Red) << "NoBackground must leave the store as it was";
    window->update();
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 50, 40), Red);

    window->setBackgroundMode(QWidget::FixedColor);
    window->setBackgroundColor(QColor(0, 255, 0));
    // No update() is called after the setters; changing the background must itself bring about the
    // erase by the time the queue is empty.
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 50, 40), Green);
}

TEST_F(WidgetTest, ResizeEventOnlyWhenTheSizeChanges)
{
    struct Case
    {
        const char* what;
        QRect geometry;
        size_t resizes;
        size_t moves;
    };
    // The order matters, since each case starts from the geometry the one before it left. "resize
    // only" keeps the (15,25) that "move only" set, and the 30x30 of "both" is the size the checks
    // after the loop start from.
    const Case cases[] = {
        { "same geometry", QRect(10, 20, 100, 80), 0, 0 },
        { "move only", QRect(15, 25, 100, 80), 0, 1 },
        { "resize only", QRect(15, 25, 60, 50), 1, 0 },
        { "both", QRect(0, 0, 30, 30), 1, 1 },
    };
    for (const Case& c : cases) {
        window->resizes.clear();
        window->moves.clear();
        window->setGeometry(c.geometry);
        // There is no flush in between: resize and move events are delivered before setGeometry()
        // returns.
        EXPECT_EQ(window->resizes.size(), c.resizes) << c.what;
        EXPECT_EQ(window->moves.size(), c.moves) << c.what;
        EXPECT_EQ(window->geometry(), c.geometry) << c.what;
    }
    window->resizes.clear();
    window->resize(30, 30);
    EXPECT_TRUE(window->resizes.empty());
    window->resize(31, 30);
    ASSERT_EQ(window->resizes.size(), 1u);
    EXPECT_EQ(window->resizes[0], QSize(31, 30));
}

TEST_F(WidgetTest, ResizeEventReachesFilterFirstAndTheWidgetToo)
{
    EventRecorder rec;
    window->installEventFilter(&rec);
    window->resizes.clear();
    window->resize(50, 50);
    EXPECT_EQ(rec.count(QEvent::Resize), 1);
    EXPECT_EQ(window->resizes.size(), 1u);
    window->removeEventFilter(&rec);
}

TEST_F(WidgetTest, MapToGlobalAddsEveryAncestorsPosition)
{
    auto* child = new QWidget(window.get());
    child->setGeometry(5, 6, 50, 50);
    auto* grandchild = new QWidget(child);
    grandchild->setGeometry(3, 4, 10, 10);

    EXPECT_EQ(window->mapToGlobal(QPoint(0, 0)), QPoint(10, 20));
    // Positions add up along the chain: x = 10 + 5 + 3 = 18 and y = 20 + 6 + 4 = 30.
    EXPECT_EQ(grandchild->mapToGlobal(QPoint(0, 0)), QPoint(18, 30));
    EXPECT_EQ(grandchild->mapToGlobal(QPoint(2, 1)), QPoint(20, 31));
    EXPECT_EQ(grandchild->mapFromGlobal(QPoint(18, 30)), QPoint(0, 0));
    EXPECT_EQ(child->mapToParent(QPoint(1, 1)), QPoint(6, 7));
    EXPECT_EQ(grandchild->topLevelWidget(), window.get());
    EXPECT_FALSE(grandchild->isTopLevel());
}

TEST_F(WidgetTest, PaintingOnAChildLandsAtItsOffsetClippedToIt)
{
    auto* child = new QWidget(window.get());
    child->setGeometry(10, 10, 30, 20);
    auto* inner = new QWidget(child);
    // Reaches past the child's right edge: only the part inside the child is visible.
    inner->setGeometry(20, 5, 40, 10);
    // With no background on the three widgets, no erase can colour the store, so each pixel
    // checked below comes from an explicit paint.
    child->setBackgroundMode(QWidget::NoBackground);
    inner->setBackgroundMode(QWidget::NoBackground);
    window->setBackgroundMode(QWidget::NoBackground);
    child->show();
    flushEvents();
    QPainter(window.get()).fillRect(window->rect(), QColor(0, 0, 255));

    QPixmap red(100, 100);
    red.fill(QColor(255, 0, 0));
    // The 100x100 source placed at (-5,-5) reaches past inner on every side, so the edges found in
    // the store come from clipping and not from the size of the picture.
    bitBlt(inner, -5, -5, &red);
    // inner covers (30..69, 15..24) of the window, clipped by child to (30..39, 15..24).
    EXPECT_EQ(storePixel(window.get(), 30, 15), Red);
    EXPECT_EQ(storePixel(window.get(), 39, 24), Red);
    EXPECT_EQ(storePixel(window.get(), 40, 15), Blue) << "outside the child";
    EXPECT_EQ(storePixel(window.get(), 29, 15), Blue) << "left of inner";
    EXPECT_EQ(storePixel(window.get(), 30, 14), Blue) << "above inner";
    EXPECT_EQ(storePixel(window.get(), 30, 25), Blue) << "below inner";

    // The child covers x 10 to 39 and y 10 to 29 of the window. The pixels checked are its first
    // and last corners and their neighbours just outside.
    QPainter(child).fillRect(-10, -10, 200, 200, QColor(0, 255, 0));
    EXPECT_EQ(storePixel(window.get(), 10, 10), Green);
    EXPECT_EQ(storePixel(window.get(), 39, 29), Green);
    EXPECT_EQ(storePixel(window.get(), 9, 10), Blue);
    EXPECT_EQ(storePixel(window.get(), 40, 29), Blue);
    EXPECT_EQ(storePixel(window.get(), 39, 30), Blue);
}

TEST_F(WidgetTest, ChildrenArePaintedAfterTheirParentAndOnlyWhereTheyIntersect)
{
    window->fill = QColor(0, 0, 255);
    auto* child = new TestWidget(window.get());
    child->fill = QColor(255, 0, 0);
    child->setGeometry(20, 20, 10, 10);
    child->show();
    window->update();
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 25, 25), Red);
    EXPECT_EQ(storePixel(window.get(), 5, 5), Blue);

    child->paints.clear();
    // This area ends at 9 and the child starts at 20, so the parent is painted and the child must
    // be left alone.
    window->update(0, 0, 10, 10);
    flushEvents();
    EXPECT_TRUE(child->paints.empty());
    window->update(25, 25, 50, 50);
    flushEvents();
    ASSERT_EQ(child->paints.size(), 1u);
    // The updated area starts at 25 and the child covers 20 to 29, so they share 25 to 29. In the
    // child's own coordinates that is 5 to 9, a 5x5 rectangle.
    EXPECT_EQ(child->paints[0], QRect(5, 5, 5, 5));
    EXPECT_EQ(storePixel(window.get(), 25, 25), Red) << "the parent's paint must not cover the child";
}

TEST_F(WidgetTest, PaintingAWidgetKeepsOverlappingSiblingsAboveIt)
{
    auto* below = new TestWidget(window.get());
    below->fill = QColor(255, 0, 0);
    below->setGeometry(0, 0, 50, 50);
    // Made later, so it is stacked higher. The two share x and y from 25 to 49, where (30,30)
    // lies; (10,10) belongs to `below` alone.
    auto* above = new TestWidget(window.get());
    above->fill = QColor(0, 255, 0);
    above->setGeometry(25, 25, 50, 50);
    below->show();
    above->show();
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 30, 30), Green);

    // Repainting the lower widget draws over the shared area of the common store, so the sibling
    // above has to be painted again in the same call.
    below->repaint();
    EXPECT_EQ(storePixel(window.get(), 30, 30), Green);
    EXPECT_EQ(storePixel(window.get(), 10, 10), Red);

    below->raise();
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 30, 30), Red);
}

TEST_F(WidgetTest, ChildrenFollowTheirParentsVisibilityUnlessHiddenExplicitly)
{
    auto top = std::make_unique<TestWidget>();
    auto* a = new TestWidget(top.get());
    auto* b = new TestWidget(top.get());
    // Hidden by an explicit call before the parent is ever shown. That is remembered, so neither
    // show() of the parent below brings it up, while `a`, which was never hidden itself, follows.
    b->hide();
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(a->isHidden());

    top->show();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->shows, 1);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->shows, 0);

    // Made inside a visible parent: hidden until shown.
    auto* c = new TestWidget(top.get());
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->isHidden());
    c->show();
    EXPECT_TRUE(c->isVisible());

    top->hide();
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->hides, 1);
    EXPECT_EQ(top->hides, 1);
    // isHidden() tells of an explicit hide only: `a` is invisible because its parent is, and so it
    // comes back with it.
    EXPECT_FALSE(a->isHidden());
    top->show();
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(b->isVisible());
}

TEST_F(WidgetTest, HidingAChildRepaintsWhatWasUnderIt)
{
    window->fill = QColor(0, 0, 255);
    auto* child = new TestWidget(window.get());
    child->fill = QColor(255, 0, 0);
    child->setGeometry(20, 20, 10, 10);
    child->show();
    flushEvents();
    ASSERT_EQ(storePixel(window.get(), 25, 25), Red);
    // The parent is not asked to update here; hiding the child must queue the repaint of the area
    // it leaves.
    child->hide();
    flushEvents();
    EXPECT_EQ(storePixel(window.get(), 25, 25), Blue);
}

TEST_F(WidgetTest, DeletingAWidgetDropsItsPendingPaint)
{
    auto* child = new TestWidget(window.get());
    child->show();
    child->update();
    EXPECT_TRUE(QEventLoop::instance()->hasPendingEvent(child, QUpdateRequestEventType));
    // The queued request names the child as its receiver. Unless the destructor takes it out of
    // the queue, the flush would deliver it to a deleted widget.
    delete child;
    EXPECT_FALSE(QEventLoop::instance()->hasPendingEvent(child, QUpdateRequestEventType));
    flushEvents();

    // The same for a top-level window, which has no parent to be repainted; here the flush passing
    // without a crash is the check.
    auto* other = new TestWidget;
    other->show();
    other->update();
    delete other;
    flushEvents();
}

TEST_F(WidgetTest, KeysGoToTheFocusWidgetAndIgnoredOnesTravelUp)
{
    auto* outer = new TestWidget(window.get());
    auto* inner = new TestWidget(outer);
    outer->show();
    inner->setFocus();
    EXPECT_TRUE(inner->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), inner);
    EXPECT_EQ(inner->focusIns, 1);

    outer->acceptKeys = true;
    // `inner` records the key but does not accept it, so it goes on to `outer`, which accepts it
    // and ends the climb before the window.
    EXPECT_TRUE(QApplication::sendKeyEvent(QEvent::KeyPress, Qt::Key_Down));
    EXPECT_EQ(inner->keys, std::vector<int> { Qt::Key_Down });
    EXPECT_EQ(outer->keys, std::vector<int> { Qt::Key_Down });
    EXPECT_TRUE(window->keys.empty());

    outer->acceptKeys = false;
    // With nobody accepting, the key is offered to each ancestor up to the window and the send
    // reports false.
    EXPECT_FALSE(QApplication::sendKeyEvent(QEvent::KeyPress, Qt::Key_Up));
    EXPECT_EQ(window->keys, std::vector<int> { Qt::Key_Up });

    // A hidden widget cannot keep the focus: hiding it sends a focus-out and leaves no focus
    // widget.
    inner->hide();
    EXPECT_EQ(inner->focusOuts, 1);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    window->keys.clear();
    QApplication::sendKeyEvent(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(window->keys, std::vector<int> { Qt::Key_Left }) << "without a focus widget the window gets the key";
}

TEST_F(WidgetTest, ANewWindowOnTopTakesTheKeysAndTheFocus)
{
    auto* field = new TestWidget(window.get());
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    auto dialog = std::make_unique<TestWidget>();
    auto* list = new TestWidget(dialog.get());
    // The focus policy is what makes the list a candidate when the dialog is shown; nothing calls
    // setFocus() on it.
    list->setFocusPolicy(QWidget::StrongFocus);
    dialog->show();
    EXPECT_EQ(QApplication::activeWindow(), dialog.get());
    EXPECT_TRUE(list->hasFocus()) << "showing a window focuses its first focusable child";
    EXPECT_EQ(field->focusOuts, 1);
    EXPECT_EQ(list->focusIns, 1);

    dialog.reset();
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    EXPECT_TRUE(field->hasFocus());
    // One focus-in came from setFocus() and the second from the dialog's end: the window remembers
    // which child had the focus and gives it back.
    EXPECT_EQ(field->focusIns, 2);
}

TEST_F(WidgetTest, CloseHidesAndCanBeRefused)
{
    class Refusing : public QWidget
    {
    protected:
        // An ignored close event is a refusal: close() then returns false and the widget stays
        // visible.
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    Refusing r;
    r.show();
    EXPECT_FALSE(r.close());
    EXPECT_TRUE(r.isVisible());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WidgetTest, FontComesFromTheParentUnlessSet)
{
    auto* child = new QWidget(window.get());
    QFont big;
    big.setPointSize(20);
    window->setFont(big);
    EXPECT_EQ(child->font().pointSize(), 20);
    QFont small;
    small.setPointSize(8);
    child->setFont(small);
    EXPECT_EQ(child->font().pointSize(), 8);
    // Dropping its own font makes the child inherit again, giving the parent's 20 points and not
    // the default.
    child->unsetFont();
    EXPECT_EQ(child->font().pointSize(), 20);
}

TEST_F(WidgetTest, VerticalBoxLayoutStacksItsWidgets)
{
    auto* fixed = new QWidget(window.get());
    fixed->setFixedHeight(20);
    auto* rest = new QWidget(window.get());
    auto* hidden = new QWidget(window.get());
    // A hidden widget keeps its place in the layout but gets no room, so `rest` starts directly at
    // y = 20 and has 80 - 20 = 60 rows.
    hidden->hide();
    fixed->show();
    rest->show();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(fixed);
    layout->addWidget(hidden);
    layout->addWidget(rest, 0, 0);
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(rest->geometry(), QRect(0, 20, 100, 60));

    window->resize(120, 200);
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, 120, 20));
    EXPECT_EQ(rest->geometry(), QRect(0, 20, 120, 180));

    // Deleting a widget must take it out of the layout and lay out the others at once; a stale
    // entry would leave the layout with a dangling pointer.
    delete fixed;
    EXPECT_EQ(rest->geometry(), QRect(0, 0, 120, 200));
}

// A widget whose size hint says how large it would be.
class HintedWidget : public QWidget
{
public:
    HintedWidget(QWidget* parent, QSize hint) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// The room the spacing between widgets leaves goes to the flexible items by stretch, the last
// taking what rounding left, so that they fill the layout exactly; an aligned item takes its
// hint's breadth across, at the side or in the middle it asks for.
TEST_F(WidgetTest, HorizontalBoxLayoutSharesTheRoomAndAlignsAcross)
{
    auto* first = new QWidget(window.get());
    auto* middle = new HintedWidget(window.get(), QSize(10, 20));
    auto* last = new HintedWidget(window.get(), QSize(10, 20));
    for (QWidget* w : { first, static_cast<QWidget*>(middle), static_cast<QWidget*>(last) })
        w->show();
    auto* layout = new QHBoxLayout(window.get(), 0, 4);
    layout->addWidget(first);
    layout->addWidget(middle, 0, Qt::AlignVCenter);
    layout->addWidget(last, 0, Qt::AlignBottom);
    // 100 less two spacings of 4 is 92: 30, 30 and the 32 that is left.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 30, 80));
    // Height 20 comes from the hint. Centred, y is (80 - 20) / 2 = 30; at the bottom it is 80 - 20
    // = 60. The unaligned first widget takes the full 80.
    EXPECT_EQ(middle->geometry(), QRect(34, 30, 30, 20));
    EXPECT_EQ(last->geometry(), QRect(68, 60, 32, 20));
}

// Deletes `victim` from the handler named by `when`, once.
class SiblingKiller : public TestWidget
{
public:
    enum When { OnShow, OnHide, OnPaint };
    SiblingKiller(QWidget* parent, When w) : TestWidget(parent), when(w) {}

    When when;
    QWidget* victim { nullptr };

protected:
    void showEvent(QShowEvent* e) override
    {
        // The event is recorded before the deletion, so the counters hold whatever the handler
        // does next.
        TestWidget::showEvent(e);
        if (when == OnShow)
            kill();
    }
    void hideEvent(QHideEvent* e) override
    {
        TestWidget::hideEvent(e);
        if (when == OnHide)
            kill();
    }
    void paintEvent(QPaintEvent* e) override
    {
        TestWidget::paintEvent(e);
        if (when == OnPaint)
            kill();
    }

private:
    void kill()
    {
        delete victim;
        // Cleared so that a further event deletes nothing, and so that the test can see that the
        // handler ran. Until a victim is set, delete acts on null and does nothing.
        victim = nullptr;
    }
};

// Walks over the children (showing, hiding, painting, painting what lies above) must skip a
// sibling that an earlier sibling's handler deleted, not touch it.
TEST_F(WidgetTest, HandlerThatDeletesALaterSiblingDoesNotBreakTheWalk)
{
    struct Case { const char* name; SiblingKiller::When when; bool above; };
    const Case cases[] = { { "show", SiblingKiller::OnShow, false }, { "hide", SiblingKiller::OnHide, false },
                           { "paint", SiblingKiller::OnPaint, false },
                           { "paint above", SiblingKiller::OnPaint, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = std::make_unique<TestWidget>();
        top->setGeometry(0, 0, 50, 50);
        // Painting `under` repaints the later siblings that overlap it: killer, then victim.
        auto* under = new TestWidget(top.get());
        under->setGeometry(0, 0, 50, 50);
        auto* killer = new SiblingKiller(top.get(), c.when);
        killer->setGeometry(0, 0, 20, 20);
        auto* victim = new TestWidget(top.get());
        victim->setGeometry(10, 10, 20, 20);
        // Made after the victim, so a walk has to get past the deleted sibling to reach this one.
        // It also overlaps `under`, which the "paint above" case needs.
        auto* last = new TestWidget(top.get());
        last->setGeometry(5, 5, 20, 20);
        // In the show case the window must still be hidden, so that show() below starts the walk.
        // The others need it shown, with its first paints already delivered.
        if (c.when != SiblingKiller::OnShow) {
            top->show();
            flushEvents();
        }
        // Set only now, or the paints delivered by the flush above would already have deleted the
        // victim before the walk under test.
        killer->victim = victim;
        if (c.when == SiblingKiller::OnShow)
            top->show();
        else if (c.when == SiblingKiller::OnHide)
            top->hide();
        else if (c.above)
            under->repaint();
        else
            top->repaint();
        EXPECT_EQ(killer->victim, nullptr) << "the handler ran";
        ASSERT_NE(top->children(), nullptr);
        // Four children were made; the deleted one must have left its parent's list, or the parent
        // would delete it a second time.
        EXPECT_EQ(int(top->children()->count()), 3);
        if (c.when == SiblingKiller::OnShow)
            EXPECT_EQ(last->shows, 1);
        else if (c.when == SiblingKiller::OnHide)
            EXPECT_EQ(last->hides, 1);
        else
            EXPECT_FALSE(last->paints.empty());
        flushEvents();
    }
}

// Positions and sizes are bounded, so extreme ones (from a configuration file, say) paint and
// compose without arithmetic overflow.
TEST_F(WidgetTest, ExtremePositionsAreClampedAndPaintSafely)
{
    // 2 to the 24th is 16777216. A position plus a size at the bound is 33554432, far below
    // INT_MAX, so edges and sums over a few ancestors fit an int.
    const int bound = 1 << 24;
    auto* child = new TestWidget(window.get());
    child->fill = QColor(255, 0, 0);
    child->show();
    // The signs are opposite on the two axes and swapped in the second point, so both bounds are
    // tried on both axes.
    const QPoint cases[] = { QPoint(INT_MAX - 10, INT_MIN + 10), QPoint(INT_MIN + 10, INT_MAX - 10) };
    for (const QPoint& pos : cases) {
        child->move(pos);
        EXPECT_EQ(child->x(), pos.x() > 0 ? bound : -bound);
        EXPECT_EQ(child->y(), pos.y() > 0 ? bound : -bound);
        child->resize(INT_MAX, INT_MAX);
        // The resize is tried before and after the maximum is raised: asking for a larger limit
        // must not lift the bound itself.
        child->setMaximumSize(INT_MAX, INT_MAX);
        child->resize(INT_MAX, INT_MAX);
        EXPECT_EQ(child->width(), bound);
        child->repaint();
        window->repaint();
        flushEvents();

        window->move(pos);
        flushEvents();
        QScreen::instance()->compose();
        // Back to the fixture's position, so that the next pass starts from a window on the
        // screen.
        window->move(10, 20);
    }
    // In the last pass the child starts at x = -16777216 and is 16777216 wide, so it ends at x =
    // -1, just short of the window.
    EXPECT_EQ(storePixel(window.get(), 5, 5), window->backgroundColor().rgb()) << "the child lies far outside";
}

// A pixmap background is tiled from the widget's own origin and copied, alpha included.
TEST_F(WidgetTest, PixmapBackgroundTilesFromTheWidgetsOrigin)
{
    QPixmap tile(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, qRgba(x * 80, y * 200, 7, x == 2 && y == 1 ? 0x40 : 0xff));
    auto* child = new QWidget(window.get());
    // An origin of (7,5) is no multiple of the 3x2 tile: 7 % 3 = 1 and 5 % 2 = 1. Tiles laid from
    // the window's origin would be one pixel off both ways.
    child->setGeometry(7, 5, 20, 9);
    child->show();
    flushEvents();
    QPainter(window.get()).fillRect(window->rect(), QColor(0, 0, 255));
    child->setBackgroundPixmap(tile);
    // The erased part starts inside a tile too, at 4 % 3 = 1 and 3 % 2 = 1, so the pattern must
    // not start afresh at its corner. Pixel (5,3) takes tile pixel (2,1), whose alpha of 0x40 has
    // to arrive unblended over the blue.
    child->erase(4, 3, 8, 5);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 3 && y < 8;
            EXPECT_EQ(storePixel(window.get(), 7 + x, 5 + y), inside ? tile.pixel(x % 3, y % 2) : Blue)
                << x << "," << y;
        }
    }
}

} // namespace
