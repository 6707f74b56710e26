// Pictures scaled to cover a box (the wallpaper): JPEGs decoded at their DCT scale, shrinking
// without aliasing, the box's own size and enlarging left exact.

#include "gui_test_util.h"
#include "imagefixtures.h"

#include "qimageio_p.h"
#include "qimagescale_p.h"
#include "qpixmap.h"

#include <algorithm>

namespace {

// The smallest of libjpeg's scales n/8 whose output is at least the box in both sides; whole
// where no scale below 8/8 reaches it, or where no box is given.
TEST(ImageScale, JpegDecodesAtTheSmallestScaleThatCovers)
{
    struct Case { const char* name; int w, h, boxW, boxH, expectW, expectH; };
    const Case cases[] = {
        { "eighth_covers", 4000, 3000, 240, 320, 500, 375 },
        { "three_eighths", 1600, 1200, 240, 320, 600, 450 },
        { "exactly_the_box", 240, 320, 240, 320, 240, 320 },
        { "smaller_than_the_box", 100, 80, 240, 320, 100, 80 },
        { "no_box", 1600, 1200, 0, 0, 1600, 1200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::JpegDescription description;
        description.width = c.w;
        description.height = c.h;
        const fixtures::Bytes jpeg = fixtures::encodeJpeg(description);
        QDecodedImage image;
        std::string error;
        ASSERT_TRUE(qt_decodeImageToCover(jpeg.data(), jpeg.size(), c.boxW, c.boxH, &image, &error)) << error;
        EXPECT_EQ(image.width, c.expectW);
        EXPECT_EQ(image.height, c.expectH);
        ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
        // The flat colour of the fixture survives the scaled transform.
        const QRgb p = image.pixels[image.pixels.size() / 2];
        EXPECT_NEAR(qRed(p), 200, 3);
        EXPECT_NEAR(qGreen(p), 100, 3);
        EXPECT_NEAR(qBlue(p), 50, 3);
    }
}

// Stripes one pixel wide shrunk by whole and by uneven factors: sampled, they would come out
// as coarser stripes of pure black and white (aliasing); filtered, every pixel is near the
// grey of their mean.
TEST(ImageScale, FineStripesShrinkToTheirMeanGrey)
{
    struct Case { const char* name; int w, h; bool columns; };
    const Case cases[] = {
        { "columns_by_3", 720, 960, true },
        { "rows_by_3", 720, 960, false },
        { "columns_by_2.9", 700, 933, true },
        { "rows_by_1.7", 400, 544, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRgb> stripes(size_t(c.w) * size_t(c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                stripes[size_t(y) * size_t(c.w) + size_t(x)] = ((c.columns ? x : y) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        const QPixmap shrunk = qt_scaledToCover(stripes.data(), c.w, c.h, 240, 320);
        ASSERT_EQ(shrunk.width(), 240);
        ASSERT_EQ(shrunk.height(), 320);
        int lowest = 255, highest = 0;
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 240; ++x) {
                const QRgb p = shrunk.pixel(x, y);
                ASSERT_EQ(qAlpha(p), 255);
                lowest = std::min({ lowest, qRed(p), qGreen(p), qBlue(p) });
                highest = std::max({ highest, qRed(p), qGreen(p), qBlue(p) });
            }
        }
        // Sampled, the pixels would be 0 and 255. The filter leaves a ripple where the stripes
        // fall out of step with the output pixels (by 3: 107 to 150), far from either.
        EXPECT_GE(lowest, 104);
        EXPECT_LE(highest, 152);
    }
}

// A picture of the box's size comes through pixel for pixel, laid over black; an enlarged one
// keeps its colours and covers the box.
TEST(ImageScale, BoxSizeIsExactAndEnlargingKeepsColours)
{
    std::vector<QRgb> pixels(240 * 320);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = qRgba(int(i % 251), int(i % 241), int(i % 239), i % 7 ? 255 : 128);
    const QPixmap same = qt_scaledToCover(pixels.data(), 240, 320, 240, 320);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            const QRgb s = pixels[size_t(y) * 240 + size_t(x)];
            const int a = qAlpha(s);
            const QRgb expected = qRgb(qRed(s) * a / 255, qGreen(s) * a / 255, qBlue(s) * a / 255);
            ASSERT_EQ(same.pixel(x, y), expected) << x << "," << y;
        }
    }
    std::vector<QRgb> flat(60 * 80, qRgb(10, 120, 230));
    const QPixmap enlarged = qt_scaledToCover(flat.data(), 60, 80, 320, 240);
    ASSERT_EQ(enlarged.width(), 320);
    ASSERT_EQ(enlarged.height(), 240);
    EXPECT_EQ(enlarged.pixel(0, 0), qRgb(10, 120, 230));
    EXPECT_EQ(enlarged.pixel(319, 239), qRgb(10, 120, 230));
}

// From a file: a large JPEG is decoded small and scaled to the box; a file that is no picture
// is refused with a reason.
TEST(ImageScale, LoadToCoverFromFile)
{
    TempDir dir;
    fixtures::JpegDescription description;
    description.width = 1600;
    description.height = 1200;
    const std::string photo = dir.path("photo.jpg");
    ASSERT_TRUE(writeBytes(photo, fixtures::encodeJpeg(description)));
    QPixmap wallpaper;
    std::string error;
    ASSERT_TRUE(qt_loadToCover(photo.c_str(), 240, 320, &wallpaper, &error)) << error;
    ASSERT_EQ(wallpaper.width(), 240);
    ASSERT_EQ(wallpaper.height(), 320);
    EXPECT_NEAR(qRed(wallpaper.pixel(120, 160)), 200, 3);

    const std::string text = dir.path("notes.txt");
    ASSERT_TRUE(writeBytes(text, { 'n', 'o', 't', 'e', 's', '\n' }));
    EXPECT_FALSE(qt_loadToCover(text.c_str(), 240, 320, &wallpaper, &error));
    EXPECT_TRUE(wallpaper.isNull());
    EXPECT_FALSE(error.empty());
}

} // namespace
