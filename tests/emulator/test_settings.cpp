// The settings screen, opened through the real library's setting-info object as a framework
// opens it and driven by keys: what it shows, what Save writes and sends, what Cancel leaves.
//
// Keys on the screen: up and down move the row highlight, select opens the row's editor,
// soft1 is Save and soft2 Cancel. In the On/Off choice select checks the highlighted entry and
// confirms; in the number pickers digits type a new number and soft1 confirms.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* const kPayload = "0000000e004e0075006200650073006b006f";

// "key = value" of the configuration file, as the plug-in's group holds it; empty when absent.
std::string configValue(const std::string& config, const std::string& key)
{
    std::istringstream lines(config);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key)
            continue;
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        return value;
    }
    return std::string();
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override { writeFile(kStatusFile, "12:34:56_01/02/03\n"); }
    std::string shot(const std::string& name) const { return home.workPath(name + ".png"); }
    EmulatorHome home;
};

// With no configuration file the screen shows the defaults; timers go on while it is open;
// Cancel writes nothing and sends nothing, and the screen is gone afterwards.
TEST_F(Settings, DefaultsThenCancel)
{
    RunResult run = runScript(home,
                              "settings\n"
                              "screenshot screen.png\n"
                              "advance 60m\n"
                              "key soft2\n"
                              "screenshot after.png\n"
                              "expect-no-message EZX/HSFRAMEWORK\n"
                              "expect-plugin live\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("settings: opening \"Nubesko\""));
    EXPECT_THAT(run.out, HasSubstr("advance 60m: 1 timer event fired"));
    EXPECT_THAT(run.out, HasSubstr("settings: closed"));
    EXPECT_FALSE(fileExists(home.configPath()));
    EXPECT_TRUE(matchesReference(shot("screen"), "settings-default"));
    // The screen closed: the idle screen is back (the picture redrawn by the tick shows the
    // reset line, so compare with the idle screen of the same moment).
    EXPECT_TRUE(matchesReference(shot("after"), "settings-closed"));
}

