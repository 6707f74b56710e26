#include "PluginConfig.h"

#include <stdlib.h>

QString configFilePath()
{
    return QString::fromLatin1(getenv("EZX_APP_WRITE_PATH")) + QString("/setup/plg_idle_%1.cfg").arg(PLUGIN_NAME);
}

QString configGroup()
{
    return QString("%1Plugin").arg(PLUGIN_NAME);
}
