#ifndef QUTF8_P_H
#define QUTF8_P_H

// UTF-8 and Latin-1 conversion shared by QString, QCString and QTextStream.

#include "qglobal.h"
#include "qstring.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QUtf8 {

// Decodes one sequence at p (avail bytes). Returns its length and sets *codePoint for a
// valid sequence, 0 for an invalid one (overlong forms, surrogates and values above
// U+10FFFF included), or -1 when the bytes so far start a valid sequence that needs more.
int decodeOne(const uchar* p, size_t avail, uint* codePoint);

// Appends a code point as one or two UTF-16 units.
void appendCodePoint(std::vector<QChar>& out, uint codePoint);

// Decodes len bytes; a byte that does not start a valid sequence becomes the Latin-1
// character of the same value, so that nothing is lost.
void decode(const char* p, size_t len, std::vector<QChar>& out);

// Encodes UTF-16; a lone surrogate becomes U+FFFD.
std::string encode(const QChar* p, size_t len);

} // namespace QUtf8

#endif
