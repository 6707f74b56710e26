/*
 * Looks up the font's shared engine once, at construction, and answers each measurement from it.
 */
#include "qfontmetrics.h"

#include "qfontengine_p.h"

QFontMetrics::QFontMetrics(const QFont& font)
    : m_font(font), m_engine(QFontEngine::forFont(font))
{
}

int QFontMetrics::ascent() const
{
    return m_engine->ascent();
}

int QFontMetrics::descent() const
{
    return m_engine->descent();
}

int QFontMetrics::height() const
{
    return m_engine->ascent() + m_engine->descent();
}

int QFontMetrics::leading() const
{
    // The extra gap between lines; the engine ensures that it is at least 0.
    return m_engine->lineSpacing() - height();
}

int QFontMetrics::lineSpacing() const
{
    return m_engine->lineSpacing();
}

int QFontMetrics::width(const QString& text, int len) const
{
    return m_engine->width(text, len);
}

int QFontMetrics::width(QChar ch) const
{
    // One UTF-16 unit only; a surrogate pair has to go through the string overload.
    return m_engine->glyph(ch.unicode())->advance;
}

QRect QFontMetrics::boundingRect(const QString& text) const
{
    // Ascent 10 and descent 2 give a top of -10 and a height of 12.
    return QRect(0, -ascent(), width(text), height());
}
