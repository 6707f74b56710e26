// The settings file parser behind SETUP_SET_Manager and ZConfig.
//
// Checks: parsing keeps every byte (the file is written back line for line); every key the
// text names can be looked up and its value read in each form; a value set through the parser
// reads back as written, also after the text is parsed again, and leaves every other key's
// value as it was.

#include "fuzzcheck.h"

#include <settingsfile_p.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The (group, key) pairs that the lines seem to name, read loosely: they are only questions
// to put to the parser, which decides what the lines really are.
std::vector<std::pair<std::string, std::string>> namedKeys(std::string_view bytes)
{
    // Enough lookups to reach every key of a real file; each lookup scans the whole file.
    constexpr size_t maxKeys = 64;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string group;
    for (size_t pos = 0; pos < bytes.size() && keys.size() < maxKeys;) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = trimmed(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos)
                group = std::string(trimmed(line.substr(1, close - 1)));
        } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            keys.emplace_back(group, std::string(trimmed(line.substr(0, eq))));
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // load() refuses larger files before parsing them.
    if (size > SettingsFile::maxFileSize)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsFile file;
    file.parse(bytes);
    FUZZ_CHECK(file.toBytes() == bytes);
    FUZZ_CHECK(file.isEmpty() == bytes.empty());

    const auto keys = namedKeys(bytes);
    for (const auto& [group, key] : keys) {
        const std::optional<std::string> value = file.value(group, key);
        if (!value)
            continue;
        bool flag = false;
        int number = 0;
        SettingsFile::parseBool(*value, flag);
        SettingsFile::parseInt(*value, number);
    }

    // Writing: the first storable key the text names, or one of the plug-in's own when none.
    std::string group = "NubeskoPlugin", key = "UpdateTime";
    for (const auto& named : keys) {
        if (SettingsFile::isStorableGroup(named.first) && SettingsFile::isStorableKey(named.second)) {
            group = named.first;
            key = named.second;
            break;
        }
    }
    const std::string written = "42";
    SettingsFile changed = file;
    changed.setValue(group, key, written);
    FUZZ_CHECK(changed.value(group, key) == written);
    SettingsFile reread;
    reread.parse(changed.toBytes());
    FUZZ_CHECK(reread.value(group, key) == written);
    for (const auto& other : keys) {
        if (other.first != group || other.second != key)
            FUZZ_CHECK(file.value(other.first, other.second) == reread.value(other.first, other.second));
    }
    return 0;
}
