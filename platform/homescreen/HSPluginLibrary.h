#ifndef HSPLUGINLIBRARY_H
#define HSPLUGINLIBRARY_H

// The entry points a plug-in library exports under plain C names, as the framework looks
// them up after loading the library.

class HSPlugin;
class HSPluginSettingInfo;
class PluginHost;

extern "C" {
typedef HSPlugin* (*HSCreateInstanceFunction)(PluginHost* host);
typedef void (*HSDestroyInstanceFunction)(HSPlugin* plugin);
typedef bool (*HSIsActivatedFunction)();
typedef bool (*HSIsUserRemovableFunction)();
typedef HSPluginSettingInfo* (*HSGetSettingInfoFunction)();
}

#define HS_CREATE_INSTANCE_SYMBOL "createInstance"
#define HS_DESTROY_INSTANCE_SYMBOL "destroyInstance"
#define HS_IS_ACTIVATED_SYMBOL "isActivated"
#define HS_IS_USER_REMOVABLE_SYMBOL "isUserRemovable"
#define HS_GET_SETTING_INFO_SYMBOL "getSettingInfo"

#endif
