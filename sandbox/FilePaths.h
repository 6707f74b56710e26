#ifndef NUBESKO_SANDBOX_FILEPATHS_H
#define NUBESKO_SANDBOX_FILEPATHS_H

#include <string>

// This process's executable, from /proc/self/exe; empty where /proc cannot tell it.
std::string runningProgram();

// The executable's directory, or "." where /proc cannot tell it. The emulator finds the
// plug-ins, the skins and its siblings relative to it.
std::string runningProgramDirectory();

#endif
