/*
 * Assembles the emulator's manual as one string and returns it; nothing is printed here. Options,
 * commands, key names and the key map are described by the modules that own them, so those
 * sections follow the code, while exit statuses, most variables and the file formats are written
 * out here. emulatorManual() fixes the order of the sections and calls exitStatuses(),
 * environment() and formats() for the local ones. CommandLine::describeEntry() and
 * CommandLine::wrap() lay out the text.
 */
#include "app/Manual.h"

#include "app/Options.h"
#include "commands/CommandRegistry.h"
#include "commands/EmulatorCommands.h"
#include "commands/MeasureCommands.h"
#include "screen/PhoneKeys.h"
#include "system/CommandLine.h"
#include "window/KeyMap.h"
#include "window/WindowCommands.h"
#include "framework/PluginCalls.h"

#include <PrivateTmp.h>
#include <qcopserver.h>

namespace {

// One row of a two-part table: what the user types or sees, and its explanation. Raw pointers are
// enough because the tables hold string literals, which live as long as the program.
struct Entry
{
    const char* name;
    const char* text;
};

// The numbers are text here, so changing a status means changing its row, the assertion in
// exitStatuses() and the constant together. The manual lists the rows in this order. 130 is the
// shell's customary 128 plus 2, the number of SIGINT, and is used for SIGTERM as well.
const Entry kExitStatuses[] = {
    { "0", "done: the script ended or ran quit, the window was closed (or the emulator got Ctrl+C or "
           "SIGTERM in the window)" },
    { "1", "a failed script line or expectation, a plug-in library that does not load or was built for "
           "another platform, no display for the window" },
    { "2", "a mistake on the command line or in a file it names (an unknown option, an unreadable --script, "
           "--wallpaper or --lang file, a --home that cannot be made)" },
    { "4", "the plug-in crashed: a signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, ...) stopped it in a call, "
           "named on one line with the signal and the plug-in's frames (with --watch the emulator says so and runs "
           "on until a new build loads)" },
    { "130", "a script interrupted by Ctrl+C or SIGTERM" },
};

std::string exitStatuses()
{
    std::string text;
    // Stops the build when a status gets another number, since the table would then tell users and
    // scripts the wrong one. It compares the constants alone: the wording of the rows, and a row
    // for a newly added status, have to be looked after by hand.
    static_assert(ExitOk == 0 && ExitFailed == 1 && ExitUsage == 2 && ExitPluginCrashed == 4
                      && ExitInterrupted == 130,
                  "the manual's exit statuses follow ExitStatus");
    // The plug-in call code has a crash constant of its own, so it needs its own check against the
    // 4 in the table.
    static_assert(PluginCalls::kCrashStatus == ExitPluginCrashed, "a crash's status is the manual's");
    for (const Entry& entry : kExitStatuses)
        text += CommandLine::describeEntry(entry.name, entry.text);
    return text;
}

std::string environment()
{
    // Names that the program keeps in constants, such as the QCop socket's, are taken from them,
    // so a renamed variable shows up here at once. The others are spelled out and have to be kept
    // in step by hand.
    return CommandLine::describeEntry("EZX_APP_WRITE_PATH, EZX_LOCAL_PATH",
                                      "set by the emulator to the home and its local/ directory, for the plug-in "
                                      "and the commands it starts")
        + CommandLine::describeEntry(QCopServer::kSocketVariable,
                                     "set by the emulator to its QCop socket, for the processes it starts (the "
                                     "qcop tool reads it)")
        + CommandLine::describeEntry("XDG_RUNTIME_DIR", "where the QCop socket's private directory is made "
                                                        "(default /tmp)")
        + CommandLine::describeEntry("TMPDIR", "where a temporary home is made (default /tmp)")
        + CommandLine::describeEntry(std::string(kTmpIsolationVariable) + "=shared",
                                     "the private /tmp is had by taking turns with the user's other runs instead "
                                     "of by a namespace, as where the kernel gives none")
        + CommandLine::describeEntry(kSharedTmpLockVariable,
                                     "set by a run that holds the turn, so that the programs it starts run in it")
        + CommandLine::describeEntry("DISPLAY, WAYLAND_DISPLAY", "the display for the window")
        + CommandLine::describeEntry("SDL_VIDEODRIVER", "the window system driver SDL uses (x11, wayland, ...)");
}

// The file formats that options name, as a reader writes them. A skin's key names are the
// script's (the line after the script commands lists them).
const Entry kSkinFile[] = {
    { "# TEXT", "a comment line; blank lines are ignored too" },
    { "image FILE", "the phone's picture, PNG or JPEG, relative to the skin file" },
    { "screen L T W H", "where the screen goes on it: left, top, width, height; W and H are the emulator's screen size" },
    { "key NAME L T W H", "a clickable key's rectangle; any key may be left out" },
};

// The doubled backslashes are C++ escapes: \\n in the source reads \n in the manual, and the four
// before "a backslash" read as two, which is what the user writes in the file to get one.
const Entry kLanguageFile[] = {
    { "# TEXT, ; TEXT", "comment lines; blank lines are ignored too" },
    { "[CONTEXT]", "the context (the plug-in's class) that the entries after it belong to" },
    { "SOURCE = TEXT", "the text shown for SOURCE in that context; \\n is a line break, \\t a tab, \\s a blank, "
                       "\\\\ a backslash" },
};

std::string formats()
{
    std::string text = CommandLine::wrap("A skin (--skin FILE) is UTF-8 text, one setting a line; every rectangle lies "
                                         "inside the picture, and a mistake names the file and line:",
                                         2);
    // A blank line before each table: help2man runs a table that follows its paragraph
    // directly into it.
    text += "\n";
    for (const Entry& entry : kSkinFile)
        text += CommandLine::describeEntry(entry.name, entry.text);
    text += "\n" + CommandLine::wrap("A language file (--lang FILE, the script's language) is UTF-8 text of at most "
                                     "1 MiB; a mistake rejects the whole file, naming its line:",
                                     2);
    text += "\n";
    for (const Entry& entry : kLanguageFile)
        text += CommandLine::describeEntry(entry.name, entry.text);
    return text;
}

} // namespace

