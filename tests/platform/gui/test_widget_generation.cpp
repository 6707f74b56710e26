/*
 * Checks that migrate() can be overridden and reached through a QWidget pointer where
 * ZSDK_WIDGET_MIGRATE is set, and that this goes with generation 3 and not with lower ones.
 */
#include "qwidget.h"
#include "zsdk.h"

#include <gtest/gtest.h>

namespace {

#if ZSDK_WIDGET_MIGRATE
class Migrating : public QWidget
{
public:
    void migrate(Qt::DisplayID display) override { last = display; }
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
    QWidget plain;
    plain.migrate(0); // the platform's own does nothing
#else
    EXPECT_LT(ZSDK_GENERATION, 3);
#endif
}

} // namespace
