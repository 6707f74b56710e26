// Activation, the update timer, the system messages and the weather view, seen through the
// host widget's pixels (its top-level backing store) and the composed screen.

#include "TestHost.h"

#include <QWallpaper.h>
#include <qapplication.h>
#include <qevent.h>
#include <qobjectlist.h>
#include <qpainter.h>
#include <qscreen_p.h>

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds, the unit that advance() gets in this file. The type is long long so that a sum or
// product of periods is not computed in int: two periods of INT_MAX already come to 4294967294.
const long long kMinute = 60000;
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

// A picture of one opaque colour.
QPixmap solid(int w, int h, QRgb colour)
{
    // The QColor is built from the three channels alone, so an alpha value in `colour` is dropped
    // and the picture stays opaque.
    QPixmap picture(w, h);
    picture.fill(QColor(qRed(colour), qGreen(colour), qBlue(colour)));
    return picture;
}

// back.png: transparent on the left half, half-transparent blue on the right half.
QPixmap overlayFixture(int w, int h)
{
    // The halves meet at w / 2: for the 200 × 100 overlay, x = 99 is the last transparent column
    // and x = 100 the first blue one. Tests that probe single pixels depend on this split.
    QPixmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, x < w / 2 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 255, 128));
    return picture;
}

// weather.png: 150 × 60, opaque red above, a quarter-opaque green below.
QPixmap weatherFixture()
{
    // Rows 0 to 29 are red and rows 30 to 59 green with alpha 64, about 64 / 255 = 0.25. The
    // translucent part makes a layer that is blended twice visible, which an opaque picture would
    // hide.
    QPixmap picture(150, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x)
            picture.setPixel(x, y, y < 30 ? qRgb(255, 0, 0) : qRgba(0, 255, 0, 64));
    return picture;
}

// Returns void because the ASSERT macros leave the function they stand in by a plain return. A
// failure here is recorded, but the calling test goes on with its next line.
void save(const QPixmap& picture, const std::string& path)
{
    ASSERT_EQ(picture.isNull(), false);
    ASSERT_TRUE(picture.save(path.c_str(), "PNG")) << path;
}

