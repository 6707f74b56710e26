#include "FilePaths.h"

#include <limits.h>
#include <unistd.h>

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string runningProgram()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string runningProgramDirectory()
{
    const std::string exe = runningProgram();
    return exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
}
