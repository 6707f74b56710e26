// The library's outward face: five functions under plain C names, which the framework looks
// up after loading the library. Everything else in the library is hidden.

#include "MyPluginClass.h"
#include "MyPluginClassSetting.h"
#include "PluginConfig.h"

#include <ZConfig.h>

#define PLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))

PLUGIN_ENTRY_POINT HSPlugin* createInstance(PluginHost* host)
{
    if (!host)
        return 0;
    return new MyPluginClass(host);
}

PLUGIN_ENTRY_POINT void destroyInstance(HSPlugin* plugin)
{
    delete plugin;
}

PLUGIN_ENTRY_POINT bool isActivated()
{
    ZConfig config(configFilePath(), false);
    return config.readBoolEntry(configGroup(), "Activated", true);
}

PLUGIN_ENTRY_POINT bool isUserRemovable()
{
    return true;
}

PLUGIN_ENTRY_POINT HSPluginSettingInfo* getSettingInfo()
{
    return new MyPluginClassSetting;
}
