// The one comparison of a screen with its reference: every size difference fails, each channel
// (alpha too) counts against the tolerance, the first differing pixel is the first in reading
// order, and the difference picture marks exactly the differing pixels.

#include "screen/Screenshots.h"

#include <gtest/gtest.h>

namespace {

// Every pixel gets the same colour, and qRgb makes it opaque (alpha 255), so a case can alter one
// channel of one pixel and know the exact difference. The fill treats the pixels as one run of
// width * height values, row after row; a 0 by 0 picture writes nothing.
QPixmap picture(int width, int height, QRgb colour = qRgb(10, 20, 30))
{
    QPixmap result(width, height);
    QRgb* bits = result.bits();
    for (int i = 0; i < width * height; ++i)
        bits[i] = colour;
    return result;
}

struct SizeCase
{
    const char* name;
    int width;
    int height;
};

class ScreenshotSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScreenshotSize, AReferenceOfAnotherSizeNeverMatches)
{
    const SizeCase& c = GetParam();
    const QPixmap screen = picture(24, 32);
    // Tolerance 255 lets any pixel value pass, so only the size can make the comparison fail. The
    // turned case, 32 by 24, has the same 768 pixels as the screen, so comparing pixel counts
    // would not be enough.
    const Screenshots::Comparison result = Screenshots::compare(screen, picture(c.width, c.height), 255);
    EXPECT_FALSE(result.sameSize);
    // And the other way round.
    EXPECT_FALSE(Screenshots::compare(picture(c.width, c.height), screen, 255).sameSize);
}

INSTANTIATE_TEST_SUITE_P(Screenshots, ScreenshotSize,
                         ::testing::Values(SizeCase { "ten_rows_taller", 24, 42 }, SizeCase { "one_row_shorter", 24, 31 },
                                           SizeCase { "one_column_wider", 25, 32 }, SizeCase { "turned", 32, 24 },
                                           SizeCase { "empty", 0, 0 }),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

struct PixelCase
{
    const char* name;
    QRgb changed;       // the reference's pixel at (3, 2); every other pixel is the screen's
    // The largest channel difference that still passes; a pixel counts as differing only above it.
    int tolerance;
    int differing;
    // Reported even when no pixel counts as differing: within_the_tolerance expects 0 differing
    // and 3 here.
    int largest;
};

class ScreenshotPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ScreenshotPixel, EachChannelCountsAgainstTheTolerance)
{
    const PixelCase& c = GetParam();
    const QPixmap screen = picture(8, 4);
    QPixmap reference = picture(8, 4);
    // Row times width plus column: 2 * 8 + 3 = 19 is the pixel at (3, 2).
    reference.bits()[2 * 8 + 3] = c.changed;
    const Screenshots::Comparison result = Screenshots::compare(screen, reference, c.tolerance);
    ASSERT_TRUE(result.sameSize);
    EXPECT_EQ(result.differing, c.differing);
    EXPECT_EQ(result.largestDifference, c.largest);
    if (c.differing) {
        EXPECT_EQ(result.firstX, 3);
        EXPECT_EQ(result.firstY, 2);
        EXPECT_EQ(result.actualPixel, screen.pixel(3, 2));
        EXPECT_EQ(result.expectedPixel, c.changed);
    }
    // The difference picture: red exactly where a pixel differs, a grey elsewhere.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // A grey has equal channels, so it can never be mistaken for this red. A pixel that
            // differs within the tolerance must stay unmarked too.
            const bool marked = result.difference.pixel(x, y) == qRgb(255, 0, 0);
            EXPECT_EQ(marked, c.differing && x == 3 && y == 2) << x << "," << y;
        }
    }
}

// The channels are not added up: in the_largest_channel_decides red is off by 1 and blue by 130 -
// 30 = 100, and 100 is expected, just over the tolerance of 99. In the last case alpha is off by
// 255, which does not exceed 255.
INSTANTIATE_TEST_SUITE_P(
    Screenshots, ScreenshotPixel,
    ::testing::Values(PixelCase { "identical", qRgb(10, 20, 30), 0, 0, 0 },
                      PixelCase { "red_off_by_one", qRgb(11, 20, 30), 0, 1, 1 },
                      PixelCase { "green_off_by_one", qRgb(10, 21, 30), 0, 1, 1 },
                      PixelCase { "blue_off_by_one_below", qRgb(10, 20, 29), 0, 1, 1 },
                      PixelCase { "alpha_differs", qRgba(10, 20, 30, 254), 0, 1, 1 },
                      PixelCase { "within_the_tolerance", qRgb(13, 17, 33), 3, 0, 3 },
                      PixelCase { "just_beyond_the_tolerance", qRgb(14, 20, 30), 3, 1, 4 },
                      PixelCase { "the_largest_channel_decides", qRgb(11, 20, 130), 99, 1, 100 },
                      PixelCase { "full_tolerance_takes_anything", qRgba(255, 255, 255, 0), 255, 0, 255 }),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST(Screenshots, TheFirstDifferenceIsTheFirstInReadingOrder)
{
    const QPixmap screen = picture(8, 4);
    QPixmap reference = picture(8, 4);
    // This pixel is written first and lies in the leftmost column, so a scan going column by
    // column would report it instead of (7, 1).
    reference.bits()[3 * 8 + 0] = qRgb(0, 0, 0);   // (0, 3)
    reference.bits()[1 * 8 + 7] = qRgb(0, 0, 0);   // (7, 1): earlier in reading order
    const Screenshots::Comparison result = Screenshots::compare(screen, reference, 0);
    EXPECT_EQ(result.differing, 2);
    EXPECT_EQ(result.firstX, 7);
    EXPECT_EQ(result.firstY, 1);
}

TEST(Screenshots, FilesBesideAReferenceKeepItsDirectory)
{
    EXPECT_EQ(Screenshots::besideReference("dir/idle.png", "diff"), "dir/idle.diff.png");
    EXPECT_EQ(Screenshots::besideReference("idle", "actual"), "idle.actual.png");
    // The dot belongs to the directory, so the name has no extension and gets .png.
    EXPECT_EQ(Screenshots::besideReference("a.b/idle", "actual"), "a.b/idle.actual.png");
    // A leading dot starts no extension either: the whole name is kept.
    EXPECT_EQ(Screenshots::besideReference("dir/.hidden", "diff"), "dir/.hidden.diff.png");
}

} // namespace
