#ifndef ZWRAPLINE_H
#define ZWRAPLINE_H

#include "qfontmetrics.h"
#include "qglobal.h"
#include "qstring.h"
#include "qstringlist.h"

// Line breaking for the toolkit's text painters.
class Q_EXPORT ZWrapLine
{
public:
    enum WrapPolicy {
        NoWrap = 0,   // only '\n' starts a new line
        WordWrap = 1, // break at blanks; a word wider than the line is broken between characters
        CharWrap = 2  // break between any two characters
    };

    // Breaks `text` into lines no wider than `width` pixels in `fm` (a single character wider
    // than that still gets a line of its own). '\n' always ends a line; the blanks at a word
    // break are dropped. With maxLines > 0 at most that many lines are returned, and *truncated
    // (if given) tells whether text was left over: the last line then holds everything from its
    // start to the end of the text, with line breaks turned into blanks, for the caller to elide.
    static QStringList wrap(const QString& text, const QFontMetrics& fm, int width, WrapPolicy policy,
                            uint maxLines = 0, bool* truncated = 0);

    // The longest start of `text` that, followed by `marker`, is at most `width` wide, with the
    // marker appended; `text` itself when it fits, unless `always` asks for the marker anyway
    // (the text was already cut elsewhere). Blanks before the marker are dropped.
    static QString elide(const QString& text, const QFontMetrics& fm, int width, const QString& marker,
                         bool always = FALSE);
};

#endif
