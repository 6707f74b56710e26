// The window as a person uses it, under a virtual X server (Xvfb) driven by xdotool: zoom,
// the screenshot key, the skin's clickable keys, the clock's jump, the plug-in's focus and
// edit mode; and what happens without a
// display. The window's own options are checked before it opens, so their mistakes show
// without a display too. Also the panel's depth and backlight and the recording, which the
// script mode shares with the window.

#include "emulator_run.h"
#include "testtime.h"

#include <Integers.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <qcolor.h>
#include <qpixmap.h>
#include <qstring.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

// Last: Xlib's macros (None, Status, Bool) would rename words of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool onPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The default skin's picture is the screen with a margin of 16 on each side, and the keypad
// below it; these are the skin file's own numbers for the menu key.
struct SkinKey
{
    int left, top, width, height;
};

SkinKey skinKey(const std::string& name)
{
    const NubeskoBuild& row = currentBuildRow();
    const std::string path = std::string(NUBESKO_SKIN_DIR) + "/phone-" + std::to_string(row.screenWidth) + "x"
        + std::to_string(row.screenHeight) + ".skin";
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, key;
        SkinKey rect {};
        if (words >> keyword >> key >> rect.left >> rect.top >> rect.width >> rect.height && keyword == "key" && key == name)
            return rect;
    }
    ADD_FAILURE() << "no key " << name << " in " << path;
    return {};
}

// Where a window is and how large, as the X server has it (without a window manager, no
// frame around it); all 0 when it cannot be read.
struct Geometry
{
    int x, y, width, height;
};

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onPath("Xvfb") || !onPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs both); the window is not tested";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // -displayfd picks a free display and writes its number once the server is ready.
        m_server.setOutputDescriptor(fds[1]);
        ASSERT_TRUE(m_server.start({ "/usr/bin/env", "Xvfb", "-displayfd", "1", "-screen", "0", m_screen, "-nolisten",
                                     "tcp", "-noreset" }));
        close(fds[1]);
        pollfd ready { fds[0], POLLIN, 0 };
        std::string number;
        char c;
        while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << m_server.err();
        m_display = ":" + number;
    }

    std::map<std::string, std::string> display() const { return { { "DISPLAY", m_display }, { "WAYLAND_DISPLAY", "" } }; }

    ProcessResult xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = { "/usr/bin/env", "DISPLAY=" + m_display, "xdotool" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProcess(command);
    }

    // The emulator's window, moved to the screen's corner so that all of it can be clicked;
    // empty when it did not appear.
    std::string findWindow(const std::string& name = "Nubesko emulator")
    {
        ProcessResult found = xdotool({ "search", "--sync", "--name", name });
        std::istringstream ids(found.out);
        std::string id;
        ids >> id;
        if (!id.empty())
            xdotool({ "windowmove", "--sync", id, "0", "0" });
        return id;
    }

    // Starts the emulator with a window on the virtual display and finds that window
    // (m_window); the pointer rests on it, since the keyboard goes to the window under the
    // pointer (there is no window manager).
    void openWindow(EmulatorHome& home, EmulatorProcess& emu, const std::vector<std::string>& arguments = {},
                    const std::string& name = "Nubesko emulator")
    {
        ASSERT_TRUE(emu.start(home, arguments, display()));
        ASSERT_TRUE(emu.waitForOutput("window: ")) << emu.err();
        m_window = findWindow(name);
        ASSERT_FALSE(m_window.empty()) << emu.err();
        xdotool({ "mousemove", "--window", m_window, "10", "10" });
    }

    // The title is set a moment after the transcript says what changed it: ask until it says
    // so, within a bound that only ends a hung run (a loaded sanitizer build is slow).
    std::string waitForTitle(const std::string& window, const std::string& text)
    {
        std::string title;
        for (int attempt = 0; attempt < 1000 * testTimeFactor(); ++attempt) {
            title = xdotool({ "getwindowname", window }).out;
            if (title.find(text) != std::string::npos)
                break;
            poll(nullptr, 0, 20);
        }
        return title;
    }

    // The window's pixels as the X server holds them: what the user sees, with nothing drawn
    // anew for the asking. Empty when the window cannot be read.
    std::string shownPixels(const std::string& window)
    {
        Display* display = XOpenDisplay(m_display.c_str());
        if (!display)
            return {};
        std::string pixels;
        const Window id = Window(parseInteger(window, 0, LLONG_MAX).value_or(0));
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, id, &attributes)) {
            if (XImage* image = XGetImage(display, id, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                          ZPixmap)) {
                pixels.assign(image->data, size_t(image->bytes_per_line) * size_t(image->height));
                XDestroyImage(image);
            }
        }
        XCloseDisplay(display);
        return pixels;
    }

    // Turns the server's key autorepeat on or off; false when the display cannot be opened.
    bool setAutoRepeat(bool on)
    {
        Display* display = XOpenDisplay(m_display.c_str());
        if (!display)
            return false;
        XKeyboardControl control {};
        control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
        XChangeKeyboardControl(display, KBAutoRepeatMode, &control);
        XSync(display, False);
        XCloseDisplay(display);
        return true;
    }

    // The window's pixels once they stay the same for a while: what it shows after it has
    // drawn whatever it was going to draw (or nothing, when it waits for input).
    std::string settledPixels(const std::string& window)
    {
        std::string last = shownPixels(window);
        for (int attempt = 0; attempt < 100; ++attempt) {
            poll(nullptr, 0, 100);
            std::string now = shownPixels(window);
            if (now == last)
                break;
            last = std::move(now);
        }
        return last;
    }

    Geometry geometryOf(const std::string& window)
    {
        const std::string out = xdotool({ "getwindowgeometry", "--shell", window }).out;
        Geometry geometry { 0, 0, 0, 0 };
        std::smatch found;
        if (std::regex_search(out, found, std::regex("X=(-?[0-9]+)\nY=(-?[0-9]+)\nWIDTH=([0-9]+)\nHEIGHT=([0-9]+)")))
            geometry = { int(parseInteger(found[1].str(), -100000, 100000).value_or(0)),
                         int(parseInteger(found[2].str(), -100000, 100000).value_or(0)),
                         int(parseInteger(found[3].str(), 0, 100000).value_or(0)),
                         int(parseInteger(found[4].str(), 0, 100000).value_or(0)) };
        return geometry;
    }

    // The window a started emulator shows, found by its process; empty when none appeared.
    std::string windowOf(const EmulatorProcess& emu)
    {
        std::istringstream ids(xdotool({ "search", "--sync", "--pid", std::to_string(emu.pid()) }).out);
        std::string id;
        ids >> id;
        return id;
    }

    // The window's pixels once the emulator has drawn everything it was handed: it waits in
    // its event loop (a drawing ends in a round trip to the X server, so the server holds
    // them then). Where the kernel does not say where the emulator waits, once they stay the
    // same for a while.
    std::string quietPixels(const EmulatorProcess& emu)
    {
        if (!waitsInItsLoop(emu.pid()))
            return settledPixels(m_window);
        waitUntil([&emu] { return waitsInItsLoop(emu.pid()).value_or(false); }, 60000);
        return shownPixels(m_window);
    }

    // The ELF machine a program is built for (e_machine); 0 when it cannot be read.
    static int machineOf(const std::string& program)
    {
        char header[20];
        std::ifstream file(program, std::ios::binary);
        if (!file.read(header, sizeof header) || memcmp(header, "\x7f" "ELF", 4) != 0)
            return 0;
        return (unsigned char)header[18] | (unsigned char)header[19] << 8;
    }

    // Whether the emulator's main thread waits in its event loop's poll(): on its descriptors
    // (more than the display library's one, which it polls for a reply) and with a timeout
    // (a poll that only looks has none). Empty where the kernel does not say, or says it in
    // words that are not this build's: a process whose program is for another machine than
    // the emulator's is a CPU emulator running it, whose calls the kernel sees in the host's
    // numbers and forms.
    static std::optional<bool> waitsInItsLoop(pid_t pid)
    {
#ifdef SYS_poll
        const int machine = machineOf("/proc/" + std::to_string(pid) + "/exe");
        if (machine == 0 || machine != machineOf(NUBESKO_EMU))
            return std::nullopt;
        const std::string line = readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
        if (line.empty())
            return std::nullopt;
        std::istringstream words(line);
        std::string number, descriptors, count, timeout;
        if (!(words >> number >> descriptors >> count >> timeout))
            return false;   // "running"
        return number == std::to_string(SYS_poll) && count != "0x0" && count != "0x1" && timeout != "0x0";
#else
        (void)pid;
        return std::nullopt;
#endif
    }

    // How often the emulator's main thread has gone to sleep: it has woken since when it grew.
    static long long sleepsOf(pid_t pid)
    {
        const std::string status = readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
        std::smatch found;
        if (!std::regex_search(status, found, std::regex("voluntary_ctxt_switches:\\s+([0-9]+)")))
            return -1;
        return parseInteger(found[1].str(), 0, LLONG_MAX).value_or(-1);
    }

    // The virtual screen: a fixture for another desktop sets it before SetUp.
    std::string m_screen { "1280x1800x24" };
    ChildProcess m_server;
    std::string m_display;
    std::string m_window;
};

