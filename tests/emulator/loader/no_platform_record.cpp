// A plug-in library with all five entry points but no platform record, as a library built
// outside this project's build would be: the loader must refuse it before loading it.

class HSPlugin;
class HSPluginSettingInfo;
class PluginHost;

extern "C" __attribute__((visibility("default"))) HSPlugin* createInstance(PluginHost*) { return nullptr; }
extern "C" __attribute__((visibility("default"))) void destroyInstance(HSPlugin*) {}
extern "C" __attribute__((visibility("default"))) bool isActivated() { return true; }
extern "C" __attribute__((visibility("default"))) bool isUserRemovable() { return true; }
extern "C" __attribute__((visibility("default"))) HSPluginSettingInfo* getSettingInfo() { return nullptr; }
