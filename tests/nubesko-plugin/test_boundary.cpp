// The plug-in's boundary through its real library: the entry points, the plug-in object's
// answers, its rectangle per build, and the setting-info object.

#include "TestHost.h"

#include <HSPluginSettingInfo.h>
#include <qevent.h>
#include <qapplication.h>
#include <qobjectlist.h>
#include <qpainter.h>

#include <regex>

namespace {

std::string profileName()
{
    // All gen2 builds share one set of rows in the table below, so their names are cut to the
    // common prefix. Other builds must match a profile exactly, as gen3-y75 does.
    std::string build = NUBESKO_TEST_BUILD;
    return build.rfind("gen2", 0) == 0 ? "gen2" : build;
}

std::string text(const QString& s)
{
    // Keeps a null string apart from an empty one, which would otherwise look alike in a
    // comparison.
    return s.isNull() ? std::string("<null>") : std::string(s.latin1());
}

} // namespace

// ---- Rectangle -----------------------------------------------------------------------------

struct RectRow {
    const char* profile;
    const char* sizeW; // null: no configuration file
    // Right and bottom are inclusive, as in QRect: left 20 with width 200 ends at 219.
    int left, top, right, bottom;
};

// The left edges follow from centring on the screen width. At 240 wide, 120 - 200 / 2 is 20, and a
// width of 320 gives 120 - 160 = -40; at 320 wide, 160 - 100 is 60. The tops differ by profile,
// and the default height of 100 turns top 90 into bottom 189.
const RectRow kRectRows[] = {
    { "gen1", nullptr, 20, 90, 219, 189 },
    { "gen1", "201", 20, 90, 220, 189 },  // 201 / 2 truncates to 100
    { "gen1", "320", -40, 90, 279, 189 }, // used as computed, partly off the screen
    { "gen2", nullptr, 60, 33, 259, 132 },
    { "gen2", "201", 60, 33, 260, 132 },
    { "gen2", "320", 0, 33, 319, 132 },
    { "gen3-y75", nullptr, 20, 75, 219, 174 },
    { "gen3-y75", "201", 20, 75, 220, 174 },
    { "gen3-y75", "320", -40, 75, 279, 174 },
    { "gen3-y90", nullptr, 20, 90, 219, 189 },
    { "gen3-y90", "201", 20, 90, 220, 189 },
    { "gen3-y90", "320", -40, 90, 279, 189 },
};

TEST_F(PluginTest, RectangleFollowsProfileAndSizeW)
{
    // Counts the rows that applied, so that a build whose profile is not in the table fails at the
    // end instead of passing without a check.
    int rows = 0;
    for (const RectRow& row : kRectRows) {
        if (profileName() != row.profile)
            continue;
        ++rows;
        SCOPED_TRACE(std::string("SizeW ") + (row.sizeW ? row.sizeW : "absent"));
        // The file must be in its final state before create, because the rectangle is checked
        // without activation. A row without SizeW also has to remove what the row before it wrote.
        if (row.sizeW)
            writeConfig({ { "SizeW", row.sizeW } });
        else
            removeConfig();
        Instance instance = create();
        // Valid from construction on, before any activation.
        QRect rect = instance.plugin->pluginRect();
        EXPECT_EQ(rect.left(), row.left);
        EXPECT_EQ(rect.top(), row.top);
        EXPECT_EQ(rect.right(), row.right);
        EXPECT_EQ(rect.bottom(), row.bottom);
        // Each row needs a new object, so the old one goes before the configuration changes.
        destroy(instance);
    }
    EXPECT_EQ(rows, 3) << "no rows for profile " << profileName();
}

TEST_F(PluginTest, RectangleKeysAreReadThroughAWritePathEndingInSlash)
{
    // Only the variable gains the slash; writeConfig still writes below the home itself. A doubled
    // slash within a path names the same file.
    setenv("EZX_APP_WRITE_PATH", (home() + "/").c_str(), 1);
    writeConfig({ { "SizeW", "201" }, { "SizeH", "50" }, { "PositionY", "7" } });
    QRect rect = create().plugin->pluginRect();
    EXPECT_EQ(rect.width(), 201);
    EXPECT_EQ(rect.height(), 50);
    EXPECT_EQ(rect.top(), 7);
}

