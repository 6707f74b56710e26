#ifndef NUBESKO_EMU_SCRIPTRUNNER_H
#define NUBESKO_EMU_SCRIPTRUNNER_H

#include <functional>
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
    // Runs one command line now, checked as a script's line is, outside any script (the
    // window's panel and keys): false with *error set to its mistake or failure, and the
    // loops go on. Install nothing for it: the runner needs no script to be loaded.
    bool runLine(const std::string& text, std::string* error);
    // The command table as the manual shows it: one entry per command, its usage and what it does.
    static std::string describeCommands();

    struct Line
    {
        int number { 0 };
        std::vector<std::string> words;   // the command, then its arguments
    };

private:
    struct Message
    {
        std::string channel;
        std::string msg;
        std::string hex;
    };
    struct Command;
    static const Command* command(const std::string& name);
    static const Command kCommands[];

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
    bool quit(const Line& line);

    HomeScreen& m_home;
    std::string m_name;
    std::vector<Line> m_lines;
    size_t m_next { 0 };
    bool m_finished { false };
    int m_exitCode { 0 };
    // Set while runLine() runs a command: a failure is handed back there instead of ending
    // the run.
    std::string* m_lineError { nullptr };
    // Messages the framework received since the last expect-message that matched.
    std::vector<Message> m_messages;
};

#endif