// Bitwise CRC-32 as PNG uses it, low bit first, with the register inverted before and after. For
// "123456789" it gives 0xcbf43926. PNG takes it over the chunk's type and data, not its length, so
// callers must prepend the type.
uint32_t crc32(const std::string& bytes)
{
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in exactly for the bits that need it, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Builds a PNG chunk: length, type, data, CRC, with both numbers big-endian. The length counts the
// data alone, so four bytes of data give 00 00 00 04. The CRC is passed in and not computed here,
// so that a caller can pair damaged data with the CRC of the intact data.
std::string chunk(const std::string& type, const std::string& data, uint32_t crc)
{
    std::string out;
    for (int s = 24; s >= 0; s -= 8)
        out += char(data.size() >> s);
    out += type + data;
    for (int s = 24; s >= 0; s -= 8)
        out += char(crc >> s);
    return out;
}

// The PNG with the last four bytes of its compressed stream (the stream's Adler-32, which no
// pixel depends on) moved into an IDAT of their own, and one bit of that last chunk flipped
// after its CRC was taken: a decoder that stops at the last row never notices.
std::string flippedInLastIdat(const std::string& png)
{
    // find() stops at the chunk's type, and the length field lies four bytes before it. With IDAT
    // directly after the header chunk, the type is at 8 + 25 + 4 = 37 and `at` is 33. The PNG must
    // contain an IDAT.
    const size_t at = png.find("IDAT") - 4;
    // The casts to uint8_t come before the widening: where char is signed, a length byte of 0x80
    // or more would otherwise be sign-extended and spoil the upper bits.
    const size_t len = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16)
        | (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    const std::string data = png.substr(at + 8, len);
    // Takes the first IDAT to hold the end of the stream, which is so when the whole stream lies
    // in one chunk, and needs at least four bytes in it.
    const std::string head = data.substr(0, len - 4), tail = data.substr(len - 4);
    std::string damaged = tail;
    // Flips bit 2 of the final byte, for example 0x10 to 0x14. Exactly one bit differs, and a
    // CRC-32 detects every single-bit error.
    damaged[3] = char(damaged[3] ^ 0x04);
    // `head` gets a matching CRC; the damaged tail carries the CRC of the undamaged one, so the
    // mismatch is confined to the second chunk. The rest of the file resumes at + 12 + len, past
    // the old chunk's length, type, data and CRC.
    return png.substr(0, at) + chunk("IDAT", head, crc32("IDAT" + head))
        + chunk("IDAT", damaged, crc32("IDAT" + tail)) + png.substr(at + 12 + len);
}

// What the view should show for the rectangle: white, the wallpaper under it, then the layers
// drawn source-over by the platform's own painter.
QPixmap composed(const QRect& rect, const QPixmap* wallpaper, const QPixmap& overlay, const QPixmap& weather)
{
    // The white fill comes first because the wallpaper may be absent or may not cover the whole
    // rectangle; what it leaves open has to stay white.
    QPixmap picture(rect.width(), rect.height());
    picture.fill(QColor(255, 255, 255));
    // `rect` is in screen coordinates and the wallpaper starts at the screen's origin, so the
    // rectangle's top left corner is the source offset while the target offset is 0, 0.
    if (wallpaper)
        bitBlt(&picture, 0, 0, wallpaper, rect.left(), rect.top(), rect.width(), rect.height());
    QPainter painter(&picture);
    // Overlay before weather: the order decides which one shows where both are opaque. Tests pass
    // a null QPixmap for a layer that should be absent, and drawing that leaves the picture as it
    // is.
    painter.drawPixmap(QPoint(0, 0), overlay);
    painter.drawPixmap(QPoint(0, 0), weather);
    painter.end();
    return picture;
}

// The part of the composed screen that the rectangle covers.
QPixmap screenPart(const QRect& rect)
{
    // Copies the covered part out of the frame, so the result has the size and origin of a grab of
    // the widget and the two can be compared pixel by pixel.
    const QPixmap& frame = QScreen::instance()->compose();
    QPixmap part(rect.width(), rect.height());
    bitBlt(&part, 0, 0, &frame, rect.left(), rect.top(), rect.width(), rect.height());
    return part;
}

// The update line's band for the configured size: its bottom 14 rows, full width.
QRect band(int sizeW, int sizeH)
{
    // The two-point constructor takes both corners as inclusive, hence the - 1. For 120 × 60 the
    // band is columns 0 to 119 and rows 46 to 59, which makes 14 rows.
    return QRect(QPoint(0, sizeH - 14), QPoint(sizeW - 1, sizeH - 1));
}

} // namespace

// ---- Activation ------------------------------------------------------------------------------

TEST_F(PluginTest, ActivationAsksForTheWidgetThenStartsTheTimerThenSetsTheRectangle)
{
    Instance instance = start();
    TestHost* host = instance.host;
    // Comparing the whole list checks the order and also that neither call was made twice. What
    // held at the moment of setPluginRect can't be seen afterwards, so the host records the timer
    // and the child count during that call.
    ASSERT_EQ(host->calls, (std::vector<std::string> { "hostWidget", "setPluginRect" }));
    EXPECT_TRUE(host->timerRunningAtSetRect);
    EXPECT_EQ(host->widgetChildrenAtSetRect, 0) << "the view existed before setPluginRect";
    EXPECT_EQ(host->pluginRect(), instance.plugin->pluginRect());
    EXPECT_EQ(host->widget()->geometry(), instance.plugin->pluginRect());
}

// Activation draws the old status line and then resets the file, so for a while file and picture
// disagree on purpose. The test reads the file first, compares the picture with it, and then
// forces a refresh to show what the reset line looks like.
TEST_F(PluginTest, FirstPictureShowsTheStatusLineFromBeforeTheReset)
{
    // Has to come before start(): channels that are registered after activation are not listened
    // to, and the LCDOn below would have no effect.
    registerSystemChannels();
    ASSERT_TRUE(writeFile(statusPath(), "12:00:00_01/01/25\n"));
    Instance instance = start();
    const QRect rect = instance.plugin->pluginRect();
    EXPECT_EQ(readFile(statusPath()), "00:00:00_00/00/0000\n");
    QPixmap first = grab(instance.host->widget());
    EXPECT_EQ(firstDifference(screenPart(rect), first), "") << "the composed screen differs from the store";

    send("EZX/System", "LCDOn");
    QPixmap afterReset = grab(instance.host->widget());
    int differing = 0;
    // Two conditions together: no pixel outside the band may change, and enough pixels inside it
    // must. The first alone would also hold for two identical pictures.
    EXPECT_TRUE(differencesInside(first, afterReset, band(rect.width(), rect.height()), &differing));
    EXPECT_GT(differing, 20) << "the first picture already showed the reset line";
}

