/*
 * String cuts at a path's last slash, and the join back.
 */
#include "PathParts.h"

std::string lastComponent(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // For "/a", slash is 0 and one character is kept; substr(0, 0) would give an empty path.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string pathIn(const std::string& directory, const std::string& name)
{
    return (directory == "/" ? std::string() : directory) + "/" + name;
}
