#ifndef NUBESKO_EMU_SCRIPTRUNNER_H
#define NUBESKO_EMU_SCRIPTRUNNER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HomeScreen;

// The script mode: runs a file of commands against the emulator on the virtual clock.
//
// One command runs per idle pass of the innermost event loop (the loop's idle handler), so
// everything a command set off (posted paints, QCop messages) is delivered before the next
// one runs. A command that opens a modal screen (`settings`, `key menu`) does not return until
// that screen closes; meanwhile the screen's nested loop calls the same idle handler, so the
// following lines run inside it and are what closes it. The runner's position is therefore
// advanced before a command runs, never after.
//
// Every command says what it did on standard output. An unknown command, a wrong argument or a
// failed expectation prints "FILE:LINE: message" on standard error and ends every loop with
// status 1; the end of the script ends them with status 0.
class ScriptRunner
{
public:
    ScriptRunner(HomeScreen& home, const std::string& name);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Reads the script (`-`: standard input) and checks every line's command and arguments
    // before anything runs; each problem is printed as FILE:LINE: message.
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
    // Runs one command line now, as a script's line would run, from a front end other than
    // the script (the shell control, a window's panel): checked as a script's line is, then
    // run; a mistake or a failed expectation returns false with *error set (and is said on
    // standard error), and the run goes on. `quit` ends the run. A blank or comment line does
    // nothing. Call it from the loop's idle handler only, never inside another command.
    bool runCommandLine(const std::string& text, std::string* error);
    // The command table as the manual shows it: one entry per command, its usage and what it does.
    static std::string describeCommands();

    struct Line
    {
        int number { 0 };
        std::vector<std::string> words;   // the command, then its arguments
    };

private:
    struct StandardInput;
    struct Message
    {
        std::string channel;
        std::string msg;
        std::string hex;
    };
    struct Command;
    static const Command* command(const std::string& name);
    static const Command kCommands[];

    // A line of text as a command: false with *error set for a mistake; *blank for a blank
    // or comment line.
    static bool parseLine(const std::string& raw, int number, Line* line, bool* blank, std::string* error);
    // Standard input's script runs as its lines arrive: reads what is there, checks each
    // complete line and queues it.
    void readInput();
    void runNext();
    bool run(const Line& line);
    bool fail(const Line& line, const std::string& message);
    void finish(int code);

    bool advance(const Line& line);
    bool qcop(const Line& line);
    bool waitFile(const Line& line);
    bool expectFile(const Line& line);
    bool screenshot(const Line& line);
    bool expectScreenshot(const Line& line);
    bool wallpaper(const Line& line);
    bool lcd(const Line& line);
    bool key(const Line& line);
    bool settings(const Line& line);
    bool suspend(const Line& line);
    bool resume(const Line& line);
    bool focus(const Line& line);
    bool editMode(const Line& line);
    bool move(const Line& line);
    bool language(const Line& line);
    bool expectMessage(const Line& line);
    bool expectNoMessage(const Line& line);
    bool expectPlugin(const Line& line);
    bool reload(const Line& line);
    bool quit(const Line& line);

    HomeScreen& m_home;
    std::string m_name;
    std::vector<Line> m_lines;
    size_t m_next { 0 };
    bool m_finished { false };
    int m_exitCode { 0 };
    // Messages the framework received since the last expect-message that matched.
    std::vector<Message> m_messages;
    // runCommandLine's: a failure is told to the caller instead of ending the run.
    bool m_control { false };
    std::string m_controlError;
    std::unique_ptr<StandardInput> m_input;
};

#endif
