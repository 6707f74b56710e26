#ifndef ZSTYLE_P_H
#define ZSTYLE_P_H

// Internal: the toolkit's one look. Fixed colours, sizes and fonts, so that every screen is
// drawn the same on every run and screenshots can be compared pixel for pixel. All fonts are
// the default family (DejaVu Sans) at fixed pixel sizes.

#include "qcolor.h"
#include "qfont.h"
#include "qstring.h"

class QFontMetrics;

namespace ZStyle {

// Colours.
inline QColor headerBackground() { return QColor(0x1f, 0x3a, 0x5f); }
inline QColor headerText() { return QColor(0xff, 0xff, 0xff); }
inline QColor contentBackground() { return QColor(0xff, 0xff, 0xff); }
inline QColor labelText() { return QColor(0x1a, 0x1a, 0x1a); }
inline QColor valueText() { return QColor(0x2f, 0x5f, 0x8f); }
inline QColor highlightBackground() { return QColor(0x38, 0x73, 0xb8); }
inline QColor highlightText() { return QColor(0xff, 0xff, 0xff); }
inline QColor separator() { return QColor(0xdd, 0xe3, 0xea); }
inline QColor softKeyBackground() { return QColor(0x26, 0x30, 0x3a); }
inline QColor softKeyText() { return QColor(0xff, 0xff, 0xff); }
inline QColor popupBorder() { return QColor(0x1f, 0x3a, 0x5f); }
inline QColor scrollTrack() { return QColor(0xdd, 0xe3, 0xea); }
inline QColor scrollThumb() { return QColor(0x7a, 0x8f, 0xa6); }
inline QColor checkBox() { return QColor(0x4a, 0x5a, 0x6a); }

// Sizes in pixels.
const int headerHeight = 24;     // title bars of main widgets
const int thinHeaderHeight = 6;  // ZHeader::THIN_HEADER
const int softKeyHeight = 24;    // soft-key bars, also those of popups
const int popupTitleHeight = 22;
const int popupScreenMargin = 10; // free room between a popup and the screen's edges
const int textMargin = 6;        // left and right of texts in bars and rows
const int rowPadding = 4;        // above the first and below the last line of a list row
const int valueIndent = 8;       // value lines of a row, relative to its label
const int checkColumnWidth = 20;
const int checkBoxSize = 10;
const int scrollBarWidth = 4;

// Fonts.
inline QFont font(int pixelSize, bool bold = false)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
inline QFont titleFont() { return font(13, true); }
inline QFont softKeyFont() { return font(12, true); }
inline QFont labelFont() { return font(12); }
inline QFont valueFont() { return font(11); }
inline QFont messageFont() { return font(12); }
inline QFont numberFont() { return font(22, true); }
inline QFont hintFont() { return font(11); }

// `text` cut with "..." to fit `width`.
QString elided(const QString& text, const QFontMetrics& fm, int width);

} // namespace ZStyle

#endif
