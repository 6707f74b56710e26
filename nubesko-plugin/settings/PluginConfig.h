#ifndef NUBESKO_PLUGINCONFIG_H
#define NUBESKO_PLUGINCONFIG_H

#include <qstring.h>

// The plug-in's name: a string literal, joined at compile time into the configuration file's
// name, its group and the data directory's and status file's names (each refresh builds them),
// and the settings screen's title and the payload of the messages to the framework.
#define PLUGIN_NAME "Nubesko"

// $EZX_APP_WRITE_PATH/setup/plg_idle_Nubesko.cfg. The variable's value and the suffix are
// joined as they stand; an unset variable counts as empty, which leaves the suffix alone.
// The variable is decoded as a file name (QFile::decodeName), so that the settings API
// opens the directory it names whatever encoding that name is in.
QString configFilePath();

// "NubeskoPlugin", the configuration file's only group.
QString configGroup();

#endif
