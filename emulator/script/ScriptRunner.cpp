#include "script/ScriptRunner.h"

#include "system/CommandLine.h"
#include "system/Console.h"
#include "framework/DescriptorWatch.h"
#include "system/FileWatch.h"
#include "framework/HomeScreen.h"
#include "framework/PluginShell.h"
#include "system/Interrupt.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "framework/QCopArguments.h"
#include "screen/ScreenshotCheck.h"
#include "screen/Wallpaper.h"

#include <qcopchannel_qws.h>
#include <qeventloop.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

// A script larger than this is surely not one.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;
// expect-file reads at most this much of a file.
constexpr size_t kMaxExpectedFileBytes = 1024 * 1024;
// wait-file: the default and the longest wait, and how long a file that nobody was seen to
// finish must go unchanged to count as finished (a download writes in bursts well under this
// apart).
constexpr long long kDefaultWaitMs = 10000;
constexpr long long kMaxWaitMs = 300000;
constexpr long long kSettleMs = 250;
// wait-file looks at the file this often when it cannot watch its directory, and at least
// this often when it can.
constexpr long long kPollMs = 10;
constexpr long long kWatchRecheckMs = 1000;
// advance: ten years of virtual time is more than any test means and cannot overflow.
constexpr long long kMaxAdvanceMs = 10LL * 366 * 24 * 3600 * 1000;

// Words of a line as a shell splits them: blanks separate words, '...' keeps everything
// literally, "..." keeps everything but lets a backslash escape the next character, and a
// backslash outside quotes escapes the next character.
bool splitWords(const std::string& text, std::vector<std::string>* words, std::string* error)
{
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words->push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) {
                *error = "unterminated ' quote";
                return false;
            }
            word += text.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == '"') {
            inWord = true;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < text.size())
                    ++j;
                word += text[j];
            }
            if (j >= text.size()) {
                *error = "unterminated \" quote";
                return false;
            }
            i = j;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) {
                *error = "a backslash ends the line";
                return false;
            }
            word += text[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words->push_back(word);
    return true;
}

// "90m", "30s", "2h", "500ms", or several of them in a row ("1h30m").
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
        if (i == digits || i - digits > 12)
            return false;
        long long value = atoll(text.substr(digits, i - digits).c_str());
        long long unit;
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
        if (value > kMaxAdvanceMs / unit)
            return false;
        total += value * unit;
        if (total > kMaxAdvanceMs)
            return false;
    }
    *ms = total;
    return true;
}