TEST_F(PluginTest, StatusLineEndsAtLfOrCrlf)
{
    registerSystemChannels();
    Instance instance = start();
    // The first line's text is the same in all rows, so the pictures must be equal too. A '\r'
    // drawn as part of the line, or text taken from the second line, would show up as a
    // difference.
    const struct { const char* name; const char* content; } rows[] = {
        { "LF", "12:34:56_01/02/03\nsecond line\n" },
        { "CRLF", "12:34:56_01/02/03\r\nsecond line\r\n" },
        { "no line end", "12:34:56_01/02/03" },
    };
    // Filled by the first row, which is therefore compared with itself; the check gets its force
    // from the second and third rows.
    QPixmap reference;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeFile(statusPath(), row.content));
        send("EZX/System", "LCDOn");
        const QPixmap shown = grab(instance.host->widget());
        if (reference.isNull())
            reference = shown;
        EXPECT_EQ(firstDifference(shown, reference), "");
    }
}

// The status file lies in a directory that anybody may write. Here it is a FIFO holding a line
// with no end, whose writer never goes: only a reader that stops at its bound gets past it.
TEST_F(PluginTest, StatusLineIsNotReadBeyondItsBound)
{
    // mkfifo() fails when the path exists, so a status file from earlier has to go first.
    unlink(statusPath());
    ASSERT_EQ(mkfifo(statusPath(), 0600), 0);
    // The block runs in a child process, because a reader that hangs can't be stopped from within.
    // After five seconds SIGALRM kills the child, which is not an exit with code 0, so the test
    // fails and the suite goes on. Opening the FIFO for reading and writing does not wait for a
    // peer and keeps a writer present, so the reader gets no end of file. Code 2 means that the
    // setup failed, 1 that the widget was not visible.
    EXPECT_EXIT(
        {
            alarm(5);
            const int writer = open(statusPath(), O_RDWR | O_NONBLOCK);
            const std::string endless(4096, 'x');
            if (writer < 0 || write(writer, endless.data(), endless.size()) != ssize_t(endless.size()))
                _exit(2);
            Instance instance = start();
            _exit(instance.host->widget()->isVisible() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The FIFO outlives the child process. Left in place, it would be what a later test finds at
    // this path.
    unlink(statusPath());
}

// A FIFO that nobody writes, put there while the plug-in runs: a refresh whose open waits for a
// writer would never get past it.
TEST_F(PluginTest, RefreshGetsPastAStatusFifoThatNobodyWrites)
{
    // Unlike the test above, the instance starts before the FIFO is made, so it is the refresh
    // through LCDOn that meets it. A blocked open() ends with the alarm, and _exit() is not
    // reached.
    EXPECT_EXIT(
        {
            alarm(5);
            registerSystemChannels();
            Instance instance = start();
            unlink(statusPath());
            if (mkfifo(statusPath(), 0600) != 0)
                _exit(2);
            send("EZX/System", "LCDOn");
            flush();
            _exit(instance.host->widget()->isVisible() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unlink(statusPath());
}

TEST_F(PluginTest, SecondActivateIsIgnored)
{
    // Each run of the pre-download command appends one line, so the line count of the file is the
    // number of fetches. The command ends before activate() returns, so the count can be read
    // without waiting.
    writeConfig({ { "PreloadDWNL", "echo x >> " + homeFile("fetches") } });
    Instance instance = start();
    instance.plugin->activate();
    flush();
    // One fetch, one view and the two host calls of the first activation: a second activate() that
    // repeated any of these would raise one of the counts.
    EXPECT_EQ(lineCount(homeFile("fetches")), 1);
    EXPECT_EQ(childCount(instance.host->widget()), 1);
    EXPECT_EQ(instance.host->calls.size(), 2u);
}

// ---- Update timer ----------------------------------------------------------------------------

struct PeriodRow {
    const char* name;
    // Written to the configuration as text, so that zero, negative and oversized values pass
    // through the plug-in's own parsing.
    const char* updateTime; // null: key absent
    // The expected period in milliseconds, after the lower and upper limits have been applied.
    long long period;
};

// The upper limit by numbers: 35791395 × 60000 is 2147483700000 ms, while INT_MAX is 2147483647,
// so the expected period is INT_MAX itself and not a wrapped remainder.
const PeriodRow kPeriodRows[] = {
    { "default", nullptr, 60 * kMinute },
    { "five minutes", "5", 5 * kMinute },
    { "zero runs at one minute", "0", kMinute },
    { "negative runs at one minute", "-3", kMinute },
    // 35791395 minutes overflow 32-bit milliseconds; the period saturates.
    { "huge saturates", "35791395", INT_MAX },
};

// For each row the clock is moved to one millisecond before the first tick, onto it, and then one
// full period further. This pins the period from both sides and shows that it is the same the
// second time.
TEST_F(PluginTest, TimerPeriodFollowsUpdateTimeAndEachTickFetchesAndRefreshes)
{
    int n = 0;
    for (const PeriodRow& row : kPeriodRows) {
        SCOPED_TRACE(row.name);
        const std::string fetches = homeFile("fetches" + std::to_string(++n));
        ConfigKeys keys = { { "PreloadDWNL", "echo x >> '" + fetches + "'" } };
        if (row.updateTime)
            keys.push_back({ "UpdateTime", row.updateTime });
        writeConfig(keys);
        // The previous row left its red picture there. If it stayed, the corner would be red from
        // activation on and the check before the tick would fail.
        unlink(weatherPath().c_str());

        Instance instance = start();
        ASSERT_EQ(lineCount(fetches), 1);
        // Saved after activation, so the picture can reach the widget only through a refresh. The
        // red corner then tells whether the tick refreshed, apart from whether it fetched.
        save(solid(10, 10, kRed), weatherPath());
        // At period - 1 neither a fetch nor a refresh may have happened; the single millisecond
        // below completes the period. With the five-minute row these are 299999 and 300000.
        advance(row.period - 1);
        EXPECT_EQ(lineCount(fetches), 1);
        EXPECT_NE(grab(instance.host->widget()).pixel(0, 0), kRed);
        advance(1);
        EXPECT_EQ(lineCount(fetches), 2);
        EXPECT_EQ(grab(instance.host->widget()).pixel(0, 0), kRed) << "a tick refreshes the picture";
        // A one-shot timer would pass all checks up to here and stay at two fetches.
        advance(row.period);
        EXPECT_EQ(lineCount(fetches), 3) << "the timer repeats";
        destroy(instance);
    }
}

// ---- System messages -------------------------------------------------------------------------

struct MessageRow {
    const char* channel;
    const char* message;
    const char* data; // null: no data
    bool background;  // the new wallpaper shows
    bool picture;     // the new weather.png shows
};

// The name alone decides, on both channels alike, and it must match exactly: other case, a
// trailing blank or "()" makes it unknown. Attached data changes nothing. A rebuilt background
// brings a fresh picture with it, so no row has `background` without `picture`.
const MessageRow kMessageRows[] = {
    { "EZX/System", "showWallPaper", nullptr, true, true },
    { "/AM/Launcher", "showWallPaper", nullptr, true, true },
    { "/AM/Launcher", "showWallPaper", "payload", true, true },
    { "EZX/System", "DPL_BKLGT_DIMMED", nullptr, false, true },
    { "/AM/Launcher", "DPL_BKLGT_DIMMED", nullptr, false, true },
    { "EZX/System", "LCDOn", nullptr, false, true },
    { "/AM/Launcher", "LCDOn", "payload", false, true },
    { "EZX/System", "showwallpaper", nullptr, false, false },
    { "EZX/System", "SHOWWALLPAPER", nullptr, false, false },
    { "EZX/System", "lcdon", nullptr, false, false },
    { "EZX/System", "dpl_bklgt_dimmed", nullptr, false, false },
    { "EZX/System", "LCDOn ", nullptr, false, false },
    { "EZX/System", "LCDOn()", nullptr, false, false },
    { "/AM/Launcher", "LCDOff", nullptr, false, false },
    { "EZX/System", "", nullptr, false, false },
};

TEST_F(PluginTest, SystemMessagesRebuildBackgroundOrPicture)
{
    registerSystemChannels();
    const QSize screen = screenSize();
    for (const MessageRow& row : kMessageRows) {
        SCOPED_TRACE(std::string(row.channel) + " '" + row.message + "'" + (row.data ? " with data" : ""));
        // Without this, the red picture of the previous row would be loaded at activation and
        // `picture` could not be told from the starting state.
        unlink(weatherPath().c_str());
        QWallpaper::setWallpaper(patternWallpaper(screen.width(), screen.height()));
        Instance instance = start();
        QPixmap before = grab(instance.host->widget());

        // Wallpaper and weather picture are both exchanged behind the view's back. Which of them
        // turns up after the message shows which parts were rebuilt.
        QWallpaper::setWallpaper(solid(screen.width(), screen.height(), qRgb(1, 2, 3)));
        save(solid(10, 10, kRed), weatherPath());
        QByteArray data;
        // duplicate() copies the given number of bytes, here without the terminating zero:
        // "payload" gives an array of seven. With no data the array stays null.
        if (row.data)
            data.duplicate(row.data, uint(strlen(row.data)));
        send(row.channel, row.message, data);

        QPixmap after = grab(instance.host->widget());
        // (50, 50) lies outside the new weather picture and above the update line.
        EXPECT_EQ(after.pixel(50, 50) == qRgb(1, 2, 3), row.background);
        EXPECT_EQ(after.pixel(0, 0) == kRed, row.picture);
        // For an unknown message two probed pixels are not enough: the whole picture, update line
        // included, has to be unchanged.
        if (!row.background && !row.picture) {
            EXPECT_EQ(firstDifference(before, after), "");
        }
        destroy(instance);
    }
}

TEST_F(PluginTest, OnlyChannelsRegisteredAtActivationAreListenedTo)
{
    const struct {
        bool launcher;
        // All four combinations, so that listening to one channel is shown not to depend on the
        // other.
        bool system;
    } rows[] = { { true, true }, { true, false }, { false, true }, { false, false } };
    // Same order as `registered` and `colours` below; the index `c` ties the three together.
    const char* const channels[] = { "/AM/Launcher", "EZX/System" };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("registered:") + (row.launcher ? " /AM/Launcher" : "") + (row.system ? " EZX/System" : ""));
        // Channels registered for the previous row would still be there, and a row that expects
        // silence would fail.
        unregisterSystemChannels();
        registerSystemChannels(row.launcher, row.system);
        unlink(weatherPath().c_str());
        Instance instance = start();
        // Channels that appear later are not listened to either.
        registerSystemChannels(!row.launcher, !row.system);

        const bool registered[] = { row.launcher, row.system };
        // A colour per channel keeps the second message from passing on the first one's result. In
        // the row with the launcher alone, the first send turns the corner to 200, 0, 0, and it
        // must keep that although the blue picture is already on disk.
        const QRgb colours[] = { qRgb(200, 0, 0), qRgb(0, 0, 200) };
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(channels[c]);
            QRgb shown = grab(instance.host->widget()).pixel(0, 0);
            save(solid(10, 10, colours[c]), weatherPath());
            send(channels[c], "LCDOn");
            EXPECT_EQ(grab(instance.host->widget()).pixel(0, 0), registered[c] ? colours[c] : shown);
        }
        destroy(instance);
    }
}

// ---- Composition ------------------------------------------------------------------------------

TEST_F(PluginTest, PictureIsWallpaperThenOverlayThenWeatherBlended)
{
    // Turns the update line off, so that the comparison with composed(), which draws no text, can
    // cover the full rectangle.
    writeConfig({ { "ShowUpdTime", "0" } });
    const QSize screen = screenSize();
    // Built for comparison but not set here: the expectation relies on the fixture having
    // installed this same pattern at screen size.
    const QPixmap wallpaper = patternWallpaper(screen.width(), screen.height());
    const QPixmap overlay = overlayFixture(200, 100);
    const QPixmap weather = weatherFixture();
    save(overlay, overlayPath());
    save(weather, weatherPath());

    Instance instance = start();
    const QRect rect = instance.plugin->pluginRect();
    QPixmap shown = grab(instance.host->widget());
    EXPECT_EQ(firstDifference(shown, composed(rect, &wallpaper, overlay, weather)), "");
    EXPECT_EQ(firstDifference(screenPart(rect), shown), "");

    // Spot checks that do not lean on the painter: untouched wallpaper, opaque weather, and
    // the half-transparent blue between the wallpaper and pure blue.
    EXPECT_EQ(shown.pixel(10, 80), patternPixel(rect.left() + 10, rect.top() + 80));
    // This point lies in the blue half of the overlay (x ≥ 100) and in the red part of the weather
    // picture (y < 30), so it also shows that weather is drawn last.
    EXPECT_EQ(shown.pixel(120, 10), kRed);
    // x = 180 is past the weather picture's 150 columns, so nothing but the overlay covers the
    // wallpaper here.
    QRgb under = patternPixel(rect.left() + 180, rect.top() + 80);
    QRgb blended = shown.pixel(180, 80);
    // Alpha 128 is 128 / 255, slightly above one half, hence the tolerance of 1. A wallpaper blue
    // of 100 blends to about 177.8, and the formula gives 177.
    EXPECT_NEAR(qBlue(blended), (qBlue(under) + 255) / 2, 1);
    EXPECT_NEAR(qRed(blended), qRed(under) / 2, 1);
}

TEST_F(PluginTest, WhiteWhereTheWallpaperDoesNotReach)
{
    writeConfig({ { "ShowUpdTime", "0" } });
    const QSize screen = screenSize();
    // Created but not activated, just to learn the default rectangle. The first row needs it to
    // make a wallpaper that ends 50 columns and 40 rows into the rectangle.
    Instance probe = create();
    const QRect rect = probe.plugin->pluginRect();
    destroy(probe);

    const struct {
        const char* name;
        QSize wallpaper; // empty: no wallpaper
        const char* sizeW;
    } rows[] = {
        { "wallpaper ends inside the rectangle", QSize(rect.left() + 50, rect.top() + 40), nullptr },
        { "no wallpaper", QSize(), nullptr },
        { "rectangle reaches past the screen's left edge", screen, "320" },
    };
    // The configuration that a row writes stays for the rows after it, so the one that changes
    // "SizeW" is last.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.sizeW)
            writeConfig({ { "ShowUpdTime", "0" }, { "SizeW", row.sizeW } });
        QPixmap wallpaper;
        if (row.wallpaper.isEmpty())
            QWallpaper::clearWallpaper();
        else
            QWallpaper::setWallpaper(wallpaper = patternWallpaper(row.wallpaper.width(), row.wallpaper.height()));

        Instance instance = start();
        const QRect placed = instance.plugin->pluginRect();
        QPixmap shown = grab(instance.host->widget());
        ASSERT_EQ(shown.size(), placed.size());
        int white = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // From widget to screen coordinates, where the wallpaper pattern is defined. If
                // the rectangle started at -80, x = 79 would map to -1 and be white, and x = 80 to
                // 0, the first covered column.
                int gx = placed.left() + x, gy = placed.top() + y;
                bool covered = !wallpaper.isNull() && wallpaper.rect().contains(QPoint(gx, gy));
                QRgb expected = covered ? patternPixel(gx, gy) : kWhite;
                white += !covered;
                ASSERT_EQ(shown.pixel(x, y), expected) << "at (" << x << ", " << y << ")";
            }
        }
        // Guards against a run in which every pixel was covered and white was not tested. The
        // exception is a screen wide enough for the enlarged rectangle, where full coverage is
        // right.
        if (placed.left() < 0 || row.wallpaper != screen) {
            EXPECT_GT(white, 0);
        }
        destroy(instance);
    }
}

