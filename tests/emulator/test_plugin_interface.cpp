// The whole plug-in interface driven as a framework drives it: suspend and resume around what
// covers the idle screen, focus, keys while the plug-in has the focus, edit mode and moveTo,
// a language switched while running; each call on a transcript line. Runs in every build.

#include "emulator_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpixmap.h>
#include <qstring.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PluginInterface : public ::testing::Test
{
protected:
    EmulatorHome home;
};

// The lines of `out` that report a call on the plug-in, in order.
std::vector<std::string> calls(const std::string& out)
{
    std::vector<std::string> found;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        if (line.compare(0, 9, "plug-in: ") == 0)
            found.push_back(line.substr(9));
    }
    return found;
}

std::string german()
{
    return "[MyPluginSetting]\n"
           "TXT_RID_OPTION_SAVE = Sichern\n"
           "TXT_RID_SOFTKEY_CANCEL = Abbrechen\n"
           "TXT_RID_HEADER_ACTIVATE = Aktiv\n"
           "TXT_RID_OPTION_ON = Ein\n"
           "TXT_RID_OPTION_OFF = Aus\n";
}

// A script that calls every operation of the interface; the transcript shows each call once,
// in the order a framework makes them.
TEST_F(PluginInterface, ScriptCallsEveryOperation)
{
    writeFile(home.workPath("de.lang"), german());
    RunResult run = runScript(home,
                              "focus on\n"
                              "key up\n"
                              "focus off\n"
                              "key up\n"
                              "edit-mode on\n"
                              "move 12 34\n"
                              "edit-mode off\n"
                              "suspend\n"
                              "key up\n"
                              "resume\n"
                              "language de.lang\n"
                              "language -\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> seen = calls(run.out);
    ASSERT_GE(seen.size(), 2u) << run.out;
    EXPECT_THAT(seen[0], HasSubstr("created and activated"));
    EXPECT_THAT(seen[1], HasSubstr("pluginName() \"Nubesko\", pluginRect() "));
    EXPECT_THAT(seen[1], HasSubstr(", pluginSize() "));
    std::vector<std::string> rest(seen.begin() + 2, seen.end());
    // Where the plug-in is after the move is its own business: it is shown, not prescribed.
    ASSERT_GT(rest.size(), 5u) << run.out;
    EXPECT_EQ(rest[5].rfind("moveTo(12,34), pluginRect() now ", 0), 0u) << rest[5];
    rest[5] = "moveTo";
    const std::vector<std::string> expected = {
        "setFocused(true)",
        "keyPressed(4115), key up",
        "keyReleased(4115), key up",
        "setFocused(false)",
        "setEditMode(true)",
        "moveTo",
        "setEditMode(false)",
        "suspend(), another application is in front",
        "resume(), the idle screen is in front again",
        "languageChanged(), de.lang",
        "languageChanged(), the built-in texts",
        "destroyed",
    };
    EXPECT_EQ(rest, expected) << run.out;
}

// The settings screen covers the idle screen: the plug-in is suspended while it is open and
// gets no keys then, even with the focus; a plug-in object created under it is suspended from
// its start, stays under the screen (which still takes the keys) and is resumed when the
// screen closes.
TEST_F(PluginInterface, SettingsScreenSuspendsThePlugin)
{
    RunResult run = runScript(home,
                              "focus on\n"
                              "settings\n"
                              "key down\n"
                              "qcop --qstring Nubesko EZX/HSFRAMEWORK deactivePlugIn()\n"
                              "qcop --qstring Nubesko EZX/HSFRAMEWORK activePlugIn()\n"
                              "advance 1s\n"
                              "key soft2\n"
                              "focus on\n"
                              "key select\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> seen = calls(run.out);
    std::vector<std::string> lifecycle;
    for (const std::string& call : seen) {
        if (call.find("pluginName()") == std::string::npos)
            lifecycle.push_back(call.substr(0, call.find(',')));
    }
    const std::vector<std::string> expected = {
        "created and activated", "setFocused(true)", "suspend()", "destroyed", "created and activated", "suspend()",
        "resume()", "setFocused(true)", "keyPressed(4100)", "keyReleased(4100)", "destroyed",
    };
    EXPECT_EQ(lifecycle, expected) << run.out;
    EXPECT_THAT(run.out, HasSubstr("plug-in: suspend(), the settings screen covers the idle screen"));
    EXPECT_THAT(run.out, HasSubstr("plug-in: resume(), the settings screen closed"));
    EXPECT_LT(run.out.find("settings: closed"), run.out.find("focus on\nplug-in: setFocused(true)\nkey select"));
}

// A call that the idle screen's state does not allow is a failed line, named as such.
TEST_F(PluginInterface, StateMistakesFailTheLine)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        { "move 1 2\n", "script.txt:1: move: the idle screen is not in edit mode" },
        { "suspend\nsuspend\n", "script.txt:2: suspend: another application is already in front" },
        { "resume\n", "script.txt:1: resume: no application is in front" },
        { "qcop --qstring Nubesko EZX/HSFRAMEWORK deactivePlugIn()\nadvance 1s\nfocus on\n",
          "script.txt:3: focus: no plug-in object is live" },
        { "language missing.lang\n", "script.txt:1: language: language file missing.lang" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult run = runScript(home, c.script);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

// A language file loaded while running changes the texts of the next settings screen; the
// screen is checked against the reference that the --lang test uses, with expect-screenshot.
TEST_F(PluginInterface, LanguageSwitchesWhileRunning)
{
    writeFile(home.workPath("de.lang"), german());
    const std::string reference = std::string(NUBESKO_REFERENCE_DIR) + "/" + currentBuild() + "/settings-language.png";
    ASSERT_TRUE(fileExists(reference)) << reference;
    writeFile(home.workPath("german.png"), readFile(reference));
    RunResult run = runScript(home, "language de.lang\nsettings\nexpect-screenshot german.png\nkey soft2\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("expect-screenshot german.png: ok"));
}

// On a mismatch expect-screenshot writes the screen and a difference picture beside the
// reference and names both; a tolerance takes small differences; a missing reference leaves
// the screen behind, ready to become one.
TEST_F(PluginInterface, ExpectScreenshot)
{
    // Without the update line, which shows the real time of the last fetch.
    home.writeConfig("ShowUpdTime = 0\n");
    RunResult first = runScript(home, "screenshot idle.png\nexpect-screenshot idle.png\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("expect-screenshot idle.png: ok (largest difference 0, tolerance 0)"));

    // A reference with one pixel a little off and one far off.
    QPixmap picture;
    ASSERT_TRUE(picture.load(QString::fromLocal8Bit(home.workPath("idle.png").c_str()), "PNG"));
    const QRgb near = picture.pixel(0, 0);
    picture.setPixel(0, 0, qRgb(qRed(near) ^ 3, qGreen(near), qBlue(near)));
    picture.setPixel(5, 7, qRgb(255 - qRed(picture.pixel(5, 7)), 0, 0));
    ASSERT_TRUE(picture.save(QString::fromLocal8Bit(home.workPath("ref.png").c_str()), "PNG"));

    RunResult strict = runScript(home, "expect-screenshot ref.png\n");
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr("expect-screenshot: 2 pixels differ from ref.png by more than 0 (the first at 0,0"));
    EXPECT_THAT(strict.err, HasSubstr("wrote ref.actual.png and ref.diff.png"));
    EXPECT_EQ(sizeOf(home.workPath("ref.actual.png")), sizeOf(home.workPath("idle.png")));
    EXPECT_EQ(pixelOf(home.workPath("ref.diff.png"), 5, 7), 0xffff0000u);
    EXPECT_NE(pixelOf(home.workPath("ref.diff.png"), 1, 1), 0xffff0000u);

    RunResult tolerant = runScript(home, "expect-screenshot ref.png --tolerance 3\n");
    EXPECT_EQ(tolerant.status, 1);
    EXPECT_THAT(tolerant.err, HasSubstr("1 pixel differs from ref.png by more than 3 (the first at 5,7"));

    RunResult missing = runScript(home, "expect-screenshot new.png\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("the reference new.png does not exist; the screen is in new.actual.png, which becomes the reference when renamed to new.png"));
    EXPECT_EQ(sizeOf(home.workPath("new.actual.png")), sizeOf(home.workPath("idle.png")));
}

} // namespace