std::string clockText(long long ms)
{
    char text[64];
    snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

long long monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// How long the file has surely gone unchanged, by its modification time on the real clock; 0
// when that time lies ahead (another clock set it). A file system that keeps whole seconds
// only may show a change made just now as up to a second old, so such a time counts a second
// less.
long long unchangedForMs(const struct stat& info)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    long long ms = (now.tv_sec - info.st_mtim.tv_sec) * 1000LL + (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
    if (info.st_mtim.tv_nsec == 0)
        ms -= 1000;
    return ms > 0 ? ms : 0;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Checks made when the script is loaded, so that a mistake on a late line does not cost a run.
using Check = bool (*)(const std::vector<std::string>& arguments, std::string* error);

bool checkAdvance(const std::vector<std::string>& arguments, std::string* error)
{
    long long ms;
    if (parseDuration(arguments[0], &ms))
        return true;
    *error = "bad duration '" + arguments[0] + "' (e.g. 500ms, 30s, 90m, 2h, 1h30m)";
    return false;
}

bool checkWaitFile(const std::vector<std::string>& arguments, std::string* error)
{
    long long ms;
    if (arguments.size() < 2 || (parseDuration(arguments[1], &ms) && ms <= kMaxWaitMs))
        return true;
    *error = "bad timeout '" + arguments[1] + "' (a duration of at most 5m, e.g. 10s)";
    return false;
}

bool checkExpectFile(const std::vector<std::string>& arguments, std::string* error)
{
    if (arguments.size() == 2 && arguments[1] != "--contains")
        return true;
    if (arguments.size() == 3 && arguments[1] == "--contains")
        return true;
    *error = "expected expect-file PATH TEXT or expect-file PATH --contains TEXT";
    return false;
}

bool checkLcd(const std::vector<std::string>& arguments, std::string* error)
{
    if (arguments[0] == "on" || arguments[0] == "dim")
        return true;
    *error = "lcd takes on or dim, not '" + arguments[0] + "'";
    return false;
}

bool checkKey(const std::vector<std::string>& arguments, std::string* error)
{
    if (phoneKeyByName(arguments[0]))
        return true;
    *error = "unknown key '" + arguments[0] + "' (" + phoneKeyNames() + ")";
    return false;
}

bool checkHex(const std::vector<std::string>& arguments, std::string* error)
{
    QByteArray bytes;
    if (arguments.size() < 3 || QCopArguments::parseHex(arguments[2], &bytes))
        return true;
    *error = "bad payload '" + arguments[2] + "' (hex digits, two per byte, or - for none)";
    return false;
}

// The qcop command's words after its name: data options, then CHANNEL, MESSAGE and the ARGs
// that MESSAGE's argument list types. Run at load time to check them, and again to send.
bool buildQcop(const std::vector<std::string>& arguments, QCopArguments* data, size_t* channelAt, std::string* error)
{
    size_t at = 0;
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
        if (!data->addDataOption(option, arguments[at + 1], error)) {
            *error = "qcop: " + option + ": " + *error;
            return false;
        }
        at += 2;
    }
    if (arguments.size() - at < 2) {
        *error = "qcop: CHANNEL and MESSAGE are required";
        return false;
    }
    if (arguments[at].empty()) {
        *error = "qcop: CHANNEL is empty";
        return false;
    }
    if (!data->addMessageArguments(arguments[at + 1], std::vector<std::string>(arguments.begin() + long(at) + 2, arguments.end()),
                                   error)) {
        *error = "qcop: " + *error;
        return false;
    }
    *channelAt = at;
    return true;
}

bool checkQcop(const std::vector<std::string>& arguments, std::string* error)
{
    QCopArguments data;
    size_t channelAt;
    return buildQcop(arguments, &data, &channelAt, error);
}

bool checkOnOff(const char* command, const std::vector<std::string>& arguments, std::string* error)
{
    if (arguments[0] == "on" || arguments[0] == "off")
        return true;
    *error = std::string(command) + " takes on or off, not '" + arguments[0] + "'";
    return false;
}

bool checkFocus(const std::vector<std::string>& arguments, std::string* error)
{
    return checkOnOff("focus", arguments, error);
}

bool checkEditMode(const std::vector<std::string>& arguments, std::string* error)
{
    return checkOnOff("edit-mode", arguments, error);
}

// A coordinate of the idle screen: any phone's screen, and some way off it, fits.
bool parseCoordinate(const std::string& text, int* value)
{
    char* end = nullptr;
    errno = 0;
    long long number = strtoll(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_of(" \t") != std::string::npos || *end != '\0' || errno != 0 || number < -4096
        || number > 4096)
        return false;
    *value = int(number);
    return true;
}

bool checkMove(const std::vector<std::string>& arguments, std::string* error)
{
    int value;
    for (const std::string& coordinate : arguments) {
        if (!parseCoordinate(coordinate, &value)) {
            *error = "move: '" + coordinate + "' is not a coordinate (a whole number from -4096 to 4096)";
            return false;
        }
    }
    return true;
}

// A file the command writes: its directory must be there (the script has no mkdir).
bool checkOutputFile(const std::string& path, std::string* error)
{
    if (path.empty()) {
        *error = "the file name is empty";
        return false;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat info;
    if (stat(directory.c_str(), &info) != 0) {
        *error = "cannot write " + path + ": the directory " + directory + " is not there (" + strerror(errno) + ")";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = "cannot write " + path + ": " + directory + " is not a directory";
        return false;
    }
    return true;
}

bool checkScreenshot(const std::vector<std::string>& arguments, std::string* error)
{
    if (checkOutputFile(arguments[0], error))
        return true;
    *error = "screenshot: " + *error;
    return false;
}

bool parseTolerance(const std::string& text, int* tolerance)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *tolerance = atoi(text.c_str());
    return *tolerance <= 255;
}

bool checkExpectScreenshot(const std::vector<std::string>& arguments, std::string* error)
{
    int tolerance;
    if (arguments.size() == 2 || (arguments.size() == 3 && arguments[1] != "--tolerance")) {
        *error = "expected expect-screenshot REF or expect-screenshot REF --tolerance N";
        return false;
    }
    if (arguments.size() == 3 && !parseTolerance(arguments[2], &tolerance)) {
        *error = "expect-screenshot: bad tolerance '" + arguments[2] + "' (0 to 255, the largest difference of a channel)";
        return false;
    }
    const std::string& reference = arguments[0];
    const char* suffixes[] = { "actual", "diff" };
    for (const char* suffix : suffixes) {
        if (!checkOutputFile(ScreenshotCheck::besideReference(reference, suffix), error)) {
            *error = "expect-screenshot: " + *error;
            return false;
        }
    }
    return true;
}

bool checkNotEmpty(const std::vector<std::string>& arguments, std::string* error)
{
    if (!arguments[0].empty())
        return true;
    *error = "the file name is empty";
    return false;
}

bool checkPlugin(const std::vector<std::string>& arguments, std::string* error)
{
    if (arguments[0] == "live" || arguments[0] == "none")
        return true;
    *error = "expect-plugin takes live or none, not '" + arguments[0] + "'";
    return false;
}

} // namespace