TEST_F(PluginTest, UpdateLineOnlyInsideItsBandAndItsBandFollowsTheConfiguration)
{
    registerSystemChannels();
    ASSERT_TRUE(writeFile(statusPath(), "12:34:56_01/02/03\n"));
    Instance withLine = start();
    const QRect rect = withLine.plugin->pluginRect();
    QPixmap lined = grab(withLine.host->widget());
    destroy(withLine);

    writeConfig({ { "ShowUpdTime", "0" } });
    // Written again because the first activation replaced the line with the reset line. Both
    // instances thus start from the same file and differ in "ShowUpdTime" alone.
    ASSERT_TRUE(writeFile(statusPath(), "12:34:56_01/02/03\n"));
    Instance without = start();
    QPixmap plain = grab(without.host->widget());
    destroy(without);

    int differing = 0;
    // `plain` has no line at all, so each pixel that differs belongs to the update line.
    EXPECT_TRUE(differencesInside(plain, lined, band(rect.width(), rect.height()), &differing));
    EXPECT_GT(differing, 20) << "no update line was drawn";

    // "SizeW" and "SizeH" are read again at each refresh: the band moves with them while the
    // widget keeps its size.
    writeConfig({});
    // Placed with the default size; the smaller size is written only afterwards, so the refresh is
    // the first to see it.
    Instance moved = start();
    writeConfig({ { "SizeW", "120" }, { "SizeH", "60" } });
    send("EZX/System", "LCDOn");
    QPixmap movedLine = grab(moved.host->widget());
    ASSERT_EQ(movedLine.size(), plain.size());
    // The new band is columns 0 to 119 of rows 46 to 59. Remains of the line at its former place
    // would count as differences outside it.
    EXPECT_TRUE(differencesInside(plain, movedLine, band(120, 60), &differing));
    EXPECT_GT(differing, 20);
}

