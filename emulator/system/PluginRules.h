#ifndef NUBESKO_EMU_PLUGINRULES_H
#define NUBESKO_EMU_PLUGINRULES_H

#include <functional>
#include <string>
#include <vector>

// The phones' rules for a plug-in library, read from its ELF file (either class and byte order,
// so that a library built for the phones is checked on a desktop): the one place that says
// them, for nubesko-check-plugin, for the emulator's warnings at load and for this tree's
// checks of its own builds.
//
// A library the phones' framework loads
//   - names only the C library, libm, the C++ runtime and libgcc_s as needed libraries, and
//     has no search path of its own: the platform's symbols come from the loading process;
//   - asks those only for their oldest symbol versions (the first glibc of the CPU's ABI,
//     GLIBCXX_3.4, CXXABI_1.3), and so references no sized operator delete;
//   - defines exactly the five entry points;
//   - carries the platform record, of a known platform (and of the build's, if one is named);
//   - leaves undefined only the platform's symbols and the runtime's (versioned) ones.
namespace PluginRules {

struct Options
{
    // The platform the library must be built for ("" for any known one).
    std::string platform;
    // The platforms there are.
    std::vector<std::string> knownPlatforms;
    // A sanitized build also needs the sanitizers' runtimes.
    bool sanitizerRuntimes { false };
    // Whether the platform defines a symbol; unset: undefined symbols are not looked at.
    std::function<bool(const std::string& symbol)> platformHas;
};

struct Report
{
    bool readable { false };          // false: the file is not an ELF shared object we could read
    std::string machine;              // "ARM", "x86-64", ...
    std::string platform;             // from the record, when it has one
    std::vector<std::string> needed;
    std::vector<std::string> versions; // the version needs
    std::vector<std::string> findings; // one line each, without the file's name
};

Report check(const std::string& path, const Options& options);

// Whether an undefined symbol belongs to a class the library itself defines other parts of
// (its vtable, another member): the plug-in's own code, left out of the build.
bool isOwnSymbol(const std::string& path, const std::string& symbol);

// The machine an ELF file is built for ("ARM", "x86-64"), or "" when it is not an ELF file.
std::string machineOf(const std::string& path);

// A symbol's C++ name with its mangled one, or the name as it is.
std::string readable(const std::string& symbol);

} // namespace PluginRules

#endif