struct ScriptRunner::Command
{
    const char* name;
    int minArguments;
    int maxArguments;       // -1: any number
    const char* usage;
    const char* help;       // for the manual
    bool (ScriptRunner::*run)(const Line& line);
    Check check;            // may be null
};

// The command table: adding a command is one row here and one member function. The manual
// (--help) prints it.
const ScriptRunner::Command ScriptRunner::kCommands[] = {
    { "advance", 1, 1, "advance DURATION",
      "move the virtual clock (500ms, 30s, 90m, 2h, 1h30m), firing each timer that falls due, in order",
      &ScriptRunner::advance, checkAdvance },
    { "qcop", 2, -1, "qcop [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]",
      "send a message; MESSAGE(type,...) types the ARGs as the qcop tool does (QString, QCString, int, bool)",
      &ScriptRunner::qcop, checkQcop },
    { "wait-file", 1, 2, "wait-file PATH [TIMEOUT]",
      "wait in real time (default 10s, at most 5m) until the file exists and is finished (its writer "
      "closed it, a finished file was renamed onto it, or it went 250 ms unchanged), serving QCop meanwhile",
      &ScriptRunner::waitFile, checkWaitFile },
    { "expect-file", 2, 3, "expect-file PATH [--contains] TEXT",
      "the file's first line is TEXT (with --contains: the file contains TEXT)", &ScriptRunner::expectFile,
      checkExpectFile },
    { "screenshot", 1, 1, "screenshot FILE", "write the composed screen as PNG", &ScriptRunner::screenshot,
      checkScreenshot },
    { "expect-screenshot", 1, 3, "expect-screenshot REF [--tolerance N]",
      "the screen matches the PNG picture REF, each channel of each pixel within N (default 0); otherwise "
      "REF's name with .actual.png and .diff.png (differing pixels in red) is written beside it",
      &ScriptRunner::expectScreenshot, checkExpectScreenshot },
    { "wallpaper", 1, 1, "wallpaper FILE", "a new wallpaper, then showWallPaper on EZX/System",
      &ScriptRunner::wallpaper, checkNotEmpty },
    { "lcd", 1, 1, "lcd on|dim", "send LCDOn or DPL_BKLGT_DIMMED on EZX/System", &ScriptRunner::lcd, checkLcd },
    { "key", 1, 1, "key NAME",
      "press and release a phone key; menu that no window takes opens the settings screen", &ScriptRunner::key,
      checkKey },
    { "settings", 0, 0, "settings", "open the settings screen through a setting-info object, as a framework does",
      &ScriptRunner::settings, nullptr },
    { "suspend", 0, 0, "suspend",
      "another application comes in front of the idle screen: the plug-in is suspended", &ScriptRunner::suspend,
      nullptr },
    { "resume", 0, 0, "resume", "the idle screen is in front again: the plug-in is resumed unless the settings "
                                "screen still covers it",
      &ScriptRunner::resume, nullptr },
    { "focus", 1, 1, "focus on|off",
      "the idle screen's focus moves onto the plug-in or away; keys go to the plug-in while it has the focus",
      &ScriptRunner::focus, checkFocus },
    { "edit-mode", 1, 1, "edit-mode on|off", "the idle screen enters or leaves its edit mode", &ScriptRunner::editMode,
      checkEditMode },
    { "move", 2, 2, "move X Y", "drag the plug-in to X,Y in edit mode (moveTo)", &ScriptRunner::move, checkMove },
    { "language", 1, 1, "language FILE|-",
      "switch to the language file FILE (- for the built-in texts) and tell the plug-in", &ScriptRunner::language,
      checkNotEmpty },
    { "expect-message", 2, 3, "expect-message CHANNEL MESSAGE [HEX]",
      "the framework received that message (with that payload, - for none) since the last match",
      &ScriptRunner::expectMessage, checkHex },
    { "expect-no-message", 1, 2, "expect-no-message CHANNEL [MESSAGE]",
      "the framework received no such message since the last match", &ScriptRunner::expectNoMessage, nullptr },
    { "expect-plugin", 1, 1, "expect-plugin live|none", "whether a plug-in object is live",
      &ScriptRunner::expectPlugin, checkPlugin },
    { "reload", 0, 0, "reload",
      "take the plug-in out (destroyInstance), unload its library, load the file again and start the plug-in, "
      "as --watch does for each new build", &ScriptRunner::reload, nullptr },
    { "quit", 0, 0, "quit", "end the run with status 0, as the end of the script does", &ScriptRunner::quit, nullptr },
};

