// The toolkit's widgets as a settings screen drives them: list rows and their highlight,
// soft keys, main widgets and their content, and the modal dialogs run through exec() with
// keys typed into their nested loops.

#include "ZKbMainWidget.h"
#include "ZListBox.h"
#include "ZMessageDlg.h"
#include "ZNumPickerDlg.h"
#include "ZSettingItem.h"
#include "ZSingleSelectDlg.h"
#include "ZSoftKey.h"
#include "qlayout.h"
#include "qscreen_p.h"
#include "qstringlist.h"
#include "zsdk.h"

#include "signalspy.h"
#include "toolkit_test_objects.h"
#include "toolkit_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QString rowLabel(const ZListBox& list, int index)
{
    auto* row = static_cast<ZSettingItem*>(list.item(index));
    return row ? row->subItem(0) : QString("<none>");
}

// The row is built with a null text, which adds no label, so the label appended next becomes
// sub-item 0, the one rowLabel reads. An index of -1 appends the row.
ZSettingItem* addRow(ZListBox& list, const QString& label, int index = -1, bool autoHighlighted = true)
{
    auto* row = new ZSettingItem(&list, QString::null);
    row->appendSubItem(1, label, false);
    list.insertItem(row, index, autoHighlighted);
    return row;
}

std::unique_ptr<ZKbMainWidget> makeScreen()
{
#if ZSDK_HAS_DISPLAY_ID
    return std::make_unique<ZKbMainWidget>(ZHeader::HEADER_TYPE(3), nullptr, "ZMainWidget", 0, 0);
#else
    return std::make_unique<ZKbMainWidget>(ZHeader::HEADER_TYPE(3), nullptr, "ZMainWidget", 0);
#endif
}

// The plug-in's dialogs, in the form of this generation.
std::unique_ptr<ZSingleSelectDlg> makeChoice(QWidget* parent, int checked)
{
#if ZSDK_HAS_DISPLAY_ID
    auto d = std::make_unique<ZSingleSelectDlg>("Activate", "", parent, nullptr, true, 0, 0, 0);
#else
    auto d = std::make_unique<ZSingleSelectDlg>("Activate", "", parent, nullptr, true, 0, 0);
#endif
    d->addItemsList(QStringList() << "On" << "Off");
    // The entries have to be in the list before one is checked, because checking a row that does
    // not exist does nothing. Index 0 is On and 1 is Off.
    d->getListBox()->checkItem(checked, true);
    return d;
}

std::unique_ptr<ZNumPickerDlg> makePicker(int min, int max, int value)
{
#if ZSDK_HAS_DISPLAY_ID
    auto d = std::make_unique<ZNumPickerDlg>(3, nullptr, nullptr, 0, 0);
#else
    auto d = std::make_unique<ZNumPickerDlg>(3, nullptr, nullptr, 0);
#endif
    d->setTitle("Refresh weather");
    d->getNumModule()->setMaxValue(max);
    d->getNumModule()->setMinValue(min);
    // The value may lie outside the bounds set above; the picker cases rely on it being kept as
    // given until a key is handled.
    d->getNumModule()->setValue(value);
    return d;
}

std::unique_ptr<ZMessageDlg> makeMessage(ZMessageDlg::MessageType type, int timeout = 0)
{
#if ZSDK_HAS_DISPLAY_ID
    return std::make_unique<ZMessageDlg>("Nubesko", "Author: Quillon\ne-mail: q@example.org\nBased on it", type,
                                         timeout, nullptr, nullptr, true, 0, 0);
#else
    return std::make_unique<ZMessageDlg>("Nubesko", "Author: Quillon\ne-mail: q@example.org\nBased on it", type,
                                         timeout, nullptr, nullptr, true, 0);
#endif
}

// ---- List box -------------------------------------------------------------------------------

