#ifndef NUBESKO_BASE_PATHPARTS_H
#define NUBESKO_BASE_PATHPARTS_H

#include <string>

// A path's parts by its text alone, without asking the file system (the name may not exist
// yet, or may be a link that must not be followed).

// What follows the last '/': the whole path when there is none, empty when it ends in '/'.
std::string lastComponent(const std::string& path);

// What comes before the last '/': "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// `name` inside `directory`, without doubling the root's slash.
std::string pathIn(const std::string& directory, const std::string& name);

#endif
