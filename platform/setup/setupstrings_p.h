#ifndef SETUPSTRINGS_P_H
#define SETUPSTRINGS_P_H

// Internal to the settings API: where QString meets the UTF-8 bytes of the file and the
// bytes of a file name.

#include "qstring.h"

#include <string>

namespace SetupStrings {

inline std::string toUtf8(const QString& text)
{
    const QCString bytes = text.utf8();
    std::string out(bytes.data() ? bytes.data() : "", bytes.length());
    // QCString ends at a NUL character; keep one, so that the checks before a write see it
    // instead of storing a silently shortened text.
    if (text.find(QChar(0)) >= 0)
        out += '\0';
    return out;
}

// Never null: a value present in the file, even an empty one, is a text.
inline QString fromUtf8(const std::string& bytes)
{
    if (bytes.empty())
        return QString("");
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// Callers build the path from an environment variable taken as Latin-1, so a path of Latin-1
// characters only goes back to exactly those bytes; one with characters beyond Latin-1 can
// only have come from Unicode text, and goes out as UTF-8.
inline std::string toFileName(const QString& path)
{
    const QChar* chars = path.unicode();
    std::string bytes;
    for (uint i = 0; i < path.length(); ++i) {
        if (chars[i].unicode() > 0xff)
            return toUtf8(path);
        bytes += char(chars[i].unicode());
    }
    return bytes;
}

} // namespace SetupStrings

#endif