TEST_F(PluginTest, UnsetWritePathReadsTheFileAtTheRoot)
{
    // Only read: the test never creates files at the root. Without that file the defaults show,
    // and the configuration in the test's home is not used.
    if (fileExists("/setup/plg_idle_Nubesko.cfg"))
        GTEST_SKIP() << "/setup/plg_idle_Nubesko.cfg exists on this machine";
    // Both values differ from the defaults, so any use of this file would show as a width of 201
    // or as a plug-in that is not activated.
    writeConfig({ { "SizeW", "201" }, { "Activated", "false" } });
    unsetenv("EZX_APP_WRITE_PATH");
    EXPECT_EQ(create().plugin->pluginRect().width(), 200);
    EXPECT_TRUE(library().isActivated());
}

// ---- Plug-in object --------------------------------------------------------------------------

TEST_F(PluginTest, NameAndSizeBeforeAndAfterActivate)
{
    Instance instance = create();
    // The first pass ends by activating the object, so the second puts the same questions to it
    // afterwards.
    for (int activated = 0; activated < 2; ++activated) {
        SCOPED_TRACE(activated ? "after activate" : "before activate");
        QString name = instance.plugin->pluginName();
        EXPECT_EQ(text(name), "Nubesko");
        // This size is separate from the rectangle, which is 200 by 100 by default.
        QSize size = instance.plugin->pluginSize();
        EXPECT_EQ(size.width(), 1);
        EXPECT_EQ(size.height(), 1);
        if (!activated) {
            instance.plugin->activate();
            flush();
        }
    }
}

TEST_F(PluginTest, EntryPointsWithNullAndIsUserRemovable)
{
    // Without a host no object is made. The fixture relies on the null case of destroyInstance
    // below: after destroyPlugin, TearDown hands it a null pointer.
    EXPECT_EQ(library().createInstance(nullptr), nullptr);
    library().destroyInstance(nullptr);
    EXPECT_TRUE(library().isUserRemovable());
}

struct ActivatedRow {
    const char* name;
    const char* file; // configuration file content; null: no file
    bool expected;
};

// Only the four spellings false, 0, no and off switch the plug-in off. A missing file, a missing
// key, a key in a foreign group and an unreadable value all leave it on. One row has no blanks
// around the equals sign, so both ways of writing it are covered.
const ActivatedRow kActivatedRows[] = {
    { "no file", nullptr, true },
    { "file without the key", "[NubeskoPlugin]\nSizeW = 200\n", true },
    { "key in another group", "[OtherPlugin]\nActivated = false\n", true },
    { "false", "[NubeskoPlugin]\nActivated = false\n", false },
    { "0", "[NubeskoPlugin]\nActivated = 0\n", false },
    { "no", "[NubeskoPlugin]\nActivated = no\n", false },
    { "off", "[NubeskoPlugin]\nActivated=off\n", false },
    { "true", "[NubeskoPlugin]\nActivated = true\n", true },
    { "1", "[NubeskoPlugin]\nActivated = 1\n", true },
    { "yes", "[NubeskoPlugin]\nActivated = yes\n", true },
    { "on", "[NubeskoPlugin]\nActivated = on\n", true },
    { "not a bool", "[NubeskoPlugin]\nActivated = maybe\n", true },
};

TEST_F(PluginTest, IsActivatedIsFalseOnlyWhenTheFileSaysSo)
{
    // The same file that writeConfig writes, but filled with raw text here, since some rows need
    // another group or other spacing.
    const std::string path = home() + "/setup/plg_idle_Nubesko.cfg";
    for (const ActivatedRow& row : kActivatedRows) {
        SCOPED_TRACE(row.name);
        if (row.file) {
            ASSERT_TRUE(writeFile(path, row.file));
        } else {
            removeConfig();
        }
        EXPECT_EQ(library().isActivated(), row.expected);
        // No plug-in object is needed, and none was made.
    }
}

TEST_F(PluginTest, NothingHappensBeforeActivate)
{
    // The command adds one line to the file for each fetch, so the number of lines is the number
    // of fetches. An UpdateTime of 1 is one minute, as the tests below show with steps of 60000
    // ms.
    writeConfig({ { "PreloadDWNL", "echo x >> " + homeFile("fetches") }, { "UpdateTime", "1" } });
    registerSystemChannels();
    Instance instance = create();
    // Three hours are 180 update intervals, ample for a timer started too early to show itself.
    advance(3 * 3600 * 1000LL);
    send("EZX/System", "LCDOn");
    send("/AM/Launcher", "showWallPaper");
    EXPECT_FALSE(fileExists(homeFile("fetches")));
    // No call at all may have reached the host, not even a request for its widget.
    EXPECT_TRUE(instance.host->calls.empty());
    EXPECT_FALSE(instance.host->widget()->isVisible());
    EXPECT_EQ(childCount(instance.host->widget()), 0);
}

