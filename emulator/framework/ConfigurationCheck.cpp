#include "framework/ConfigurationCheck.h"

#include "system/Transcript.h"

#include <settingscache_p.h>
#include <settingslint_p.h>
#include <setupstrings_p.h>

#include <memory>
#include <optional>

#include <set>
#include <vector>

namespace {

// How the plug-in reads its keys (nubesko-plugin/settings, controller, view): the text keys
// (URL, DWNL, PreloadDWNL) take any value.
std::vector<SettingsLint::Rule> pluginRules(const std::string& pluginName)
{
    if (pluginName != "Nubesko")
        return {};
    const std::string group = pluginName + "Plugin";
    using SettingsLint::Form;
    return {
        { group, "Activated", Form::Bool },
        { group, "UpdateTime", Form::Number },
        { group, "PositionY", Form::Number },
        { group, "SizeW", Form::Number },
        { group, "SizeH", Form::Number },
        { group, "UPDonluwiev", Form::Number },
        { group, "ShowUpdTime", Form::Number },
    };
}

// The keys whose value is any text.
const char* const kTextKeys[] = { "URL", "DWNL", "PreloadDWNL" };

// What the plug-in takes where a key is missing or does not read (nubesko-plugin's reads).
std::string defaultOf(const std::string& key)
{
    static const struct {
        const char* key;
        const char* fallback;
    } defaults[] = {
        { "Activated", "true" },
        { "UpdateTime", "60" },
        { "PositionY", "the build's profile's" },
        { "SizeW", "200" },
        { "SizeH", "100" },
        { "UPDonluwiev", "0" },
        { "ShowUpdTime", "1" },
        { "URL", "the build's own address" },
        { "DWNL", "none (no download)" },
        { "PreloadDWNL", "none" },
    };
    for (const auto& entry : defaults) {
        if (key == entry.key)
            return entry.fallback;
    }
    return "the plug-in's own";
}

} // namespace

void checkPluginConfiguration(const std::string& path, const std::string& pluginName)
{
    static std::set<std::string> reported;
    std::vector<SettingsLint::Problem> problems;
    std::string error;
    if (!SettingsLint::check(path, pluginRules(pluginName), &problems, &error)) {
        if (reported.insert(error).second)
            warn("warning: %s", error.c_str());
        return;
    }
    for (const SettingsLint::Problem& problem : problems) {
        const std::string line = path + ":" + std::to_string(problem.line) + ": " + problem.message;
        if (reported.insert(line).second)
            warn("warning: %s", line.c_str());
    }
}

std::vector<ConfigurationRow> pluginConfigurationRows(const std::string& path, const std::string& pluginName)
{
    const std::vector<SettingsLint::Rule> rules = pluginRules(pluginName);
    if (rules.empty())
        return {};
    // One look at the file (the settings store's shared read, one stat() while it is
    // unchanged) for every key; each is parsed as the store's typed reads parse it, and one
    // that is missing or does not parse is left to the plug-in's own default.
    const std::shared_ptr<const SettingsCache::Snapshot> snapshot = SettingsCache::instance().read(path);
    const std::string group = pluginName + "Plugin";
    std::vector<ConfigurationRow> rows;
    for (const SettingsLint::Rule& rule : rules) {
        ConfigurationRow row;
        row.key = rule.key;
        row.fallback = defaultOf(rule.key);
        const std::optional<std::string> text = snapshot->file.value(group, rule.key);
        row.inFile = text.has_value();
        if (text) {
            row.text = *text;
            if (rule.form == SettingsLint::Form::Bool) {
                bool parsed = false;
                if (SettingsFile::parseBool(*text, parsed))
                    row.value = parsed ? "true" : "false";
                else
                    row.invalid = "not a bool (1/0, true/false, yes/no, on/off)";
            } else {
                int parsed = 0;
                if (SettingsFile::parseInt(*text, parsed))
                    row.value = std::to_string(parsed);
                else
                    row.invalid = "not a decimal number";
            }
        }
        if (row.value.empty()) {
            row.value = row.fallback;
            row.isDefault = true;
        }
        rows.push_back(row);
    }
    for (const char* name : kTextKeys) {
        ConfigurationRow row;
        row.key = name;
        row.fallback = defaultOf(name);
        const std::optional<std::string> text = snapshot->file.value(group, name);
        row.inFile = text.has_value();
        if (text) {
            row.text = *text;
            // Through the text the plug-in gets, so that what is shown is what it reads.
            row.value = "\"" + std::string(SetupStrings::fromUtf8(*text).utf8().data()) + "\"";
        } else {
            row.value = row.fallback;
            row.isDefault = true;
        }
        rows.push_back(row);
    }
    return rows;
}
