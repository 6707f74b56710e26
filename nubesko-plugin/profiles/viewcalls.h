#ifndef NUBESKO_VIEWCALLS_H
#define NUBESKO_VIEWCALLS_H

// The weather view's platform calls whose form changes between SDK generations, in the form
// of the profile's generation.

#include "profile.h"

#include <ZText.h>
#include <qcolor.h>
#include <qpainter.h>
#include <qrect.h>

// The update line: the painter's font and pen, inside the band.
inline void paintUpdateLine(ZText& text, QPainter& painter, QRect& band)
{
#if PROFILE_SDK_GENERATION >= 3
    text.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168));
#else
    text.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168), 1);
#endif
}

#endif
