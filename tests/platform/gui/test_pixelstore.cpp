// Large pixel buffers are kept for the next picture: a refresh after pictures of another size
// must neither grow nor trim the C library's heap.

#include <qimageio_p.h>
#include <qpixelstore_p.h>
#include <qpixmap.h>
#include <qraster_p.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>

#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeps = false;
#else
constexpr bool kKeeps = true;
#endif

std::vector<uchar> picturePng(int w, int h)
{
    std::vector<QRgb> pixels(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = qRgba(int(i % 251), int(i / 7 % 256), 40, i % 5 ? 200 : 0);
    std::vector<uchar> png;
    qt_encodePng(pixels.data(), w, h, w, &png);
    return png;
}

// What the view does on a refresh: the picture decoded, the background copied for the
// painter, the copy kept as the new picture, the old one and the decoded one freed.
void refresh(const std::vector<uchar>& png, const QPixmap& background, QPixmap* picture)
{
    *picture = background;
    QPixmap weather;
    ASSERT_TRUE(weather.loadFromData(png.data(), uint(png.size())));
    picture->setPixel(0, 0, weather.pixel(0, 0)); // the painter's first write detaches the copy
}

} // namespace

TEST(PixelStore, APictureSizedBlockIsTakenAgain)
{
    QPixelStore::dropKept();
    void* a = QPixelStore::allocate(240 * 320 * 4);
    QPixelStore::release(a);
    EXPECT_EQ(QPixelStore::keptBlocks(), kKeeps ? 1u : 0u);
    // The decode buffer of the same picture is a little larger and takes the same block; one
    // of another size does not.
    void* b = QPixelStore::allocate(240 * 320 * 4 + 4 * 240 + 320);
    if (kKeeps) {
        EXPECT_EQ(b, a);
    }
    void* c = QPixelStore::allocate(200 * 100 * 4);
    EXPECT_NE(c, b);
    QPixelStore::release(b);
    QPixelStore::release(c);
    // A request a little larger than a kept block never gets it: its pixels would run past the
    // end. The whole of what it asked for is writable.
    const size_t larger = 240 * 320 * 4 + 240 * 320 * 4 / 32;
    void* d = QPixelStore::allocate(larger);
    EXPECT_NE(d, a);
    std::memset(d, 0x5a, larger);
    QPixelStore::release(d);
    // No more than Kept blocks stay, the longest-kept going first.
    std::vector<void*> many;
    for (size_t i = 0; i < QPixelStore::Kept + 3; ++i)
        many.push_back(QPixelStore::allocate(QPixelStore::LargeBlock * (i + 2)));
    for (void* block : many)
        QPixelStore::release(block);
    EXPECT_EQ(QPixelStore::keptBlocks(), kKeeps ? QPixelStore::Kept : 0u);
    QPixelStore::dropKept();
    EXPECT_EQ(QPixelStore::keptBlocks(), 0u);
}

TEST(PixelStore, ARefreshAfterAnotherSizeLeavesTheHeapAlone)
{
    if (!kKeeps)
        GTEST_SKIP() << "nothing is kept under AddressSanitizer";
    QPixelStore::dropKept();
    const std::vector<uchar> small = picturePng(200, 100), large = picturePng(240, 320);
    QPixmap smallBackground(200, 100), largeBackground(240, 320), picture;
    smallBackground.fill(QColor(1, 2, 3));
    largeBackground.fill(QColor(4, 5, 6));
    for (int i = 0; i < 3; ++i)
        refresh(small, smallBackground, &picture);
    for (int i = 0; i < 3; ++i)
        refresh(large, largeBackground, &picture);
    // From here on every refresh is served from the blocks kept. Memory the C library gets
    // anew from the system (a grown heap, a fresh mapping) faults once per page when it is
    // first written: a 240x320 picture is 75 pages, and a refresh writes two such buffers.
    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    constexpr int refreshes = 20;
    for (int i = 0; i < refreshes; ++i)
        refresh(large, largeBackground, &picture);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, refreshes * 5);
}
