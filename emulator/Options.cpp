/*
 * Turns the command line into the fields of Options and supplies the usage text. parse() walks the
 * arguments once, left to right, and stops at the first mistake with one line in *error; the
 * checks that need the whole line, for the build and the screen size, come after the loop. Fields
 * keep what they got before a failure, so they count only after true, and after --help only the
 * help flag does.
 */
#include "Options.h"

#include <stdlib.h>

namespace {

// A new build has to be added here and in usage(), and its name decides the default screen through
// the "gen2-" prefix.
const char* const kBuilds[] = { "gen1", "gen2-r1", "gen2-r2", "gen3-y75", "gen3-y90" };

bool isKnownBuild(const std::string& build)
{
    for (const char* known : kBuilds) {
        if (build == known)
            return true;
    }
    return false;
}

// "WxH" with both sides between 16 and 4096 pixels: enough for any phone, small enough that a
// typo cannot ask for a gigabyte framebuffer.
bool parseScreenSize(const std::string& text, int* width, int* height)
{
    std::string::size_type x = text.find('x');
    // Refuses "240", "x320" and "240x". A second x, as in "240x320x2", is left to side(), where
    // "320x2" is not all digits.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    auto side = [](const std::string& digits, int* into) {
        // Digits alone shut out signs and blanks, and a limit of four keeps atoi() from
        // overflowing: "9999" reaches the range check and fails there, "0240" is 240.
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int value = atoi(digits.c_str());
        if (value < 16 || value > 4096)
            return false;
        *into = value;
        return true;
    };
    // For "240x8" the width is already stored when the height is refused, so the caller must give
    // up on false.
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

} // namespace

const char* Options::usage()
{
    return "usage: nubesko-emu --build BUILD [OPTIONS]\n"
           "  --build BUILD            gen1, gen2-r1, gen2-r2, gen3-y75 or gen3-y90\n"
           "  --library FILE           the plug-in library (default: the build's, beside the emulator)\n"
           "  --info                   print what the plug-in answers and exit\n"
           "  --script FILE            run the commands of FILE (- for standard input) on a virtual clock\n"
           "                           instead of opening the window\n"
           "  --home DIR               the phone's home: configuration in DIR/setup, data in DIR/local\n"
           "                           (default: a fresh temporary directory, removed at exit)\n"
           "  --keep-home              do not remove the temporary home at exit\n"
           "  --screen WxH             screen size (default 240x320, 320x240 for the gen2 builds)\n"
           "  --wallpaper FILE         a PNG or JPEG wallpaper (default: a built-in picture)\n"
           "  --lang FILE              a language file for the settings screen's texts\n"
           "  --no-launcher-channel    do not register the system channel /AM/Launcher\n"
           "  --no-system-channel      do not register the system channel EZX/System\n";
}

bool Options::parse(const std::vector<std::string>& arguments, std::string* error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next word whatever it looks like, so "-" works for --script. Advancing i makes
        // the loop skip that word, while `argument` still refers to the option for the messages.
        auto value = [&](std::string* into) {
            if (i + 1 >= arguments.size()) {
                *error = "option " + argument + " needs a value";
                return false;
            }
            *into = arguments[++i];
            if (into->empty()) {
                *error = "option " + argument + " needs a non-empty value";
                return false;
            }
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            // Ends the parse at once, so --help needs no --build and what follows it is not
            // examined; a mistake before it is still reported.
            help = true;
            return true;
        } else if (argument == "--build") {
            if (!value(&build))
                return false;
        } else if (argument == "--library") {
            if (!value(&library))
                return false;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "--script") {
            if (!value(&script))
                return false;
        } else if (argument == "--home") {
            if (!value(&home))
                return false;
        } else if (argument == "--keep-home") {
            keepHome = true;
        } else if (argument == "--screen") {
            std::string size;
            if (!value(&size))
                return false;
            if (!parseScreenSize(size, &screenWidth, &screenHeight)) {
                *error = "--screen " + size + ": expected WIDTHxHEIGHT, each side 16 to 4096 pixels";
                return false;
            }
        } else if (argument == "--wallpaper") {
            if (!value(&wallpaper))
                return false;
        } else if (argument == "--lang") {
            if (!value(&language))
                return false;
        } else if (argument == "--no-launcher-channel") {
            launcherChannel = false;
        } else if (argument == "--no-system-channel") {
            systemChannel = false;
        } else {
            *error = "unknown argument " + argument;
            return false;
        }
    }
    if (build.empty()) {
        *error = "missing --build";
        return false;
    }
    if (!isKnownBuild(build)) {
        *error = "unknown build " + build;
        return false;
    }
    // Zero can only mean that --screen was not given, since a parsed side is at least 16.
    if (screenWidth == 0)
        defaultScreenSize(build, &screenWidth, &screenHeight);
    return true;
}

void defaultScreenSize(const std::string& build, int* width, int* height)
{
    // "gen2-r1" matches on its first five characters and gives 320x240; "gen1" has only four to
    // compare, so it differs and gives 240x320.
    bool landscape = build.compare(0, 5, "gen2-") == 0;
    *width = landscape ? 320 : 240;
    *height = landscape ? 240 : 320;
}
