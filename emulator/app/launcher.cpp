// nubesko-emu: picks the emulator compiled for a build's SDK platform and runs it with the
// same arguments. A plug-in build can only run in a process built against its own
// generation's headers, so there is one emulator executable per platform: beside this one in
// a build tree, in the emulators' directory once installed.
// The command line is checked here with the emulators' own option table, so that a mistake is
// reported the same way whichever program reads it.

#include "app/Options.h"
#include "system/ProgramPlaces.h"

#include <NubeskoBuilds.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!options.parse(std::vector<std::string>(argv + 1, argv + argc), &error)) {
        fprintf(stderr, "nubesko-emu: %s; try --help\n", error.c_str());
        return ExitUsage;
    }
    if (options.version) {
        printf("nubesko-emu (Nubesko) %s\n", NUBESKO_VERSION);
        return ExitOk;
    }
    // Every platform's emulator has the same manual: any of them can print it.
    const char* platform = options.help ? kNubeskoBuilds[0].platform : nubeskoBuild(options.build.c_str())->platform;
    std::string emulator = siblingFile(kNubeskoEmulatorsFromLauncher, std::string("nubesko-emu-") + platform);
    argv[0] = const_cast<char*>(emulator.c_str());
    execv(emulator.c_str(), argv);
    fprintf(stderr, "nubesko-emu: cannot run %s: %s\n", emulator.c_str(), strerror(errno));
    return ExitFailed;
}
