#ifndef QFONT_H
#define QFONT_H

#include "qglobal.h"
#include "qstring.h"

class QFontEngine;

// A font request: family, size, weight, slant. The glyphs come from the font file that
// fontconfig matches for the request (inside the platform library). One point is one pixel: the phone's
// screen has 72 dpi.
class Q_EXPORT QFont
{
public:
    enum Weight { Light = 25, Normal = 50, DemiBold = 63, Bold = 75, Black = 87 };

    // The default font: "DejaVu Sans", 12 pt, normal weight, upright.
    QFont();
    QFont(const QString& family, int pointSize = 12, int weight = Normal, bool italic = FALSE);

    QString family() const { return m_family; }
    void setFamily(const QString& family) { m_family = family; m_engine = nullptr; }
    int pointSize() const { return m_pointSize; }
    // Sizes below 1 are programmer errors and clamp to 1.
    void setPointSize(int pointSize);
    int pixelSize() const { return m_pointSize; }
    void setPixelSize(int pixelSize) { setPointSize(pixelSize); }
    int weight() const { return m_weight; }
    void setWeight(int weight) { m_weight = weight; m_engine = nullptr; }
    bool bold() const { return m_weight > Normal; }
    void setBold(bool bold) { setWeight(bold ? Bold : Normal); }
    bool italic() const { return m_italic; }
    void setItalic(bool italic) { m_italic = italic; m_engine = nullptr; }

    static QString defaultFamily();

    bool operator==(const QFont& o) const;
    bool operator!=(const QFont& o) const { return !(*this == o); }

private:
    friend class QFontEngine;

    QString m_family;
    int m_pointSize { 12 };
    int m_weight { Normal };
    bool m_italic { false };
    // What QFontEngine::forFont() found for this request; the setters drop it. Engines live as
    // long as the process, so a copy may keep it.
    mutable QFontEngine* m_engine { nullptr };
};

#endif
