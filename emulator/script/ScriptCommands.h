#ifndef NUBESKO_EMU_SCRIPTCOMMANDS_H
#define NUBESKO_EMU_SCRIPTCOMMANDS_H

#include "script/ScriptParser.h"

#include <functional>
#include <string>
#include <vector>

class HomeScreen;

struct CommandResult
{
    bool ok { true };
    std::string error;   // what went wrong, as a script reports it after "FILE:LINE: "
};

// The emulator's commands, one table for every front end: a script's lines, the window's keys,
// a side panel and shell control all run the same commands by their script text ("advance
// 10m", "lcd dim", "qcop EZX/System LCDOn"), so that nothing one front end does is out of
// reach of another. Every command says what it did on standard output (say()).
//
// A command runs inside whatever event loop calls it: one that opens a modal screen
// (`settings`, `key menu`) returns only once that screen has closed, while its nested loop
// goes on calling the front end. The table keeps the messages the framework received since
// the last expect-message that matched, from its construction on; for that it takes the home
// screen's message observer, so there is one table per home screen, which every front end of
// the run shares.
class ScriptCommands
{
public:
    explicit ScriptCommands(HomeScreen& home);
    ~ScriptCommands();
    ScriptCommands(const ScriptCommands&) = delete;
    ScriptCommands& operator=(const ScriptCommands&) = delete;

    // Parses and runs one line; a line that does not parse runs nothing.
    CommandResult run(const std::string& line);
    CommandResult run(const ScriptParser::Command& command);

    // What `quit` does besides saying so; by default it ends every running loop with status 0.
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }

private:
    struct Message
    {
        std::string channel;
        std::string msg;
        std::string hex;
    };
    using Command = ScriptParser::Command;

    CommandResult advance(const Command& command);
    CommandResult qcop(const Command& command);
    CommandResult waitFile(const Command& command);
    CommandResult expectFile(const Command& command);
    CommandResult screenshot(const Command& command);
    CommandResult expectScreenshot(const Command& command);
    CommandResult wallpaper(const Command& command);
    CommandResult lcd(const Command& command);
    CommandResult key(const Command& command);
    CommandResult settings(const Command& command);
    CommandResult suspend(const Command& command);
    CommandResult resume(const Command& command);
    CommandResult focus(const Command& command);
    CommandResult editMode(const Command& command);
    CommandResult move(const Command& command);
    CommandResult language(const Command& command);
    CommandResult expectMessage(const Command& command);
    CommandResult expectNoMessage(const Command& command);
    CommandResult expectPlugin(const Command& command);
    CommandResult reload(const Command& command);
    CommandResult quit(const Command& command);

    HomeScreen& m_home;
    std::function<void()> m_quit;
    std::vector<Message> m_messages;
};

#endif
