/*
 * Scans the bytes of a settings file line by line and reports what a read would not take as
 * written. One pass follows the group headers, reports unclosed ones at once and keeps the last
 * value of each key with its line number. Only then are the rules compared with those values, so a
 * value that a later line overrides is never reported. Problems are appended to the caller's
 * vector, which is finally sorted as a whole.
 */
#include "settingslint_p.h"

#include "settingsfile_p.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace SettingsLint {

namespace {

std::string_view trimmed(std::string_view text)
{
    // '\r' counts as a blank, so lines ending in "\r\n" need no case of their own: "\t key\r"
    // gives begin 2, end 4 and "key".
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return std::string_view();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

} // namespace

bool check(const std::string& path, const std::vector<Rule>& rules, std::vector<Problem>* problems, std::string* error)
{
    // Read as the API reads it: a FIFO or a device at the name is refused without waiting,
    // and nothing past the API's bound is taken in.
    std::string bytes;
    struct stat st {};
    switch (SettingsFile::readBytes(path, &bytes, &st, error)) {
    case SettingsFile::ReadStatus::Read:
        break;
    case SettingsFile::ReadStatus::Missing:
        return true;
    case SettingsFile::ReadStatus::TooLarge:
        // The API treats a larger file as unreadable: every read gives its default.
        problems->push_back({ 1, "the file is larger than " + std::to_string(SettingsFile::maxFileSize)
                                     + " bytes; every read gives its default" });
        return true;
    case SettingsFile::ReadStatus::Unreadable:
        return false;
    }

    // The last line of each (group, key), which is what a read finds.
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> last;
    std::string group;
    bool inGroup = false;
    int number = 0;
    // A final '\n' adds no empty line: for "a\nb\n" start goes 0, 2, 4 and stops at the size, 4.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        ++number;
        if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            line.remove_prefix(kByteOrderMark.size());
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';')
            continue;
        if (content.front() == '[') {
            // A lone "[" fails this test, so the size here is at least 2 and the subtraction
            // cannot wrap.
            if (content.back() == ']') {
                group = std::string(trimmed(content.substr(1, content.size() - 2)));
                inGroup = true;
            } else {
                problems->push_back({ number, "group header without its closing ']': \"" + std::string(content)
                                                  + "\"; the keys under it are read as "
                                                  + (inGroup ? "part of [" + group + "]" : "part of no group") });
            }
            continue;
        }
        // The first '=' splits the line: "a = b = c" is key "a" with value "b = c".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || !inGroup)
            continue;
        const std::string key(trimmed(line.substr(0, equals)));
        if (!key.empty())
            last[{ group, key }] = { number, std::string(trimmed(line.substr(equals + 1))) };
    }

    for (const Rule& rule : rules) {
        auto found = last.find({ rule.group, rule.key });
        if (found == last.end())
            continue;
        const int line = found->second.first;
        const std::string& value = found->second.second;
        // Only the parsers' results matter; flag and n are never read.
        bool flag;
        int n;
        if (rule.form == Form::Bool && !SettingsFile::parseBool(value, flag))
            problems->push_back({ line, rule.key + " = " + value + " is neither true nor false (nor 1/0, yes/no, on/off); "
                                            "reads give their default" });
        else if (rule.form == Form::Number && !SettingsFile::parseInt(value, n))
            problems->push_back({ line, rule.key + " = " + value + " is not a number; reads give their default" });
    }
    // Stable, so problems on the same line keep the order in which they were added.
    std::stable_sort(problems->begin(), problems->end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return true;
}

} // namespace SettingsLint
