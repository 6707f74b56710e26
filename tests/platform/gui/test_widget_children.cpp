// What a child widget leaves behind when it goes, and how it is painted when its parent is:
// its pixels give way to what was under it, the window's focus forgets it, and a parent
// repainted without erasing still has each child erased in its own background.

#include "widget_test_util.h"

#include <memory>

namespace {

// The window is blue, so what a child leaves shows as blue.
class WidgetChildrenTest : public WindowTest
{
protected:
    WidgetChildrenTest() : WindowTest(QColor(0, 0, 255)) {}
};

// A red child in a blue holder on the blue window, gone one way or another: blue shows there.
TEST_F(WidgetChildrenTest, AChildThatGoesGivesWayToWhatWasUnderIt)
{
    const struct {
        const char* name;
        void (*away)(TestWidget*);
    } rows[] = {
        { "hidden", [](TestWidget* child) { child->hide(); } },
        { "deleted", [](TestWidget* child) { delete child; } },
        { "deleted with its parent", [](TestWidget* child) { delete child->parentWidget(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* holder = new TestWidget(window.get());
        holder->setGeometry(10, 10, 40, 40);
        holder->setBackgroundColor(QColor(0, 0, 255));
        holder->show();
        auto* child = new TestWidget(holder);
        child->fill = QColor(255, 0, 0);
        child->setGeometry(10, 10, 10, 10);
        child->show();
        flushEvents();
        ASSERT_EQ(storePixel(window.get(), 25, 25), Red);
        row.away(child);
        flushEvents();
        EXPECT_EQ(storePixel(window.get(), 25, 25), Blue);
        if (std::string(row.name) != "deleted with its parent")
            delete holder;
        flushEvents();
    }
}

// The focus widget that is deleted, on its own or with its parent, is forgotten: the window
// takes the next key itself.
TEST_F(WidgetChildrenTest, ADeletedFocusWidgetIsForgotten)
{
    for (bool withParent : { false, true }) {
        SCOPED_TRACE(withParent ? "with its parent" : "on its own");
        auto* outer = new TestWidget(window.get());
        auto* field = new TestWidget(outer);
        outer->show();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        ASSERT_EQ(window->focusWidget(), field);
        if (withParent)
            delete outer;
        else
            delete field;
        EXPECT_EQ(window->focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
        window->keys.clear();
        QApplication::sendKeyEvent(QEvent::KeyPress, Qt::Key_Down);
        EXPECT_EQ(window->keys, std::vector<int> { Qt::Key_Down });
        if (!withParent)
            delete outer;
    }
}

// repaint(false) spares the parent's own erase, not its children's: a child that paints
// nothing of its own still shows its background colour.
TEST_F(WidgetChildrenTest, AParentRepaintedWithoutErasingStillErasesItsChildren)
{
    auto* child = new TestWidget(window.get());
    child->setBackgroundColor(QColor(0, 255, 0));
    child->setGeometry(20, 20, 10, 10);
    child->show();
    flushEvents();
    ASSERT_EQ(storePixel(window.get(), 25, 25), Green);
    window->repaint(false);
    EXPECT_EQ(storePixel(window.get(), 25, 25), Green);
    EXPECT_EQ(storePixel(window.get(), 5, 5), Blue);
}

} // namespace
