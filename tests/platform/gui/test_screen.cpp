/*
 * Puts overlapping coloured windows on the shared QScreen and checks the frame that compose()
 * builds from the background and the windows' stores, bottom to top. Showing, hiding, raising or
 * moving a window changes the next frame, and flushEvents() lets queued paints reach the stores
 * before pixels are read. The tests also follow the change counter, the active window and the
 * desktop's size. The screen outlives each test, so whatever a test changes on it has to be put
 * back.
 */
#include "widget_test_util.h"

#include <memory>

namespace {

const QRgb Black = qRgb(0, 0, 0);

// Red covers 0 to 99 and green 50 to 149 on both axes. So (75,75) lies in both and shows which is
// on top, (10,10) is red only, (140,140) green only, and (200,10) is bare background.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = QScreen::instance();
        screen->setBackground(QPixmap());
        red = makeWindow(QRect(0, 0, 100, 100), QColor(255, 0, 0));
        green = makeWindow(QRect(50, 50, 100, 100), QColor(0, 255, 0));
        flushEvents();
    }
    void TearDown() override
    {
        // The windows go before the last flush, so neither they nor their queued events reach the
        // next test, which uses the same screen.
        red.reset();
        green.reset();
        screen->setBackground(QPixmap());
        flushEvents();
    }
    static std::unique_ptr<TestWidget> makeWindow(const QRect& r, const QColor& c)
    {
        auto w = std::make_unique<TestWidget>();
        w->setGeometry(r);
        w->fill = c;
        w->show();
        return w;
    }

    QScreen* screen { nullptr };
    std::unique_ptr<TestWidget> red;
    std::unique_ptr<TestWidget> green;
};

TEST_F(ScreenTest, ComposesBackgroundThenWindowsInStackingOrder)
{
    EXPECT_EQ(screen->size(), QSize(240, 320));
    const QPixmap& frame = screen->compose();
    ASSERT_EQ(frame.size(), QSize(240, 320));
    EXPECT_EQ(frame.pixel(10, 10), Red);
    EXPECT_EQ(frame.pixel(75, 75), Green) << "the window shown last is on top";
    EXPECT_EQ(frame.pixel(140, 140), Green);
    EXPECT_EQ(frame.pixel(200, 10), Black) << "no background: black";

    QPixmap bg(240, 320);
    bg.fill(QColor(0, 0, 255));
    screen->setBackground(bg);
    red->raise();
    const QPixmap& again = screen->compose();
    EXPECT_EQ(again.pixel(75, 75), Red);
    EXPECT_EQ(again.pixel(200, 10), Blue);
    EXPECT_EQ(again.pixel(140, 140), Green);

    green->lower();
    EXPECT_EQ(screen->compose().pixel(140, 140), Green) << "below red, but red does not reach there";
    EXPECT_EQ(screen->compose().pixel(75, 75), Red);
}

TEST_F(ScreenTest, HiddenWindowsAreLeftOutAndEveryChangeCounts)
{
    screen->compose();
    const unsigned long before = screen->changeCount();
    green->hide();
    EXPECT_NE(screen->changeCount(), before);
    EXPECT_EQ(screen->compose().pixel(75, 75), Red);
    EXPECT_EQ(screen->compose().pixel(140, 140), Black);

    const unsigned long hidden = screen->changeCount();
    screen->compose();
    EXPECT_EQ(screen->changeCount(), hidden) << "composing is not a change";
    green->show();
    flushEvents();
    EXPECT_EQ(screen->compose().pixel(75, 75), Green);

    const unsigned long shown = screen->changeCount();
    red->move(5, 0);
    EXPECT_NE(screen->changeCount(), shown);
    // Red now starts at x = 5: column 2 is uncovered and column 5 is its first, so the frame must
    // follow the move without a repaint.
    EXPECT_EQ(screen->compose().pixel(2, 10), Black);
    EXPECT_EQ(screen->compose().pixel(5, 10), Red);
}

TEST_F(ScreenTest, ActiveWindowIsTheTopmostVisibleOne)
{
    EXPECT_EQ(screen->topWidget(), green.get());
    EXPECT_EQ(QApplication::activeWindow(), green.get());
    red->raise();
    EXPECT_EQ(QApplication::activeWindow(), red.get());
    red->hide();
    EXPECT_EQ(QApplication::activeWindow(), green.get());
    green.reset();
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    std::vector<QWidget*> none;
    EXPECT_EQ(screen->visibleTopLevels(), none);
}

TEST_F(ScreenTest, UnpaintedPartsOfAStoreShowWhatIsBelow)
{
    auto clear = std::make_unique<TestWidget>();
    clear->setBackgroundMode(QWidget::NoBackground);
    clear->setGeometry(0, 0, 240, 320);
    clear->show();
    flushEvents();
    EXPECT_EQ(screen->compose().pixel(10, 10), Red);
    // The painter is a temporary, so painting has ended by the semicolon, before compose() reads
    // the store.
    QPainter(clear.get()).fillRect(0, 0, 20, 20, QColor(0, 0, 255));
    EXPECT_EQ(screen->compose().pixel(10, 10), Blue);
    EXPECT_EQ(screen->compose().pixel(30, 30), Red);
}

TEST_F(ScreenTest, DesktopHasTheScreensSizeAndIsNeverComposed)
{
    QWidget* desktop = QApplication::desktop();
    EXPECT_EQ(desktop->size(), QSize(240, 320));
    desktop->show();
    EXPECT_FALSE(desktop->isVisible());
    screen->setSize(QSize(320, 240));
    EXPECT_EQ(desktop->size(), QSize(320, 240));
    EXPECT_EQ(screen->compose().size(), QSize(320, 240));
    // SetUp() does not set the size, so later tests rely on 240x320 being restored here.
    screen->setSize(QSize(240, 320));
}

} // namespace

namespace {

// A window's store takes its pixels only when something first paints or reads it; until then
// it is all transparent, whatever sizes the window went through on the way.
TEST_F(ScreenTest, UnpaintedWindowIsTransparentThroughResizes)
{
    QWidget plain(0, "plain");
    plain.setGeometry(QRect(20, 20, 60, 40));
    plain.setBackgroundMode(QWidget::NoBackground);
    plain.show();
    plain.resize(80, 30);
    flushEvents();
    EXPECT_EQ(screen->compose().pixel(25, 25), Red) << "the unpainted window covers what lies below";

    // Filled with an opaque colour first, so that reading 0 proves the transparent pixels were
    // copied, not blended or skipped.
    QPixmap grabbed(80, 30);
    grabbed.fill(QColor(1, 2, 3));
    bitBlt(&grabbed, 0, 0, &plain, 0, 0, -1, -1);
    EXPECT_EQ(grabbed.pixel(0, 0), 0u);
    EXPECT_EQ(grabbed.pixel(79, 29), 0u);

    QPainter painter(&plain);
    painter.fillRect(0, 0, 80, 30, QColor(0, 0, 255));
    painter.end();
    // At (20,20) and 80x30 the window ends at x = 20 + 80 - 1 = 99 and y = 20 + 30 - 1 = 49. With
    // the earlier height of 40 or width of 60 this corner would not tell the sizes apart as well.
    EXPECT_EQ(screen->compose().pixel(99, 49), Blue) << "the store has the window's last size";
}

} // namespace
