#ifndef NUBESKO_EMU_CONFIGURATIONCHECK_H
#define NUBESKO_EMU_CONFIGURATIONCHECK_H

#include <string>
#include <utility>
#include <vector>

// Warns, one line per problem naming the file and line, about what the settings API cannot
// read in the plug-in's configuration file as it was meant: a group header without its ']',
// a bool or number key whose value does not parse. The plug-in still reads the file as the
// platform does and gets its defaults there; the warning only makes the typo visible. Each
// problem is reported once per run, however often the file is checked. The keys' forms are
// known for Nubesko only; another plug-in's file is checked for its syntax alone.
void checkPluginConfiguration(const std::string& path, const std::string& pluginName);

// One of the plug-in's keys as the Configuration view shows it.
struct ConfigurationRow
{
    std::string key;
    bool inFile { false };
    std::string text;       // the file's text for the key, as written
    std::string value;      // what the plug-in reads from that text: a bool, a number, a text
    std::string fallback;   // the plug-in's own default, which it gets when the key is missing or invalid
    bool isDefault { false };
    std::string invalid;    // why the text does not read as the key's form; empty when it does
};

// The plug-in's keys in the file, in the plug-in's order, each parsed as the settings API's
// typed reads parse it. Empty for a plug-in whose keys are not known.
std::vector<ConfigurationRow> pluginConfigurationRows(const std::string& path, const std::string& pluginName);

#endif
