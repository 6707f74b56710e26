// A plug-in library that lacks getSettingInfo: the loader must name the missing entry point.

class HSPlugin;
class PluginHost;

extern "C" __attribute__((visibility("default"))) HSPlugin* createInstance(PluginHost*) { return nullptr; }
extern "C" __attribute__((visibility("default"))) void destroyInstance(HSPlugin*) {}
extern "C" __attribute__((visibility("default"))) bool isActivated() { return true; }
extern "C" __attribute__((visibility("default"))) bool isUserRemovable() { return true; }
