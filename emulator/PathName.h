#ifndef NUBESKO_EMU_PATHNAME_H
#define NUBESKO_EMU_PATHNAME_H

#include <string>

// The directory that holds `path`, by its text alone: "." for a bare name, "/" for a name in
// the root. Inline, because the private /tmp is compiled into programs that take no other
// emulator source.
inline std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

#endif
