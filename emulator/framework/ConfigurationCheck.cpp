#include "framework/ConfigurationCheck.h"

#include "system/Console.h"

#include <settingslint_p.h>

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