std::string ScriptRunner::describeCommands()
{
    std::string text;
    for (const Command& entry : kCommands)
        text += CommandLine::describeEntry(entry.usage, entry.help);
    return text;
}

const ScriptRunner::Command* ScriptRunner::command(const std::string& name)
{
    for (const Command& entry : kCommands) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

ScriptRunner::ScriptRunner(HomeScreen& home, const std::string& name)
    : m_home(home)
    , m_name(name)
{
    m_home.setMessageObserver([this](const QCString& channel, const QCString& msg, const QByteArray& data) {
        m_messages.push_back(Message { channel.data() ? channel.data() : "", msg.data() ? msg.data() : "", hexOf(data) });
    });
}

ScriptRunner::~ScriptRunner()
{
    m_home.setMessageObserver(nullptr);
    QEventLoop::instance()->setIdleHandler(nullptr);
}

std::vector<std::string> ScriptRunner::filesNamed() const
{
    std::vector<std::string> files;
    for (const Line& line : m_lines) {
        const std::string& name = line.words[0];
        if (name == "screenshot" || name == "wallpaper" || (name == "language" && line.words[1] != "-")) {
            files.push_back(line.words[1]);
        } else if (name == "expect-screenshot") {
            files.push_back(line.words[1]);
            files.push_back(ScreenshotCheck::besideReference(line.words[1], "actual"));
            files.push_back(ScreenshotCheck::besideReference(line.words[1], "diff"));
        }
    }
    return files;
}

// Standard input's script: read as it arrives, one complete line at a time.
struct ScriptRunner::StandardInput
{
    std::unique_ptr<DescriptorWatch> watch;
    std::string pending;    // the start of a line whose end has not come yet
    int lineNumber { 0 };
    bool ended { false };
    // A person typing goes on after a mistake; a program's stream ends as a file's does.
    bool keepGoing { false };
};

ScriptRunner::Load ScriptRunner::load()
{
    std::string text;
    const std::string shown = m_name == "-" ? std::string("stdin") : m_name;
    if (m_name == "-") {
        m_name = shown;
        m_input.reset(new StandardInput);
        m_input->keepGoing = isatty(STDIN_FILENO);
        return Load::Ok;
    }
    {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (m_name != "-") {
            file.open(m_name, std::ios::binary);
            if (!file) {
                warn("cannot read the script %s: %s", m_name.c_str(), strerror(errno));
                return Load::Unreadable;
            }
            in = &file;
        }
        char buffer[65536];
        while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
            text.append(buffer, size_t(in->gcount()));
            if (text.size() > kMaxScriptBytes) {
                warn("the script %s is larger than %zu bytes", shown.c_str(), kMaxScriptBytes);
                return Load::Unreadable;
            }
        }
    }
    m_name = shown;

    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, raw)) {
        ++number;
        size_t first = raw.find_first_not_of(" \t\r");
        if (first == std::string::npos || raw[first] == '#')
            continue;
        Line line;
        line.number = number;
        std::string error;
        if (!splitWords(raw, &line.words, &error)) {
            fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), number, error.c_str());
            ok = false;
            continue;
        }
        const Command* entry = command(line.words[0]);
        if (!entry) {
            fprintf(stderr, "%s:%d: unknown command '%s'\n", m_name.c_str(), number, line.words[0].c_str());
            ok = false;
            continue;
        }
        std::vector<std::string> arguments(line.words.begin() + 1, line.words.end());
        int count = int(arguments.size());
        if (count < entry->minArguments || (entry->maxArguments >= 0 && count > entry->maxArguments)) {
            fprintf(stderr, "%s:%d: wrong number of arguments; usage: %s\n", m_name.c_str(), number, entry->usage);
            ok = false;
            continue;
        }
        if (entry->check && !entry->check(arguments, &error)) {
            fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), number, error.c_str());
            ok = false;
            continue;
        }
        m_lines.push_back(line);
    }
    fflush(stderr);
    return ok ? Load::Ok : Load::Invalid;
}

