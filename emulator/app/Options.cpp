/*
 * Turns the command line into a checked Options value for both the launcher and the platform
 * emulators. parse() hands the table's rows to CommandLine::parse, and a row's action tests its
 * value and either stores it or returns false with an error text. The same rows feed
 * describeOptions(), so the accepted options and their help stay together. After the rows come the
 * rules that span several options: a build is required unless help or version was asked for, and
 * the screen size falls back to the build's own.
 */
#include "app/Options.h"

#include <Integers.h>
#include "system/PluginName.h"

#include <NubeskoBuilds.h>

#include <stdlib.h>

namespace {

using Option = CommandLine::Option<Options>;

// "WxH" with both sides between 16 and 4096 pixels: enough for any phone, small enough that a
// typo cannot ask for a gigabyte framebuffer.
bool parseScreenSize(const std::string& text, int* width, int* height)
{
    // The first x splits the text: for "240x320" it is at index 3, so the width is read from "240"
    // and the height from "320", which starts at index 4.
    std::string::size_type x = text.find('x');
    // Both sides must have at least one character, so "240", "x320" and "240x" are refused before
    // any number is read.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    // The sides are read into locals so that the caller's pair changes together or not at all:
    // with "240x9" the width passes, the height is below 16, and neither output is written.
    int w = 0;
    int h = 0;
    if (!parseInteger(text.substr(0, x), 16, 4096, &w) || !parseInteger(text.substr(x + 1), 16, 4096, &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

// A value that names a file or directory: empty is a mistake, not a default.
bool takeText(const std::string& value, std::string* into, std::string* error)
{
    // In Options an empty string stands for an option that was not given: an empty script opens
    // the window, an empty library selects the build's. Storing an empty value would silently
    // choose that default.
    if (value.empty()) {
        *error = "needs a value that is not empty";
        return false;
    }
    *into = value;
    return true;
}

// The common actions of a row: a text that must not be empty, and a flag.
template <std::string Options::*Field>
bool setText(Options& options, const std::string& value, std::string* error)
{
    return takeText(value, &(options.*Field), error);
}

// The action for options without a value, whose value and error parameters go unused but keep the
// signature the table's rows share. Value lets one template serve both directions: --info sets its
// field to true, while --no-launcher-channel sets launcherChannel, true by default, to false.
template <bool Options::*Field, bool Value>
bool setFlag(Options& options, const std::string&, std::string*)
{
    options.*Field = Value;
    return true;
}

// The same rule as for a name the plug-in gives itself, checked here so that a mistake on the
// command line is one (status 2).
bool setPluginName(Options& options, const std::string& value, std::string* error)
{
    // The name becomes part of paths such as setup/plg_idle_NAME.cfg, so it is checked before one
    // is built from it.
    if (!isPluginName(value)) {
        *error = "'" + value + "' cannot name the plug-in's files (" + kPluginNameRule + ")";
        return false;
    }
    options.pluginName = value;
    return true;
}

bool setBuild(Options& options, const std::string& value, std::string* error)
{
    // Once this passes, a later lookup of options.build finds a row. The launcher relies on that
    // when it reads the platform through nubeskoBuild() without testing for null.
    if (!nubeskoBuild(value.c_str())) {
        *error = "unknown build '" + value + "' (" + kNubeskoBuildNames + ")";
        return false;
    }
    options.build = value;
    return true;
}

bool setScreen(Options& options, const std::string& value, std::string* error)
{
    if (!parseScreenSize(value, &options.screenWidth, &options.screenHeight)) {
        *error = "'" + value + "' is not WIDTHxHEIGHT with each side 16 to 4096 pixels";
        return false;
    }
    return true;
}

bool setZoom(Options& options, const std::string& value, std::string* error)
{
    if (parseInteger(value, WindowSettings::kMinZoom, WindowSettings::kMaxZoom, &options.window.zoom))
        return true;
    *error = "'" + value + "' is not a zoom from 1 to 4";
    return false;
}

// Compares the text itself, not a number read from it, so "016" or "32 " is refused. The second
// comparison in the assignment only picks between the two spellings already accepted.
bool setDepth(Options& options, const std::string& value, std::string* error)
{
    if (value == "16" || value == "32") {
        options.window.depth = value == "16" ? 16 : 32;
        return true;
    }
    *error = "'" + value + "' is not a depth: 16 or 32";
    return false;
}

// The speed drives the window's clock. In a script it goes to the recorder instead, and a window's
// recording is opened with speed 1.
bool setSpeed(Options& options, const std::string& value, std::string* error)
{
    if (parseInteger(value, 1, WindowSettings::kMaxSpeed, &options.window.speed))
        return true;
    *error = "'" + value + "' is not a speed from 1 to " + std::to_string(WindowSettings::kMaxSpeed);
    return false;
}

// Needs a function of its own because setText takes a pointer to a member of Options itself, and
// the skin lies one level down, in options.window.
bool setSkin(Options& options, const std::string& value, std::string* error)
{
    return takeText(value, &options.window.skin, error);
}

// Leaves any --skin value in place. chooseSkin() in main.cpp looks at noSkin first, so the screen
// is shown alone whichever order the two options come in.
bool setNoSkin(Options& options, const std::string&, std::string*)
{
    options.window.noSkin = true;
    return true;
}

bool setRenderer(Options& options, const std::string& value, std::string* error)
{
    if (value == "software" || value == "accelerated") {
        options.window.renderer = value == "software" ? WindowRenderer::Software : WindowRenderer::Accelerated;
        return true;
    }
    *error = "'" + value + "' is not a renderer: software or accelerated";
    return false;
}

// Covers two of the panel's states. The other, Remembered, makes openWindow() ask WindowState, and
// no word on the command line selects it.
bool setPanel(Options& options, const std::string& value, std::string* error)
{
    if (value == "shown" || value == "hidden") {
        options.window.panel = value == "shown" ? WindowSettings::Panel::Shown : WindowSettings::Panel::Hidden;
        return true;
    }
    *error = "'" + value + "' is not shown or hidden";
    return false;
}

// An empty record field means no recording to openRecording(), so an empty name has to be an error
// here. The file itself is opened only after the other start-up checks.
bool setRecord(Options& options, const std::string& value, std::string* error)
{
    return takeText(value, &options.window.record, error);
}

bool setRecordScript(Options& options, const std::string& value, std::string* error)
{
    return takeText(value, &options.window.recordScript, error);
}

bool setPhoneClock(Options& options, const std::string& value, std::string* error)
{
    if (parseInteger(value, 10, 5000, &options.phoneMhz))
        return true;
    *error = "'" + value + "' is not a clock from 10 to 5000 MHz";
    return false;
}

bool setPhoneCpi(Options& options, const std::string& value, std::string* error)
{
    char* end = nullptr;
    const double cpi = strtod(value.c_str(), &end);
    // strtod alone would accept leading spaces, a sign, "inf" or "nan", so the first character
    // must be a digit; ".5" is refused for that reason although 0.5 is in range. The end test
    // refuses trailing text such as "1.5x", and the limits then refuse "0.2" and "21".
    if (!value.empty() && value[0] >= '0' && value[0] <= '9' && end && *end == '\0' && cpi >= 0.25 && cpi <= 20) {
        options.phoneCpi = cpi;
        return true;
    }
    *error = "'" + value + "' is not a number of cycles per instruction from 0.25 to 20";
    return false;
}

// Only the text is checked here. Whether the directory exists is tested by readNamedFiles() in the
// emulator, so the launcher accepts a missing one and passes it on.
bool setScreenshotDir(Options& options, const std::string& value, std::string* error)
{
    return takeText(value, &options.window.screenshotDir, error);
}

// Kept at namespace scope so that the characters the build row gets through c_str() outlive the
// table. table() must therefore not be called during static initialisation that may run before
// this string is built.
const std::string kBuildHelp = std::string("the plug-in build to run: ") + kNubeskoBuildNames;

} // namespace

// A row gives the option's name, its value's name, the help text and the action. A null value name
// marks an option that takes no value, and setFlag or another action that ignores its value goes
// with it.
const std::vector<Option>& Options::table()
{
    // Built on the first call and shared by later ones. --private-tmp and --shared-tmp write the
    // same field, so if both are given the one applied last decides.
    static const std::vector<Option> rows = {
        { "build", "BUILD", kBuildHelp.c_str(), setBuild },
        { "library", "FILE", "the plug-in library; a FILE without a slash is the one in the working directory (default: the build's "
          "Nubesko library, libnubesko-BUILD.so, in plugins/ of a build tree or lib/nubesko/plugins/ of an installed one)",
          setText<&Options::library> },
        { "name", "NAME",
          "the name the plug-in goes by: its data directory local/plugins/NAME, its configuration file "
          "setup/plg_idle_NAME.cfg, the name the framework messages carry (default: what the plug-in's setting-info "
          "object answers to settingName())",
          setPluginName },
        { "info", nullptr, "print what the plug-in answers and exit", setFlag<&Options::info, true> },
        { "script", "FILE",
          "run the commands of FILE (- for standard input) on a virtual clock instead of opening the window",
          setText<&Options::script> },
        { "home", "DIR",
          "the phone's home: configuration in DIR/setup, data in DIR/local (default: a fresh temporary "
          "directory, removed at exit)",
          setText<&Options::home> },
        { "keep-home", nullptr, "do not remove the temporary home at exit", setFlag<&Options::keepHome, true> },
        { "screen", "WxH", "the screen's size (default: the build's, 240x320 or 320x240)", setScreen },
        { "wallpaper", "FILE", "a PNG or JPEG wallpaper (default: a built-in picture)", setText<&Options::wallpaper> },
        { "lang", "FILE", "a language file for the settings screen's texts", setText<&Options::language> },
        { "no-launcher-channel", nullptr, "do not register the system channel /AM/Launcher",
          setFlag<&Options::launcherChannel, false> },
        { "no-system-channel", nullptr, "do not register the system channel EZX/System",
          setFlag<&Options::systemChannel, false> },
        { "private-tmp", nullptr,
          "run with a /tmp of its own (the default), so that the plug-in's status file /tmp/zNubesko and every other "
          "file in /tmp are this run's alone, while the files named on the command line and those the script writes "
          "still mean the machine's (where no such /tmp can be had, wait for this user's other such runs to end "
          "instead)",
          setFlag<&Options::privateTmp, true> },
        { "shared-tmp", nullptr,
          "run in the machine's /tmp: the plug-in's status file /tmp/zNubesko is shared with every other emulator "
          "and plug-in on the machine (another one resets and overwrites it), and another user's link, FIFO or file "
          "there keeps it from being written",
          setFlag<&Options::privateTmp, false> },
        { "watch", nullptr,
          "reload the plug-in whenever its library file is replaced (a rebuild): the plug-in out, the library "
          "unloaded, the new file checked and loaded, the plug-in started again; the home, the clock and the "
          "transcript stay, and a build that does not load leaves one line and the emulator running",
          setFlag<&Options::watch, true> },
        { "real-time-commands", nullptr,
          "the plug-in's shell commands (the time stamp's date, the download) see the real time; by default they "
          "see the emulator's clock: the time at start plus the time the clock has moved",
          setFlag<&Options::realTimeCommands, true> },
        { "settle-jobs", nullptr,
          "advance first waits, as settle does (up to 10s), until what the plug-in's shell commands left running in "
          "the background has ended, so that the clock never runs ahead of a job an earlier moment started (a "
          "download's time stamp is then the moment's that started it)",
          setFlag<&Options::settleJobs, true> },
        { "zoom", "N", "the window's scale, 1 to 4 (default: the largest whose window, panel included, fits the "
          "desktop's usable area); + and - change it in the window, never past the desktop", setZoom },
        { "panel", "shown|hidden",
          "the side panel beside the phone this time (default: as the last window left it, shown at first; Tab "
          "switches it)", setPanel },
        { "renderer", "NAME",
          "what draws the window: software (default: SDL's own, no GL stack loaded) or accelerated (the GPU's, "
          "through GL)", setRenderer },
        { "skin", "FILE",
          "a phone drawn around the screen, its keys clickable: a text file naming a picture and the keys' "
          "rectangles (default: the built-in phone for the screen's size)",
          setSkin },
        { "no-skin", nullptr, "the screen alone in the window", setNoSkin },
        { "depth", "BITS", "the display's bits per pixel: 32 (default) or 16, what an RGB565 panel shows", setDepth },
        { "speed", "N",
          "the window's clock runs N times faster than real time (1 to 86400); with --script, the recording "
          "plays the virtual clock N times faster",
          setSpeed },
        { "record", "FILE", "record what the screen shows, in the window or a script, as an animated GIF", setRecord },
        { "record-script", "FILE",
          "in the window, record the user's keys, clicks and commands as a script (each preceded by the virtual time "
          "gone by as advance), written to FILE when the window closes; --script FILE plays it back",
          setRecordScript },
        { "screenshot-dir", "DIR",
          "where the window's screenshots go (F12, the panel's, the window's screenshot command without a file; "
          "default: the working directory)",
          setScreenshotDir },
        { "phone-clock", "MHZ",
          "the phone's clock for the instructions counted on the armel build under qemu-arm: each plug-in call's "
          "time on the phone is its instructions times the cycles per instruction over this clock (default 312)",
          setPhoneClock },
        { "phone-cpi", "CYCLES", "the cycles an instruction takes on the phone, on average (default 1.5)", setPhoneCpi },
        { "verbose", nullptr, "the window prints its key map at start; every plug-in call's cost (its budget) is said on "
                              "one line",
          setFlag<&Options::verbose, true> },
        { "help", nullptr, "print this manual and exit", setFlag<&Options::help, true> },
        { "version", nullptr, "print the version and exit", setFlag<&Options::version, true> },
    };
    return rows;
}

// --build stands outside the brackets because parse() refuses a run without it, help and version
// excepted.
std::string Options::synopsis()
{
    return "nubesko-emu --build BUILD [OPTION]...";
}

std::string Options::describeOptions()
{
    return CommandLine::describe(table());
}

bool Options::parse(const std::vector<std::string>& arguments, std::string* error)
{
    // No positional arguments are accepted, hence the null pointer where a list to collect them
    // would go.
    if (!CommandLine::parse(arguments, table(), CommandLine::Positionals::None, *this, nullptr, error))
        return false;
    // Lets --help and --version work without --build. The build may then be empty and the screen
    // size 0, so a caller has to deal with these two flags before using either.
    if (help || version)
        return true;
    if (build.empty()) {
        *error = std::string("missing --build (") + kNubeskoBuildNames + ")";
        return false;
    }
    // Zero can only mean that --screen was not given, since setScreen() accepts nothing below 16
    // and sets both sides together; testing the width is enough. Running after all options are
    // read makes the order of --screen and --build irrelevant. The result needs no test, as
    // setBuild() has already found the build.
    if (screenWidth == 0)
        defaultScreenSize(build, &screenWidth, &screenHeight);
    return true;
}

bool defaultScreenSize(const std::string& build, int* width, int* height)
{
    const NubeskoBuild* row = nubeskoBuild(build.c_str());
    // An unknown build leaves both outputs as they were.
    if (!row)
        return false;
    *width = row->screenWidth;
    *height = row->screenHeight;
    return true;
}
