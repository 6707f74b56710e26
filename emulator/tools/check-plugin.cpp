// nubesko-check-plugin FILE...: whether the phones' framework would load each plug-in library,
// by the rules of system/PluginRules (the ones the emulator warns of at load and this tree's
// own builds are checked by), one line per finding.

#include "system/CommandLine.h"
#include "system/PluginRules.h"
#include "system/ProgramPlaces.h"

#include <NubeskoBuilds.h>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

namespace {

struct Settings
{
    std::string build;
    std::string symbols;
    bool sanitized { false };
    bool quiet { false };
    bool help { false };
    bool version { false };
};

const std::vector<CommandLine::Option<Settings>>& optionTable()
{
    static const std::string buildHelp = std::string("the build the libraries are for (")
        + kNubeskoBuildNames + "): their platform record must name its platform";
    static const std::vector<CommandLine::Option<Settings>> rows = {
        { "build", "BUILD", buildHelp.c_str(),
          [](Settings& s, const std::string& value, std::string* error) {
              if (!nubeskoBuild(value.c_str())) {
                  *error = "unknown build '" + value + "' (" + kNubeskoBuildNames + ")";
                  return false;
              }
              s.build = value;
              return true;
          } },
        { "symbols", "FILE",
          "the platform's symbols, one a line (default: the SDK's list for the platform the library's record names, "
          "share/nubesko/sdk/platform-symbols-PLATFORM.txt)",
          [](Settings& s, const std::string& value, std::string* error) {
              if (value.empty()) {
                  *error = "names no FILE";
                  return false;
              }
              s.symbols = value;
              return true;
          } },
        { "sanitized", nullptr, "the libraries are a sanitized build's: the sanitizers' runtimes may be needed too",
          [](Settings& s, const std::string&, std::string*) { return s.sanitized = true; } },
        { "quiet", nullptr, "say nothing of a library that passes",
          [](Settings& s, const std::string&, std::string*) { return s.quiet = true; } },
        { "help", nullptr, "print this manual and exit",
          [](Settings& s, const std::string&, std::string*) { return s.help = true; } },
        { "version", nullptr, "print the version and exit",
          [](Settings& s, const std::string&, std::string*) { return s.version = true; } },
    };
    return rows;
}

std::string manual()
{
    return std::string("Usage: nubesko-check-plugin [OPTION]... FILE...\n")
        + CommandLine::wrap("Checks each plug-in library FILE against the phones' rules: the needed libraries (the C "
                            "library, libm, the C++ runtime and libgcc_s only; no platform library, no search path), "
                            "their symbol versions (the oldest only: no sized operator delete, nothing of a newer C++ "
                            "runtime), the five entry points exported and nothing else, the platform record, and "
                            "that every undefined symbol is the platform's or the runtime's. One line per finding, "
                            "FILE: FINDING; a library that passes gets one line saying what it is built for and "
                            "needs. The emulator warns of the same findings when it loads a library.",
                            0)
        + "\nOptions:\n" + CommandLine::describe(optionTable())
        + "\nExit status:\n" + CommandLine::describeEntry("0", "every library passes")
        + CommandLine::describeEntry("1", "a library breaks a rule, or is not a library that can be read")
        + CommandLine::describeEntry("2", "a mistake on the command line");
}

// The platform's symbols from a list, one a line, after a "# machine NAME" line; false when the
// file cannot be read.
bool readSymbols(const std::string& path, std::set<std::string>* symbols, std::string* machine)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 10, "# machine ") == 0)
            *machine = line.substr(10);
        else if (!line.empty() && line[0] != '#')
            symbols->insert(line);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::vector<std::string> files;
    std::string error;
    if (!CommandLine::parseToolArguments(argc, argv, optionTable(), settings, &files, &error)) {
        fprintf(stderr, "nubesko-check-plugin: %s; try --help\n", error.c_str());
        return 2;
    }
    if (settings.help) {
        fputs(manual().c_str(), stdout);
        return 0;
    }
    if (settings.version) {
        printf("nubesko-check-plugin (Nubesko) %s\n", NUBESKO_VERSION);
        return 0;
    }
    if (files.empty()) {
        fprintf(stderr, "nubesko-check-plugin: no FILE to check; try --help\n");
        return 2;
    }

    PluginRules::Options options;
    options.knownPlatforms.assign(std::begin(kNubeskoPlatforms), std::end(kNubeskoPlatforms));
    options.sanitizerRuntimes = settings.sanitized;
    if (!settings.build.empty())
        options.platform = nubeskoBuild(settings.build.c_str())->platform;
    std::set<std::string> given;
    std::string givenMachine;
    if (!settings.symbols.empty() && !readSymbols(settings.symbols, &given, &givenMachine)) {
        fprintf(stderr, "nubesko-check-plugin: cannot read the symbol list %s\n", settings.symbols.c_str());
        return 2;
    }

    bool allPass = true;
    for (const std::string& file : files) {
        // The record says which platform's list applies; a first pass reads it.
        std::set<std::string> listed = given;
        std::string listMachine = givenMachine;
        std::string symbolNote;
        options.platformHas = nullptr;
        const PluginRules::Report first = PluginRules::check(file, options);
        if (settings.symbols.empty()) {
            const std::string list = siblingFile(kNubeskoSdkDataFromBin, "platform-symbols-" + first.platform + ".txt");
            if (!first.platform.empty() && !readSymbols(list, &listed, &listMachine))
                symbolNote = "; undefined symbols not checked (no list " + list + ")";
        }
        if (symbolNote.empty() && !listMachine.empty() && listMachine != first.machine)
            symbolNote = "; undefined symbols not checked (the platform's list is of " + listMachine + " names)";
        if (symbolNote.empty())
            options.platformHas = [&listed](const std::string& symbol) { return listed.count(symbol) > 0; };
        const PluginRules::Report report = PluginRules::check(file, options);
        for (const std::string& finding : report.findings)
            printf("%s: %s\n", file.c_str(), finding.c_str());
        if (!report.findings.empty()) {
            allPass = false;
            continue;
        }
        if (!settings.quiet) {
            std::string needs;
            for (const std::string& name : report.needed)
                needs += (needs.empty() ? "" : " ") + name;
            std::string versions;
            for (const std::string& name : report.versions)
                versions += (versions.empty() ? "" : " ") + name;
            printf("%s: ok: platform %s, %s; needs %s; versions %s%s\n", file.c_str(), report.platform.c_str(),
                   report.machine.c_str(), needs.c_str(), versions.c_str(), symbolNote.c_str());
        }
    }
    fflush(stdout);
    return allPass ? 0 : 1;
}