bool ScriptRunner::parseLine(const std::string& raw, int number, Line* line, bool* blank, std::string* error)
{
    *blank = false;
    line->number = number;
    line->words.clear();
    const size_t first = raw.find_first_not_of(" \t\r");
    if (first == std::string::npos || raw[first] == '#') {
        *blank = true;
        return true;
    }
    if (!splitWords(raw, &line->words, error))
        return false;
    if (line->words.empty()) {
        *blank = true;
        return true;
    }
    const Command* entry = command(line->words[0]);
    if (!entry) {
        *error = "unknown command '" + line->words[0] + "'";
        return false;
    }
    const std::vector<std::string> arguments(line->words.begin() + 1, line->words.end());
    const int count = int(arguments.size());
    if (count < entry->minArguments || (entry->maxArguments >= 0 && count > entry->maxArguments)) {
        *error = std::string("wrong number of arguments; usage: ") + entry->usage;
        return false;
    }
    return !entry->check || entry->check(arguments, error);
}

bool ScriptRunner::runCommandLine(const std::string& text, std::string* error)
{
    Line line;
    bool blank = false;
    if (!parseLine(text, 0, &line, &blank, error)) {
        warn("%s", error->c_str());
        return false;
    }
    if (blank)
        return true;
    // Saved and restored: a command of the script's may be running below, in a nested loop.
    const bool control = m_control;
    m_control = true;
    m_controlError.clear();
    const bool ok = run(line);
    *error = m_controlError;
    m_control = control;
    return ok;
}

void ScriptRunner::readInput()
{
    StandardInput& input = *m_input;
    char buffer[65536];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        input.ended = true;
        input.watch.reset();
        if (input.pending.empty())
            return;
        input.pending += '\n';
    } else {
        input.pending.append(buffer, size_t(n));
    }
    size_t start = 0;
    for (size_t end; !m_finished && (end = input.pending.find('\n', start)) != std::string::npos; start = end + 1) {
        Line line;
        bool blank = false;
        std::string error;
        if (!parseLine(input.pending.substr(start, end - start), ++input.lineNumber, &line, &blank, &error)) {
            fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), input.lineNumber, error.c_str());
            fflush(stderr);
            if (!input.keepGoing)
                finish(1);
        } else if (!blank) {
            m_lines.push_back(line);
        }
    }
    input.pending.erase(0, start);
    if (input.pending.size() > kMaxScriptBytes) {
        warn("%s:%d: a line longer than %zu bytes", m_name.c_str(), input.lineNumber + 1, kMaxScriptBytes);
        finish(1);
    }
}

void ScriptRunner::install(std::function<void()> beforeEachCommand)
{
    if (m_input)
        m_input->watch.reset(new DescriptorWatch(STDIN_FILENO, [this] { readInput(); }));
    QEventLoop::instance()->setIdleHandler([this, beforeEachCommand] {
        if (beforeEachCommand)
            beforeEachCommand();
        runNext();
    });
}

void ScriptRunner::runNext()
{
    if (m_finished)
        return;
    if (interruptRequested()) {
        warn("interrupted");
        finish(130);
        return;
    }
    if (m_next >= m_lines.size() && m_input && !m_input->ended) {
        // Until a line comes, in one wait that serves QCop too and leaves the clock where
        // it is; whatever else arrives meanwhile has its own idle pass first.
        QEventLoop::instance()->processEvents(INT_MAX);
        return;
    }
    if (m_next >= m_lines.size()) {
        say("script: end");
        finish(0);
        return;
    }
    // A copy: the command may run the rest of the script in a nested loop.
    Line line = m_lines[m_next++];
    run(line);
}

bool ScriptRunner::run(const Line& line)
{
    const Command* entry = command(line.words[0]);
    return (this->*(entry->run))(line);
}

