/*
 * Builds the configuration file's path and group name afresh on each call, caching neither.
 */
#include "PluginConfig.h"

#include <qfile.h>

#include <stdlib.h>

QString configFilePath()
{
    return QFile::decodeName(getenv("EZX_APP_WRITE_PATH")) + "/setup/plg_idle_" PLUGIN_NAME ".cfg";
}

QString configGroup()
{
    return QString(PLUGIN_NAME "Plugin");
}