TEST(ListBox, InsertsAtTheEndOrBeforeAnIndexAndKeepsTheHighlightedRow)
{
    ZListBox list("%I%M", nullptr, 0, 40);
    addRow(list, "A");
    addRow(list, "B");
    EXPECT_EQ(list.currentItem(), 0); // the first row took the highlight
    // B is highlighted at index 1 before C goes in ahead of it, so the current index has to become
    // 2 for the highlight to stay on the same row.
    list.setCurrentItem(1);
    addRow(list, "C", 1);
    addRow(list, "D", 99); // past the end appends

    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(rowLabel(list, 0), QString("A"));
    EXPECT_EQ(rowLabel(list, 1), QString("C"));
    EXPECT_EQ(rowLabel(list, 2), QString("B"));
    EXPECT_EQ(rowLabel(list, 3), QString("D"));
    EXPECT_EQ(list.currentItem(), 2) << "the highlight stays on B";
    EXPECT_EQ(list.item(4), nullptr);
    EXPECT_EQ(list.item(-1), nullptr);

    ZListBox quiet("%M");
    // Without autoHighlighted even the first row of an empty list takes no highlight, and the
    // current index stays -1.
    addRow(quiet, "x", -1, false);
    EXPECT_EQ(quiet.currentItem(), -1);
}

TEST(ListBox, UpAndDownWrapAndSelectEmitsTheHighlightedIndex)
{
    auto screen = makeScreen();
    auto* list = new ZListBox("%I%M", screen.get(), 0, 40);
    for (const char* label : { "Activate", "UPDonluwiev", "Update weather" })
        addRow(*list, label);
    screen->getVBoxLayout()->addWidget(list, 0, 0);
    screen->show();

    // The spies are attached after the rows are in, so the highlight taken by the first row is not
    // counted, only what the keys cause.
    SignalSpy highlighted(list, SIGNAL(highlighted(int)));
    SignalSpy selected(list, SIGNAL(selected(int)));
    press(Qt::Key_Up); // from the first row to the last
    EXPECT_EQ(list->currentItem(), 2);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(list->currentItem(), 1);
    press(Qt::Key_Return);

    // Up goes from 0 to 2, the first Down wraps from 2 to 0 and the second goes to 1. The three
    // signals therefore carry 2, 0 and 1, and Return selects 1.
    ASSERT_EQ(highlighted.count(), 3);
    EXPECT_EQ(highlighted.arg<int>(0, 0), 2);
    EXPECT_EQ(highlighted.arg<int>(2, 0), 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.arg<int>(0, 0), 1);
}

TEST(ListBox, TheHighlightIsDrawnAndFollowsTheKeys)
{
    auto screen = makeScreen();
    auto* list = new ZListBox("%I%M", screen.get(), 0, 40);
    addRow(*list, "First");
    addRow(*list, "Second");
    screen->getVBoxLayout()->addWidget(list, 0, 0);
    screen->show();
    // Repaints wait as posted events, so they are delivered here and again after the key press,
    // before pixels are read.
    QApplication::sendPostedEvents();

    const QPoint first = list->mapToGlobal(QPoint(2, 2));
    // The second row starts one row height below the first. The sample points lie two pixels
    // inside each row's top left corner.
    const QPoint second = list->mapToGlobal(QPoint(2, list->item(0)->height() + 2));
    const QRgb highlight = qRgb(0x38, 0x73, 0xb8);
    EXPECT_EQ(storePixel(screen.get(), first.x(), first.y()), highlight);
    EXPECT_NE(storePixel(screen.get(), second.x(), second.y()), highlight);

    press(Qt::Key_Down);
    QApplication::sendPostedEvents();
    EXPECT_NE(storePixel(screen.get(), first.x(), first.y()), highlight);
    EXPECT_EQ(storePixel(screen.get(), second.x(), second.y()), highlight);
}

TEST(ListBox, ScrollsToKeepTheHighlightedRowInView)
{
    ZListBox list("%I%M");
    for (int i = 0; i < 12; ++i)
        addRow(list, QString::number(i));
    const int rowHeight = list.item(0)->height();
    list.resize(100, rowHeight * 3);

    // Three rows fit, so with row 11 highlighted the view holds 9, 10 and 11. Row 4 then lies
    // above the view and becomes its first row.
    list.setCurrentItem(11);
    EXPECT_EQ(list.topItem(), 9) << "the last three rows are in view";
    list.setCurrentItem(4);
    EXPECT_EQ(list.topItem(), 4);
    list.resize(100, rowHeight * 12);
    EXPECT_EQ(list.topItem(), 0) << "rows that fit again come back into view";
}

