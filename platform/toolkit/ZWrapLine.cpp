#include "ZWrapLine.h"

#include <vector>

namespace {

bool isBlank(QChar c)
{
    return c == ' ' || c == '\t';
}

bool isHighSurrogate(QChar c)
{
    return c.unicode() >= 0xd800 && c.unicode() < 0xdc00;
}

bool isSurrogate(QChar c)
{
    return c.unicode() >= 0xd800 && c.unicode() < 0xe000;
}

// The width of s.mid(start, n + step) given w, the width of s.mid(start, n). A width is the
// sum of the characters' advances, so a plain character adds its own; only a surrogate, which
// may pair with its neighbour, needs the whole piece measured again. This keeps breaking and
// eliding linear in the text's length instead of measuring every prefix in full.
int extendedWidth(const QString& s, uint start, uint n, uint step, int w, const QFontMetrics& fm)
{
    if (step == 1 && !isSurrogate(s.at(start + n)))
        return w + fm.width(s.at(start + n));
    return fm.width(s.mid(start, n + step));
}

// How many characters of s from `start` (up to `end`) fit in width, never splitting a
// surrogate pair; at least one character (or pair) when start < end.
uint fittingLength(const QString& s, uint start, uint end, const QFontMetrics& fm, int width)
{
    uint n = 0;
    int w = 0;
    while (start + n < end) {
        const uint step = (isHighSurrogate(s.at(start + n)) && start + n + 1 < end) ? 2 : 1;
        w = extendedWidth(s, start, n, step, w, fm);
        if (n > 0 && w > width)
            break;
        n += step;
    }
    return n;
}

QString trimmedRight(const QString& s)
{
    uint n = s.length();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    return s.left(n);
}

struct Piece
{
    uint start;
    uint length;
};

// The lines of text[begin, end), which holds no '\n'.
void wrapParagraph(const QString& text, uint begin, uint end, const QFontMetrics& fm, int width,
                   ZWrapLine::WrapPolicy policy, std::vector<Piece>* out)
{
    if (begin == end || policy == ZWrapLine::NoWrap || fm.width(text.mid(begin, end - begin)) <= width) {
        out->push_back({ begin, end - begin });
        return;
    }
    uint pos = begin;
    while (pos < end) {
        uint n = fittingLength(text, pos, end, fm, width);
        if (pos + n < end && policy == ZWrapLine::WordWrap && !isBlank(text.at(pos + n))) {
            // Back up to the last blank inside the fitting part; a lone long word is split.
            for (uint i = n - 1; i > 0; --i) {
                if (isBlank(text.at(pos + i))) {
                    n = i;
                    break;
                }
            }
        }
        out->push_back({ pos, n });
        pos += n;
        while (pos < end && isBlank(text.at(pos)))
            ++pos;
    }
}

} // namespace

QStringList ZWrapLine::wrap(const QString& text, const QFontMetrics& fm, int width, WrapPolicy policy,
                            uint maxLines, bool* truncated)
{
    if (truncated)
        *truncated = false;
    std::vector<Piece> pieces;
    const uint len = text.length();
    uint pos = 0;
    for (;;) {
        const int nl = text.find(QChar('\n'), int(pos));
        const uint end = nl < 0 ? len : uint(nl);
        wrapParagraph(text, pos, end, fm, width, policy, &pieces);
        if (nl < 0)
            break;
        pos = end + 1;
    }

    QStringList lines;
    const bool cut = maxLines > 0 && pieces.size() > maxLines;
    const size_t kept = cut ? maxLines : pieces.size();
    for (size_t i = 0; i < kept; ++i) {
        if (cut && i + 1 == kept) {
            QString rest = text.mid(pieces[i].start);
            for (uint j = 0; j < rest.length(); ++j)
                if (rest.at(j) == '\n')
                    rest.ref(j) = QChar(' ');
            lines.append(rest);
        } else {
            lines.append(trimmedRight(text.mid(pieces[i].start, pieces[i].length)));
        }
    }
    if (truncated)
        *truncated = cut;
    return lines;
}

QString ZWrapLine::elide(const QString& text, const QFontMetrics& fm, int width, const QString& marker,
                         bool always)
{
    if (!always && fm.width(text) <= width)
        return text;
    if (always && fm.width(trimmedRight(text) + marker) <= width)
        return trimmedRight(text) + marker;
    // The widths of every start of the text and its length without trailing blanks, so that
    // each shorter try costs no measuring of its own.
    const uint len = text.length();
    std::vector<int> prefix(len + 1, 0);
    std::vector<uint> kept(len + 1, 0);
    for (uint i = 0; i < len; ++i) {
        prefix[i + 1] = extendedWidth(text, 0, i, 1, prefix[i], fm);
        kept[i + 1] = isBlank(text.at(i)) ? kept[i] : i + 1;
    }
    const int markerWidth = fm.width(marker);
    const bool markerPairs = marker.length() > 0 && marker.at(0).unicode() >= 0xdc00 && marker.at(0).unicode() < 0xe000;
    uint n = len;
    while (n > 0) {
        --n;
        if (n > 0 && isHighSurrogate(text.at(n - 1)))
            --n;
        const uint m = kept[n];
        // A high surrogate at the cut pairs with a marker that starts with a low one.
        const bool joins = m > 0 && markerPairs && isHighSurrogate(text.at(m - 1));
        const int shownWidth = joins ? fm.width(text.left(m) + marker) : prefix[m] + markerWidth;
        if (shownWidth <= width)
            return text.left(m) + marker;
    }
    // Not even the marker fits: as much of it as does.
    for (uint m = marker.length(); m > 0; --m)
        if (fm.width(marker.left(m)) <= width)
            return marker.left(m);
    return QString("");
}
