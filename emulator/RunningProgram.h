#ifndef NUBESKO_EMU_RUNNINGPROGRAM_H
#define NUBESKO_EMU_RUNNINGPROGRAM_H

// Where this process's executable lies, from /proc/self/exe. Inline, because the launcher, the
// emulators, the test main and the benchmarks each compile a different set of emulator sources.

#include <limits.h>
#include <unistd.h>

#include <string>

// The executable's path; empty where /proc cannot tell it.
inline std::string runningProgram()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The executable's directory, or "." where /proc cannot tell it. The emulator finds the plug-ins,
// the skins and its siblings relative to it.
inline std::string runningProgramDirectory()
{
    const std::string exe = runningProgram();
    return exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
}

#endif