TEST(ListBox, ALongListOfMixedRowsKeepsTheHighlightInViewAtTheBottom)
{
    ZListBox list("%I%M", nullptr, 0, 40);
    std::vector<int> heights;
    for (int i = 0; i < 200; ++i) {
        ZSettingItem* row = addRow(list, QString::number(i));
        // Rows get 0, 1 or 2 extra values in turn, so their heights differ and a scroll position
        // cannot be worked out as a row count times one height.
        for (int v = 0; v < i % 3; ++v)
            row->appendSubItem(1, "value", false);
        // The height is recorded after the values are appended, since each of them can make the
        // row taller.
        heights.push_back(row->height());
    }
    ASSERT_GT(heights[2], heights[0]);
    const int view = heights[0] * 2 + heights[2] * 2;
    list.resize(120, view);
    // Adds up the heights of the rows from first to last, both included; it gives 0 when from is
    // greater than to.
    auto span = [&](int from, int to) {
        int h = 0;
        for (int i = from; i <= to; ++i)
            h += heights[size_t(i)];
        return h;
    };

    // Going down, the list scrolls only as far as the highlighted row needs.
    for (int i = 1; i < 200; ++i) {
        list.setCurrentItem(i);
        const int top = list.topItem();
        // If the top row lay below the highlighted one, span would give 0 and the next check would
        // pass without meaning anything, so this has to stop the test first.
        ASSERT_LE(top, i);
        EXPECT_LE(span(top, i), view) << "row " << i;
        if (top > 0) {
            // One more row above would not fit, which proves that the list scrolled no further
            // than needed. At top 0 there is no such row to measure.
            EXPECT_GT(span(top - 1, i), view) << "row " << i;
        }
    }
    // Going up, the rows in view stay until the highlight passes the first of them.
    const int bottomTop = list.topItem();
    for (int i = 198; i >= 150; --i) {
        list.setCurrentItem(i);
        // While i is at or below the old top row in the list, the view stays still. Once i is a
        // smaller index, the highlighted row itself becomes the top.
        EXPECT_EQ(list.topItem(), QMIN(bottomTop, i)) << "row " << i;
    }
    // Rows removed below bring earlier rows back into view to fill the list.
    while (list.count() > 152)
        list.removeItem(list.count() - 1);
    // The upward loop ended with row 150 at the top, and the removals leave 151 as the last row.
    // Those two are shorter than the view, so the top has to move up until one more row would no
    // longer fit.
    const int top = list.topItem();
    EXPECT_LE(span(top, 151), view);
    EXPECT_GT(span(top - 1, 151), view);
}

TEST(ListBox, ChecksOneRowOfASingleChoiceListAndAnyOfAPlainOne)
{
    ZListBox choice("%C%M");
    ZListBox plain("%I%M");
    for (ZListBox* list : { &choice, &plain }) {
        for (const char* t : { "a", "b", "c" })
            addRow(*list, t);
        list->checkItem(0, true);
        // In the "%C%M" list this check clears row 0, while in the "%I%M" list rows 0 and 2 both
        // stay checked.
        list->checkItem(2, true);
        list->checkItem(7, true); // out of range: nothing
    }
    EXPECT_FALSE(choice.itemChecked(0));
    EXPECT_TRUE(choice.itemChecked(2));
    EXPECT_EQ(choice.checkedItem(), 2);
    EXPECT_TRUE(plain.itemChecked(0));
    EXPECT_TRUE(plain.itemChecked(2));
    EXPECT_FALSE(plain.itemChecked(7));
}

TEST(ListBox, ARowDeletedOnItsOwnLeavesTheList)
{
    ZListBox list("%I%M");
    addRow(list, "a");
    ZSettingItem* b = addRow(list, "b");
    addRow(list, "c");
    // The row is deleted through its own pointer, not through removeItem, so the list has to drop
    // its entry for it. Row c then moves from index 2 to 1.
    delete b;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(rowLabel(list, 1), QString("c"));
}

// ---- Setting rows ---------------------------------------------------------------------------

