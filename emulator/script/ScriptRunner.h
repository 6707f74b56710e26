#ifndef NUBESKO_EMU_SCRIPTRUNNER_H
#define NUBESKO_EMU_SCRIPTRUNNER_H

#include "commands/CommandRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The script mode: runs a file of commands against the emulator on the virtual clock.
//
// One command runs per idle pass of the innermost event loop (the loop's idle handler), so
// everything a command set off (posted paints, QCop messages) is delivered before the next
// one runs. A command that opens a modal screen (`settings`, `key menu`) does not return until
// that screen closes; meanwhile the screen's nested loop calls the same idle handler, so the
// following lines run inside it and are what closes it. The runner's position is therefore
// advanced before a command runs, never after.
//
// The commands are the run's registry's (commands/CommandRegistry.h). An unknown command, a wrong
// argument or a failed expectation prints "FILE:LINE: message" on standard error and ends
// every loop with status 1; the end of the script ends them with status 0.
class ScriptRunner
{
public:
    // Runs its lines through `registry`, which must outlive it.
    ScriptRunner(CommandRegistry& registry, const std::string& name);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Reads the script and checks every line's command and arguments before anything runs;
    // each problem is printed as FILE:LINE: message. Standard input's script (`-`) is read
    // as it comes instead, each line checked when it has arrived and run after the ones
    // before it, so that another program or a person can drive the emulator line by line: a
    // mistake there ends the run as in a file, unless standard input is a terminal, where it
    // is said and the next line is waited for.
    enum class Load { Ok, Unreadable, Invalid };
    Load load();
    // The files that the loaded script's lines have the emulator itself read or write
    // (screenshots, references and what is written beside them, wallpapers, language files),
    // as written; not the files it waits for or expects, which may be the plug-in's own.
    std::vector<std::string> filesNamed() const;
    // Becomes the event loop's idle handler; `beforeEachCommand` (may be empty) is called on
    // each of its passes before the next command runs, as the recording does.
    void install(std::function<void()> beforeEachCommand = nullptr);
    int exitCode() const { return m_exitCode; }
    // Ends the run with `code` (quit: 0), every running loop with it.
    void finish(int code);

private:
    struct Line
    {
        int number { 0 };
        Command command;
    };

    struct StandardInput;
    // Standard input's script runs as its lines arrive: reads what is there, checks each
    // complete line and queues it.
    void readInput();
    void runNext();

    CommandRegistry& m_registry;
    std::string m_name;
    std::vector<Line> m_lines;
    size_t m_next { 0 };
    bool m_finished { false };
    int m_exitCode { 0 };
    std::unique_ptr<StandardInput> m_input;
};

#endif
