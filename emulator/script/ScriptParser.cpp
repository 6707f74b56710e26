/*
 * Turns a script line, or words already split, into a checked Command, or into an error text that
 * names the mistake. A line passes from parse, which splits it, to parseWords, which finds the
 * command's row in kSyntax, compares the argument count with the row's bounds and then calls the
 * row's check function. That function reads the arguments into the fields of a Command, which
 * reaches the caller only when everything has passed. The same table supplies the usage texts for
 * errors and the manual. The code keeps no state between calls, and apart from looking up the
 * directories of output files it works on the text alone.
 */
#include "script/ScriptParser.h"

#include "screen/PhoneKeys.h"
#include "screen/Screenshots.h"
#include "system/CommandLine.h"

#include <PathParts.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace ScriptParser {
namespace {

// advance: ten years of virtual time is more than any test means and cannot overflow.
constexpr long long kMaxDurationMs = 10LL * 366 * 24 * 3600 * 1000;

using Arguments = std::vector<std::string>;
// Checks one command's arguments (their count is already within the row's bounds) and fills
// in what they mean.
using Check = bool (*)(const Arguments& arguments, Command* command, std::string* error);

// Shared by the commands that choose between two words. `on` and `off` are the accepted spellings,
// not fixed words: expect-plugin passes "live" and "none", so `live` sets command->on to true and
// `none` sets it to false.
bool parseOnOff(const char* name, const char* on, const char* off, const std::string& word, Command* command,
                std::string* error)
{
    if (word == on || word == off) {
        command->on = word == on;
        return true;
    }
    *error = std::string(name) + " takes " + on + " or " + off + ", not '" + word + "'";
    return false;
}

// A coordinate of the idle screen: any phone's screen, and some way off it, fits.
bool parseCoordinate(const std::string& text, int* value)
{
    char* end = nullptr;
    // strtoll reports overflow only through errno and never resets it, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    long long number = strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test because strtoll then stops at the terminator, which looks like
    // a complete parse. The space test is there because strtoll skips leading blanks, so " 12"
    // would otherwise pass. Trailing characters, as in "12px", leave *end on the 'p'.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos || *end != '\0' || errno != 0 || number < -4096
        || number > 4096)
        return false;
    *value = int(number);
    return true;
}

bool parseTolerance(const std::string& text, int* tolerance)
{
    // Digits only, so no sign gets through, and at most three of them, so atoi sees 999 at most
    // and cannot overflow. The range test at the end then refuses 256 to 999; by then *tolerance
    // has been written, which does no harm because parseWords drops the whole Command on failure.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *tolerance = atoi(text.c_str());
    return *tolerance <= 255;
}

// A file the command writes: its directory must be there (the script has no mkdir).
bool checkOutputFile(const std::string& path, std::string* error)
{
    if (path.empty()) {
        *error = "the file name is empty";
        return false;
    }
    // A bare name goes into the current directory, so there is no directory part to look up.
    if (path.find('/') == std::string::npos)
        return true;
    const std::string directory = directoryOf(path);
    struct stat info;
    if (stat(directory.c_str(), &info) != 0) {
        *error = "cannot write " + path + ": the directory " + directory + " is not there (" + strerror(errno) + ")";
        return false;
    }
    // stat follows symbolic links, so a link that leads to a directory is accepted.
    if (!S_ISDIR(info.st_mode)) {
        *error = "cannot write " + path + ": " + directory + " is not a directory";
        return false;
    }
    return true;
}

bool checkAdvance(const Arguments& arguments, Command* command, std::string* error)
{
    if (parseDuration(arguments[0], &command->durationMs))
        return true;
    *error = "bad duration '" + arguments[0] + "' (e.g. 500ms, 30s, 90m, 2h, 1h30m)";
    return false;
}

