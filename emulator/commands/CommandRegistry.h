#ifndef NUBESKO_EMU_COMMANDREGISTRY_H
#define NUBESKO_EMU_COMMANDREGISTRY_H

#include <qcstring.h>

#include <functional>
#include <string>
#include <vector>

struct PhoneKey;

struct CommandResult
{
    bool ok { true };
    std::string error;   // what went wrong, as a script reports it after "FILE:LINE: "
};

// One checked command line. `words` is the line as split (the command's name first); the
// fields below hold what its arguments mean, where the command has such an argument: a row's
// check fills them, its function reads them.
struct Command
{
    std::vector<std::string> words;
    long long durationMs { 0 };       // advance: how far; wait-file: the timeout
    bool on { false };                // lcd on (not dim), focus on, edit-mode on, expect-plugin live, panel on
    bool off { false };               // lcd off
    const PhoneKey* key { nullptr };  // key
    int x { 0 };                      // move
    int y { 0 };
    int number { 0 };                 // a whole number: speed, zoom
    int tolerance { 0 };              // expect-screenshot
    std::string path;                 // the file a command reads, writes or waits for; empty for language -
    std::string text;                 // expect-file's TEXT
    bool contains { false };          // expect-file --contains
    std::string channel;              // qcop, expect-message, expect-no-message
    std::string message;              // qcop, expect-message; expect-no-message's, empty for any
    bool withData { false };          // expect-message HEX
    QByteArray data;                  // qcop's data, expect-message's payload
    double amount { 0 };              // expect-budget's and expect-heap's limit: ms, instructions or bytes
    bool counted { false };           // expect-budget: the limit counts instructions, not milliseconds
    long long moment { 0 };           // clock: the wall-clock second to set
    // The files the emulator itself reads or writes for this line (not those it waits for or
    // expects, which may be the plug-in's), as written: kept in view of a private /tmp.
    std::vector<std::string> files;
    // Where the line's relative paths start (a shell's working directory); empty: the emulator's
    // own. Set before the check runs, which takes its paths through CommandArguments::pathOf().
    std::string directory;
    // The registry's row that runs it.
    size_t row { 0 };
};

using CommandWords = std::vector<std::string>;
// Checks a command's arguments (the words after its name; their count is already within the
// row's bounds) and fills in what they mean; false with *error set to what is wrong.
using CommandCheck = bool (*)(const CommandWords& arguments, Command* command, std::string* error);

// Where a command is offered, as the manual groups them.
enum class CommandReach {
    Everywhere,   // every front end: script, window, side panel, shell control
    Window,       // the window's own (its clock, zoom, panel, screenshots of the window, recording)
};

// One command: everything about it in one place, beside the function that runs it. `Context`
// is what that function works on (the home screen's commands, the window's session); a
// registry made only to describe or check its commands (the manual's, the tests') has none.
template <class Context>
struct CommandRow
{
    // One word, or two where a second word chooses a form of its own ("screenshot --window").
    const char* name;
    int minArguments;
    int maxArguments;   // -1: any number
    const char* usage;
    const char* help;   // for the manual and the READMEs' tables
    CommandCheck check; // null: the command takes nothing but its count of arguments
    CommandResult (*run)(Context& context, const Command& command);
};

// The emulator's commands, one registry for every front end: the script's lines, the window's
// keys and side panel and the shell control all run command lines through it ("advance 10m",
// "lcd dim", "qcop EZX/System LCDOn"), so that nothing one front end does is out of reach of
// another. A room adds its rows once, when its object is made; `--help` and the READMEs' tables
// are written from the same rows.
//
// Rows of one name are forms of one command told apart by their count of arguments (the
// window's `screenshot` without a file beside everyone's `screenshot FILE`): a line runs the
// first form whose count fits, and a count that fits none is named by the first form's usage. A
// two-word form ("screenshot --window") is tried before the forms of its first word alone.
//
// A command runs inside whatever event loop calls it: one that opens a modal screen (`settings`,
// `key menu`) returns only once that screen has closed, while its nested loop goes on calling
// the front ends, which may run further commands meanwhile; the observers below are called
// around each, nested ones included.
class CommandRegistry
{
public:
    using Run = std::function<CommandResult(const Command& command)>;

    CommandRegistry() = default;
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    template <class Context, size_t N>
    void add(CommandReach reach, const CommandRow<Context> (&rows)[N], Context* context)
    {
        for (const CommandRow<Context>& row : rows) {
            Run run;
            if (context) {
                auto function = row.run;
                run = [context, function](const Command& command) { return function(*context, command); };
            }
            addEntry(Entry { row.name, row.minArguments, row.maxArguments, row.usage, row.help, row.check, reach,
                             std::move(run) });
        }
    }

    // Splits and checks one line; on failure `error` says what is wrong, as a script reports it
    // after "FILE:LINE: ". Relative paths in it are taken from `directory` when it is not empty.
    bool parse(const std::string& line, Command* command, std::string* error,
               const std::string& directory = std::string()) const;
    // Checks words already split (the command's name first).
    bool parseWords(const CommandWords& words, Command* command, std::string* error,
                    const std::string& directory = std::string()) const;

    // Parses and runs one line; a line that does not parse runs nothing.
    CommandResult run(const std::string& line, const std::string& directory = std::string());
    CommandResult run(const Command& command);

    // Called before and after each command runs (the window holds its display back meanwhile
    // and shows the new state after).
    void setObservers(std::function<void()> before, std::function<void()> after);

    // Work done while a command waits in real time (wait-file): the shell control answers the
    // commands that come meanwhile, which then run inside the waiting one, as they would inside
    // a modal screen's loop. Empty: none.
    void setWhileWaiting(std::function<void()> work) { m_whileWaiting = std::move(work); }
    // Called by a waiting command on each wake-up.
    void serveWhileWaiting();

    // The commands of one reach as the manual shows them, one entry each.
    std::string describe(CommandReach reach) const;
    // The same as a Markdown table ("| command | what it does |"), as the READMEs hold it.
    std::string markdownTable(CommandReach reach) const;
    // The usage of the row that runs a parsed command.
    const char* usageOf(const Command& command) const { return m_entries.at(command.row).usage; }
    // Each row's name, in the order added.
    std::vector<std::string> names(CommandReach reach) const;

    // Whether the line holds nothing to run (blank, or a `#` comment).
    static bool isBlank(const std::string& line);

private:
    struct Entry
    {
        std::string name;
        int minArguments;
        int maxArguments;
        const char* usage;
        const char* help;
        CommandCheck check;
        CommandReach reach;
        Run run;
    };
    void addEntry(Entry entry);

    std::vector<Entry> m_entries;
    std::function<void()> m_before;
    std::function<void()> m_after;
    std::function<void()> m_whileWaiting;
};

#endif