bool ScriptRunner::fail(const Line& line, const std::string& message)
{
    if (m_control) {
        m_controlError = message;
        warn("%s", message.c_str());
        return false;
    }
    fflush(stdout);
    fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), line.number, message.c_str());
    fflush(stderr);
    finish(1);
    return false;
}

void ScriptRunner::finish(int code)
{
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = code;
    // Ends every running loop, nested ones too: the modal screens return and their openers
    // clean up on the way out.
    QEventLoop::instance()->exit(code);
}

bool ScriptRunner::advance(const Line& line)
{
    long long ms = 0;
    parseDuration(line.words[1], &ms);
    QEventLoop* loop = QEventLoop::instance();
    // A window's real clock jumps as its next-timer key makes it, and runs on from there.
    const bool real = loop->clockMode() == QEventLoop::Real;
    if (real)
        loop->setClockMode(QEventLoop::Virtual);
    int fired = loop->advanceClock(ms);
    if (real)
        loop->setClockMode(QEventLoop::Real);
    PluginShell::clockMoved();
    say("advance %s: %d timer event%s fired, clock %s", line.words[1].c_str(), fired, fired == 1 ? "" : "s",
        clockText(loop->now()).c_str());
    return true;
}

bool ScriptRunner::qcop(const Line& line)
{
    QCopArguments arguments;
    std::string error;
    size_t at = 0;
    const std::vector<std::string> words(line.words.begin() + 1, line.words.end());
    if (!buildQcop(words, &arguments, &at, &error))
        return fail(line, error);
    const std::string& channel = words[at];
    const std::string& message = words[at + 1];
    const QByteArray& data = arguments.data();
    if (!QCopChannel::send(channel.c_str(), message.c_str(), data))
        return fail(line, "qcop: the message to " + channel + " was refused");
    say("qcop %s %s %s: sent", channel.c_str(), message.c_str(), hexOf(data).c_str());
    return true;
}

bool ScriptRunner::waitFile(const Line& line)
{
    const std::string& path = line.words[1];
    long long timeout = kDefaultWaitMs;
    if (line.words.size() > 2)
        parseDuration(line.words[2], &timeout);
    QEventLoop* loop = QEventLoop::instance();
    // The loop wakes for the directory's changes as for QCop: one poll() waits for both.
    FileWatch watch(path);
    std::unique_ptr<DescriptorWatch> woken;
    if (watch.descriptor() >= 0)
        woken.reset(new DescriptorWatch(watch.descriptor(), nullptr));
    const long long start = monotonicMs();
    long long lastSize = -1;
    long long stableSince = 0;
    // A writer closed the file, or a finished file was renamed onto its name: the event a
    // download ends with, so that no settling time is waited for.
    bool closedByWriter = false;
    for (;;) {
        const long long now = monotonicMs();
        long long settleLeft = -1;   // until the file has gone unchanged long enough; -1: no file
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (info.st_size != lastSize) {
                lastSize = info.st_size;
                stableSince = now;
            }
            // Its modification time tells how long it has gone unchanged already, so a file
            // finished before the wait began is not watched for the settling time again.
            settleLeft = std::min(kSettleMs - (now - stableSince), kSettleMs - unchangedForMs(info));
            if (closedByWriter || settleLeft <= 0) {
                say("wait-file %s: %lld bytes", path.c_str(), lastSize);
                return true;
            }
        } else {
            lastSize = -1;
            closedByWriter = false;
        }
        if (interruptRequested())
            return true;
        if (now - start > timeout) {
            std::string what = lastSize < 0 ? " did not appear" : " was still growing";
            return fail(line, "wait-file: " + path + what + " within " + std::to_string(timeout) + " ms");
        }
        // Until the deadline, or until the file has kept its size long enough; without a
        // watch, the file is looked at every few milliseconds. A watch still wakes now and
        // then, in case its directory was replaced under it.
        long long wait = start + timeout + 1 - now;
        if (settleLeft >= 0)
            wait = std::min(wait, settleLeft);
        wait = std::min(wait, watch.descriptor() >= 0 ? kWatchRecheckMs : kPollMs);
        // QCop keeps being served (the download commands may use it); the virtual clock
        // stands still, so no timer fires meanwhile.
        loop->processEvents(int(std::max(0LL, wait)));
        if (watch.drain() == FileWatch::Finished::Yes)
            closedByWriter = true;
    }
}