// The qcop command's words after its name: data options, then CHANNEL, MESSAGE and the ARGs
// that MESSAGE's argument list types.
bool checkQcop(const Arguments& arguments, Command* command, std::string* error)
{
    // Collects the payload from both sources in order: first the data options, then the typed ARGs
    // of MESSAGE.
    QCopArguments data;
    size_t at = 0;
    // Options are recognised only ahead of CHANNEL: the loop stops at the first word without a
    // leading "--", so a MESSAGE or an ARG may begin with dashes while a CHANNEL may not.
    while (at < arguments.size() && arguments[at].compare(0, 2, "--") == 0) {
        const std::string& option = arguments[at];
        if (!QCopArguments::isDataOption(option)) {
            *error = "qcop: unknown option " + option + " (--hex HEX, --qstring TEXT)";
            return false;
        }
        if (at + 1 >= arguments.size()) {
            *error = "qcop: option " + option + " needs a value";
            return false;
        }
        if (!data.addDataOption(option, arguments[at + 1], error)) {
            *error = "qcop: " + option + ": " + *error;
            return false;
        }
        // Steps over the option and its value. As the value was found to exist, `at` never passes
        // arguments.size(), which keeps the unsigned subtraction below from wrapping.
        at += 2;
    }
    // The row's minimum of two counts option words as well. `qcop --hex 0a` satisfies it with two
    // arguments, yet leaves `at` at 2 and nothing for CHANNEL and MESSAGE.
    if (arguments.size() - at < 2) {
        *error = "qcop: CHANNEL and MESSAGE are required";
        return false;
    }
    if (arguments[at].empty()) {
        *error = "qcop: CHANNEL is empty";
        return false;
    }
    if (!data.addMessageArguments(arguments[at + 1], Arguments(arguments.begin() + long(at) + 2, arguments.end()), error)) {
        *error = "qcop: " + *error;
        return false;
    }
    command->channel = arguments[at];
    command->message = arguments[at + 1];
    // A deep copy, so that the command's bytes do not share a buffer with the local `data`, as a
    // plain QByteArray assignment would.
    command->data = data.data().copy();
    return true;
}

bool checkWaitFile(const Arguments& arguments, Command* command, std::string* error)
{
    command->path = arguments[0];
    // Set before the timeout is looked at, so it stands when none is given; a valid TIMEOUT
    // overwrites it.
    command->durationMs = kDefaultWaitMs;
    // parseDuration alone would let through ten years, hence the second limit: `5m` gives 300000
    // and passes, `6m` gives 360000 and is refused.
    if (arguments.size() < 2 || (parseDuration(arguments[1], &command->durationMs) && command->durationMs <= kMaxWaitMs))
        return true;
    *error = "bad timeout '" + arguments[1] + "' (a duration of at most 5m, e.g. 10s)";
    return false;
}

bool checkExpectFile(const Arguments& arguments, Command* command, std::string* error)
{
    command->path = arguments[0];
    // With two arguments, `--contains` in second place is taken as the option with its TEXT left
    // out, and falls through to the error. To look for that very text, write `--contains
    // --contains`.
    if (arguments.size() == 2 && arguments[1] != "--contains") {
        command->text = arguments[1];
        return true;
    }
    // Three arguments are valid only with the option in the middle, so a TEXT that was split into
    // two words is refused instead of being cut to its first word.
    if (arguments.size() == 3 && arguments[1] == "--contains") {
        command->contains = true;
        command->text = arguments[2];
        return true;
    }
    *error = "expected expect-file PATH TEXT or expect-file PATH --contains TEXT";
    return false;
}

bool checkScreenshot(const Arguments& arguments, Command* command, std::string* error)
{
    command->path = arguments[0];
    if (checkOutputFile(arguments[0], error))
        return true;
    *error = "screenshot: " + *error;
    return false;
}

bool checkExpectScreenshot(const Arguments& arguments, Command* command, std::string* error)
{
    // The row's bounds of 1 to 3 also admit two arguments, which no form of this command has. With
    // REF alone the tolerance keeps its default of 0.
    if (arguments.size() == 2 || (arguments.size() == 3 && arguments[1] != "--tolerance")) {
        *error = "expected expect-screenshot REF or expect-screenshot REF --tolerance N";
        return false;
    }
    if (arguments.size() == 3 && !parseTolerance(arguments[2], &command->tolerance)) {
        *error = "expect-screenshot: bad tolerance '" + arguments[2] + "' (0 to 255, the largest difference of a channel)";
        return false;
    }
    command->path = arguments[0];
    // Both pictures are written only on a mismatch, but their directory is checked now, so that a
    // failed comparison can still leave its evidence. REF itself is not looked for, since an
    // earlier command may create it.
    const char* suffixes[] = { "actual", "diff" };
    for (const char* suffix : suffixes) {
        if (!checkOutputFile(Screenshots::besideReference(command->path, suffix), error)) {
            *error = "expect-screenshot: " + *error;
            return false;
        }
    }
    return true;
}

