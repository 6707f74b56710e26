#ifndef NUBESKO_EMU_SCRIPTPARSER_H
#define NUBESKO_EMU_SCRIPTPARSER_H

#include "framework/QCopArguments.h"

#include <string>
#include <vector>

struct PhoneKey;

// The script language: a line of text becomes one checked command with its arguments, or an
// error text. Everything that can be known before a command runs is checked here (the
// command, the count of its arguments, each argument's form, that the directory of a file the
// command writes is there), so that a mistake on a late line of a script does not cost a run
// and a front end that runs one line (the window, shell control) reports it before anything
// happens. Whether an input file can be read is left to the command: an earlier one may make it.
namespace ScriptParser {

enum class Kind {
    Advance,
    Qcop,
    WaitFile,
    ExpectFile,
    Screenshot,
    ExpectScreenshot,
    Wallpaper,
    Lcd,
    Key,
    Settings,
    Suspend,
    Resume,
    Focus,
    EditMode,
    Move,
    Language,
    ExpectMessage,
    ExpectNoMessage,
    ExpectPlugin,
    Reload,
    Quit,
};

// One checked command. `words` is the line as split (the command's name first); the fields
// below hold what its arguments mean, where the command has such an argument.
struct Command
{
    Kind kind { Kind::Quit };
    std::vector<std::string> words;
    long long durationMs { 0 };       // advance: how far; wait-file: the timeout
    bool on { false };                // lcd on (not dim), focus on, edit-mode on, expect-plugin live
    bool off { false };               // lcd off
    const PhoneKey* key { nullptr };  // key
    int x { 0 };                      // move
    int y { 0 };
    int tolerance { 0 };              // expect-screenshot
    std::string path;                 // the file a command reads, writes or waits for; empty for language -
    std::string text;                 // expect-file's TEXT
    bool contains { false };          // expect-file --contains
    std::string channel;              // qcop, expect-message, expect-no-message
    std::string message;              // qcop, expect-message; expect-no-message's, empty for any
    bool withData { false };          // expect-message HEX
    QByteArray data;                  // qcop's data, expect-message's payload
};

// wait-file's timeout when none is given, and the longest one.
constexpr long long kDefaultWaitMs = 10000;
constexpr long long kMaxWaitMs = 300000;

// "90m", "30s", "2h", "500ms", or several of them in a row ("1h30m"); at most ten years.
bool parseDuration(const std::string& text, long long* ms);

// Whether the line holds nothing to run (blank, or a `#` comment).
bool isBlank(const std::string& line);
// Splits and checks one line; on failure `error` says what is wrong, as a script reports it
// after "FILE:LINE: ".
bool parse(const std::string& line, Command* command, std::string* error);
// Checks words already split (the command's name first).
bool parseWords(const std::vector<std::string>& words, Command* command, std::string* error);

// The command table as the manual shows it: one entry per command, its usage and what it does.
std::string describeCommands();
// Each command's name and usage, in the table's order.
struct Usage
{
    const char* name;
    const char* usage;
};
std::vector<Usage> usages();

} // namespace ScriptParser

#endif
