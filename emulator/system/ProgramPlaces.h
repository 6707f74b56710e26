#ifndef NUBESKO_EMU_PROGRAMPLACES_H
#define NUBESKO_EMU_PROGRAMPLACES_H

#include <NubeskoLayout.h>

#include <string>

// The file `name` in a place relative to the running program's directory: in the build
// tree's layout if it is there, else in the installed layout if it is there, else the build
// tree's path (so that a message about a missing file names where a build puts it).
std::string siblingFile(const NubeskoPlace& place, const std::string& name);

#endif