// Serves wallpaper directly and language through checkLanguage. Only an empty name is refused;
// whether the file exists is not checked.
bool checkFileName(const Arguments& arguments, Command* command, std::string* error)
{
    if (arguments[0].empty()) {
        *error = "the file name is empty";
        return false;
    }
    command->path = arguments[0];
    return true;
}

bool checkLanguage(const Arguments& arguments, Command* command, std::string* error)
{
    if (!checkFileName(arguments, command, error))
        return false;
    // An empty path stands for the built-in texts. checkFileName has already refused an empty
    // argument, so `-` is the one way to get there.
    if (command->path == "-")
        command->path.clear();
    return true;
}

bool checkLcd(const Arguments& arguments, Command* command, std::string* error)
{
    // Taken first because parseOnOff knows just two words. `dim` and `off` both leave command->on
    // false, so whoever runs the command has to look at command->off to tell them apart.
    if (arguments[0] == "off") {
        command->off = true;
        return true;
    }
    // On failure parseOnOff has written a text that names only on and dim; the assignment below
    // replaces it with one that lists all three.
    if (parseOnOff("lcd", "on", "dim", arguments[0], command, error))
        return true;
    *error = "lcd takes on, dim or off, not '" + arguments[0] + "'";
    return false;
}

bool checkKey(const Arguments& arguments, Command* command, std::string* error)
{
    // The Command keeps this pointer as it is and does not own the key. Null means that the name
    // is unknown, so a checked key command has a non-null key.
    command->key = phoneKeyByName(arguments[0]);
    if (command->key)
        return true;
    *error = "unknown key '" + arguments[0] + "' (" + phoneKeyNames() + ")";
    return false;
}

bool checkFocus(const Arguments& arguments, Command* command, std::string* error)
{
    return parseOnOff("focus", "on", "off", arguments[0], command, error);
}

bool checkEditMode(const Arguments& arguments, Command* command, std::string* error)
{
    return parseOnOff("edit-mode", "on", "off", arguments[0], command, error);
}

bool checkMove(const Arguments& arguments, Command* command, std::string* error)
{
    // Indexed by argument position, X then Y. The array has two places and relies on the row for
    // `move` allowing exactly two arguments; raising that maximum would read past its end.
    int* values[] = { &command->x, &command->y };
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!parseCoordinate(arguments[i], values[i])) {
            *error = "move: '" + arguments[i] + "' is not a coordinate (a whole number from -4096 to 4096)";
            return false;
        }
    }
    return true;
}

bool checkExpectMessage(const Arguments& arguments, Command* command, std::string* error)
{
    command->channel = arguments[0];
    command->message = arguments[1];
    // Keeps "no HEX given", where the payload does not matter, apart from `-`, which asks for an
    // empty one; command->data alone could not tell the two.
    command->withData = arguments.size() > 2;
    if (!command->withData || QCopArguments::parseHex(arguments[2], &command->data))
        return true;
    *error = "bad payload '" + arguments[2] + "' (hex digits, two per byte, or - for none)";
    return false;
}

// Cannot fail, so the error parameter has no name. Without MESSAGE the field stays empty, which
// stands for any message; an explicit empty MESSAGE leaves the same value.
bool checkExpectNoMessage(const Arguments& arguments, Command* command, std::string*)
{
    command->channel = arguments[0];
    if (arguments.size() > 1)
        command->message = arguments[1];
    return true;
}

bool checkPlugin(const Arguments& arguments, Command* command, std::string* error)
{
    return parseOnOff("expect-plugin", "live", "none", arguments[0], command, error);
}

