// The idle screen as the emulator composes it: the wallpaper, the plug-in's host widget at its
// rectangle with the weather view's picture, and what the system messages change. Exact
// screenshots against references, and invariants that need none.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpixmap.h>
#include <qstring.h>

#include <unistd.h>

using ::testing::HasSubstr;

namespace {

struct Rect
{
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The plug-in's rectangle with the defaults of each build.
Rect defaultRect()
{
    const PluginPlace place = defaultPluginPlace();
    return { place.left, place.top, place.right, place.bottom };
}

QPixmap load(const std::string& path)
{
    QPixmap picture;
    picture.load(QString::fromLocal8Bit(path.c_str()));
    return picture;
}

// Where two screenshots differ, as a bounding box; all -1 when they are the same.
Rect differences(const QPixmap& a, const QPixmap& b)
{
    Rect box { -1, -1, -1, -1 };
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            if (box.left < 0) {
                box = { x, y, x, y };
            } else {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// The status file of an earlier run, in this program's /tmp: a run with --shared-tmp shows it.
class Screen : public ::testing::Test
{
protected:
    void SetUp() override { writeFile(kStatusFile, "12:34:56_01/02/03\n"); }

    std::string shot(const std::string& name) const { return home.workPath(name + ".png"); }

    EmulatorHome home;
};

// The screen has the build's size; without back.png, weather.png and the update line the
// plug-in's area shows exactly the wallpaper under it, so the screen is the same with and
// without the plug-in.
TEST_F(Screen, PlainPluginShowsTheWallpaperUnderIt)
{
    home.writeConfig("ShowUpdTime = 0\n");
    RunResult run = runScript(home,
                              "screenshot with.png\n"
                              "qcop --qstring Nubesko EZX/HSFRAMEWORK deactivePlugIn()\n"
                              "expect-plugin none\n"
                              "screenshot without.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    QPixmap with = load(shot("with")), without = load(shot("without"));
    EXPECT_EQ(with.width(), currentBuildRow().screenWidth);
    EXPECT_EQ(with.height(), currentBuildRow().screenHeight);
    EXPECT_EQ(differences(with, without).left, -1);
    EXPECT_TRUE(matchesReference(shot("without"), "wallpaper-builtin"));
}

// back.png and weather.png change the plug-in's rectangle and nothing outside it.
TEST_F(Screen, PictureStaysInsideThePluginRectangle)
{
    home.putData("back.png", "back.png");
    home.putData("sun.png", "weather.png");
    RunResult run = runScript(home,
                              "screenshot with.png\n"
                              "qcop --qstring Nubesko EZX/HSFRAMEWORK deactivePlugIn()\n"
                              "screenshot without.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    Rect changed = differences(load(shot("with")), load(shot("without")));
    Rect rect = defaultRect();
    ASSERT_GE(changed.left, 0);
    EXPECT_TRUE(rect.contains(changed.left, changed.top)) << changed.left << "," << changed.top;
    EXPECT_TRUE(rect.contains(changed.right, changed.bottom)) << changed.right << "," << changed.bottom;
}

// The first picture shows the status line as the previous run left it; a display message
// redraws it with the reset line of this activation.
TEST_F(Screen, IdleScreenBeforeAndAfterARefresh)
{
    home.putData("back.png", "back.png");
    home.putData("partly.png", "weather.png");
    RunResult run = runScript(home,
                              "screenshot start.png\n"
                              "lcd on\n"
                              "screenshot refreshed.png\n"
                              "lcd dim\n"
                              "screenshot dimmed.png\n",
                              { "--shared-tmp" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(matchesReference(shot("start"), "idle-start"));
    EXPECT_TRUE(matchesReference(shot("refreshed"), "idle-refreshed"));
    Rect changed = differences(load(shot("start")), load(shot("refreshed")));
    Rect rect = defaultRect();
    // Only the update line's band, the bottom 14 rows of the area, changed.
    ASSERT_GE(changed.left, 0);
    EXPECT_GE(changed.top, rect.bottom - 13);
    EXPECT_LE(changed.bottom, rect.bottom);
    EXPECT_EQ(differences(load(shot("refreshed")), load(shot("dimmed"))).left, -1);
}

// A new wallpaper: the system's "showWallPaper" makes the plug-in take the wallpaper under it
// anew.
TEST_F(Screen, WallpaperChange)
{
    home.putData("back.png", "back.png");
    home.putData("cloud.png", "weather.png");
    home.writeConfig("ShowUpdTime = 0\n");
    RunResult run = runScript(home,
                              "wallpaper " + samplePicture("wallpaper.png") + "\n"
                              "expect-message EZX/System showWallPaper\n"
                              "screenshot changed.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(matchesReference(shot("changed"), "idle-wallpaper"));
}

// ShowUpdTime 0: no update line.
TEST_F(Screen, NoUpdateLine)
{
    home.putData("rain.png", "weather.png");
    home.writeConfig("ShowUpdTime = 0\n");
    RunResult run = runScript(home, "screenshot plain.png\n", { "--wallpaper", samplePicture("wallpaper.png") });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(matchesReference(shot("plain"), "idle-no-update-line"));
}

// A weather picture that is cut short or not a picture is left out: the screen is as without one.
TEST_F(Screen, BrokenWeatherPictureIsLeftOut)
{
    home.putData("back.png", "back.png");
    home.writeConfig("ShowUpdTime = 0\n");
    RunResult run = runScript(home, "screenshot none.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string sun = readFile(samplePicture("sun.png"));
    for (const std::string& broken : { sun.substr(0, sun.size() / 2), std::string("not a picture at all\n") }) {
        writeFile(home.dataDir() + "/weather.png", broken);
        run = runScript(home, "screenshot broken.png\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(differences(load(shot("none")), load(shot("broken"))).left, -1);
    }
}

// A picture fetched by curl in the background shows from the next refresh on.
TEST_F(Screen, FetchedPictureShowsAfterTheNextRefresh)
{
    home.writeConfig("ShowUpdTime = 0\nDWNL = curl -s -o\nURL = file://" + samplePicture("sun.png") + "\n");
    RunResult run = runScript(home,
                              "wait-file " + home.dataDir() + "/weather.png " + waitFileBound(30) + "\n"
                              "screenshot before.png\n"
                              "lcd on\n"
                              "screenshot after.png\n",
                              { "--shared-tmp" });
    ASSERT_EQ(run.status, 0) << run.err;
    Rect changed = differences(load(shot("before")), load(shot("after")));
    ASSERT_GE(changed.left, 0) << "the refresh did not show the fetched picture";
    // The time-stamp job runs beside the download; it must be done before the next test.
    EXPECT_TRUE(waitForFirstLine(kStatusFile, [](const std::string& line) { return line.size() == 17 && line[8] == '_'; },
                                 10000));
    EXPECT_TRUE(defaultRect().contains(changed.left, changed.top));
    EXPECT_TRUE(defaultRect().contains(changed.right, changed.bottom));
}

} // namespace
