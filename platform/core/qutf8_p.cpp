/*
 * Converts between UTF-8 bytes and UTF-16 units. decodeOne() judges a single sequence and is the
 * base of decode(), which adds the Latin-1 fallback and passes code points to appendCodePoint();
 * encode() goes the other way. No state is kept between calls.
 */
#include "qutf8_p.h"

namespace QUtf8 {

static bool isContinuation(uchar b) { return (b & 0xc0) == 0x80; }

int decodeOne(const uchar* p, size_t avail, uint* codePoint)
{
    if (avail == 0)
        return -1;
    const uchar b0 = p[0];
    if (b0 < 0x80) {
        *codePoint = b0;
        return 1;
    }
    int need;
    uint cp;
    // The range the second byte must lie in; it excludes overlong forms, surrogates
    // (ED A0..BF) and values beyond U+10FFFF (F4 90..).
    uchar lo = 0x80;
    uchar hi = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        need = 1;
        cp = b0 & 0x1f;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        need = 2;
        cp = b0 & 0x0f;
        if (b0 == 0xe0)
            lo = 0xa0;
        else if (b0 == 0xed)
            hi = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xf0)
            lo = 0x90;
        else if (b0 == 0xf4)
            hi = 0x8f;
    } else {
        // Bytes 80..C1 and F5..FF cannot start a sequence; C0 and C1 would only give overlong
        // forms.
        return 0;
    }
    // E2 82 AC starts with cp 2, becomes 0x82 after the second byte and 0x20AC after the third.
    // The length is checked byte by byte, so a wrong byte is reported as 0 even if later ones have
    // not arrived.
    for (int i = 1; i <= need; ++i) {
        if (size_t(i) >= avail)
            return -1;
        const uchar b = p[i];
        if (i == 1 ? (b < lo || b > hi) : !isContinuation(b))
            return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    *codePoint = cp;
    return need + 1;
}

void appendCodePoint(std::vector<QChar>& out, uint cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(QChar(ushort(0xd800 | (cp >> 10))));
        out.push_back(QChar(ushort(0xdc00 | (cp & 0x3ff))));
    } else {
        out.push_back(QChar(ushort(cp)));
    }
}

void decode(const char* p, size_t len, std::vector<QChar>& out)
{
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(out.size() + len);
    const uchar* u = reinterpret_cast<const uchar*>(p);
    size_t i = 0;
    while (i < len) {
        uint cp;
        const int n = decodeOne(u + i, len - i, &cp);
        if (n > 0) {
            appendCodePoint(out, cp);
            i += size_t(n);
        } else {
            // Reached for 0 and for -1 alike: a sequence cut off by the end of the data is also
            // taken byte by byte.
            out.push_back(QChar(u[i]));
            ++i;
        }
    }
}

std::string encode(const QChar* p, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        uint c = p[i].unicode();
        // A pair must be recognised before the test for lone surrogates. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra step skips the low half.
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < len && p[i + 1].unicode() >= 0xdc00
            && p[i + 1].unicode() <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (p[i + 1].unicode() - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

} // namespace QUtf8
