#ifndef NUBESKO_EMU_PLUGINLIBRARY_H
#define NUBESKO_EMU_PLUGINLIBRARY_H

#include <HSPluginLibrary.h>

#include <string>

// A plug-in library loaded the way the home-screen framework loads one: dlopen with every
// symbol resolved at once (a platform symbol the process lacks fails the load, not a later
// call), then the five entry points looked up by name.
//
// Before dlopen the file's platform record (PlatformRecord) must name the platform this
// process is compiled against: a library of another SDK release has other class layouts, and
// would load and run until the first call on a mismatched object corrupted memory.
class PluginLibrary
{
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False with errorString() set to one line naming the file, the missing entry point, the
    // undefined platform symbol, or the library's platform and this process's.
    bool load(const std::string& path);
    const std::string& errorString() const { return m_error; }
    const std::string& path() const { return m_path; }

    HSCreateInstanceFunction createInstance { nullptr };
    HSDestroyInstanceFunction destroyInstance { nullptr };
    HSIsActivatedFunction isActivated { nullptr };
    HSIsUserRemovableFunction isUserRemovable { nullptr };
    HSGetSettingInfoFunction getSettingInfo { nullptr };

    // The platform this process is compiled against.
    static const char* const kPlatform;

private:
    bool checkPlatform();
    void* resolve(const char* symbol);

    void* m_handle { nullptr };
    std::string m_path;
    std::string m_error;
};

// The library of a build beside the emulator: libnubesko-<build>.so in ../plugins/ of the
// executable's directory in a build tree, in the plug-in directory of an installed one.
std::string defaultPluginLibraryPath(const std::string& build);

#endif