bool ScriptRunner::expectFile(const Line& line)
{
    const std::string& path = line.words[1];
    const bool contains = line.words.size() == 4;
    const std::string& expected = contains ? line.words[3] : line.words[2];
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return fail(line, "expect-file: cannot read " + path + ": " + strerror(errno));
    std::string content;
    char buffer[4096];
    size_t n;
    while (content.size() < kMaxExpectedFileBytes && (n = fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    fclose(file);
    if (contains) {
        if (content.find(expected) == std::string::npos)
            return fail(line, "expect-file: " + path + " does not contain \"" + expected + "\"");
        say("expect-file %s --contains \"%s\": ok", path.c_str(), expected.c_str());
        return true;
    }
    std::string first = content.substr(0, content.find('\n'));
    if (first != expected)
        return fail(line, "expect-file: the first line of " + path + " is \"" + first + "\", not \"" + expected + "\"");
    say("expect-file %s \"%s\": ok", path.c_str(), expected.c_str());
    return true;
}

bool ScriptRunner::screenshot(const Line& line)
{
    std::string error;
    if (!ScreenshotCheck::savePng(PhoneScreen::framebuffer(), line.words[1], &error))
        return fail(line, "screenshot: " + error);
    say("screenshot %s: %dx%d", line.words[1].c_str(), PhoneScreen::width(), PhoneScreen::height());
    return true;
}

bool ScriptRunner::expectScreenshot(const Line& line)
{
    const std::string& reference = line.words[1];
    int tolerance = 0;
    if (line.words.size() == 4)
        parseTolerance(line.words[3], &tolerance);
    const QPixmap& actual = PhoneScreen::framebuffer();
    const std::string actualPath = ScreenshotCheck::besideReference(reference, "actual");
    std::string error;
    QPixmap expected;
    if (!expected.load(QString::fromLocal8Bit(reference.c_str()), "PNG")) {
        const std::string saved =
            ScreenshotCheck::savePng(actual, actualPath, &error) ? "; the screen is in " + actualPath : "; " + error;
        return fail(line, "expect-screenshot: cannot read the reference " + reference + " as a PNG picture" + saved);
    }
    ScreenshotCheck::Comparison result = ScreenshotCheck::compare(actual, expected, tolerance);
    if (result.sameSize && result.differing == 0) {
        say("expect-screenshot %s: ok (largest difference %d, tolerance %d)", reference.c_str(), result.largestDifference,
            tolerance);
        return true;
    }
    if (!ScreenshotCheck::savePng(actual, actualPath, &error))
        return fail(line, "expect-screenshot: " + reference + " differs, and " + error);
    auto size = [](const QPixmap& picture) {
        return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    };
    if (!result.sameSize)
        return fail(line, "expect-screenshot: the screen is " + size(actual) + ", the reference " + reference + " "
                              + size(expected) + "; the screen is in " + actualPath);
    const std::string differencePath = ScreenshotCheck::besideReference(reference, "diff");
    if (!ScreenshotCheck::savePng(result.difference, differencePath, &error))
        return fail(line, "expect-screenshot: " + reference + " differs (the screen is in " + actualPath + "), and "
                              + error);
    char first[128];
    snprintf(first, sizeof first, "the first at %d,%d is #%08x, not #%08x", result.firstX, result.firstY,
             unsigned(result.actualPixel), unsigned(result.expectedPixel));
    const std::string count = std::to_string(result.differing) + (result.differing == 1 ? " pixel differs" : " pixels differ");
    return fail(line, "expect-screenshot: " + count + " from " + reference + " by more than " + std::to_string(tolerance)
                          + " (" + first + "); wrote " + actualPath + " and " + differencePath);
}

bool ScriptRunner::suspend(const Line& line)
{
    if (m_home.isInBackground())
        return fail(line, "suspend: another application is already in front (resume first)");
    say("suspend: another application in front");
    m_home.setInBackground(true);
    return true;
}

bool ScriptRunner::resume(const Line& line)
{
    if (!m_home.isInBackground())
        return fail(line, "resume: no application is in front of the idle screen (suspend first)");
    say("resume: the idle screen in front%s", m_home.isSettingsOpen() ? ", still under the settings screen" : "");
    m_home.setInBackground(false);
    return true;
}

bool ScriptRunner::focus(const Line& line)
{
    const bool on = line.words[1] == "on";
    say("focus %s", line.words[1].c_str());
    if (!m_home.setPluginFocused(on))
        return fail(line, "focus: no plug-in object is live");
    return true;
}

bool ScriptRunner::editMode(const Line& line)
{
    say("edit-mode %s", line.words[1].c_str());
    m_home.setEditMode(line.words[1] == "on");
    return true;
}

bool ScriptRunner::move(const Line& line)
{
    int x = 0;
    int y = 0;
    parseCoordinate(line.words[1], &x);
    parseCoordinate(line.words[2], &y);
    say("move %d %d", x, y);
    std::string error;
    if (!m_home.movePlugin(QPoint(x, y), &error))
        return fail(line, "move: " + error);
    return true;
}

bool ScriptRunner::language(const Line& line)
{
    const std::string file = line.words[1] == "-" ? std::string() : line.words[1];
    std::string error;
    if (!m_home.changeLanguage(file, &error))
        return fail(line, "language: " + error);
    say("language %s: set", line.words[1].c_str());
    return true;
}

bool ScriptRunner::wallpaper(const Line& line)
{
    QPixmap picture;
    std::string error;
    if (!loadWallpaper(line.words[1], PhoneScreen::width(), PhoneScreen::height(), &picture, &error))
        return fail(line, error);
    PhoneScreen::setWallpaper(picture);
    say("wallpaper %s: set", line.words[1].c_str());
    // The system tells every listener that the wallpaper changed.
    QCopChannel::send(HomeScreen::kSystemChannel, "showWallPaper");
    return true;
}

bool ScriptRunner::lcd(const Line& line)
{
    const char* message = line.words[1] == "on" ? "LCDOn" : "DPL_BKLGT_DIMMED";
    QCopChannel::send(HomeScreen::kSystemChannel, message);
    say("lcd %s: sent %s", line.words[1].c_str(), message);
    return true;
}

bool ScriptRunner::key(const Line& line)
{
    const PhoneKey* phoneKey = phoneKeyByName(line.words[1]);
    say("key %s", phoneKey->name);
    m_home.pressKey(*phoneKey);
    return true;
}

bool ScriptRunner::settings(const Line& line)
{
    if (m_home.isSettingsOpen())
        return fail(line, "settings: the settings screen is already open");
    m_home.openSettings();
    return true;
}

bool ScriptRunner::expectMessage(const Line& line)
{
    const std::string& channel = line.words[1];
    const std::string& msg = line.words[2];
    const bool withData = line.words.size() > 3;
    std::string hex;
    if (withData) {
        QByteArray bytes;
        QCopArguments::parseHex(line.words[3], &bytes);
        hex = hexOf(bytes);
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        const Message& m = m_messages[i];
        if (m.channel == channel && m.msg == msg && (!withData || lowerCase(m.hex) == hex)) {
            say("expect-message %s %s: ok (%s)", channel.c_str(), msg.c_str(), m.hex.c_str());
            m_messages.erase(m_messages.begin(), m_messages.begin() + long(i) + 1);
            return true;
        }
    }
    std::string seen;
    for (const Message& m : m_messages)
        seen += (seen.empty() ? "" : "; ") + m.channel + " " + m.msg + " " + m.hex;
    return fail(line, "expect-message: no " + channel + " " + msg + (withData ? " " + hex : "")
                    + " since the last check (received: " + (seen.empty() ? "nothing" : seen) + ")");
}

bool ScriptRunner::expectNoMessage(const Line& line)
{
    const std::string& channel = line.words[1];
    const bool anyMessage = line.words.size() < 3;
    for (const Message& m : m_messages) {
        if (m.channel == channel && (anyMessage || m.msg == line.words[2]))
            return fail(line, "expect-no-message: received " + m.channel + " " + m.msg + " " + m.hex);
    }
    say("expect-no-message %s%s%s: ok", channel.c_str(), anyMessage ? "" : " ", anyMessage ? "" : line.words[2].c_str());
    return true;
}

bool ScriptRunner::expectPlugin(const Line& line)
{
    const bool wantLive = line.words[1] == "live";
    if (m_home.isPluginLive() != wantLive)
        return fail(line, std::string("expect-plugin: a plug-in object is ") + (m_home.isPluginLive() ? "live" : "not live"));
    say("expect-plugin %s: ok", line.words[1].c_str());
    return true;
}

bool ScriptRunner::reload(const Line& line)
{
    say("reload");
    std::string error;
    if (!m_home.reloadPlugin(&error))
        return fail(line, "reload: " + error);
    return true;
}

bool ScriptRunner::quit(const Line&)
{
    say("quit");
    finish(0);
    return true;
}