TEST_F(PluginTest, RepeatedRefreshesGiveTheSamePicture)
{
    registerSystemChannels();
    save(weatherFixture(), weatherPath());
    Instance instance = start();
    // The reference is taken after one refresh, because the picture from activation still shows
    // the status line from before the reset.
    send("EZX/System", "LCDOn");
    QPixmap once = grab(instance.host->widget());
    // The weather picture's lower half is translucent: drawn over the previous result instead of a
    // clean background, it would turn greener with each of the 20 refreshes. The two message names
    // alternate so that both are covered.
    for (int i = 0; i < 20; ++i)
        send("EZX/System", i % 2 ? "DPL_BKLGT_DIMMED" : "LCDOn");
    EXPECT_EQ(firstDifference(grab(instance.host->widget()), once), "");
    send("EZX/System", "showWallPaper");
    EXPECT_EQ(firstDifference(grab(instance.host->widget()), once), "");
}

// ---- Painting ----------------------------------------------------------------------------------

TEST_F(PluginTest, PaintEventCopiesOnlyItsRectangleAndIsConsumed)
{
    Instance instance = start();
    HostWidget* widget = instance.host->widget();
    QPixmap picture = grab(widget);

    // Paints straight onto the widget, past the view, so that the pixels which the paint event
    // restores can be told from those it leaves alone.
    QPainter scribble(widget);
    scribble.fillRect(widget->rect(), QColor(1, 2, 3));
    scribble.end();
    // Covers x from 30 to 69 and y from 20 to 44, away from all edges, so that copying too much on
    // any side would be noticed.
    const QRect exposed(30, 20, 40, 25);
    QPaintEvent paint(exposed);
    QApplication::sendEvent(widget, &paint);

    QPixmap shown = grab(widget);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), exposed.contains(QPoint(x, y)) ? picture.pixel(x, y) : qRgb(1, 2, 3))
                << "at (" << x << ", " << y << ")";
    // The view handles the event and ends it there; a count above zero would mean that the host
    // widget's own handler ran as well and could paint over the view.
    EXPECT_EQ(widget->ownPaints, 0);
}

