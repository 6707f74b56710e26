#include "system/ProgramPlaces.h"

#include <FilePaths.h>

#include <unistd.h>

std::string siblingFile(const NubeskoPlace& place, const std::string& name)
{
    const std::string directory = runningProgramDirectory();
    const std::string inBuildTree = directory + "/" + place.inBuildTree + "/" + name;
    if (access(inBuildTree.c_str(), F_OK) == 0)
        return inBuildTree;
    const std::string installed = directory + "/" + place.installed + "/" + name;
    if (access(installed.c_str(), F_OK) == 0)
        return installed;
    return inBuildTree;
}
