/*
 * Reads the running executable's path from its /proc link and derives its directory from that.
 */
#include "FilePaths.h"

#include <PathParts.h>

#include <limits.h>
#include <unistd.h>

std::string runningProgram()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink() writes no terminating NUL, so n alone bounds the string.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string runningProgramDirectory()
{
    const std::string exe = runningProgram();
    return exe.empty() ? std::string(".") : directoryOf(exe);
}
