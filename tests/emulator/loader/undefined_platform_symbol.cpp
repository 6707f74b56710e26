// A plug-in library built against a platform function that the loading process does not
// have: loading it must fail at once, naming the function.

class HSPlugin;
class HSPluginSettingInfo;
class PluginHost;

namespace Platform {
int functionTheEmulatorLacks(int value);
}

extern "C" __attribute__((visibility("default"))) HSPlugin* createInstance(PluginHost*)
{
    return reinterpret_cast<HSPlugin*>(Platform::functionTheEmulatorLacks(1));
}
extern "C" __attribute__((visibility("default"))) void destroyInstance(HSPlugin*) {}
extern "C" __attribute__((visibility("default"))) bool isActivated() { return true; }
extern "C" __attribute__((visibility("default"))) bool isUserRemovable() { return true; }
extern "C" __attribute__((visibility("default"))) HSPluginSettingInfo* getSettingInfo() { return nullptr; }
