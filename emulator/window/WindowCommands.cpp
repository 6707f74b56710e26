/*
 * Defines the window's commands as a table of rows, each joining a name, an argument count and
 * help text to an optional check and a run function. A check turns the words into fields of a
 * Command (number, on or path) and refuses bad ones with a message. The run function then reads
 * those fields, calls the WindowSession and hands back a CommandResult. Checks never touch the
 * session, which is why the same rows can also be registered without one.
 */
#include "window/WindowCommands.h"

#include "commands/CommandArguments.h"
#include "commands/CommandRegistry.h"
#include "window/WindowSession.h"
#include "window/WindowSettings.h"

#include <Integers.h>

namespace {

// A default-built result stands for success; failures are built in outcome().
CommandResult ok()
{
    return CommandResult {};
}

// `error` is used only when `done` is false, so whatever a successful call left in it is dropped.
CommandResult outcome(bool done, const std::string& error)
{
    return done ? ok() : CommandResult { false, error };
}

// The checks: each fills a command from its words.

bool checkSpeed(const CommandWords& arguments, Command* command, std::string* error)
{
    // The checks read arguments[0] without testing the count, so a row that names one must ask for
    // at least one argument, as those below do with 1, 1. The upper limit comes from the constant,
    // but the row's help text spells it out and has to be changed along with it.
    if (parseInteger(arguments[0], 1, WindowSettings::kMaxSpeed, &command->number))
        return true;
    *error = "'" + arguments[0] + "' is not a speed from 1 to " + std::to_string(WindowSettings::kMaxSpeed);
    return false;
}

bool checkZoom(const CommandWords& arguments, Command* command, std::string* error)
{
    // The range comes from the constants while the message and the row's help say 1 to 4 in words,
    // so a new limit means editing all three places.
    if (parseInteger(arguments[0], WindowSettings::kMinZoom, WindowSettings::kMaxZoom, &command->number))
        return true;
    *error = "'" + arguments[0] + "' is not a zoom from 1 to 4";
    return false;
}

bool checkPanel(const CommandWords& arguments, Command* command, std::string* error)
{
    // One comparison settles both words: "on" gives true, and "off" leaves false and passes the
    // next test. Any other word leaves false too, but is refused.
    command->on = arguments[0] == "on";
    if (command->on || arguments[0] == "off")
        return true;
    // As the count of its arguments is named: the usage shows both words.
    *error = "wrong number of arguments; usage: panel on|off";
    return false;
}

// Serves `log export` as well as `screenshot --window`. The file is checked under the path
// pathOf() made, which is also the one the run function uses, rather than under the word as typed.
bool checkWindowShot(const CommandWords& arguments, Command* command, std::string* error)
{
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    return CommandArguments::checkOutputFile(command->path, error);
}

// Shared by `record` and `record-script`. The word "stop" goes into command->path as it is,
// without pathOf(), and the session receives it through the same parameter as a file name. Nothing
// is refused here, so `error` is unnamed, and trouble with the file can only be reported when the
// command runs.
bool checkRecord(const CommandWords& arguments, Command* command, std::string*)
{
    if (arguments[0] != "stop")
        command->path = CommandArguments::pathOf(*command, arguments[0]);
    else
        command->path = arguments[0];
    return true;
}

// The functions the rows run.

CommandResult runNext(WindowSession& session, const Command&)
{
    // The jump hands nothing back, so the command counts as done whatever the clock did.
    session.jumpToNextTimer();
    return ok();
}

CommandResult runSpeed(WindowSession& session, const Command& command)
{
    // checkSpeed has already limited the number, and there is no failure to pass on.
    session.setSpeed(command.number);
    return ok();
}

CommandResult runZoom(WindowSession& session, const Command& command)
{
    std::string error;
    // A zoom inside the range can still be turned down by the session, whose reason then becomes
    // the command's error.
    const bool done = session.setZoom(command.number, &error);
    return outcome(done, error);
}

CommandResult runPanel(WindowSession& session, const Command& command)
{
    std::string error;
    const bool done = session.setPanelShown(command.on, &error);
    return outcome(done, error);
}

CommandResult runNumberedShot(WindowSession& session, const Command&)
{
    std::string error;
    const bool done = session.screenshot(&error);
    return outcome(done, error);
}

CommandResult runWindowShot(WindowSession& session, const Command& command)
{
    std::string error;
    const bool done = session.windowScreenshot(command.path, &error);
    return outcome(done, error);
}

CommandResult runRecord(WindowSession& session, const Command& command)
{
    std::string error;
    const bool done = session.record(command.path, &error);
    return outcome(done, error);
}

CommandResult runRecordScript(WindowSession& session, const Command& command)
{
    std::string error;
    const bool done = session.recordScript(command.path, &error);
    return outcome(done, error);
}

CommandResult runDiagnostics(WindowSession& session, const Command& command)
{
    session.setDiagnostics(command.on);
    return ok();
}

// Leaves the choice in command->on, where runDiagnostics picks it up.
bool checkDiagnostics(const CommandWords& arguments, Command* command, std::string* error)
{
    return CommandArguments::parseOnOff("diagnostics", "on", "off", arguments[0], command, error);
}

CommandResult runLogClear(WindowSession& session, const Command&)
{
    std::string error;
    const bool done = session.clearLog(&error);
    return outcome(done, error);
}

CommandResult runLogExport(WindowSession& session, const Command& command)
{
    // checkWindowShot has already resolved and checked this path; a failure in the writing itself
    // comes back through `error`.
    std::string error;
    const bool done = session.exportLog(command.path, &error);
    return outcome(done, error);
}

// The window's commands. Adding one is one row here and the function it runs above; the
// manual (--help) and the READMEs' tables are made from these rows.
const CommandRow<WindowSession> kRows[] = {
    { "next", 0, 0, "next", "the clock jumps to the next timer's deadline (the F5 key)", nullptr, runNext },
    { "speed", 1, 1, "speed N", "the clock runs N times faster than real time (1 to 86400)", checkSpeed, runSpeed },
    { "zoom", 1, 1, "zoom N", "the window's scale, 1 to 4", checkZoom, runZoom },
    { "panel", 1, 1, "panel on|off", "the side panel shown or hidden (remembered)", checkPanel, runPanel },
    { "screenshot", 0, 0, "screenshot",
      "the screen as NAME-BUILD-NNN.png, NAME the plug-in's name in lower case (nubesko-gen1-001.png), in the current directory or --screenshot-dir (the F12 key)", nullptr,
      runNumberedShot },
    { "screenshot --window", 1, 1, "screenshot --window FILE", "the whole window as PNG, the panel included",
      checkWindowShot, runWindowShot },
    { "record", 1, 1, "record FILE|stop", "start recording the screen as an animated GIF, or end the recording",
      checkRecord, runRecord },
    { "record-script", 1, 1, "record-script FILE|stop",
      "record the user's keys, clicks and commands from now on as a script, each after an advance by the virtual "
      "time gone by (what came before is one advance from the start), or end the recording and write FILE; "
      "--script FILE plays it back, its screenshots written by name in its working directory",
      checkRecord, runRecordScript },
    { "diagnostics", 1, 1, "diagnostics on|off",
      "paint diagnostics in the window: each repainted area flashes over the phone, the plug-in's rectangle is "
      "outlined, paints are counted and the pixel under the mouse is shown in the display's depth (screenshots "
      "stay what the phone shows)",
      checkDiagnostics, runDiagnostics },
    { "log clear", 0, 0, "log clear", "empty the panel's log", nullptr, runLogClear },
    { "log export", 1, 1, "log export FILE",
      "write the panel's log to FILE as text, each line with its virtual time and its source (stdout, stderr, warning)",
      checkWindowShot, runLogExport },
};

} // namespace

void WindowCommands::add(CommandRegistry& registry, WindowSession& session)
{
    // Only the session's address is handed over, so the session has to outlive any run of these
    // commands.
    registry.add(CommandReach::Window, kRows, &session);
}

void WindowCommands::describe(CommandRegistry& registry)
{
    // The cast gives the null pointer the session type of the rows, which a bare nullptr does not
    // carry. The run functions take the session by reference, so no row registered this way may be
    // run.
    registry.add(CommandReach::Window, kRows, static_cast<WindowSession*>(nullptr));
}