TEST(WindowWithoutDisplay, SaysSoInOneLineAndExitsWithOne)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, {}, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" } }));
    EXPECT_EQ(emu.wait(), 1);
    EXPECT_EQ(lineCount(emu.err()), 1) << emu.err();
    EXPECT_THAT(emu.err(), HasSubstr("no display: neither DISPLAY nor WAYLAND_DISPLAY is set"));
}

// A display that is named but does not answer is said as such, in one line.
TEST(WindowWithoutDisplay, DisplayThatDoesNotAnswerIsNamed)
{
    EmulatorHome home;
    EmulatorProcess emu;
    // The private /tmp has no X socket; a display number far above what servers pick keeps
    // clear of their abstract sockets, which no mount namespace hides.
    ASSERT_TRUE(emu.start(home, {}, { { "DISPLAY", ":4391" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" } }));
    EXPECT_EQ(emu.wait(), 1);
    EXPECT_THAT(emu.err(), HasSubstr("cannot open the display :4391 named by DISPLAY"));
    EXPECT_THAT(emu.err(), Not(HasSubstr("offscreen' video driver")));
    EXPECT_EQ(lineCount(emu.err()), 1) << emu.err();
}

TEST(WindowWithoutDisplay, ANamedDriverThatFindsNoDisplayFailsInOneLine)
{
    // SDL_VIDEODRIVER names the driver outright, so the emulator lets SDL try, and SDL's
    // failure is the one line.
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, {}, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "x11" } }));
    EXPECT_EQ(emu.wait(), 1);
    EXPECT_EQ(lineCount(emu.err()), 1) << emu.err();
    EXPECT_THAT(emu.err(), HasSubstr("cannot open a window"));
    EXPECT_THAT(emu.err(), Not(HasSubstr("no display: neither")));
}

TEST(WindowWithoutDisplay, InvisibleDriverOnlyWhenAskedFor)
{
    // Asked for by name, the off-screen driver opens a window nobody sees, and SIGTERM ends it.
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, {}, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "offscreen" } }));
    ASSERT_TRUE(emu.waitForOutput("window: ")) << emu.err();
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

TEST(WindowWithoutDisplay, ScreenshotDirectoryMustBeOne)
{
    EmulatorHome home;
    writeFile(home.workPath("plain"), "x");
    for (const char* dir : { "missing", "plain" }) {
        SCOPED_TRACE(dir);
        EmulatorProcess emu;
        ASSERT_TRUE(emu.start(home, { "--screenshot-dir", dir }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }));
        EXPECT_EQ(emu.wait(), 2);
        EXPECT_THAT(emu.err(), HasSubstr(std::string("--screenshot-dir ") + dir + ": "));
        EXPECT_EQ(lineCount(emu.err()), 1) << emu.err();
    }
}

// A screen that no built-in phone fits runs without a skin, and says so once the window is open.
TEST(WindowWithoutDisplay, ScreenWithoutAFittingSkinSaysItRunsWithoutOne)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, { "--screen", "176x220" },
                          { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "offscreen" } }));
    ASSERT_TRUE(emu.waitForOutput("window: ")) << emu.err();
    EXPECT_THAT(emu.out(), HasSubstr("skin: none for a 176x220 screen"));
    EXPECT_THAT(emu.out(), HasSubstr("the window shows the screen alone"));
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

TEST(WindowWithoutDisplay, BadSkinIsNamedBeforeAnyWindow)
{
    const NubeskoBuild& row = currentBuildRow();
    const std::string screen = "screen 0 0 " + std::to_string(row.screenWidth) + " " + std::to_string(row.screenHeight) + "\n";
    const struct {
        const char* name;
        std::string skin;
        const char* error;
    } cases[] = {
        { "unknown key", "image p.png\n" + screen + "key joystick 0 0 5 5\n", "skin.txt:3: unknown key 'joystick'" },
        { "short rectangle", "image p.png\n" + screen + "key up 0 0 5\n", "skin.txt:3: expected key NAME LEFT TOP WIDTH HEIGHT" },
        { "unknown line", "picture p.png\n", "skin.txt:1: unknown line 'picture'" },
        { "no screen", "image p.png\n", "has no screen line" },
        { "other screen size", "image p.png\nscreen 0 0 100 100\n", "skin.txt:2: a screen of 100x100" },
        { "missing image", "# the picture\nimage none.png\n" + screen, "skin.txt:2: its image ./none.png does not exist" },
        { "image not a picture", "image skin.txt\n" + screen, "skin.txt:1: cannot read its image ./skin.txt: " },
        { "key outside", "image p.png\n" + screen + "key up 0 0 5 5\nkey down 0 0 5000 5\n",
          "skin.txt:4: the key down lies outside its image" },
    };
    EmulatorHome home;
    // A picture exactly the screen's size: every rectangle inside it is fine.
    QPixmap picture(row.screenWidth, row.screenHeight);
    picture.fill(QColor(0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromLocal8Bit(home.workPath("p.png").c_str()), "PNG"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(home.workPath("skin.txt"), c.skin);
        EmulatorProcess emu;
        ASSERT_TRUE(emu.start(home, { "--skin", "skin.txt" }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }));
        EXPECT_EQ(emu.wait(), 2);
        EXPECT_THAT(emu.err(), HasSubstr(c.error));
        EXPECT_EQ(lineCount(emu.err()), 1) << emu.err();
    }
}

