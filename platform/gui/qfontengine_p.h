#ifndef QFONTENGINE_P_H
#define QFONTENGINE_P_H

// Internal: the glyph source behind QFont, QFontMetrics and QPainter::drawText.
//
// A font request (family, pixel size, weight, slant) is resolved once through fontconfig to a
// font file and face index; the FreeType face for that file and pixel size is opened once and
// kept, with every glyph it has rendered, for the life of the process. Engines are never
// freed while the process runs, so a pointer to one stays valid; all of this is meant for the
// single GUI thread.
//
// When fontconfig finds no font at all (a system without fonts) the engine has no face: text
// measures 0 wide and draws nothing, ascent and descent fall back to the pixel size.

#include "qfont.h"
#include "qglobal.h"
#include "qstring.h"

#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

// One rendered glyph: 8-bit coverage, `left`/`top` place its top-left corner relative to the
// pen position on the baseline (top counts upwards).
struct QGlyph
{
    int width { 0 };
    int height { 0 };
    int left { 0 };
    int top { 0 };
    int advance { 0 };
    std::vector<uchar> coverage; // width * height bytes, rows top to bottom
};

class QFontEngine
{
public:
    static QFontEngine* forFont(const QFont& font);

    bool hasFace() const { return m_face != nullptr; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int lineSpacing() const { return m_lineSpacing; }

    // Never null: a character the face lacks gives its "missing glyph" box, or an empty glyph
    // when there is no face.
    const QGlyph* glyph(uint ucs4);
    int width(const QString& text, int len = -1);

    // Calls f(ucs4) for each character of text, joining surrogate pairs.
    template<typename F>
    static void forEachChar(const QString& text, int len, F f);

    QFontEngine(const QString& file, int faceIndex, int pixelSize, bool embolden, bool oblique);
    ~QFontEngine();
    QFontEngine(const QFontEngine&) = delete;
    QFontEngine& operator=(const QFontEngine&) = delete;

private:
    FT_FaceRec_* m_face { nullptr };
    int m_pixelSize { 0 };
    bool m_embolden { false };
    bool m_oblique { false };
    int m_ascent { 0 };
    int m_descent { 0 };
    int m_lineSpacing { 0 };
    std::unordered_map<uint, QGlyph> m_glyphs;
};

template<typename F>
void QFontEngine::forEachChar(const QString& text, int len, F f)
{
    const int n = (len < 0 || len > int(text.length())) ? int(text.length()) : len;
    const QChar* s = text.unicode();
    for (int i = 0; i < n; ++i) {
        uint c = s[i].unicode();
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < n) {
            const uint lo = s[i + 1].unicode();
            if (lo >= 0xdc00 && lo < 0xe000) {
                c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
                ++i;
            }
        }
        f(c);
    }
}

#endif
