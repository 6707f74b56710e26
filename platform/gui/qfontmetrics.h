#ifndef QFONTMETRICS_H
#define QFONTMETRICS_H

#include "qfont.h"
#include "qglobal.h"
#include "qrect.h"
#include "qstring.h"

class QFontEngine;

// Integer metrics of a font in pixels, as the painter lays text out: width() is the sum of
// the glyphs' hinted advances, height() = ascent() + descent().
class Q_EXPORT QFontMetrics
{
public:
    QFontMetrics(const QFont& font);

    int ascent() const;
    int descent() const;
    int height() const;
    int leading() const;
    int lineSpacing() const;
    int width(const QString& text, int len = -1) const;
    int width(QChar ch) const;
    // The rectangle that `text` occupies drawn with its baseline at y = 0.
    QRect boundingRect(const QString& text) const;

private:
    QFont m_font;
    QFontEngine* m_engine { nullptr }; // shared, lives as long as the process
};

#endif
