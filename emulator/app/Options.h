#ifndef NUBESKO_EMU_OPTIONS_H
#define NUBESKO_EMU_OPTIONS_H

#include "system/CommandLine.h"
#include "window/WindowSettings.h"

#include <string>
#include <vector>

// The emulator's exit statuses (the manual lists them with their meaning).
enum ExitStatus {
    ExitOk = 0,
    ExitFailed = 1,         // a failed script, a library that does not load, no display
    ExitUsage = 2,          // a mistake on the command line or in a file it names
    ExitPluginCrashed = 4,  // a signal stopped the plug-in in a call (PluginCalls.h)
    ExitInterrupted = 130,  // a script ended by Ctrl+C or SIGTERM
};

// The emulator's command line, shared by the launcher and every platform's emulator. parse()
// reports a user's mistake in one line naming the option; the caller prints it and exits with
// ExitUsage.
struct Options
{
    std::string build;
    std::string library;        // empty: the build's library beside the emulator
    std::string pluginName;     // empty: the library's setting-info object's settingName()
    bool info { false };        // print what the plug-in answers and exit
    bool help { false };        // print the manual and exit
    bool version { false };     // print the version and exit
    bool verbose { false };     // the window prints its key map at start

    std::string script;         // empty: the window; "-": standard input
    std::string home;           // empty: a fresh temporary directory
    bool keepHome { false };    // leave a temporary home in place at exit
    int screenWidth { 0 };      // 0: the build's screen size
    int screenHeight { 0 };
    std::string wallpaper;      // empty: the built-in picture
    std::string language;       // a language file for QApplication::translate
    bool launcherChannel { true };
    bool systemChannel { true };
    bool privateTmp { true };   // a /tmp of its own (PrivateTmp.h); false: the machine's
    bool realTimeCommands { false };  // the plug-in's shell commands on the real clock
    bool settleJobs { false };        // advance waits for the plug-in's background jobs first
    bool watch { false };       // reload the plug-in when its library file is replaced
    int phoneMhz { 312 };       // the clock counted instructions are timed at (CallBudget)
    double phoneCpi { 1.5 };    // and the cycles an instruction takes there
    WindowSettings window;      // the window's zoom, skin, depth, speed, recording

    bool parse(const std::vector<std::string>& arguments, std::string* error);

    // The option table: parse() reads it and the manual prints it. An option is one row.
    static const std::vector<CommandLine::Option<Options>>& table();
    // The synopsis line and the options' part of the manual.
    static std::string synopsis();
    static std::string describeOptions();
};

// The phone's screen for a build, from the build table; false for an unknown build.
bool defaultScreenSize(const std::string& build, int* width, int* height);

#endif
