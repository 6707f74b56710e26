/*
 * Holds the table of commands and takes a line through it: the line is split into words, the words
 * choose a row by name and argument count, the row's check fills in a Command, and run() calls the
 * row's function between the two observers. A Command refers to its row by index, so it belongs to
 * the registry that parsed it. The manual's texts are built from the same table, in the order the
 * rows were added.
 */
#include "commands/CommandRegistry.h"

#include "system/CommandLine.h"

#include <assert.h>

namespace {

// The words a row's name takes from a line: one, or two for a form such as "screenshot --window".
size_t nameWords(const std::string& name)
{
    return name.find(' ') == std::string::npos ? 1 : 2;
}

// Needs at least one word; parseWords refuses an empty list before it gets here.
bool namedBy(const std::string& name, const CommandWords& words)
{
    if (nameWords(name) == 1)
        return words[0] == name;
    return words.size() >= 2 && name == words[0] + " " + words[1];
}

// A bar between a command's forms ("on|off") would end the table's cell.
std::string tableCell(const std::string& text)
{
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

} // namespace

void CommandRegistry::addEntry(Entry entry)
{
    // These are mistakes in a row, not in a user's line, hence asserts. A negative maximum means
    // no upper bound, so it is exempt from the comparison with the minimum.
    assert(!entry.name.empty() && entry.usage && entry.help);
    assert(entry.minArguments >= 0 && (entry.maxArguments < 0 || entry.maxArguments >= entry.minArguments));
    m_entries.push_back(std::move(entry));
}

// Chooses the row, then lets its check read the arguments. *command is replaced only when
// everything has passed, so a failed parse leaves the caller's value as it was.
bool CommandRegistry::parseWords(const CommandWords& words, Command* command, std::string* error,
                                 const std::string& directory) const
{
    if (words.empty()) {
        *error = "no command";
        return false;
    }
    // A two-word form ("screenshot --window") before the forms of its first word alone.
    const Entry* fitting = nullptr;
    const Entry* first = nullptr;
    for (size_t taken : { size_t(2), size_t(1) }) {
        for (const Entry& entry : m_entries) {
            if (nameWords(entry.name) != taken || !namedBy(entry.name, words))
                continue;
            // Remembers the first row whose name matches, whatever its count, for the usage in the
            // error message.
            if (!first)
                first = &entry;
            const int count = int(words.size() - taken);
            if (count >= entry.minArguments && (entry.maxArguments < 0 || count <= entry.maxArguments)) {
                fitting = &entry;
                break;
            }
        }
        // A matching two-word name settles the search even if no count fitted: "screenshot
        // --window" with too many arguments is reported with that form's usage, not retried as
        // "screenshot" with "--window" as its file.
        if (first)
            break;
    }
    if (!first) {
        *error = "unknown command '" + words[0] + "'";
        return false;
    }
    if (!fitting) {
        *error = std::string("wrong number of arguments; usage: ") + first->usage;
        return false;
    }
    Command parsed;
    parsed.words = words;
    // An index outlives growth of the vector, where a pointer to the entry would not; rows are
    // only ever appended, so it keeps its meaning.
    parsed.row = size_t(fitting - m_entries.data());
    parsed.directory = directory;
    // The name is cut off by its own length: "screenshot --window a.png" leaves one argument,
    // "a.png".
    const CommandWords arguments(words.begin() + long(nameWords(fitting->name)), words.end());
    if (fitting->check && !fitting->check(arguments, &parsed, error))
        return false;
    *command = std::move(parsed);
    return true;
}

bool CommandRegistry::parse(const std::string& line, Command* command, std::string* error,
                            const std::string& directory) const
{
    CommandWords words;
    if (!CommandLine::splitWords(line, &words, error))
        return false;
    return parseWords(words, command, error, directory);
}

CommandResult CommandRegistry::run(const std::string& line, const std::string& directory)
{
    Command command;
    std::string error;
    if (!parse(line, &command, &error, directory))
        return CommandResult { false, error };
    return run(command);
}

CommandResult CommandRegistry::run(const Command& command)
{
    assert(command.row < m_entries.size());
    // Copied: a command may add rows (a front end made inside a modal screen's loop).
    const Run function = m_entries[command.row].run;
    assert(function && "a registry made to describe its commands runs none");
    // Nested commands call the observers again before the outer command's second call, so a pair
    // of observers has to cope with before, before, after, after.
    if (m_before)
        m_before();
    const CommandResult result = function(command);
    if (m_after)
        m_after();
    return result;
}

void CommandRegistry::setObservers(std::function<void()> before, std::function<void()> after)
{
    // Both are replaced together; an empty function turns that side off.
    m_before = std::move(before);
    m_after = std::move(after);
}

void CommandRegistry::serveWhileWaiting()
{
    // Copied: the work may run a command that replaces it.
    const std::function<void()> work = m_whileWaiting;
    if (work)
        work();
}

std::string CommandRegistry::describe(CommandReach reach) const
{
    std::string text;
    for (const Entry& entry : m_entries) {
        if (entry.reach == reach)
            text += CommandLine::describeEntry(entry.usage, entry.help);
    }
    return text;
}

std::string CommandRegistry::markdownTable(CommandReach reach) const
{
    std::string text = "| command | what it does |\n|---|---|\n";
    for (const Entry& entry : m_entries) {
        if (entry.reach != reach)
            continue;
        text += "| `" + tableCell(entry.usage) + "` | " + tableCell(entry.help) + " |\n";
    }
    return text;
}

std::vector<std::string> CommandRegistry::names(CommandReach reach) const
{
    std::vector<std::string> all;
    for (const Entry& entry : m_entries) {
        if (entry.reach == reach)
            all.push_back(entry.name);
    }
    return all;
}

bool CommandRegistry::isBlank(const std::string& line)
{
    // A carriage return counts as blank, so an empty line from a file with CRLF endings is skipped
    // too, and a "#" may be indented.
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}
