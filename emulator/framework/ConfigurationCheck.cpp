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

const char* const kUnset = "unset (the plug-in's default)";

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

std::vector<std::pair<std::string, std::string>> pluginConfigurationAsRead(const std::string& path,
                                                                          const std::string& pluginName)
{
    const std::vector<SettingsLint::Rule> rules = pluginRules(pluginName);
    if (rules.empty())
        return {};
    // One look at the file (the settings store's shared read, one stat() while it is
    // unchanged) for every key; each is parsed as the store's typed reads parse it, and one
    // that is missing or does not parse is left to the plug-in's own default.
    const std::shared_ptr<const SettingsCache::Snapshot> snapshot = SettingsCache::instance().read(path);
    const std::string group = pluginName + "Plugin";
    std::vector<std::pair<std::string, std::string>> keys;
    for (const SettingsLint::Rule& rule : rules) {
        const std::optional<std::string> text = snapshot->file.value(group, rule.key);
        std::string value = kUnset;
        if (rule.form == SettingsLint::Form::Bool) {
            bool parsed = false;
            if (text && SettingsFile::parseBool(*text, parsed))
                value = parsed ? "true" : "false";
        } else {
            int parsed = 0;
            if (text && SettingsFile::parseInt(*text, parsed))
                value = std::to_string(parsed);
        }
        keys.emplace_back(rule.key, value);
    }
    for (const char* name : kTextKeys) {
        const std::optional<std::string> text = snapshot->file.value(group, name);
        // Through the text the plug-in gets, so that what is shown is what it reads.
        keys.emplace_back(name, text ? "\"" + std::string(SetupStrings::fromUtf8(*text).utf8().data()) + "\""
                                     : std::string(kUnset));
    }
    return keys;
}
