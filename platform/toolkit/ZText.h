#ifndef ZTEXT_H
#define ZTEXT_H

#include "ZWrapLine.h"
#include "qcolor.h"
#include "qglobal.h"
#include "qrect.h"
#include "qstring.h"
#include "zsdk.h"

class QPainter;

// The toolkit's text painter: draws a text inside a rectangle in the painter's font family and
// pen, never touching a pixel outside the rectangle (nor outside the painter's own clip).
//
// paint()'s arguments after the rectangle, in order:
//
//   multiLine    false: one line ('\n' counts as a blank); true: several lines, broken by
//                `policy` and at each '\n'
//   margin       blank pixels kept free at the left and right inside the rectangle
//   elision      appended to the last line when the text does not fit, e.g. "..."
//   maxLines     the most lines drawn when multiLine is set; 0 = as many as the height holds
//   policy       how lines are broken (ZWrapLine::WrapPolicy)
//   shadow       draw the text a second time below the real one, shifted right and down
//   shadowColor  the colour of that shadow
//   shadowOffset the shift in pixels (generations 1 and 2 pass it; 1 in the newest one)
//
// Fitting: the text is first laid out in the painter's font. When it does not fit (a line
// taller than the rectangle, or text left over or wider than the room), it is laid out again
// one pixel size smaller, down to two thirds of the font's size (at least 6); what still does
// not fit at that size is cut and gets the elision text. The painter's font is left as it was.
//
// Placement: lines are left-aligned after the margin; the block of lines is centred
// vertically in the rectangle (an odd remaining pixel goes below). `rect` is not changed.
class Q_EXPORT ZText
{
public:
    explicit ZText(const QString& text);
    ~ZText();

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

#if ZSDK_ZTEXT_PAINT_TRAILING_INT
    void paint(QPainter& p, QRect& rect, bool multiLine, int margin, QString elision, unsigned int maxLines,
               ZWrapLine::WrapPolicy policy, bool shadow, QColor shadowColor, int shadowOffset);
#else
    void paint(QPainter& p, QRect& rect, bool multiLine, int margin, QString elision, unsigned int maxLines,
               ZWrapLine::WrapPolicy policy, bool shadow, QColor shadowColor);
#endif

private:
    void draw(QPainter& p, const QRect& rect, bool multiLine, int margin, const QString& elision, uint maxLines,
              ZWrapLine::WrapPolicy policy, bool shadow, const QColor& shadowColor, int shadowOffset) const;

    QString m_text;
};

#endif