// One row of the command table. Rows are filled in by position, so a change in the order of the
// fields has to be made in each row too.
struct Syntax
{
    const char* name;
    Kind kind;
    // The bounds count the words after the command's name, options and their values included. A
    // check function indexes its arguments relying on them, so lowering a minimum means looking at
    // that function as well.
    int minArguments;
    int maxArguments;       // -1: any number
    const char* usage;
    const char* help;       // for the manual
    Check check;            // null: the command takes no arguments
};

// The language: adding a command is one row here and its case in ScriptCommands::run. The
// manual (--help) prints this table.
const Syntax kSyntax[] = {
    { "advance", Kind::Advance, 1, 1, "advance DURATION",
      "move the virtual clock (500ms, 30s, 90m, 2h, 1h30m), firing each timer that falls due, in order", checkAdvance },
    { "qcop", Kind::Qcop, 2, -1, "qcop [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]",
      "send a message; MESSAGE(type,...) types the ARGs as the qcop tool does (QString, QCString, int, bool)",
      checkQcop },
    { "wait-file", Kind::WaitFile, 1, 2, "wait-file PATH [TIMEOUT]",
      "wait in real time (default 10s, at most 5m) until the file exists and is finished (its writer "
      "closed it, a finished file was renamed onto it, or it went 250 ms unchanged), serving QCop meanwhile",
      checkWaitFile },
    { "expect-file", Kind::ExpectFile, 2, 3, "expect-file PATH [--contains] TEXT",
      "the file's first line is TEXT (with --contains: the file contains TEXT)", checkExpectFile },
    { "screenshot", Kind::Screenshot, 1, 1, "screenshot FILE", "write the composed screen as PNG", checkScreenshot },
    { "expect-screenshot", Kind::ExpectScreenshot, 1, 3, "expect-screenshot REF [--tolerance N]",
      "the screen matches the PNG picture REF, each channel of each pixel within N (default 0); otherwise "
      "REF's name with .actual.png and .diff.png (differing pixels in red) is written beside it",
      checkExpectScreenshot },
    { "wallpaper", Kind::Wallpaper, 1, 1, "wallpaper FILE", "a new wallpaper, then showWallPaper on EZX/System",
      checkFileName },
    { "lcd", Kind::Lcd, 1, 1, "lcd on|dim|off",
      "send LCDOn or DPL_BKLGT_DIMMED on EZX/System; off switches the display off, sending DPL_BKLGT_DIMMED on the "
      "way there (the system has no message for a dark panel)",
      checkLcd },
    { "key", Kind::Key, 1, 1, "key NAME",
      "press and release a phone key; menu that no window takes opens the settings screen", checkKey },
    { "settings", Kind::Settings, 0, 0, "settings",
      "open the settings screen through a setting-info object, as a framework does", nullptr },
    { "suspend", Kind::Suspend, 0, 0, "suspend",
      "another application comes in front of the idle screen: the plug-in is suspended", nullptr },
    { "resume", Kind::Resume, 0, 0, "resume",
      "the idle screen is in front again: the plug-in is resumed unless the settings screen still covers it", nullptr },
    { "focus", Kind::Focus, 1, 1, "focus on|off",
      "the idle screen's focus moves onto the plug-in or away; keys go to the plug-in while it has the focus",
      checkFocus },
    { "edit-mode", Kind::EditMode, 1, 1, "edit-mode on|off", "the idle screen enters or leaves its edit mode",
      checkEditMode },
    { "move", Kind::Move, 2, 2, "move X Y", "drag the plug-in to X,Y in edit mode (moveTo)", checkMove },
    { "language", Kind::Language, 1, 1, "language FILE|-",
      "switch to the language file FILE (- for the built-in texts) and tell the plug-in", checkLanguage },
    { "expect-message", Kind::ExpectMessage, 2, 3, "expect-message CHANNEL MESSAGE [HEX]",
      "the framework received that message (with that payload, - for none) since the last match", checkExpectMessage },
    { "expect-no-message", Kind::ExpectNoMessage, 1, 2, "expect-no-message CHANNEL [MESSAGE]",
      "the framework received no such message since the last match", checkExpectNoMessage },
    { "expect-plugin", Kind::ExpectPlugin, 1, 1, "expect-plugin live|none", "whether a plug-in object is live",
      checkPlugin },
    { "reload", Kind::Reload, 0, 0, "reload",
      "take the plug-in out (destroyInstance), unload its library, load the file again and start the plug-in, as "
      "--watch does for each new build", nullptr },
    { "quit", Kind::Quit, 0, 0, "quit", "end the run with status 0, as the end of the script does", nullptr },
};