TEST_F(WindowTest, ZoomedWindowTakesAScreenshotWithAKeyAndTheSkinsKeysClick)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "3", "--panel", "hidden" }));
    const std::string& window = m_window;

    // The window is the skin's picture at three times its size.
    ProcessResult geometry = xdotool({ "getwindowgeometry", "--shell", window });
    const NubeskoBuild& row = currentBuildRow();
    EXPECT_THAT(geometry.out, HasSubstr("WIDTH=" + std::to_string((row.screenWidth + 32) * 3)));
    const std::string title = waitForTitle(window, "zoom 3");
    EXPECT_THAT(title, HasSubstr("zoom 3"));
    EXPECT_THAT(title, HasSubstr(currentBuild()));

    xdotool({ "key", "F12" });
    ASSERT_TRUE(emu.waitForOutput("screenshot: ")) << emu.err();
    const std::string shot = home.workPath("nubesko-" + currentBuild() + "-001.png");
    EXPECT_THAT(emu.out(), HasSubstr("screenshot: " + shot));
    EXPECT_EQ(sizeOf(shot), std::make_pair(row.screenWidth, row.screenHeight));

    // A click on the skin's menu key is the menu key: the settings screen opens.
    const SkinKey menu = skinKey("menu");
    xdotool({ "mousemove", "--window", window, std::to_string((menu.left + menu.width / 2) * 3),
              std::to_string((menu.top + menu.height / 2) * 3), "click", "1" });
    ASSERT_TRUE(emu.waitForOutput("settings: opening")) << emu.out() << emu.err();

    // The next-timer key works inside the settings screen's loop too: the plug-in's hourly
    // update fires at once.
    xdotool({ "key", "F5" });
    ASSERT_TRUE(emu.waitForOutput("clock 01:00: jumped to the next timer, 1 timer event fired")) << emu.out();

    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

TEST_F(WindowTest, NextTimerKeyShowsADayOfUpdatesInSecondsAndTheDisplayKeyDarkensIt)
{
    EmulatorHome home;
    home.writeConfig("UpdateTime = 30\n");
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu));
    const std::string& window = m_window;

    // 48 half-hour updates: each press fires the one timer that falls due.
    xdotool({ "key", "--delay", "10", "--repeat", "48", "F5" });
    // Each update runs the plug-in's shell commands: slow under a sanitizer, so the bound is wide.
    ASSERT_TRUE(emu.waitForOutput("clock 24:00: jumped to the next timer, 1 timer event fired", 180000)) << emu.out();
    size_t jumps = 0;
    for (size_t at = emu.out().find("jumped to the next timer, 1 timer event fired"); at != std::string::npos;
         at = emu.out().find("jumped to the next timer, 1 timer event fired", at + 1))
        ++jumps;
    EXPECT_EQ(jumps, 48u);
    EXPECT_THAT(waitForTitle(window, "clock 24:00 · next tick 24:30"), HasSubstr("clock 24:00 · next tick 24:30"));

    // The display key steps lit, dimmed, off, lit, each step sending what the plug-in listens
    // to, and the title says where it is.
    xdotool({ "key", "l" });
    ASSERT_TRUE(emu.waitForOutput("lcd dim: sent DPL_BKLGT_DIMMED\nmessage EZX/System DPL_BKLGT_DIMMED")) << emu.out();
    EXPECT_THAT(waitForTitle(window, "display dimmed"), HasSubstr("display dimmed"));
    xdotool({ "key", "l" });
    ASSERT_TRUE(emu.waitForOutput("lcd off: the display off, sent DPL_BKLGT_DIMMED\nmessage EZX/System DPL_BKLGT_DIMMED"))
        << emu.out();
    EXPECT_THAT(waitForTitle(window, "display off"), HasSubstr("display off"));
    xdotool({ "key", "l" });
    ASSERT_TRUE(emu.waitForOutput("lcd on: the display on, sent LCDOn\nmessage EZX/System LCDOn")) << emu.out();
    EXPECT_THAT(waitForTitle(window, "next tick 24:30"), Not(HasSubstr("display")));

    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// The idle screen's focus and edit mode from the keyboard: keys reach the plug-in while it