std::string emulatorManual()
{
    // The registry is local and filled only to be described; no command is run. All three
    // describe() calls must come before the text is put together, because commands.describe() can
    // list only what has been registered, and a module left out here would be missing from the
    // manual without an error.
    CommandRegistry commands;
    EmulatorCommands::describe(commands);
    MeasureCommands::describe(commands);
    WindowCommands::describe(commands);
    // The registry is asked twice, once for the commands that work everywhere and once for those
    // of the window, so a command's reach decides its section. In the budget section the default
    // figures work out like this: 2,080,000 instructions x 1.5 cycles are 3,120,000 cycles, which
    // at 312 MHz take 10 ms. If those defaults change, the text here has to change with them.
    return "Usage: " + Options::synopsis() + "\n"
        + CommandLine::wrap("Run a Nubesko plug-in build in the home-screen emulator: in a window, or driven by "
                            "a script on a virtual clock.",
                            0)
        + "\n"
        + "Options:\n" + Options::describeOptions()
        + "\nScript commands:\n"
        + CommandLine::wrap("One command per line; words are split as a shell does ('...', \"...\", backslash); "
                            "# starts a comment line. Every line is checked before the first one runs.",
                            2)
        + "\n" + commands.describe(CommandReach::Everywhere)
        + CommandLine::describeEntry("key names", phoneKeyNames())
        + "\nWindow commands:\n"
        + CommandLine::wrap("Every script command above and these can be given to a window: in its side panel's "
                            "Command field, by its keys, or from a shell with qcop --run (a relative path in a "
                            "shell's line is taken from the shell's working directory).",
                            2)
        + "\n" + commands.describe(CommandReach::Window)
        + "\nThe budget:\n"
        + CommandLine::wrap("Every call into the plug-in (the entry points, activate and the other operations, a "
                            "timer's slot, a QCop handler, an event filter's paint, the settings screen) is measured: the "
                            "processor time of the emulator's thread, the heap it grew at its peak and what it left "
                            "taken, the descriptors and the child processes it left. --verbose says each on one line, "
                            "the panel's Budget section keeps the last, the worst and the total per kind of call, "
                            "expect-budget and expect-heap check them. On the armel build under qemu-arm with the "
                            "instruction counter (scripts/armel-run --count), each call's instructions are counted too, "
                            "and its time on the phone is taken as instructions x cycles per instruction / clock "
                            "(--phone-cpi, default 1.5; --phone-clock, default 312 MHz), which leaves out the caches' "
                            "and the memory's stalls beyond that average, the flash's and the display's speed, other "
                            "processes and the kernel's work in system calls.",
                            2)
        + "\nWindow keys:\n" + KeyMap::describe()
        + "\nFiles:\n" + formats()
        + "\nExit status:\n" + exitStatuses()
        + "\nEnvironment:\n" + environment()
        + "\nExamples:\n"
        + CommandLine::describeEntry("nubesko-emu --build gen1", "the window")
        + CommandLine::describeEntry("echo 'advance 60m' | nubesko-emu --build=gen1 --script -",
                                     "a script from standard input, no display needed")
        + CommandLine::describeEntry("nubesko-emu --build gen1 --info", "what the plug-in answers");
}
