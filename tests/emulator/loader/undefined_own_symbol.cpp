// A plug-in library that calls a function of its own class that no source of it defines (a
// source file left out of its build): the loader must call it the plug-in's own, not a
// platform symbol the emulator lacks.

class HSPlugin;
class HSPluginSettingInfo;
class PluginHost;

class Counter
{
public:
    int defined(int value);
    int leftOut(int value); // its source is not in the library
};

int Counter::defined(int value)
{
    return value + 1;
}

extern "C" __attribute__((visibility("default"))) HSPlugin* createInstance(PluginHost*)
{
    Counter counter;
    return reinterpret_cast<HSPlugin*>(counter.defined(counter.leftOut(1)) == 0 ? 1 : 0);
}
extern "C" __attribute__((visibility("default"))) void destroyInstance(HSPlugin*) {}
extern "C" __attribute__((visibility("default"))) bool isActivated() { return true; }
extern "C" __attribute__((visibility("default"))) bool isUserRemovable() { return true; }
extern "C" __attribute__((visibility("default"))) HSPluginSettingInfo* getSettingInfo() { return nullptr; }
