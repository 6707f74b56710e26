#include "framework/ConfigurationCheck.h"

#include "system/Transcript.h"

#include <SETUP_SET_Manager.h>
#include <settingslint_p.h>

#include <limits.h>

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
    SETUP_SET_Manager settings(QString::fromLocal8Bit(path.c_str()), false);
    const std::string groupName = pluginName + "Plugin";
    const QString group = QString::fromLatin1(groupName.c_str());
    std::vector<std::pair<std::string, std::string>> keys;
    // Read twice with two defaults: where both reads give their default, the plug-in gets its own.
    for (const SettingsLint::Rule& rule : rules) {
        const QString key = QString::fromLatin1(rule.key.c_str());
        std::string value = kUnset;
        if (rule.form == SettingsLint::Form::Bool) {
            bool low = false, high = true;
            settings.getSettingInfo(group, key, low, false);
            settings.getSettingInfo(group, key, high, true);
            if (low == high)
                value = low ? "true" : "false";
        } else {
            int low = 0, high = 0;
            settings.getSettingInfo(group, key, low, INT_MIN);
            settings.getSettingInfo(group, key, high, INT_MAX);
            if (low == high)
                value = std::to_string(low);
        }
        keys.emplace_back(rule.key, value);
    }
    for (const char* name : kTextKeys) {
        QString text;
        settings.getSettingInfo(group, QString::fromLatin1(name), text, QString::null, false);
        keys.emplace_back(name, text.isNull() ? std::string(kUnset) : "\"" + std::string(text.utf8().data()) + "\"");
    }
    return keys;
}
