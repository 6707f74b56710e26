#include "framework/PluginLibrary.h"

#include "system/InputFile.h"
#include "system/PlatformRecord.h"
#include "system/PluginRules.h"
#include "system/ProgramPlaces.h"
#include "framework/PluginCalls.h"

#include <PathParts.h>
#include <WriteAll.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <NubeskoBuilds.h>

#include <iterator>
#include <memory>

#ifndef NUBESKO_PLATFORM
#error "NUBESKO_PLATFORM names the platform the loader is compiled against"
#endif

const char* const PluginLibrary::kPlatform = NUBESKO_PLATFORM;

namespace {

void replaceAll(std::string* text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; !from.empty() && (at = text->find(from, at)) != std::string::npos; at += to.size())
        text->replace(at, from.size(), to);
}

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
    if (PluginRules::isOwnSymbol(path, mangled))
        return path + ": undefined symbol " + name
            + ", the plug-in's own (it defines other members of its class), not built into the library: a source file "
              "left out of its build?";
    return path + ": undefined platform symbol " + name;
}

// The loader names another CPU's library by its ELF class or machine only; the reader wants
// both CPUs.
std::string describeForeignMachine(const std::string& path, const std::string& error)
{
    if (error.find("wrong ELF class") == std::string::npos && error.find("ELF file's machine") == std::string::npos
        && error.find("wrong machine") == std::string::npos)
        return "";
    const std::string machine = PluginRules::machineOf(path);
    const std::string own = PluginRules::machineOf("/proc/self/exe");
    if (machine.empty() || machine == own)
        return "";
    return "cannot load plug-in library " + path + ": it is built for " + machine + ", this emulator runs on " + own
        + (machine.compare(0, 3, "ARM") == 0 ? " (run it in the phones' CPU's emulator, nubesko-emu-armel)" : "");
}

} // namespace

PluginLibrary::~PluginLibrary()
{
    // Plug-in code may still be referenced by objects the framework keeps until exit (vtables
    // of setting-info objects, say); unloading is not worth that risk in a short-lived process.
}

bool PluginLibrary::load(const std::string& path)
{
    unload();
    m_path = path;
    m_error.clear();
    m_warnings.clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        m_error = "plug-in library not found: " + path;
        return false;
    }
    std::string file = path;
    if (!m_copyDirectory.empty() && !makePrivateCopy(&file))
        return false;
    // The copy is checked, not the file, which may change again meanwhile.
    if (!checkPlatform(file)) {
        if (file != path)
            unlink(file.c_str());
        return false;
    }
    m_warnings = ruleFindings(file);
    // A name without a slash is the file of that name in the working directory, as for every
    // other file the emulator is given; dlopen would look it up on the loader's search path.
    const std::string opened = file.find('/') == std::string::npos ? "./" + file : file;
    m_handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* loadError = m_handle ? nullptr : dlerror();
    std::string problem = loadError ? loadError : "";
    // Kept for naming the library's frames should it crash, the private copy's name being gone.
    const int fd = m_handle ? open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (file != path) {
        // Named as the user named it.
        replaceAll(&problem, file, path);
        unlink(file.c_str());
    }
    if (!m_handle) {
        m_error = describeForeignMachine(file != path ? path : file, problem);
        if (m_error.empty())
            m_error = describeLoadError(path, problem.c_str());
        return false;
    }
    createInstance = reinterpret_cast<HSCreateInstanceFunction>(resolve(HS_CREATE_INSTANCE_SYMBOL));
    destroyInstance = reinterpret_cast<HSDestroyInstanceFunction>(resolve(HS_DESTROY_INSTANCE_SYMBOL));
    isActivated = reinterpret_cast<HSIsActivatedFunction>(resolve(HS_IS_ACTIVATED_SYMBOL));
    isUserRemovable = reinterpret_cast<HSIsUserRemovableFunction>(resolve(HS_IS_USER_REMOVABLE_SYMBOL));
    getSettingInfo = reinterpret_cast<HSGetSettingInfoFunction>(resolve(HS_GET_SETTING_INFO_SYMBOL));
    PluginCalls::libraryLoaded(m_handle, fd, lastComponent(path));
    if (!m_error.empty()) {
        unload();
        return false;
    }
    return true;
}

void PluginLibrary::unload()
{
    createInstance = nullptr;
    destroyInstance = nullptr;
    isActivated = nullptr;
    isUserRemovable = nullptr;
    getSettingInfo = nullptr;
    // A library that crashed stays mapped: its objects, left behind, still point into it.
    if (m_handle && PluginCalls::libraryUnloading())
        dlclose(m_handle);
    m_handle = nullptr;
}

bool PluginLibrary::makePrivateCopy(std::string* copy)
{
    std::string why;
    InputFile source;
    if (!source.open(m_path, InputFile::kNoLimit, &why)) {
        m_error = "cannot read the plug-in library: " + why;
        return false;
    }
    const int in = source.fd();
    // A copy that a killed run of this home left is passed over, not replaced: it may be
    // another emulator's on the same home, between its copy and its load.
    std::string target;
    int out = -1;
    for (int attempt = 0; attempt < 1000 && out < 0; ++attempt) {
        target = m_copyDirectory + "/plugin-" + std::to_string(++m_copies) + ".so";
        out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (out < 0 && errno != EEXIST)
            break;
    }
    // Its mode outright: under a strict umask the copy would be one that dlopen cannot read.
    bool ok = out >= 0 && fchmod(out, 0700) == 0;
    if (!ok)
        why = strerror(errno);
    char buffer[65536];
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0 || !writeAll(out, buffer, size_t(n))) {
            why = strerror(errno);
            ok = false;
        }
    }
    if (out >= 0 && close(out) != 0 && ok) {
        why = strerror(errno);
        ok = false;
    }
    if (!ok) {
        if (out >= 0)
            unlink(target.c_str());
        m_error = "cannot copy plug-in library " + m_path + " to " + target + ": " + why;
        return false;
    }
    *copy = target;
    return true;
}

bool PluginLibrary::checkPlatform(const std::string& file)
{
    std::string platform;
    std::string error;
    switch (PlatformRecord::read(file, &platform, &error)) {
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
    case PlatformRecord::Status::Truncated:
        m_error = m_path + " is cut short (" + error + "): a build or a copy not yet finished?";
        return false;
    case PlatformRecord::Status::Unreadable:
        replaceAll(&error, file, m_path);
        m_error = "cannot read the plug-in library: " + error;
        return false;
    }
    return false;
}

std::vector<std::string> PluginLibrary::ruleFindings(const std::string& file) const
{
    PluginRules::Options options;
    options.platform = kPlatform;
    options.knownPlatforms.assign(std::begin(kNubeskoPlatforms), std::end(kNubeskoPlatforms));
#ifdef NUBESKO_SANITIZED
    options.sanitizerRuntimes = true;
#endif
    // This process is the platform: what it has, the plug-in may leave undefined.
    options.platformHas = [](const std::string& symbol) { return dlsym(RTLD_DEFAULT, symbol.c_str()) != nullptr; };
    std::vector<std::string> warnings;
    for (const std::string& finding : PluginRules::check(file, options).findings)
        warnings.push_back(m_path + ": the phones would refuse it: " + finding);
    return warnings;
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
