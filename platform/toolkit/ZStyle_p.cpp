/*
 * Cuts a text to a width through ZWrapLine, marked with three dots.
 */
#include "ZStyle_p.h"

#include "ZWrapLine.h"
#include "qfontmetrics.h"

QString ZStyle::elided(const QString& text, const QFontMetrics& fm, int width)
{
    return ZWrapLine::elide(text, fm, width, QString("..."));
}