TEST_F(PluginTest, PicturesAreDecodedOnlyInRefreshes)
{
    registerSystemChannels();
    save(solid(10, 10, kRed), weatherPath());
    Instance instance = start();
    HostWidget* widget = instance.host->widget();
    QPixmap shown = grab(widget);
    ASSERT_EQ(shown.pixel(0, 0), kRed);

    // Both files change on disk without a message. The update, the repaint and the hand-made event
    // below are three ways to cause painting, and all must show the stored picture.
    save(solid(10, 10, qRgb(0, 0, 255)), weatherPath());
    save(solid(200, 100, qRgb(0, 255, 0)), overlayPath());
    widget->update();
    flush();
    widget->repaint();
    QPaintEvent paint(widget->rect());
    QApplication::sendEvent(widget, &paint);
    flush();
    EXPECT_EQ(firstDifference(grab(widget), shown), "");

    send("EZX/System", "LCDOn");
    EXPECT_EQ(grab(widget).pixel(0, 0), qRgb(0, 0, 255));
    // The green overlay would cover this point, and the 10 × 10 weather picture does not reach it.
    // An unchanged colour shows that back.png belongs to the background, which LCDOn leaves as it
    // is.
    EXPECT_EQ(grab(widget).pixel(50, 50), shown.pixel(50, 50)) << "LCDOn must not recompose the background";
}