// Exact, case-sensitive match; null for an unknown name. The result points into the static table
// and stays valid for the whole run.
const Syntax* syntaxOf(const std::string& name)
{
    for (const Syntax& entry : kSyntax) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

} // namespace

// Adds up number and unit pairs: "1h30m" is 1 * 3600000 + 30 * 60000 = 5400000. Units may come in
// any order and may repeat, but each number needs one, so "90" is refused. *ms is written only on
// success.
bool parseDuration(const std::string& text, long long* ms)
{
    long long total = 0;
    size_t i = 0;
    if (text.empty())
        return false;
    while (i < text.size()) {
        size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // Refuses a unit without a number. Twelve digits at most keep the value within long long,
        // as atoll does not report overflow.
        if (i == digits || i - digits > 12)
            return false;
        long long value = atoll(text.substr(digits, i - digits).c_str());
        long long unit;
        // Has to come before the test for 'm': otherwise "500ms" would be read as 500 minutes, and
        // the left-over "s" would be refused for want of digits.
        if (text.compare(i, 2, "ms") == 0) {
            unit = 1;
            i += 2;
        } else if (i < text.size() && text[i] == 's') {
            unit = 1000;
            ++i;
        } else if (i < text.size() && text[i] == 'm') {
            unit = 60000;
            ++i;
        } else if (i < text.size() && text[i] == 'h') {
            unit = 3600000;
            ++i;
        } else {
            return false;
        }
        // Divides instead of multiplying, so the product below cannot overflow. For hours the
        // limit is 316224000000 / 3600000 = 87840: `87840h` passes and `87841h` does not.
        if (value > kMaxDurationMs / unit)
            return false;
        total += value * unit;
        // Each part may be within the limit while their sum is not, as in "87840h1s". Testing
        // after every addition also keeps the total from growing towards overflow.
        if (total > kMaxDurationMs)
            return false;
    }
    *ms = total;
    return true;
}

bool isBlank(const std::string& line)
{
    // '\r' counts as blank, so an empty line of a file with CRLF line ends is still empty. Only a
    // `#` that is the first other character makes the line a comment.
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

bool parseWords(const std::vector<std::string>& words, Command* command, std::string* error)
{
    if (words.empty()) {
        *error = "no command";
        return false;
    }
    const Syntax* entry = syntaxOf(words[0]);
    if (!entry) {
        *error = "unknown command '" + words[0] + "'";
        return false;
    }
    const Arguments arguments(words.begin() + 1, words.end());
    const int count = int(arguments.size());
    // Has to come before the row's check, which reads arguments by index without testing that they
    // are there. A negative maximum switches the upper bound off, as for qcop.
    if (count < entry->minArguments || (entry->maxArguments >= 0 && count > entry->maxArguments)) {
        *error = std::string("wrong number of arguments; usage: ") + entry->usage;
        return false;
    }
    // Filled apart from the caller's Command, so a check that fails halfway leaves *command
    // untouched.
    Command parsed;
    parsed.kind = entry->kind;
    parsed.words = words;
    if (entry->check && !entry->check(arguments, &parsed, error))
        return false;
    *command = std::move(parsed);
    return true;
}

bool parse(const std::string& line, Command* command, std::string* error)
{
    std::vector<std::string> words;
    // A line that yields no words ends in parseWords as "no command", so callers that accept blank
    // lines and comments ask isBlank first.
    if (!CommandLine::splitWords(line, &words, error))
        return false;
    return parseWords(words, command, error);
}

std::string describeCommands()
{
    std::string text;
    for (const Syntax& entry : kSyntax)
        text += CommandLine::describeEntry(entry.usage, entry.help);
    return text;
}

// The pointers lead to the table's string literals, so the entries may be kept for as long as the
// program runs.
std::vector<Usage> usages()
{
    std::vector<Usage> all;
    for (const Syntax& entry : kSyntax)
        all.push_back(Usage { entry.name, entry.usage });
    return all;
}

} // namespace ScriptParser