TEST(SettingItem, SetSubItemReplacesOneValueAndLeavesTheOthers)
{
    ZListBox list("%I%M", nullptr, 0, 40);
    auto* row = new ZSettingItem(&list, QString::null);
    EXPECT_EQ(row->subItemCount(), 0) << "a null text adds no label";
    row->appendSubItem(1, "Update weather", false);
    row->appendSubItem(1, "60 min", false);
    row->appendSubItem(1, "Last update: 12:00", false);
    list.insertItem(row, -1, true);
    const int threeLines = row->height();

    // The change is made through list.item(0) and checked through row, so both have to be the same
    // object. Index 1 is the second value, "60 min", and replacing one line with another leaves
    // the height alone.
    static_cast<ZSettingItem*>(list.item(0))->setSubItem(1, 1, "30", false, 1);
    EXPECT_EQ(row->subItemCount(), 3);
    EXPECT_EQ(row->subItem(0), QString("Update weather"));
    EXPECT_EQ(row->subItem(1), QString("30"));
    EXPECT_EQ(row->subItem(2), QString("Last update: 12:00"));
    EXPECT_EQ(row->height(), threeLines);

    // The row has three values, 0 to 2. Index 5 would leave a gap and is ignored, while index 3
    // equals the count and appends a fourth line, which makes the row taller.
    row->setSubItem(1, 5, "ignored", false, 1);
    EXPECT_EQ(row->subItemCount(), 3);
    row->setSubItem(1, 3, "appended", false, 1);
    EXPECT_EQ(row->subItem(3), QString("appended"));
    EXPECT_GT(row->height(), threeLines);

    // This row is never inserted. It is declared after the list that it names as parent, so it is
    // destroyed first.
    ZSettingItem labelled(&list, "Label");
    EXPECT_EQ(labelled.subItem(0), QString("Label"));
}

// ---- Soft keys ------------------------------------------------------------------------------

TEST(SoftKey, ClickedSlotsFollowTheLastSettingAndTextsTheirPriority)
{
    SlotCounter screen;
    // The last argument is the receiver used when setClickedSlot gets a null one.
    ZSoftKey keys("CST_2", nullptr, &screen);
    SignalSpy left(&keys, SIGNAL(leftClicked()));

    EXPECT_TRUE(keys.setClickedSlot(ZSoftKey::RIGHT, &screen, SLOT(reject())));
    EXPECT_TRUE(keys.setClickedSlot(ZSoftKey::LEFT, &screen, SLOT(reject())));
    EXPECT_TRUE(keys.setClickedSlot(ZSoftKey::LEFT, nullptr, SLOT(accept()))) << "null: the bar's receiver";
    // If a new slot were added beside the old one, the left key would also call its first slot and
    // rejected would reach 2. The click emits leftClicked() as well as calling the slot.
    keys.click(ZSoftKey::LEFT);
    keys.click(ZSoftKey::RIGHT);
    EXPECT_EQ(screen.accepted, 1);
    EXPECT_EQ(screen.rejected, 1) << "the left key's first slot was replaced";
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(keys.setClickedSlot(ZSoftKey::LEFT, &screen, SLOT(noSuchSlot())));

    keys.setText(ZSoftKey::LEFT, "Save", ZSoftKey::TEXT_PRIORITY(0));
    EXPECT_EQ(keys.text(ZSoftKey::LEFT), QString("Save"));
    keys.setText(ZSoftKey::LEFT, "Busy", ZSoftKey::TEXT_PRIORITY_HIGH);
    // Setting the text again at priority 0 does not displace the one set at high priority, so
    // "Busy" stays.
    keys.setText(ZSoftKey::LEFT, "Save", ZSoftKey::TEXT_PRIORITY(0));
    EXPECT_EQ(keys.text(ZSoftKey::LEFT), QString("Busy"));
}

// ---- Main widget ----------------------------------------------------------------------------

