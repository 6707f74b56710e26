// The five entry points the framework looks up by name; everything else stays hidden (the SDK
// builds the library with hidden visibility and an export list).

#include "ClockLine.h"
#include "ClockLineSetting.h"

#include <ZConfig.h>
#include <qfile.h>

#include <stdlib.h>

#define PLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))

PLUGIN_ENTRY_POINT HSPlugin* createInstance(PluginHost* host)
{
    if (!host)
        return 0;
    return new ClockLine(host);
}

PLUGIN_ENTRY_POINT void destroyInstance(HSPlugin* plugin)
{
    delete plugin;
}

// Unless [ClocklinePlugin] Activated = false in the phone's setup/plg_idle_Clockline.cfg.
PLUGIN_ENTRY_POINT bool isActivated()
{
    const QString path = QFile::decodeName(getenv("EZX_APP_WRITE_PATH")) + "/setup/plg_idle_" CLOCKLINE_NAME ".cfg";
    ZConfig config(path, false);
    return config.readBoolEntry(CLOCKLINE_NAME "Plugin", "Activated", true);
}

PLUGIN_ENTRY_POINT bool isUserRemovable()
{
    return true;
}

PLUGIN_ENTRY_POINT HSPluginSettingInfo* getSettingInfo()
{
    return new ClockLineSetting;
}
