// A plug-in library that loads on a desktop and breaks one of the phones' rules, as BROKEN_RULE
// names at build time (its CMake target adds the rest: a library linked against the platform,
// or built with sized deallocation); otherwise it keeps every rule: the five entry points and
// nothing else exported, the platform record, nothing newer of the runtime.

#include <stdlib.h>
#include <string.h>

class HSPlugin;
class HSPluginSettingInfo;
class PluginHost;

#define PLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))

namespace {

struct Counted
{
    virtual ~Counted() = default;
    int value { 0 };
};

// Made in one call and deleted in another, so that the compiler cannot leave out the pair.
Counted* g_counted = nullptr;

} // namespace

// Deleting through the virtual destructor is where a sized operator delete would be called.
PLUGIN_ENTRY_POINT HSPlugin* createInstance(PluginHost*)
{
    g_counted = new Counted;
    return nullptr;
}
PLUGIN_ENTRY_POINT void destroyInstance(HSPlugin*)
{
    delete g_counted;
    g_counted = nullptr;
}
PLUGIN_ENTRY_POINT bool isActivated()
{
#if BROKEN_RULE_NEWER_C_LIBRARY
    // reallocarray is GLIBC_2.26, far past the phones' C library.
    void* block = reallocarray(nullptr, 4, 4);
    free(block);
#endif
    return true;
}
PLUGIN_ENTRY_POINT bool isUserRemovable() { return true; }
PLUGIN_ENTRY_POINT HSPluginSettingInfo* getSettingInfo() { return nullptr; }

#if BROKEN_RULE_EXTRA_EXPORT
PLUGIN_ENTRY_POINT int helperLeftVisible() { return 1; }
#endif