TEST_F(PluginTest, BrokenWeatherPictureIsLeftOut)
{
    writeConfig({ { "ShowUpdTime", "0" } });
    save(weatherFixture(), homeFile("valid.png"));
    const std::string valid = readFile(homeFile("valid.png"));
    // Stops the test if the source picture could not be written: save() reports its failure but
    // does not end the caller, and the pieces cut below would then be meaningless.
    ASSERT_GT(valid.size(), 100u);
    const struct {
        const char* name;
        // Serves as a flag alone: null leaves the file out, anything else has `bytes` written. A
        // std::string could not tell a missing file from an empty one.
        const char* content; // null: no file
        std::string bytes;
    } rows[] = {
        { "missing", nullptr, "" },
        { "first half of a PNG", "", valid.substr(0, valid.size() / 2) },
        { "PNG signature then garbage", "", valid.substr(0, 8) + std::string(200, '\x5a') },
        { "not a picture", "", "weather: sunny\n" },
        { "empty file", "", "" },
        { "one bit flipped in the last image-data chunk", "", flippedInLastIdat(valid) },
    };
    const QSize screen = screenSize();
    const QPixmap wallpaper = patternWallpaper(screen.width(), screen.height());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(weatherPath().c_str());
        if (row.content) {
            ASSERT_TRUE(writeFile(weatherPath(), row.bytes));
        }
        Instance instance = start();
        const QRect rect = instance.plugin->pluginRect();
        // The bare wallpaper is expected, so a partly decoded picture must not be shown either:
        // the upper rows that half a PNG may still yield count as a failure.
        EXPECT_EQ(firstDifference(grab(instance.host->widget()), composed(rect, &wallpaper, QPixmap(), QPixmap())), "");
        destroy(instance);
    }
}

