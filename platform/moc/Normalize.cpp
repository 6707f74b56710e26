/*
 * Rewrites signature text in a single pass over its characters, so that spellings that differ just
 * in their blanks become equal.
 */
#include "Normalize.h"

namespace Moc {

namespace {

// ASCII only, whatever the locale: bytes of UTF-8 text never count as identifier characters.
bool isIdentChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}

std::string normalizeSignature(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (char c : text) {
        if (isBlank(c)) {
            pendingBlank = true;
            continue;
        }
        // Deciding when the next character arrives also drops blanks at both ends: " unsigned  int
        // & " becomes "unsigned int&".
        if (pendingBlank && !out.empty() && isIdentChar(out.back()) && isIdentChar(c))
            out += ' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

}