// has the focus, and in edit mode the joystick drags it, press by press.
TEST_F(WindowTest, FocusAndEditModeKeysDriveThePlugin)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu));
    const std::string& window = m_window;
    std::smatch found;
    std::string out = emu.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("created and activated, rectangle (-?[0-9]+),(-?[0-9]+) "))) << out;
    const int x = int(parseInteger(found[1].str(), 0, 100000).value_or(-1));
    const int y = int(parseInteger(found[2].str(), 0, 100000).value_or(-1));

    xdotool({ "key", "f" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: setFocused(true)")) << emu.out();
    EXPECT_THAT(waitForTitle(window, "focus on the plug-in"), HasSubstr("focus on the plug-in"));
    xdotool({ "key", "Right" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: keyReleased(4116), key right")) << emu.out();

    xdotool({ "key", "e" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: setEditMode(true)")) << emu.out();
    EXPECT_THAT(waitForTitle(window, "edit mode"), HasSubstr("edit mode"));
    xdotool({ "key", "Right" });
    xdotool({ "key", "Down" });
    const std::string second = "plug-in: moveTo(" + std::to_string(x + 4) + "," + std::to_string(y + 4) + ")";
    ASSERT_TRUE(emu.waitForOutput(second)) << emu.out();
    out = emu.out();
    EXPECT_THAT(out, HasSubstr("move " + std::to_string(x + 4) + " " + std::to_string(y) + "\nplug-in: moveTo("
                               + std::to_string(x + 4) + "," + std::to_string(y) + ")"));
    // In edit mode the joystick is the drag, no key of the plug-in's.
    EXPECT_EQ(out.find("keyPressed(4117)"), std::string::npos) << out;

    xdotool({ "key", "e" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: setEditMode(false)")) << emu.out();
    xdotool({ "key", "f" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: setFocused(false)")) << emu.out();
    EXPECT_THAT(waitForTitle(window, "clock"), Not(HasSubstr("edit mode")));

    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

struct WindowSize
{
    int width, height;
};

// The phone's picture: the default skin's.
WindowSize skinSize(const NubeskoBuild& row = currentBuildRow())
{
    const auto size = sizeOf(std::string(NUBESKO_SKIN_DIR) + "/phone-" + std::to_string(row.screenWidth) + "x"
                             + std::to_string(row.screenHeight) + ".png");
    return { size.first, size.second };
}

// The panel is beside the phone, Tab hides it and shows it again, and the next window starts
// as the last one left it. The zoom a window opens at is the largest whole one whose window,
// panel included, fits the desktop (this fixture's 1280x1800), and + stops there.
TEST_F(WindowTest, PanelTogglesAndIsRememberedAndTheZoomFitsTheDesktop)
{
    EmulatorHome home;
    const WindowSize skin = skinSize();
    ASSERT_GT(skin.width, 0);
    auto geometry = [this](const std::string& window) {
        const std::string out = xdotool({ "getwindowgeometry", "--shell", window }).out;
        std::smatch found;
        WindowSize size { 0, 0 };
        if (std::regex_search(out, found, std::regex("WIDTH=([0-9]+)\nHEIGHT=([0-9]+)")))
            size = { int(parseInteger(found[1].str(), 0, 100000).value_or(0)),
                     int(parseInteger(found[2].str(), 0, 100000).value_or(0)) };
        return size;
    };
    int panel = 0;
    {
        EmulatorProcess emu;
        ASSERT_NO_FATAL_FAILURE(openWindow(home, emu));
        EXPECT_THAT(emu.out(), HasSubstr("panel shown"));
        const WindowSize shown = geometry(m_window);
        xdotool({ "key", "Tab" });
        ASSERT_TRUE(emu.waitForOutput("panel hidden")) << emu.out() << emu.err();
        WindowSize hidden = shown;
        for (int attempt = 0; attempt < 500 * testTimeFactor() && hidden.width == shown.width; ++attempt) {
            poll(nullptr, 0, 20);
            hidden = geometry(m_window);
        }
        panel = shown.width - hidden.width;
        EXPECT_GT(panel, 0);
        // Shown, the panel takes the desktop's height (nothing frames the window here).
        EXPECT_EQ(shown.height, 1800);
        ASSERT_EQ(hidden.width % skin.width, 0) << hidden.width;
        const int zoom = hidden.width / skin.width;
        EXPECT_EQ(hidden.height, skin.height * zoom);
        // The largest that fits with the panel: one more would not.
        EXPECT_LE(skin.width * zoom + panel, 1280);
        EXPECT_LE(skin.height * zoom, 1800);
        EXPECT_TRUE(zoom == 4 || skin.width * (zoom + 1) + panel > 1280 || skin.height * (zoom + 1) > 1800) << zoom;
        EXPECT_THAT(waitForTitle(m_window, "zoom " + std::to_string(zoom)), HasSubstr("zoom " + std::to_string(zoom)));

        // + goes no further (the next-timer key shows that the keys before it were handled).
        xdotool({ "key", "Tab", "plus", "n" });
        ASSERT_TRUE(emu.waitForOutput("jumped to the next timer")) << emu.out();
        EXPECT_THAT(waitForTitle(m_window, "next tick"), HasSubstr("zoom " + std::to_string(zoom) + " "));
        EXPECT_EQ(geometry(m_window).width, skin.width * zoom + panel);
        xdotool({ "key", "Tab" });
        ASSERT_TRUE(emu.waitForOutput("timer event fired\npanel hidden")) << emu.out();
        emu.signal(SIGTERM);
        EXPECT_EQ(emu.wait(), 0) << emu.err();
    }
    EXPECT_THAT(readFile(home.root() + "/state/nubesko/window"), HasSubstr("panel=hidden"));
    EmulatorProcess again;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, again));
    EXPECT_THAT(again.out(), HasSubstr("panel hidden"));
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0) << again.err();
}

// A command given in the panel shows its effect at once, not after the next input: the window
// shows the same pixels before the mouse moves over the panel as after. The keys typed into the
// Command field stay there, after Return too, and none reaches the phone; ctrl+a selects what
// the field holds and typing replaces it; quick BackSpaces each delete one character.
TEST_F(WindowTest, PanelShowsACommandsEffectAtOnceAndKeepsItsKeys)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "1", "--panel", "shown" }));
    // F10 and the keys after it all waiting at once, as a quick hand or a busy machine gives
    // them (the emulator stopped while they are typed): the field has the keys from the very
    // next one on (F would be the phone's focus key, and "ocus on" an unknown command).
    emu.signal(SIGSTOP);
    xdotool({ "key", "--delay", "0", "F10", "f", "o", "c", "u", "s", "space", "o", "n", "Return" });
    emu.signal(SIGCONT);
    ASSERT_TRUE(emu.waitForOutput("plug-in: setFocused(true)")) << emu.out();
    // With the plug-in's focus a phone key would say so; "m" would open the settings screen.
    xdotool({ "type", "--delay", "5", "3m" });
    // Without a pause between its four events, as a quick hand gives them.
    xdotool({ "key", "--delay", "0", "ctrl+a" });
    xdotool({ "type", "--delay", "5", "suspendxyz" });
    xdotool({ "key", "--delay", "0", "BackSpace", "BackSpace", "BackSpace", "Return" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: suspend()")) << emu.out();
    EXPECT_THAT(emu.err(), Not(HasSubstr("unknown command")));
    EXPECT_THAT(emu.out(), Not(HasSubstr("settings: opening")));
    // No key reached the phone (each would say its key line), nor a window key (N would jump
    // the clock).
    EXPECT_THAT(emu.out(), Not(HasSubstr("\nkey ")));
    EXPECT_THAT(emu.out(), Not(HasSubstr("jumped to the next timer")));

    // A mistyped command, whose answer is the panel's alone (it sets off no event), run by
    // Return held down: until it is let go nothing else would show what the command did. The
    // server's autorepeat is off meanwhile: a slow run holds the key past its delay, and each
    // repeat would run the command again and draw anew. The clock's minute may turn between
    // the two looks: then they are taken again.
    ASSERT_TRUE(setAutoRepeat(false));
    bool same = false;
    for (int attempt = 0; attempt < 2 && !same; ++attempt) {
        const std::string typo = "nxet" + std::to_string(attempt);
        xdotool({ "type", "--delay", "5", typo });
        xdotool({ "keydown", "Return" });
        ASSERT_TRUE(waitUntil([&] { return emu.err().find("unknown command '" + typo + "'") != std::string::npos; }, 60000))
            << emu.err();
        const std::string before = quietPixels(emu);
        ASSERT_FALSE(before.empty());
        const long long asleep = sleepsOf(emu.pid());
        xdotool({ "keyup", "Return" });
        // The release is in the emulator's queue once xdotool has returned: it has been
        // handled when the emulator has woken since and waits again.
        if (asleep >= 0)
            waitUntil([&] { return sleepsOf(emu.pid()) > asleep && waitsInItsLoop(emu.pid()).value_or(true); }, 60000);
        const std::string after = quietPixels(emu);
        same = before == after;
    }
    EXPECT_TRUE(same) << "the window showed the panel as it was before the command";

    // Still held while other input has the panel laid out again, a while later (as each frame
    // of a slow machine is): the command is not run again. The frames are the pointer's moves
    // over the panel; a typo run with a quick Return after them is in the queue behind them.
    xdotool({ "type", "--delay", "5", "nxetheld" });
    xdotool({ "keydown", "Return" });
    ASSERT_TRUE(waitUntil([&] { return emu.err().find("unknown command 'nxetheld'") != std::string::npos; }, 60000))
        << emu.err();
    const std::string size = xdotool({ "getwindowgeometry", "--shell", m_window }).out;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(size, found, std::regex("WIDTH=([0-9]+)\nHEIGHT=([0-9]+)"))) << size;
    const int width = int(parseInteger(found[1].str(), 0, 100000).value_or(0));
    const int height = int(parseInteger(found[2].str(), 0, 100000).value_or(0));
    for (int move = 0; move < 3; ++move) {
        poll(nullptr, 0, 400);
        xdotool({ "mousemove", "--window", m_window, std::to_string(width - 40), std::to_string(height - 40 - 30 * move) });
    }
    xdotool({ "keyup", "Return" });
    xdotool({ "type", "--delay", "5", "nxetdone" });
    xdotool({ "key", "Return" });
    ASSERT_TRUE(waitUntil([&] { return emu.err().find("unknown command 'nxetdone'") != std::string::npos; }, 60000))
        << emu.err();
    const std::string err = emu.err();
    size_t runs = 0;
    for (size_t at = err.find("unknown command 'nxetheld'"); at != std::string::npos;
         at = err.find("unknown command 'nxetheld'", at + 1))
        ++runs;
    EXPECT_EQ(runs, 1u) << err;
    EXPECT_TRUE(setAutoRepeat(true));
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// What the plug-in and its shell commands write to standard output and error is in the panel's
// log, each line stamped with the virtual time and named by its stream, and still on the
// terminal; the log is cleared and exported by its commands.
TEST_F(WindowTest, PluginOutputIsInTheLogAndTheLogExports)
{
    EmulatorHome home;
    home.writeConfig("UpdateTime = 30\nPreloadDWNL = echo to-the-out; echo to-the-err >&2\n");
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "1", "--panel", "shown" }));
    std::smatch found;
    const std::string out = emu.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    const std::string socket = found[1];
    auto run = [&](const std::string& line) {
        ProcessResult result = runProcess({ qcopTool(), "--socket", socket, "--run", line });
        EXPECT_EQ(result.status, 0) << line << ": " << result.err;
    };
    run("advance 30m");
    run("settle");
    run("log export " + home.workPath("first.txt"));
    const std::string first = readFile(home.workPath("first.txt"));
    EXPECT_THAT(first, HasSubstr("00:00:00."));
    EXPECT_TRUE(std::regex_search(first, std::regex("00:30:00\\.[0-9]{3} \\[stdout\\] to-the-out\n"))) << first;
    EXPECT_TRUE(std::regex_search(first, std::regex("00:30:00\\.[0-9]{3} \\[stderr\\] to-the-err\n"))) << first;
    EXPECT_TRUE(std::regex_search(first, std::regex("\n00:30:00\\.[0-9]{3} advance 30m: 1 timer event fired"))) << first;
    // Not taken for the emulator's own: its transcript is not in the plug-in's streams.
    EXPECT_THAT(first, Not(HasSubstr("[stdout] advance")));
    EXPECT_THAT(emu.err(), HasSubstr("to-the-err"));
    EXPECT_THAT(emu.out(), HasSubstr("to-the-out"));

    run("log clear");
    run("log export " + home.workPath("second.txt"));
    const std::string second = readFile(home.workPath("second.txt"));
    EXPECT_THAT(second, Not(HasSubstr("to-the-out")));
    EXPECT_THAT(second, HasSubstr("control: log export " + home.workPath("second.txt")));
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// A session in the window, recorded as a script, plays back in script mode to the same
// screens: its screenshots are byte for byte the window's.
TEST_F(WindowTest, RecordedSessionPlaysBackToTheSameScreenshots)
{
    EmulatorHome home;
    ASSERT_EQ(mkdir(home.workPath("shots").c_str(), 0700), 0);
    // The first picture shows the status file as the previous activation left it, which the
    // script cannot carry. Each run's own /tmp starts without one; where the runs share /tmp
    // and take turns (no namespaces) the window would see what the test before left and the
    // playback what the window left. So each starts from none, as a private /tmp gives it:
    // this program holds the turn, so no other run of ours loses its file.
    const auto startWithoutStatusFile = [] {
        ASSERT_TRUE(unlink(kStatusFile) == 0 || errno == ENOENT) << kStatusFile << ": " << strerror(errno);
    };
    ASSERT_NO_FATAL_FAILURE(startWithoutStatusFile());
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "1", "--panel", "hidden", "--screenshot-dir", "shots",
                                                    "--record-script", "session.txt" }));
    xdotool({ "key", "F12" });
    ASSERT_TRUE(emu.waitForOutput("nubesko-" + currentBuild() + "-001.png")) << emu.out();
    // The settings screen, a step down its list, a shot, another step, a shot; back to the idle
    // screen, a shot.
    xdotool({ "key", "m" });
    ASSERT_TRUE(emu.waitForOutput("settings: opening")) << emu.out();
    // The step and the shot waiting at once, as a quick hand or a busy machine gives them (the
    // emulator stopped while they are typed): the shot shows the step.
    emu.signal(SIGSTOP);
    xdotool({ "key", "--delay", "0", "Down", "F12" });
    emu.signal(SIGCONT);
    ASSERT_TRUE(emu.waitForOutput("nubesko-" + currentBuild() + "-002.png")) << emu.out();
    // So too a click on the skin's key.
    const SkinKey down = skinKey("down");
    emu.signal(SIGSTOP);
    xdotool({ "mousemove", "--window", m_window, std::to_string(down.left + down.width / 2),
              std::to_string(down.top + down.height / 2), "click", "1", "key", "--delay", "0", "F12" });
    emu.signal(SIGCONT);
    ASSERT_TRUE(emu.waitForOutput("nubesko-" + currentBuild() + "-003.png")) << emu.out();
    xdotool({ "key", "F2" });
    xdotool({ "key", "l" });
    ASSERT_TRUE(emu.waitForOutput("lcd dim: ")) << emu.out();
    xdotool({ "key", "F12" });
    ASSERT_TRUE(emu.waitForOutput("nubesko-" + currentBuild() + "-004.png")) << emu.out();
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
    const std::string script = readFile(home.workPath("session.txt"));
    ASSERT_THAT(script, HasSubstr("key menu\n")) << script;
    // The time between the user's keys is in it, so that the timers fall where they fell.
    EXPECT_TRUE(std::regex_search(script, std::regex("advance [1-9][0-9]*ms\nkey menu\n"))) << script;
    EXPECT_THAT(script, HasSubstr("lcd dim\n"));
    EXPECT_THAT(script, HasSubstr("screenshot nubesko-" + currentBuild() + "-004.png\n"));

    ASSERT_NO_FATAL_FAILURE(startWithoutStatusFile());
    RunResult played = runScript(home, script);
    ASSERT_EQ(played.status, 0) << played.err << script;
    for (const char* n : { "001", "002", "003", "004" }) {
        SCOPED_TRACE(n);
        const std::string name = "nubesko-" + currentBuild() + "-" + n + ".png";
        const std::string shown = readFile(home.workPath("shots/" + name));
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown == readFile(home.workPath(name))) << "the playback's " << name << " differs";
    }
}

