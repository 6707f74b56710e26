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

// The plug-in's keys as the settings API reads them from the file, in the plug-in's order:
// each with its value read as the plug-in reads it (a bool, a number, a text), or "unset"
// where the read gives the plug-in's own default (the key is missing or does not parse). Empty
// for a plug-in whose keys are not known.
std::vector<std::pair<std::string, std::string>> pluginConfigurationAsRead(const std::string& path,
                                                                          const std::string& pluginName);

#endif