TEST(KbMainWidget, FillsTheScreenWithTheContentBetweenHeaderAndSoftKeys)
{
    for (const QSize size : { QSize(240, 320), QSize(320, 240) }) {
        // The size is set before the screen is built and shown, so the geometry checks below see a
        // layout made for it.
        QScreen::instance()->setSize(size);
        auto screen = makeScreen();
        screen->setMainWidgetTitle("Nubesko");
        SlotCounter receiver;
        auto* list = new ZListBox("%I%M", screen.get(), 0, 40);
        addRow(*list, "Activate");
        addRow(*list, "Location Y");
#if ZSDK_HAS_CONTENT_WIDGET
        screen->setContentWidget(list);
        EXPECT_EQ(screen->contentWidget(), list);
#else
        screen->getVBoxLayout()->addWidget(list, 0, 0);
#endif
        auto* keys = new ZSoftKey("CST_2", screen.get(), &receiver);
        keys->setClickedSlot(ZSoftKey::RIGHT, &receiver, SLOT(reject()));
        keys->setClickedSlot(ZSoftKey::LEFT, &receiver, SLOT(accept()));
        screen->setSoftKey(keys);
        screen->show();

        EXPECT_EQ(screen->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_EQ(screen->mainWidgetTitle(), QString("Nubesko"));
        // The header and the soft keys take 24 pixels each. At 240x320 the list is 272 high and
        // the keys start at 296; at 320x240 these are 192 and 216.
        EXPECT_EQ(list->geometry(), QRect(0, 24, size.width(), size.height() - 48));
        EXPECT_EQ(keys->geometry(), QRect(0, size.height() - 24, size.width(), 24));

        // Nothing here gives the list the focus, so the screen has to pass it on when shown.
        press(Qt::Key_Down);
        EXPECT_EQ(list->currentItem(), 1) << "the list has the keys";
        press(Qt::Key_F1);
        press(Qt::Key_F2);
        EXPECT_EQ(receiver.accepted, 1);
        EXPECT_EQ(receiver.rejected, 1);
    }
    // The screen is a shared instance, so the 320x240 of the last pass would otherwise carry over
    // into later tests.
    QScreen::instance()->setSize(QSize(240, 320));
}

// ---- Dialogs --------------------------------------------------------------------------------

struct ChoiceCase
{
    const char* name;
    int checkedBefore;
    std::vector<int> keys;
    int result;
    // Moving the highlight does not check an entry. From entry 0, Down and Return check entry 1,
    // but Down and F1 confirm with entry 0 still checked.
    int checkedAfter;
};

TEST(SingleSelectDlg, ExecReportsConfirmationAndTheCheckedEntry)
{
    // Declared first, so it is destroyed last, after the dialogs and key feeders of the test.
    NoStrandedLoop guard;
    const ChoiceCase cases[] = {
        { "select confirms the highlight", 0, { Qt::Key_Return }, 1, 0 },
        { "select checks the entry moved to", 0, { Qt::Key_Down, Qt::Key_Return }, 1, 1 },
        { "opens on the checked entry", 1, { Qt::Key_Up, Qt::Key_Return }, 1, 0 },
        { "OK keeps the checked entry", 0, { Qt::Key_Down, Qt::Key_F1 }, 1, 0 },
        { "Cancel", 0, { Qt::Key_Down, Qt::Key_F2 }, 0, 0 },
        { "back", 1, { Qt::Key_Escape }, 0, 1 },
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeScreen();
        screen->show();
        auto dialog = makeChoice(screen.get(), c.checkedBefore);
        std::deque<std::function<void()>> steps;
        // Each step copies its key, because it runs only inside exec(), when this loop and its
        // variable are gone.
        for (int k : c.keys)
            steps.push_back([k] { press(k); });
        // exec() does not return until the dialog is closed, so the keys have to be queued before
        // the call.
        KeyFeeder keys(steps);
        EXPECT_EQ(dialog->exec(), c.result);
        EXPECT_EQ(dialog->getCheckedItemIndex(), c.checkedAfter);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST(SingleSelectDlg, TakesTheKeysFromTheScreenBelowIt)
{
    NoStrandedLoop guard;
    auto screen = makeScreen();
    auto* list = new ZListBox("%I%M", screen.get(), 0, 40);
    addRow(*list, "a");
    addRow(*list, "b");
    screen->getVBoxLayout()->addWidget(list, 0, 0);
    screen->show();

    auto dialog = makeChoice(screen.get(), 0);
    // Down would move the list below from row 0 to row 1 if it reached it, so the unchanged index
    // shows that the dialog took the key.
    KeyFeeder keys { Qt::Key_Down, Qt::Key_Return };
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_EQ(list->currentItem(), 0) << "the screen's list saw no key";
    // The dialog is closed but not yet destroyed here, so closing alone has to make the screen the
    // active window again.
    EXPECT_EQ(QApplication::activeWindow(), screen.get());
}

struct PickerCase
{
    const char* name;
    int min, max, start;
    std::vector<int> keys;
    int result;
    // The number in the module after exec(), also when it was cancelled: typing 5 and cancelling
    // leaves 5 there, not 60. A caller has to look at the result before using the value.
    int value;
};

TEST(NumPickerDlg, DigitsAndUpDownEditWithinTheBounds)
{
    NoStrandedLoop guard;
    const PickerCase cases[] = {
        { "up", 1, 999, 60, { Qt::Key_Up, Qt::Key_F1 }, 1, 61 },
        { "down, select", 1, 999, 60, { Qt::Key_Down, Qt::Key_Return }, 1, 59 },
        { "typed number replaces the value", 1, 999, 60, { Qt::Key_3, Qt::Key_0, Qt::Key_F1 }, 1, 30 },
        { "a fourth digit starts again", 1, 999, 60, { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_F1 }, 1, 4 },
        { "typed below the minimum is clamped", 1, 999, 60, { Qt::Key_0, Qt::Key_F1 }, 1, 1 },
        { "typed above the maximum is clamped", 0, 320, 90, { Qt::Key_5, Qt::Key_0, Qt::Key_0, Qt::Key_F1 }, 1, 320 },
        { "down at the minimum stays", 0, 320, 0, { Qt::Key_Down, Qt::Key_F1 }, 1, 0 },
        { "start above the maximum lands on it", 1, 999, 1500, { Qt::Key_Down, Qt::Key_F1 }, 1, 999 },
        { "confirming clamps an unedited value", 1, 999, 0, { Qt::Key_F1 }, 1, 1 },
        { "a minimum above the maximum wins going up", 50, 10, 30, { Qt::Key_Up, Qt::Key_F1 }, 1, 50 },
        { "a minimum above the maximum wins going down", 50, 10, 30, { Qt::Key_Down, Qt::Key_F1 }, 1, 50 },
        { "a minimum above the maximum wins when confirmed", 50, 10, 5, { Qt::Key_F1 }, 1, 50 },
        { "equal bounds hold the value", 7, 7, 3, { Qt::Key_Up, Qt::Key_Up, Qt::Key_F1 }, 1, 7 },
        { "cancel", 1, 999, 60, { Qt::Key_5, Qt::Key_F2 }, 0, 5 },
        { "back", 1, 999, 60, { Qt::Key_Escape }, 0, 60 },
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = makePicker(c.min, c.max, c.start);
        ZNumModule* module = dialog->getNumModule();
        EXPECT_EQ(module->getValue(), c.start) << "shown as set";
        std::deque<std::function<void()>> steps;
        for (int k : c.keys)
            steps.push_back([k] { press(k); });
        KeyFeeder keys(steps);
        EXPECT_EQ(dialog->exec(), c.result);
        EXPECT_EQ(module->getValue(), c.value);
        EXPECT_EQ(module->minValue(), c.min);
        EXPECT_EQ(module->maxValue(), c.max);
    }
}

TEST(MessageDlg, ExecGivesOneOnlyForOK)
{
    NoStrandedLoop guard;
    struct Case
    {
        const char* name;
        ZMessageDlg::MessageType type;
        std::vector<int> keys;
        int result;
    } const cases[] = {
        { "OK", ZMessageDlg::MessageType(2), { Qt::Key_F1 }, 1 },
        { "select", ZMessageDlg::MessageType(2), { Qt::Key_Return }, 1 },
        { "an information has no right key", ZMessageDlg::TYPE_INFORMATION, { Qt::Key_F2, Qt::Key_Escape }, 0 },
        { "a question's Cancel", ZMessageDlg::TYPE_QUESTION, { Qt::Key_F2 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = makeMessage(c.type);
        std::deque<std::function<void()>> steps;
        for (int k : c.keys)
            steps.push_back([k] { press(k); });
        KeyFeeder keys(steps);
        EXPECT_EQ(dialog->exec(), c.result);
        // This tells a key that was ignored from one that closed the dialog. If F2 closed the
        // information message, the result would still be 0 but Escape would be left over.
        EXPECT_TRUE(keys.done()) << "every key was needed";
    }
}

TEST(MessageDlg, ATimeoutClosesItAsCancelledOnTheLoopsClock)
{
    NoStrandedLoop guard;
    auto dialog = makeMessage(ZMessageDlg::TYPE_INFORMATION, 2);
    // No keys are fed, so only the timeout can end exec(). Time is taken from the event loop's own
    // clock, on which a timeout of 2 has to come out as exactly 2000.
    const long long before = QEventLoop::instance()->now();
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_EQ(QEventLoop::instance()->now() - before, 2000);
}

// ---- Nested loops ---------------------------------------------------------------------------

TEST(Popup, APopupClosedBelowAnotherEndsWhenTheUpperOneCloses)
{
    NoStrandedLoop guard;
    auto lower = makeMessage(ZMessageDlg::TYPE_QUESTION);
    auto upper = makeMessage(ZMessageDlg::TYPE_QUESTION);
    // Neither result of exec() is -1, so this value remains if the upper dialog never returns.
    int upperResult = -1;
    KeyFeeder script(std::deque<std::function<void()>> {
        [&] {
            // The inner feeder is created within a step of the outer one, so its steps are there
            // for the upper dialog's loop, nested in the lower one's.
            KeyFeeder inner(std::deque<std::function<void()>> {
                [&] { lower->reject(); }, // below the running upper popup
                [&] { press(Qt::Key_F1); },
            });
            // The lower dialog is rejected while this call is running, but its own exec() cannot
            // return before this one does. F1 then ends the upper dialog with 1, and the lower one
            // returns 0.
            upperResult = upper->exec();
        },
    });
    EXPECT_EQ(lower->exec(), 0);
    EXPECT_EQ(upperResult, 1);
    // Both nested loops have to be left; a level above 0 would mean that one is still counted as
    // running.
    EXPECT_EQ(qApp->loopLevel(), 0);
}

TEST(Popup, APopupDeletedInItsOwnLoopEndsIt)
{
    NoStrandedLoop guard;
    // The unique_ptr gives up the dialog, because the step below deletes it and a second delete
    // would follow at the end of the test.
    auto* dialog = makeMessage(ZMessageDlg::TYPE_INFORMATION).release();
    KeyFeeder script(std::deque<std::function<void()>> { [&] { delete dialog; } });
    // The object is destroyed while its exec() is still on the stack, so that call cannot use its
    // members afterwards. Deletion counts as cancelling and gives 0.
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(script.done());
}

// ---- How a popup's run ends ----------------------------------------------------------------

// Hidden while it runs, a popup ends as rejected: its loop must not go on with nothing on
// the screen to answer.
TEST(Popup, AHiddenPopupEndsItsLoopAsRejected)
{
    NoStrandedLoop guard;
    auto dialog = makeMessage(ZMessageDlg::TYPE_QUESTION);
    KeyFeeder script(std::deque<std::function<void()>> { [&] { dialog->hide(); } });
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(qApp->loopLevel(), 0);
}

// A run that the application ends (exit() ends every loop) has no answer: 0, not what the
// previous run of the same popup answered.
TEST(Popup, ARunEndedByTheApplicationAnswersNothing)
{
    NoStrandedLoop guard;
    auto dialog = makeMessage(ZMessageDlg::TYPE_QUESTION);
    {
        KeyFeeder accept({ Qt::Key_F1 });
        ASSERT_EQ(dialog->exec(), 1);
    }
    KeyFeeder quit(std::deque<std::function<void()>> { [&] { qApp->exit(0); } });
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_EQ(qApp->loopLevel(), 0);
}

// Closed while a loop that is not a popup's runs above it (one its own code started), a popup
// leaves that loop alone (exit_loop() would end the innermost loop, which is not the popup's),
// and its own loop ends once that one has, with no second close: otherwise the popup, gone
// from the screen, would keep its loop running with nothing to end it.
TEST(Popup, AClosedPopupLeavesALoopAboveItRunningAndEndsAfterIt)
{
    NoStrandedLoop guard;
    auto dialog = makeMessage(ZMessageDlg::TYPE_QUESTION);
    std::vector<std::string> log;
    KeyFeeder script(std::deque<std::function<void()>> {
        [&] {
            qApp->enter_loop();
            log.push_back("the loop above returned");
        },
        [&] {
            dialog->accept();
            log.push_back("closed");
        },
        [&] {
            log.push_back("the loop above still runs");
            qApp->exit_loop();
        },
    });
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_EQ(log, (std::vector<std::string> { "closed", "the loop above still runs", "the loop above returned" }));
    EXPECT_EQ(qApp->loopLevel(), 0);
}

} // namespace
