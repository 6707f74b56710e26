#ifndef SETTINGSLINT_P_H
#define SETTINGSLINT_P_H

// A diagnostics entry point of the settings API, for tools (the emulator): the lines of a
// settings file that the API cannot read as their writer meant. Reads never complain (they
// return the caller's default), so a typo in a hand-written file would otherwise go unseen.
// Not part of what the plug-in sees.

#include <string>
#include <vector>

namespace SettingsLint {

// How a key is read: as a bool (readBoolEntry, getSettingInfo with a bool) or as a number.
enum class Form { Bool, Number };

struct Rule
{
    std::string group;
    std::string key;
    Form form;
};

struct Problem
{
    int line;               // 1-based
    std::string message;    // what is wrong and what a read gives instead
};

// Problems of the file at `path`, in line order: a group header without its closing ']' (the
// keys under it stay in the group before), and for each rule the value that reads use (the
// key's last line in its group) where it does not parse as the rule's form. A missing file has
// none; one that cannot be read gives false with *error set.
bool check(const std::string& path, const std::vector<Rule>& rules, std::vector<Problem>* problems, std::string* error);

} // namespace SettingsLint

#endif
