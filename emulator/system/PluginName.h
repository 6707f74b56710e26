#ifndef NUBESKO_EMU_PLUGINNAME_H
#define NUBESKO_EMU_PLUGINNAME_H

#include <string>

// The name a plug-in goes by (--name, or its settingName()) becomes a directory's and a file's
// name in the home (local/plugins/NAME, setup/plg_idle_NAME.cfg): nothing that leads out of it.
// False when `name` cannot be one; `kPluginNameRule` says why, for the error line.
bool isPluginName(const std::string& name);

inline constexpr const char kPluginNameRule[] = "1 to 64 bytes, no slash or control character, not . or ..";

#endif