// The window's own commands reach it from a shell as its keys and panel reach them, each
// answering its status; a mistyped one answers its error and the window goes on.
TEST_F(WindowTest, WindowCommandsFromAShellAnswerTheirStatus)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "2", "--panel", "shown" }));
    std::smatch found;
    const std::string out = emu.out();
    ASSERT_TRUE(std::regex_search(out, found, std::regex("qcop socket: (.*)\n"))) << out;
    const std::string socket = found[1];
    const struct {
        const char* line;
        int status;
        const char* said;      // on the emulator's transcript, or in the error
    } cases[] = {
        { "zoom 1", 0, "\nzoom 1\n" },
        { "panel off", 0, "panel hidden" },
        { "panel on", 0, "panel shown" },
        { "speed 60", 0, "60 times real time" },
        { "next", 0, "jumped to the next timer" },
        { "lcd off", 0, "lcd off: the display off, sent DPL_BKLGT_DIMMED" },
        { "lcd on", 0, "lcd on: the display on, sent LCDOn" },
        // Relative paths are the caller's, here home.work().
        { "screenshot --window window.png", 0, "/window.png, " },
        { "record session.gif", 0, "/session.gif\n" },
        { "record stop", 0, "recording stopped, " },
        { "record stop", 3, "nothing is being recorded" },
        { "zoom 9", 3, "'9' is not a zoom from 1 to 4" },
        { "speed", 3, "usage: speed N" },
        { "panel maybe", 3, "usage: panel on|off" },
        { "lcd bright", 3, "lcd takes on, dim or off, not 'bright'" },
        { "diagnostics on", 0, "diagnostics on: repainted areas flash" },
        { "screenshot --window diagnosed.png", 0, "diagnosed.png, " },
        { "lcd dim", 0, "lcd dim: " },
        { "lcd on", 0, "lcd on: " },
        { "diagnostics off", 0, " while on\n" },
        { "screenshot --window plain.png", 0, "plain.png, " },
        { "diagnostics maybe", 3, "diagnostics takes on or off, not 'maybe'" },
        { "log export log.txt", 0, "/work/log.txt, " },
        { "log clear", 0, "control: log clear" },
        { "log export", 3, "usage: log export FILE" },
        { "nxet", 3, "unknown command 'nxet'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProcessResult result = runProcess({ qcopTool(), "--socket", socket, "--run", c.line }, home.work());
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0)
            EXPECT_TRUE(emu.waitForOutput(c.said)) << emu.out();
        else
            EXPECT_THAT(result.err, HasSubstr(c.said));
    }
    EXPECT_THAT(waitForTitle(m_window, "zoom 1"), HasSubstr("×60"));
    EXPECT_GT(sizeOf(home.workPath("window.png")).first, currentBuildRow().screenWidth);
    // The diagnostics outline the plug-in's rectangle in the window, and only while on.
    auto outlined = [&home](const char* name) {
        QPixmap shot;
        if (!shot.load(QString::fromLocal8Bit(home.workPath(name).c_str())))
            return false;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if ((shot.pixel(x, y) & 0xffffff) == 0x00ff78)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(outlined("diagnosed.png"));
    // The backlight's steps repaint the plug-in, each paint counted.
    EXPECT_TRUE(std::regex_search(emu.out(), std::regex("diagnostics off: [1-9][0-9]* paints? while on"))) << emu.out();
    EXPECT_FALSE(outlined("plain.png"));
    EXPECT_TRUE(fileExists(home.workPath("session.gif")));
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// A phone key from the keyboard or a click on the skin's key runs the script's `key` line
// through the command registry, as a shell's line does: the transcript says the same for
// either, and the session's recorded script has the line.
TEST_F(WindowTest, PhoneKeysRunTheKeyLineAsAShellDoes)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--zoom", "1", "--panel", "hidden", "--record-script", "keys.txt" }));
    const std::string socket = socketOf(emu);
    ASSERT_FALSE(socket.empty()) << emu.out();
    xdotool({ "key", "f" });
    ASSERT_TRUE(emu.waitForOutput("plug-in: setFocused(true)")) << emu.out();
    // What one key's line says, from the line on: the line, the press and the release.
    auto said = [&emu](const std::string& key, size_t from) {
        const std::string out = emu.out();
        // From the newline that ends the output before it.
        const size_t line = out.find("\nkey " + key + "\n", from > 0 ? from - 1 : 0);
        const size_t released = out.find("keyReleased(", line);
        if (line == std::string::npos || released == std::string::npos)
            return std::string();
        return out.substr(line, out.find('\n', released) - line);
    };
    const SkinKey five = skinKey("5");
    const struct {
        const char* key;
        std::vector<std::string> press;
    } cases[] = {
        { "right", { "key", "Right" } },
        { "5", { "mousemove", "--window", m_window, std::to_string(five.left + five.width / 2),
                 std::to_string(five.top + five.height / 2), "click", "1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const size_t before = emu.out().size();
        xdotool(c.press);
        ASSERT_TRUE(waitUntil([&] { return !said(c.key, before).empty(); }, 60000)) << emu.out();
        const std::string fromWindow = said(c.key, before);
        EXPECT_THAT(fromWindow, HasSubstr("plug-in: keyPressed("));
        const size_t between = emu.out().size();
        ProcessResult result = runProcess({ qcopTool(), "--socket", socket, "--run", std::string("key ") + c.key });
        EXPECT_EQ(result.status, 0) << result.err;
        ASSERT_TRUE(waitUntil([&] { return !said(c.key, between).empty(); }, 60000)) << emu.out();
        EXPECT_EQ(said(c.key, between), fromWindow);
    }
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
    const std::string script = readFile(home.workPath("keys.txt"));
    EXPECT_TRUE(std::regex_search(script, std::regex("focus on\n(advance [0-9]+ms\n)?key right\n(advance [0-9]+ms\n)?key 5\n")))
        << script;
}

// The window is the hosted plug-in's emulator: its title, and its screenshots' names, carry
// the name the plug-in goes by, here the one --name gives it. The screenshots go where
// --screenshot-dir says.
TEST_F(WindowTest, TitleNamesTheHostedPlugin)
{
    EmulatorHome home;
    ASSERT_EQ(mkdir(home.workPath("shots").c_str(), 0700), 0);
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu, { "--name", "Clockwork", "--panel", "hidden", "--screenshot-dir", "shots" },
                                       "Clockwork emulator"));
    const std::string title = waitForTitle(m_window, "clock");
    EXPECT_THAT(title, HasSubstr("Clockwork emulator · " + currentBuild()));
    EXPECT_THAT(title, Not(HasSubstr("Nubesko")));
    xdotool({ "key", "F12" });
    ASSERT_TRUE(emu.waitForOutput("screenshot: ")) << emu.err();
    EXPECT_TRUE(fileExists(home.workPath("shots/clockwork-" + currentBuild() + "-001.png"))) << emu.out();
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// SDL's software renderer draws the window unless the accelerated one is asked for: no GL
// library is loaded, nor the GL drivers' compilers.
TEST_F(WindowTest, NoGlLibraryIsLoadedByDefault)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu));
    EXPECT_THAT(emu.out(), HasSubstr("software renderer"));
    const std::string maps = readFile("/proc/" + std::to_string(emu.pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* library : { "/libGL.so", "/libGLX", "/libEGL", "/libOpenGL", "_dri.so", "/libLLVM", "/libgallium" })
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// The screenshot key says why it could not write, as the script's screenshot does: here the
// working directory is gone.
TEST_F(WindowTest, ScreenshotKeyGivesTheReason)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_NO_FATAL_FAILURE(openWindow(home, emu));
    ASSERT_EQ(rmdir(home.work().c_str()), 0);
    xdotool({ "key", "F12" });
    for (int attempt = 0; attempt < 500 * testTimeFactor() && emu.err().find("screenshot: ") == std::string::npos; ++attempt)
        poll(nullptr, 0, 20);
    EXPECT_THAT(emu.err(), HasSubstr("screenshot: cannot write "));
    EXPECT_THAT(emu.err(), HasSubstr(": No such file or directory"));
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// ---- two windows, and a small desktop -------------------------------------------------------

// A desktop of the usual sizes, not the tall one the other tests give the window.
class DesktopTest : public WindowTest
{
protected:
    explicit DesktopTest(const char* screen) { m_screen = screen; }
};

class WideDesktopTest : public DesktopTest
{
protected:
    WideDesktopTest()
        : DesktopTest("1920x1080x24")
    {
    }
};

// A build of another screen than the one under test, for a second window that is plainly
// another's.
const NubeskoBuild& otherBuildRow()
{
    const NubeskoBuild& current = currentBuildRow();
    for (const NubeskoBuild& row : kNubeskoBuilds) {
        if (row.screenWidth != current.screenWidth)
            return row;
    }
    for (const NubeskoBuild& row : kNubeskoBuilds) {
        if (strcmp(row.name, current.name) != 0)
            return row;
    }
    return current;
}

bool overlap(const Geometry& a, const Geometry& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Geometry& a, int width, int height)
{
    return a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height;
}

// Two emulators of two builds on one desktop: the first window gives way when the second
// opens, so that both stand side by side inside the screen, neither over the other, each with
// room for its panel beside its phone; qcop --list names both, each with its own status
// file; when the second leaves, or dies, the first takes the width back. An emulator in
// script mode, or with its window on another display, takes no share of this one.
TEST_F(WideDesktopTest, TwoWindowsOfTwoBuildsStandSideBySide)
{
    EmulatorHome first, second, third;
    std::map<std::string, std::string> environment = display();
    environment["XDG_RUNTIME_DIR"] = first.runtime();
    std::map<std::string, std::string> elsewhere = kInvisibleWindow;
    elsewhere["XDG_RUNTIME_DIR"] = first.runtime();
    EmulatorProcess scripted, unseen;
    writeFile(third.workPath("script.txt"), "wait-file never " + waitFileBound(60) + "\n");
    ASSERT_TRUE(scripted.start(third, { "--script", "script.txt" }, elsewhere));
    ASSERT_TRUE(scripted.waitForOutput("qcop socket: ")) << scripted.err();
    ASSERT_TRUE(unseen.start(third, {}, elsewhere));
    ASSERT_TRUE(unseen.waitForOutput("window: ")) << unseen.err();
    const NubeskoBuild& other = otherBuildRow();
    EmulatorProcess one, two;
    two.setBuild(other.name);
    ASSERT_TRUE(one.start(first, { "--panel", "shown" }, environment));
    ASSERT_TRUE(one.waitForOutput("window: ")) << one.err();
    EXPECT_THAT(one.out(), Not(HasSubstr("share the desktop")));
    const std::string oneWindow = windowOf(one);
    ASSERT_FALSE(oneWindow.empty()) << one.err();
    const Geometry alone = geometryOf(oneWindow);
    ASSERT_GT(alone.width, 960) << "the first window alone takes more than half the desktop";

    ASSERT_TRUE(two.start(second, { "--panel", "shown" }, environment));
    ASSERT_TRUE(two.waitForOutput("window: ")) << two.err();
    EXPECT_TRUE(two.out().find("this one in column 2 of 2") != std::string::npos) << two.out();
    ASSERT_TRUE(one.waitForOutput("this one in column 1 of 2")) << one.out();
    const std::string twoWindow = windowOf(two);
    ASSERT_FALSE(twoWindow.empty()) << two.err();
    // The X server takes the windows' new places a moment after the transcript says so.
    Geometry left {}, right {};
    waitUntil([&] {
        left = geometryOf(oneWindow);
        right = geometryOf(twoWindow);
        return !overlap(left, right) && inside(left, 1920, 1080) && inside(right, 1920, 1080);
    }, 10000);
    EXPECT_FALSE(overlap(left, right)) << left.x << "+" << left.width << " and " << right.x << "+" << right.width;
    EXPECT_TRUE(inside(left, 1920, 1080)) << left.x << "," << left.y << " " << left.width << "x" << left.height;
    EXPECT_TRUE(inside(right, 1920, 1080)) << right.x << "," << right.y << " " << right.width << "x" << right.height;
    EXPECT_LT(left.x, right.x);
    // Each has its phone at zoom 1 at least and the panel's narrowest width beside it.
    EXPECT_GE(left.width, skinSize().width + 420);
    EXPECT_GE(right.width, skinSize(other).width + 420);

    const ProcessResult list = runProcess({ "/usr/bin/env", "-u", "NUBESKO_QCOP_SOCKET",
                                            "XDG_RUNTIME_DIR=" + first.runtime(), qcopTool(), "--list" });
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr(socketOf(one) + "  build " + currentBuild() + ", "));
    EXPECT_THAT(list.out, HasSubstr(socketOf(two) + "  build " + other.name + ", "));
    // Each its own status file, unless this machine has no private /tmp to give them.
    for (const EmulatorProcess* emu : { &one, &two }) {
        const std::string own = "/proc/" + std::to_string(emu->pid()) + "/root/tmp/zNubesko)";
        if (emu->out().find("in this run's own /tmp") == std::string::npos)
            continue;
        EXPECT_THAT(emu->out(), HasSubstr("status file: /tmp/zNubesko, in this run's own /tmp (from outside: " + own));
    }

    EXPECT_THAT(unseen.out(), Not(HasSubstr("share the desktop")));
    // Each panel, in its half, has its log in view, if not all of it: what runs past the
    // window's bottom is less than the log's least height.
    for (EmulatorProcess* emu : { &one, &two }) {
        const size_t shared = emu->out().find("share the desktop");
        ASSERT_TRUE(waitUntil([&] { return emu->out().find("\npanel: ", shared) != std::string::npos; }, 60000)) << emu->out();
        const std::string out = emu->out().substr(shared);
        std::smatch found;
        const int below = std::regex_search(out, found, std::regex("\npanel: its sections run ([0-9]+) px"))
            ? int(parseInteger(found[1].str(), 0, 100000).value_or(100000))
            : 0;
        EXPECT_LT(below, 160) << out;
    }

    // The second leaves, and another comes and dies: its note stays, its process does not.
    auto takenBack = [&](const char* after) {
        SCOPED_TRACE(after);
        Geometry again {};
        waitUntil([&] {
            again = geometryOf(oneWindow);
            return again.width == alone.width;
        }, 10000);
        EXPECT_EQ(again.width, alone.width);
    };
    two.signal(SIGTERM);
    EXPECT_EQ(two.wait(), 0) << two.err();
    ASSERT_TRUE(one.waitForOutput("the desktop is this window's alone again")) << one.out();
    takenBack("the second window closed");
    const size_t seen = one.out().size();
    EmulatorProcess three;
    three.setBuild(other.name);
    ASSERT_TRUE(three.start(second, { "--panel", "shown" }, environment));
    ASSERT_TRUE(three.waitForOutput("this one in column 2 of 2")) << three.out();
    ASSERT_TRUE(waitUntil([&] { return one.out().find("column 1 of 2", seen) != std::string::npos; }, 60000)) << one.out();
    three.signal(SIGKILL);
    EXPECT_EQ(three.wait(), 128 + SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return one.out().find("alone again", seen) != std::string::npos; }, 60000)) << one.out();
    takenBack("the third window died");
    // An emulator that ends takes its note away with it.
    for (EmulatorProcess* emu : { &one, &unseen, &scripted }) {
        emu->signal(SIGTERM);
        EXPECT_EQ(emu->wait(), emu == &scripted ? 130 : 0) << emu->err();
        EXPECT_FALSE(fileExists(socketOf(*emu) + ".info")) << socketOf(*emu);
    }
}