// A picture far wider than the widget is drawn and cut at the widget's right edge; its few
// rows leave the wallpaper below.
TEST_F(PluginTest, WidePictureIsCutAtTheWidgetsEdge)
{
    writeConfig({ { "ShowUpdTime", "0" } });
    // The colours identify each pixel: columns with equal x % 251 lie at least 251 apart and so
    // differ in x / 20, and y * 12 tells the rows apart. The largest values, 250, 228 and 249, fit
    // a byte. A scaled or shifted picture would therefore not match.
    QPixmap wide(5000, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 5000; ++x)
            wide.setPixel(x, y, qRgb(x % 251, y * 12, x / 20));
    save(wide, weatherPath());
    const QSize screen = screenSize();
    const QPixmap wallpaper = patternWallpaper(screen.width(), screen.height());

    Instance instance = start();
    const QRect rect = instance.plugin->pluginRect();
    const QPixmap shown = grab(instance.host->widget());
    ASSERT_EQ(shown.size(), rect.size());
    EXPECT_EQ(shown.pixel(0, 0), wide.pixel(0, 0));
    // The widget's last column must show the same column of the picture, which means cut and not
    // shrunk. Row 19 is the picture's last, so the row below it has to be wallpaper again.
    EXPECT_EQ(shown.pixel(rect.width() - 1, 19), wide.pixel(rect.width() - 1, 19));
    EXPECT_EQ(shown.pixel(rect.width() - 1, 20), patternPixel(rect.right(), rect.top() + 20));
    EXPECT_EQ(firstDifference(shown, composed(rect, &wallpaper, QPixmap(), wide)), "");
}

TEST_F(PluginTest, ResizeRebuildsTheBackgroundAndReachesTheWidget)
{
    writeConfig({ { "ShowUpdTime", "0" } });
    Instance instance = start();
    HostWidget* widget = instance.host->widget();
    const QRect rect = instance.plugin->pluginRect();
    const QSize screen = screenSize();
    // No message announces this wallpaper, so its colour can appear only if the resize itself
    // rebuilds the background.
    QWallpaper::setWallpaper(solid(screen.width(), screen.height(), qRgb(1, 2, 3)));
    const int resizesBefore = widget->ownResizes;

    // Narrower and taller at once: the height brings rows that the old background did not have,
    // and the width must not be kept from before.
    widget->resize(rect.width() - 20, rect.height() + 10);
    flush();
    // Exactly one more: the view sees the event first, and the widget must still receive it, once.
    EXPECT_EQ(widget->ownResizes, resizesBefore + 1) << "the view must pass the resize on";
    QPixmap shown = grab(widget);
    ASSERT_EQ(shown.size(), QSize(rect.width() - 20, rect.height() + 10));
    EXPECT_EQ(shown.pixel(5, 5), qRgb(1, 2, 3));
    // Five rows below the former bottom edge, inside the ten that were added. A background kept at
    // the old size would leave this point without wallpaper.
    EXPECT_EQ(shown.pixel(5, rect.height() + 5), qRgb(1, 2, 3));
}
