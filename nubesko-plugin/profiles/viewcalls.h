#ifndef NUBESKO_VIEWCALLS_H
#define NUBESKO_VIEWCALLS_H

// The weather view's platform calls whose form changes between SDK generations, in the form
// of the profile's generation.

#include "profile.h"

#include <ZText.h>
#include <qcolor.h>
#include <qpainter.h>
#include <qrect.h>

// The update line: the painter's font and pen, inside the band, on one line with four pixels
// free at either end, "..." where it is cut, and a light grey shadow one pixel to the lower
// right (the newest generation's text painter has that offset built in).
inline void paintUpdateLine(ZText& text, QPainter& painter, QRect& band)
{
    const bool multiLine = false;
    const int margin = 4;
    const char* const elision = "...";
    const unsigned int maxLines = 2;   // only read for several lines
    const ZWrapLine::WrapPolicy policy = ZWrapLine::WrapPolicy(1);   // WordWrap, unused on one line
    const bool shadow = true;
    const QColor shadowColor(168, 168, 168);
#if PROFILE_SDK_GENERATION >= 3
    text.paint(painter, band, multiLine, margin, elision, maxLines, policy, shadow, shadowColor);
#else
    const int shadowOffset = 1;
    text.paint(painter, band, multiLine, margin, elision, maxLines, policy, shadow, shadowColor, shadowOffset);
#endif
}

#endif