class SmallDesktopTest : public DesktopTest
{
protected:
    SmallDesktopTest()
        : DesktopTest("1366x768x24")
    {
    }
};

// On a 1366x768 desktop the window, panel shown, lies inside the screen, and its sections as
// they start are all in view without scrolling the panel.
TEST_F(SmallDesktopTest, WindowFitsAndEverySectionIsInView)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, { "--panel", "shown" }, display()));
    ASSERT_TRUE(emu.waitForOutput("panel: ")) << emu.out() << emu.err();
    EXPECT_THAT(emu.out(), HasSubstr("panel: every section in view, nothing to scroll"));
    const std::string window = windowOf(emu);
    ASSERT_FALSE(window.empty()) << emu.err();
    const Geometry shown = geometryOf(window);
    EXPECT_TRUE(inside(shown, 1366, 768)) << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    EXPECT_GE(shown.width, skinSize().width + 420);
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

class NarrowDesktopTest : public DesktopTest
{
protected:
    NarrowDesktopTest()
        : DesktopTest("800x600x24")
    {
    }
};

// Where the desktop is too small for the sections, the panel says by how much they run past
// its bottom.
TEST_F(NarrowDesktopTest, PanelSaysHowFarItsSectionsRunPast)
{
    EmulatorHome home;
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start(home, { "--panel", "shown" }, display()));
    ASSERT_TRUE(emu.waitForOutput("panel: ")) << emu.out() << emu.err();
    EXPECT_TRUE(std::regex_search(emu.out(), std::regex("panel: its sections run [1-9][0-9]* px past the window's bottom")))
        << emu.out();
    emu.signal(SIGTERM);
    EXPECT_EQ(emu.wait(), 0) << emu.err();
}