// Confirming Off on row 0 and saving: "deactivePlugIn()" with the 18-byte payload, no
// "activePlugIn()", all four values written, and no plug-in on the idle screen.
TEST_F(Settings, SwitchOffAndSave)
{
    RunResult run = runScript(home,
                              "settings\n"
                              "key select\n"
                              "screenshot choice.png\n"
                              "key down\n"
                              "key select\n"
                              "screenshot edited.png\n"
                              "key soft1\n"
                              "expect-message EZX/HSFRAMEWORK deactivePlugIn() " + std::string(kPayload) + "\n"
                              "expect-no-message EZX/HSFRAMEWORK activePlugIn()\n"
                              "expect-plugin none\n"
                              "screenshot idle.png\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string config = readFile(home.configPath());
    EXPECT_EQ(configValue(config, "Activated"), "false") << config;
    EXPECT_EQ(configValue(config, "UPDonluwiev"), "0") << config;
    EXPECT_EQ(configValue(config, "UpdateTime"), "60") << config;
    EXPECT_EQ(configValue(config, "PositionY"), std::to_string(defaultPluginPlace().top)) << config;
    EXPECT_TRUE(matchesReference(shot("choice"), "settings-activate-choice"));
    EXPECT_TRUE(matchesReference(shot("edited"), "settings-activate-off"));
    EXPECT_TRUE(matchesReference(shot("idle"), "wallpaper-builtin"));
}

// Changing only the interval while the plug-in is on: both messages, the new plug-in object
// runs its timer at the new interval, and the row shows the bare number until the screen is
// opened again.
TEST_F(Settings, ChangeIntervalAndSave)
{
    RunResult run = runScript(home,
                              "settings\n"
                              "key down\n"
                              "key down\n"
                              "key select\n"
                              "key 5\n"
                              "screenshot picker.png\n"
                              "key soft1\n"
                              "screenshot edited.png\n"
                              "key soft1\n"
                              "expect-message EZX/HSFRAMEWORK deactivePlugIn() " + std::string(kPayload) + "\n"
                              "expect-message EZX/HSFRAMEWORK activePlugIn() " + kPayload + "\n"
                              "expect-plugin live\n"
                              "advance 4m\n"
                              "advance 1m\n"
                              "settings\n"
                              "screenshot reopened.png\n"
                              "key soft2\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("advance 4m: 0 timer events fired"));
    EXPECT_THAT(run.out, HasSubstr("advance 1m: 1 timer event fired"));
    std::string config = readFile(home.configPath());
    EXPECT_EQ(configValue(config, "UpdateTime"), "5") << config;
    EXPECT_EQ(configValue(config, "Activated"), "true") << config;
    EXPECT_TRUE(matchesReference(shot("picker"), "settings-interval-picker"));
    EXPECT_TRUE(matchesReference(shot("edited"), "settings-interval-edited"));
    EXPECT_TRUE(matchesReference(shot("reopened"), "settings-interval-reopened"));
}

// Nothing is written or sent: Cancel after a confirmed editor, an editor cancelled before Save,
// and Save after only reading the information.
TEST_F(Settings, NothingWrittenWithoutAConfirmedEditorOrOnCancel)
{
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {
        { "cancel after confirming Off", "key select\nkey down\nkey select\nkey soft2\n" },
        { "location picker cancelled, then save", "key down\nkey down\nkey down\nkey select\nkey 7\nkey soft2\nkey soft1\n" },
        { "information read, then save", "key down\nkey down\nkey down\nkey down\nkey select\nkey soft1\nkey soft1\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult run = runScript(home, std::string("settings\n") + c.keys +
                                            "expect-no-message EZX/HSFRAMEWORK\n"
                                            "expect-plugin live\n");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("settings: closed"));
        EXPECT_FALSE(fileExists(home.configPath()));
    }
}

// The editors' dialogs on screen: the location picker and the information message.
TEST_F(Settings, EditorScreenshots)
{
    RunResult run = runScript(home,
                              "settings\n"
                              "key down\nkey down\nkey down\n"
                              "key select\n"
                              "screenshot location.png\n"
                              "key soft2\n"
                              "key down\n"
                              "key select\n"
                              "screenshot information.png\n"
                              "key soft1\n"
                              "key up\nkey up\nkey up\n"
                              "key select\n"
                              "screenshot updonly.png\n"
                              "key back\n"
                              "key soft2\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(matchesReference(shot("location"), "settings-location-picker"));
    EXPECT_TRUE(matchesReference(shot("information"), "settings-information"));
    EXPECT_TRUE(matchesReference(shot("updonly"), "settings-updonly-choice"));
}

// Keys and lines the screen does not edit are kept byte for byte by a save; a stored
// "UPDonluwiev" of 1 shows On.
TEST_F(Settings, SaveKeepsWhatItDoesNotEdit)
{
    const std::string before =
        "# written by hand\n"
        "[NubeskoPlugin]\n"
        "URL = file:///nowhere/a b.png\n"
        "; a note\n"
        "UPDonluwiev = 1\n"
        "SizeW   =   200\n"
        "UpdateTime = 60\n"
        "\n"
        "[Other]\n"
        "Activated = maybe\n";
    writeFile(home.configPath(), before);
    RunResult run = runScript(home,
                              "settings\n"
                              "screenshot screen.png\n"
                              "key down\nkey down\nkey down\n"
                              "key select\n"
                              "key 4\nkey 0\n"
                              "key soft1\n"
                              "key soft1\n"
                              "expect-message EZX/HSFRAMEWORK activePlugIn()\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const PluginPlace place = defaultPluginPlace();
    EXPECT_THAT(run.out, HasSubstr("rectangle " + std::to_string(place.left) + ",40 " + std::to_string(place.right) + ",139"));
    std::string after = readFile(home.configPath());
    for (const char* kept : { "# written by hand\n[NubeskoPlugin]\nURL = file:///nowhere/a b.png\n; a note\n",
                              "SizeW   =   200\n", "\n[Other]\nActivated = maybe\n" })
        EXPECT_THAT(after, HasSubstr(kept)) << after;
    EXPECT_EQ(configValue(after, "UPDonluwiev"), "1") << after;
    EXPECT_EQ(configValue(after, "PositionY"), "40") << after;
    EXPECT_TRUE(matchesReference(shot("screen"), "settings-updonly-on"));
}

// A language file gives the screen's texts in another language.
TEST_F(Settings, LanguageFile)
{
    writeFile(home.workPath("de.lang"),
              "[MyPluginSetting]\n"
              "TXT_RID_OPTION_SAVE = Sichern\n"
              "TXT_RID_SOFTKEY_CANCEL = Abbrechen\n"
              "TXT_RID_HEADER_ACTIVATE = Aktiv\n"
              "TXT_RID_OPTION_ON = Ein\n"
              "TXT_RID_OPTION_OFF = Aus\n");
    RunResult run = runScript(home, "settings\nscreenshot screen.png\nkey soft2\n", { "--lang", "de.lang" });
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(matchesReference(shot("screen"), "settings-language"));
}

// The menu key on the idle screen opens the settings screen, as on the phone.
TEST_F(Settings, MenuKeyOpensTheSettingsScreen)
{
    RunResult run = runScript(home, "key menu\nscreenshot screen.png\nkey soft2\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("settings: closed"));
    EXPECT_TRUE(matchesReference(shot("screen"), "settings-default"));
}

} // namespace
