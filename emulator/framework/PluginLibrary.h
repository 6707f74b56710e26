#ifndef NUBESKO_EMU_PLUGINLIBRARY_H
#define NUBESKO_EMU_PLUGINLIBRARY_H

#include <HSPluginLibrary.h>

#include <string>
#include <vector>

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
    // After a load that succeeded: what the phones' rules (system/PluginRules, as
    // nubesko-check-plugin has them) find wrong with the library, one line each. The emulator
    // loads such a library all the same; the phones' framework would not.
    const std::vector<std::string>& warnings() const { return m_warnings; }
    const std::string& path() const { return m_path; }
    bool isLoaded() const { return m_handle != nullptr; }
    // From now on load() opens a private copy of the file, made in `directory` (a directory
    // of the run's own) and removed again once opened: a build that rewrites the library in
    // place then cannot change the code under a running plug-in, and a replaced file is
    // loaded as itself, never mistaken by the dynamic loader for the one it replaced.
    void setPrivateCopies(const std::string& directory) { m_copyDirectory = directory; }
    // dlclose; the entry points are null afterwards. Only once no object of the plug-in's is
    // left: its code goes with it.
    void unload();

    HSCreateInstanceFunction createInstance { nullptr };
    HSDestroyInstanceFunction destroyInstance { nullptr };
    HSIsActivatedFunction isActivated { nullptr };
    HSIsUserRemovableFunction isUserRemovable { nullptr };
    HSGetSettingInfoFunction getSettingInfo { nullptr };

    // The platform this process is compiled against.
    static const char* const kPlatform;

private:
    bool checkPlatform(const std::string& file);
    std::vector<std::string> ruleFindings(const std::string& file) const;
    bool makePrivateCopy(std::string* copy);
    void* resolve(const char* symbol);

    void* m_handle { nullptr };
    std::string m_path;
    std::string m_error;
    std::vector<std::string> m_warnings;
    std::string m_copyDirectory;
    int m_copies { 0 };
};

// The library of a build beside the emulator: libnubesko-<build>.so in ../plugins/ of the
// executable's directory in a build tree, in the plug-in directory of an installed one.
std::string defaultPluginLibraryPath(const std::string& build);

#endif