// ---- the panel and the recording, in script mode ----------------------------------------

QRgb widened565(QRgb p)
{
    const int r = qRed(p) >> 3, g = qGreen(p) >> 2, b = qBlue(p) >> 3;
    return qRgba((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), qAlpha(p));
}

// How many pixels of a screenshot an RGB565 panel could not show.
int pixelsBeyond565(const std::string& png)
{
    QPixmap picture;
    picture.load(QString::fromLocal8Bit(png.c_str()));
    int beyond = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            beyond += widened565(picture.pixel(x, y)) != picture.pixel(x, y);
    }
    return beyond;
}

TEST(Panel, SixteenBitDepthKeepsOnlyWhatRgb565Holds)
{
    EmulatorHome home;
    RunResult deep = runScript(home, "screenshot deep.png\n");
    ASSERT_EQ(deep.status, 0) << deep.err;
    RunResult shallow = runScript(home, "screenshot shallow.png\n", { "--depth", "16" });
    ASSERT_EQ(shallow.status, 0) << shallow.err;
    EXPECT_GT(pixelsBeyond565(home.workPath("deep.png")), 0);
    EXPECT_EQ(pixelsBeyond565(home.workPath("shallow.png")), 0);
    // The nearest colour: no channel moves by more than its dropped bits.
    EXPECT_EQ(widened565(pixelOf(home.workPath("deep.png"), 5, 5)), pixelOf(home.workPath("shallow.png"), 5, 5));
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error;
        DGifCloseFile(gif, &error);
    }
};

