#ifndef NUBESKO_EMU_OPTIONS_H
#define NUBESKO_EMU_OPTIONS_H

#include <string>
#include <vector>

// The emulator's command line. parse() reports a user's mistake in one line naming the
// argument; the caller prints it and exits with status 2.
struct Options
{
    std::string build;
    std::string library;        // empty: the build's library beside the emulator
    bool info { false };        // print what the plug-in answers and exit
    bool help { false };        // print the usage and exit

    std::string script;         // empty: the window; "-": standard input
    std::string home;           // empty: a fresh temporary directory
    bool keepHome { false };    // leave a temporary home in place at exit
    int screenWidth { 0 };      // 0: the build's screen size
    int screenHeight { 0 };
    std::string wallpaper;      // empty: the built-in picture
    std::string language;       // a language file for QApplication::translate
    bool launcherChannel { true };
    bool systemChannel { true };

    bool parse(const std::vector<std::string>& arguments, std::string* error);
    static const char* usage();
};

// The phone's screen for a build: 320 × 240 for the generation-2 builds, 240 × 320 otherwise.
void defaultScreenSize(const std::string& build, int* width, int* height);

#endif
