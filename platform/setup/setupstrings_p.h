#ifndef SETUPSTRINGS_P_H
#define SETUPSTRINGS_P_H

// Internal to the settings API: where QString meets the UTF-8 bytes of the file and the
// bytes of a file name.

#include "qfile.h"
#include "qstring.h"

#include <string>

namespace SetupStrings {

inline std::string toUtf8(const QString& text)
{
    // Group and key names are ASCII as a rule, and ASCII is its own UTF-8: straight into the
    // bytes, without the encoder's string in between.
    const QChar* chars = text.unicode();
    const uint length = text.length();
    std::string ascii(length, '\0');
    uint i = 0;
    for (; i < length && chars[i].unicode() < 0x80 && chars[i].unicode() != 0; ++i)
        ascii[i] = char(chars[i].unicode());
    if (i == length)
        return ascii;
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

// Through the platform's file-name codec, which gives back the very bytes that
// QFile::decodeName() made the text from (callers build the path from an environment
// variable decoded so), and UTF-8 for any other text.
inline std::string toFileName(const QString& path)
{
    const QCString bytes = QFile::encodeName(path);
    std::string out(bytes.data() ? bytes.data() : "", bytes.length());
    // As in toUtf8(): a NUL character would silently cut the name short; kept, it makes the
    // store refuse the name instead of opening some other file.
    if (path.find(QChar(0)) >= 0)
        out += '\0';
    return out;
}

} // namespace SetupStrings

#endif