TEST_F(PluginTest, TwoInstancesAreIndependent)
{
    writeConfig({ { "PreloadDWNL", "echo x >> " + homeFile("fetches") }, { "UpdateTime", "1" } });
    registerSystemChannels();
    Instance first = start();
    Instance second = start();
    // Each start fetches once, which gives 2. A minute later both timers have fired, giving 4, and
    // after the first object is gone another minute adds only one, giving 5.
    ASSERT_EQ(lineCount(homeFile("fetches")), 2);
    advance(60000);
    EXPECT_EQ(lineCount(homeFile("fetches")), 4) << "each object has its own timer";

    destroy(first);
    advance(60000);
    EXPECT_EQ(lineCount(homeFile("fetches")), 5) << "the remaining object's timer still runs";

    // The remaining view still answers a display message on its own host widget.
    QPixmap before = grab(second.host->widget());
    QPixmap red(10, 10);
    red.fill(QColor(255, 0, 0));
    // The picture has to be on disk before the message is sent, because the message is what makes
    // the view show it.
    ASSERT_TRUE(red.save(weatherPath().c_str(), "PNG"));
    send("EZX/System", "LCDOn");
    // The pixel is in the widget's own coordinates, so the picture is expected at its top left
    // corner.
    EXPECT_EQ(grab(second.host->widget()).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_NE(firstDifference(before, grab(second.host->widget())), "");
}

TEST_F(PluginTest, DestroyTakesTheViewItsFilterAndTheTimer)
{
    writeConfig({ { "PreloadDWNL", "echo x >> " + homeFile("fetches") }, { "UpdateTime", "1" } });
    Instance instance = start();
    QWidget* widget = instance.host->widget();
    ASSERT_EQ(childCount(widget), 1);
    EXPECT_TRUE(widget->children()->first()->inherits("PluginView"));

    // While the view lives it consumes paint events: the widget's own handler never runs.
    QPaintEvent whole(widget->rect());
    // sendEvent delivers at once and passes through the event filters, so the counter can be read
    // on the next line without a flush.
    QApplication::sendEvent(widget, &whole);
    EXPECT_EQ(instance.host->widget()->ownPaints, 0);

    // destroyPlugin clears only the plug-in pointer and leaves the host alive. The widget has to
    // outlive the view here, or there would be nothing left to send the second paint to.
    HostWidget* kept = instance.host->widget();
    destroyPlugin(instance);
    EXPECT_EQ(childCount(kept), 0);
    QPaintEvent again(kept->rect());
    QApplication::sendEvent(kept, &again);
    // The counter was 0 above, so exactly this one paint got through.
    EXPECT_EQ(kept->ownPaints, 1) << "the filter must be gone with the view";
    // Two update intervals: a timer that survived would have raised the count from 1 to 3.
    advance(120000);
    EXPECT_EQ(lineCount(homeFile("fetches")), 1) << "the timer must be gone with the object";
}

// ---- Setting-info object ---------------------------------------------------------------------

TEST_F(PluginTest, SettingInfoAnswers)
{
    HSPluginSettingInfo* first = library().getSettingInfo();
    HSPluginSettingInfo* second = library().getSettingInfo();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each call makes a new object that the caller must delete. The second is questioned after the
    // first is deleted, so the two cannot depend on each other.
    EXPECT_NE(first, second);
    delete first;

    EXPECT_EQ(text(second->settingName()), "Nubesko");
    std::string author = text(second->settingAuthor());
    // regex_match has to cover the whole string: the name, then one or more characters in angle
    // brackets, none of them a space or a bracket.
    EXPECT_TRUE(std::regex_match(author, std::regex("Quillon<[^ <>]+>"))) << author;
#if ZSDK_SETTING_INFO_EXTENDED
    QString settingText = second->settingText();
    // A null QString also counts as empty, so isEmpty alone would let a null answer pass.
    EXPECT_FALSE(settingText.isNull());
    EXPECT_TRUE(settingText.isEmpty());
    EXPECT_EQ(second->settingValue(), 0);
#endif
    delete second;
}
