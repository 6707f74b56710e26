/*
 * Turns single words of a command line into values or refuses them. The parsers return false on a
 * bad word; parseOnOff and checkOutputFile also word the error, while parseDuration and
 * parseCoordinate leave that to the caller. pathOf comes before checkOutputFile where a path may
 * be relative, so that the directory looked at is the one the command will use.
 */
#include "commands/CommandArguments.h"

#include <Integers.h>
#include <PathParts.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace CommandArguments {
namespace {

// Ten years of virtual time is more than any test means and cannot overflow.
constexpr long long kMaxDurationMs = 10LL * 366 * 24 * 3600 * 1000;

} // namespace

// Adds up pairs of number and unit, so "1h30m" gives 3600000 + 1800000 = 5400000. Units may come
// in any order and repeat; a number without a unit fails, and *ms is written only on success.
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
        // Twelve digits at most: any more is past ten years in every unit.
        if (i == digits || i - digits > 12)
            return false;
        const std::optional<long long> parsed =
            parseInteger(std::string_view(text).substr(digits, i - digits), 0LL, kMaxDurationMs);
        if (!parsed)
            return false;
        const long long value = *parsed;
        long long unit;
        // Tested before the single letters: otherwise "500ms" would read as 500 minutes and then
        // fail at the "s", which has no digits.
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
        } else if (i < text.size() && text[i] == 'd') {
            unit = 86400000;
            ++i;
        } else {
            return false;
        }
        // Dividing the limit avoids multiplying too large a value: for days it is 3660, so "3661d"
        // stops here.
        if (value > kMaxDurationMs / unit)
            return false;
        total += value * unit;
        if (total > kMaxDurationMs)
            return false;
    }
    *ms = total;
    return true;
}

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

bool parseCoordinate(const std::string& text, int* value)
{
    return parseInteger(text, -4096, 4096, value);
}

std::string pathOf(const Command& command, const std::string& word)
{
    // An empty word stays empty, so that checkOutputFile can still refuse it.
    if (command.directory.empty() || word.empty() || word[0] == '/')
        return word;
    return pathIn(command.directory, word);
}

bool checkOutputFile(const std::string& path, std::string* error)
{
    if (path.empty()) {
        *error = "the file name is empty";
        return false;
    }
    // A bare name goes into the working directory, which is there.
    if (lastComponent(path) == path)
        return true;
    const std::string directory = directoryOf(path);
    struct stat info;
    // stat follows symbolic links, so a link to a directory passes.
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

} // namespace CommandArguments