TEST(Recording, FramesHeldForTheirVirtualTimeAndDimmedByTheBacklight)
{
    EmulatorHome home;
    // With --speed 60 a virtual minute plays as a second. The first picture is shown for a
    // minute, then dimmed for two; the frame in between at the same time is nobody's.
    RunResult run = runScript(home, "advance 1m\nlcd dim\nadvance 2m\n", { "--record", "session.gif", "--speed", "60" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("recording: session.gif, 2 frames"));

    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(home.workPath("session.gif").c_str(), &error));
    ASSERT_TRUE(gif) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK);
    const NubeskoBuild& row = currentBuildRow();
    EXPECT_EQ(gif->SWidth, row.screenWidth);
    EXPECT_EQ(gif->SHeight, row.screenHeight);
    ASSERT_EQ(gif->ImageCount, 2);
    GraphicsControlBlock first, second;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &first), GIF_OK);
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 1, &second), GIF_OK);
    EXPECT_EQ(first.DelayTime, 100);
    EXPECT_EQ(second.DelayTime, 200);

    // The dimmed frame covers the whole screen, every pixel darker than before.
    const SavedImage& lit = gif->SavedImages[0];
    const SavedImage& dim = gif->SavedImages[1];
    ASSERT_EQ(dim.ImageDesc.Width, row.screenWidth);
    ASSERT_EQ(dim.ImageDesc.Height, row.screenHeight);
    auto brightness = [](const SavedImage& image, int i) {
        const GifColorType& c = image.ImageDesc.ColorMap->Colors[image.RasterBits[i]];
        return c.Red + c.Green + c.Blue;
    };
    const int corner = 0, middle = row.screenWidth * (row.screenHeight / 2) + row.screenWidth / 2;
    EXPECT_LT(brightness(dim, corner) * 2, brightness(lit, corner));
    EXPECT_LT(brightness(dim, middle) * 2, brightness(lit, middle));
}

TEST(Recording, UnwritableFileIsAMistakeOnTheCommandLine)
{
    EmulatorHome home;
    RunResult run = runScript(home, "advance 1m\n", { "--record", "no/such/dir/session.gif" });
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("cannot write the recording no/such/dir/session.gif"));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("advance")));
}

} // namespace
