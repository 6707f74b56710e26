/*
 * Decides byte by byte whether a name can be one path component.
 */
#include "system/PluginName.h"

bool isPluginName(const std::string& name)
{
    bool fits = !name.empty() && name.size() <= 64 && name != "." && name != "..";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare below 0x20.
    for (unsigned char c : name)
        fits = fits && c != '/' && c >= 0x20 && c != 0x7f;
    return fits;
}
