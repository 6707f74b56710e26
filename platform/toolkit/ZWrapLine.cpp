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

// How many characters of s from `start` (up to `end`) fit in width, never splitting a
// surrogate pair; at least one character (or pair) when start < end.
uint fittingLength(const QString& s, uint start, uint end, const QFontMetrics& fm, int width)
{
    uint n = 0;
    while (start + n < end) {
        const uint step = (isHighSurrogate(s.at(start + n)) && start + n + 1 < end) ? 2 : 1;
        if (n > 0 && fm.width(s.mid(start, n + step)) > width)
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
    uint n = text.length();
    while (n > 0) {
        --n;
        if (n > 0 && isHighSurrogate(text.at(n - 1)))
            --n;
        const QString shown = trimmedRight(text.left(n)) + marker;
        if (fm.width(shown) <= width)
            return shown;
    }
    // Not even the marker fits: as much of it as does.
    for (uint m = marker.length(); m > 0; --m)
        if (fm.width(marker.left(m)) <= width)
            return marker.left(m);
    return QString("");
}
