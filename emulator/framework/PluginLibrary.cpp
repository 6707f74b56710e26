#include "framework/PluginLibrary.h"

#include "system/PlatformRecord.h"
#include "system/ProgramPlaces.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#ifndef NUBESKO_PLATFORM
#error "NUBESKO_PLATFORM names the platform the loader is compiled against"
#endif

const char* const PluginLibrary::kPlatform = NUBESKO_PLATFORM;

namespace {

// dlerror() names an unresolved symbol by its mangled name; a reader wants the C++ one.
std::string describeLoadError(const std::string& path, const char* error)
{
    std::string text = error ? error : "unknown error";
    const std::string marker = "undefined symbol: ";
    std::string::size_type at = text.find(marker);
    if (at == std::string::npos)
        return "cannot load plug-in library " + text;
    std::string mangled = text.substr(at + marker.size());
    std::string::size_type end = mangled.find_first_of(" \t,");
    if (end != std::string::npos)
        mangled.erase(end);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) + " (" + mangled + ")" : mangled;
    return path + ": undefined platform symbol " + name;
}

} // namespace

PluginLibrary::~PluginLibrary()
{
    // Plug-in code may still be referenced by objects the framework keeps until exit (vtables
    // of setting-info objects, say); unloading is not worth that risk in a short-lived process.
}

bool PluginLibrary::load(const std::string& path)
{
    m_path = path;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        m_error = "plug-in library not found: " + path;
        return false;
    }
    if (!checkPlatform())
        return false;
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = describeLoadError(path, dlerror());
        return false;
    }
    createInstance = reinterpret_cast<HSCreateInstanceFunction>(resolve(HS_CREATE_INSTANCE_SYMBOL));
    destroyInstance = reinterpret_cast<HSDestroyInstanceFunction>(resolve(HS_DESTROY_INSTANCE_SYMBOL));
    isActivated = reinterpret_cast<HSIsActivatedFunction>(resolve(HS_IS_ACTIVATED_SYMBOL));
    isUserRemovable = reinterpret_cast<HSIsUserRemovableFunction>(resolve(HS_IS_USER_REMOVABLE_SYMBOL));
    getSettingInfo = reinterpret_cast<HSGetSettingInfoFunction>(resolve(HS_GET_SETTING_INFO_SYMBOL));
    return m_error.empty();
}

bool PluginLibrary::checkPlatform()
{
    std::string platform;
    std::string error;
    switch (PlatformRecord::read(m_path, &platform, &error)) {
    case PlatformRecord::Status::Found:
        if (platform == kPlatform)
            return true;
        m_error = m_path + " is built for platform " + platform + ", this emulator runs platform " + kPlatform
            + " (nubesko-emu --build picks the emulator of a build)";
        return false;
    case PlatformRecord::Status::Missing:
        m_error = m_path + " is built for no known platform (it carries no platform record), this emulator runs platform "
            + kPlatform;
        return false;
    case PlatformRecord::Status::NotElf:
        m_error = m_path + " is not a plug-in library (not a readable ELF shared object)";
        return false;
    case PlatformRecord::Status::Unreadable:
        m_error = "cannot read the plug-in library: " + error;
        return false;
    }
    return false;
}

void* PluginLibrary::resolve(const char* symbol)
{
    dlerror();
    void* address = dlsym(m_handle, symbol);
    if (!address && m_error.empty())
        m_error = m_path + ": missing entry point " + symbol;
    return address;
}

std::string defaultPluginLibraryPath(const std::string& build)
{
    return siblingFile(kNubeskoPluginsFromEmulator, "libnubesko-" + build + ".so");
}
