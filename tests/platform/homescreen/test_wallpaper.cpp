/*
 * Checks the one wallpaper shared by the program: null until set, replaced behind an unchanged
 * device, and null again after an empty pixmap.
 */
#include "QWallpaper.h"
#include "qpixmap.h"

#include <gtest/gtest.h>

namespace {

TEST(WallpaperTest, NoneUntilSetAndReadableInScreenCoordinates)
{
    // The wallpaper is static state, so the test starts by clearing it.
    QWallpaper::clearWallpaper();
    EXPECT_EQ(QWallpaper::wallpaper(), nullptr);

    QPixmap picture(240, 320);
    picture.fill(QColor(10, 20, 30));
    picture.setPixel(20, 90, qRgb(200, 0, 0));
    QWallpaper::setWallpaper(picture);
    QPaintDevice* device = QWallpaper::wallpaper();
    ASSERT_NE(device, nullptr);

    // What a plug-in does with it: copy the part under its rectangle.
    QPixmap under(200, 100);
    // Source (20, 90) lands on (0, 0), so the red pixel comes first and its neighbour has the
    // plain colour.
    bitBlt(&under, 0, 0, device, 20, 90, 200, 100, Qt::CopyROP, TRUE);
    EXPECT_EQ(under.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(under.pixel(1, 0), qRgb(10, 20, 30));

    QPixmap other(240, 320);
    other.fill(QColor(1, 2, 3));
    QWallpaper::setWallpaper(other);
    EXPECT_EQ(QWallpaper::wallpaper(), device) << "a new wallpaper keeps the same device";
    bitBlt(&under, 0, 0, device, 20, 90, 1, 1, Qt::CopyROP, TRUE);
    EXPECT_EQ(under.pixel(0, 0), qRgb(1, 2, 3));

    QWallpaper::setWallpaper(QPixmap());
    EXPECT_EQ(QWallpaper::wallpaper(), nullptr);
}

} // namespace
