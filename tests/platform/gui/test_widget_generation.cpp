/*
 * Depending on ZSDK_WIDGET_MIGRATE, the test either drives migrate through an override and then
 * the plain widget, or checks only that the generation is below 3.
 */
#include "qwidget.h"
#include "qeventloop.h"
#include "zsdk.h"

#include <gtest/gtest.h>

namespace {

#if ZSDK_WIDGET_MIGRATE
class Migrating : public QWidget
{
public:
    void migrate(Qt::DisplayID display) override { last = display; }
    // Starts at -1 so that a recorded display 0 proves the call arrived.
    int last { -1 };
};
#endif

TEST(WidgetGenerationTest, MigrateIsAVirtualOperationOnlyInTheNewestGeneration)
{
#if ZSDK_WIDGET_MIGRATE
    EXPECT_EQ(ZSDK_GENERATION, 3);
    Migrating m;
    QWidget* w = &m;
    w->migrate(0);
    EXPECT_EQ(m.last, 0);
    // The platform's own does nothing: no geometry, visibility or event changes.
    QWidget plain;
    plain.setGeometry(3, 4, 50, 60);
    // Drains what setGeometry may have posted, so the pending check below sees only migrate's
    // effect.
    QEventLoop::sendPostedEvents();
    plain.migrate(1);
    EXPECT_EQ(plain.geometry(), QRect(3, 4, 50, 60));
    EXPECT_FALSE(plain.isVisible());
    EXPECT_FALSE(QEventLoop::instance()->hasPendingEvents());
#else
    EXPECT_LT(ZSDK_GENERATION, 3);
#endif
}

} // namespace
