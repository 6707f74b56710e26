/*
 * Builds the configuration path afresh from the environment on each call, and its group name.
 */
#include "PluginConfig.h"

#include <qfile.h>

#include <stdlib.h>

QString configFilePath()
{
    return QFile::decodeName(getenv("EZX_APP_WRITE_PATH")) + QString("/setup/plg_idle_%1.cfg").arg(PLUGIN_NAME);
}

QString configGroup()
{
    return QString("%1Plugin").arg(PLUGIN_NAME);
}
