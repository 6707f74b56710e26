/*
 * Turns a font request into a shared engine and renders that engine's glyphs on demand. forFont()
 * tries the pointer cached in the QFont, then the fontconfig result stored for family, weight
 * class and slant, then the engine stored for the file and pixel size. The engine opens its
 * FreeType face in the constructor, and glyph() rasterises each character once into m_glyphs.
 * FontSystem owns the FreeType library that the faces depend on, so it must outlive them.
 */
#include "qfontengine_p.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

// The answer to one fontconfig query, plus the engines already made from it. The pointers in
// bySize do not own anything.
struct ResolvedFont
{
    std::string file; // empty: nothing matched
    int index { 0 };
    bool embolden { false };
    bool oblique { false };
    std::map<int, QFontEngine*> bySize; // pixel size -> engine, owned by FontSystem or faceless
};

// Process-wide font state. Torn down at exit, after which no painting happens.
struct FontSystem
{
    FT_Library library { nullptr };
    bool fontconfigReady { false };
    // (family, weight class, italic) -> file; fontconfig is asked once per key.
    std::map<std::tuple<QString, int, bool>, ResolvedFont> resolved;
    // (file, index, pixel size, embolden, oblique) -> engine.
    std::map<std::tuple<std::string, int, int, bool, bool>, std::unique_ptr<QFontEngine>> engines;

    FontSystem()
    {
        fontconfigReady = FcInit() == FcTrue;
        // With a null library engineFor() hands out faceless engines, so text still has metrics.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FontSystem()
    {
        // Engines go first, since their destructors close faces that belong to the library.
        engines.clear();
        if (library)
            FT_Done_FreeType(library);
        if (fontconfigReady)
            FcFini();
    }
};

FontSystem& fontSystem()
{
    static FontSystem system;
    return system;
}

// The limits lie about halfway between the QFont weights, so an in-between value takes the nearer
// class: 60 is closer to DemiBold (63) than to Normal (50) and gives FC_WEIGHT_DEMIBOLD.
int fcWeight(int qtWeight)
{
    if (qtWeight <= 37)
        return FC_WEIGHT_LIGHT;
    if (qtWeight <= 56)
        return FC_WEIGHT_REGULAR;
    if (qtWeight <= 69)
        return FC_WEIGHT_DEMIBOLD;
    if (qtWeight <= 81)
        return FC_WEIGHT_BOLD;
    return FC_WEIGHT_BLACK;
}

// Here weight is already on fontconfig's scale, not QFont's.
ResolvedFont resolve(const std::string& family, int weight, bool italic)
{
    ResolvedFont result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions: the configured
    // rules, such as family aliases, then the defaults for whatever is unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The string belongs to the match, so it is copied before the match is destroyed.
            result.file = reinterpret_cast<const char*>(file);
            int index = 0;
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                result.index = index;
            // Regular and roman stand if the match does not report a value, so a bold or italic
            // request is then synthesised.
            int matchedWeight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
            int matchedSlant = FC_SLANT_ROMAN;
            FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
            // The match may be the regular face of a family without a bold or italic one:
            // synthesise what is missing rather than silently drawing it plain.
            result.embolden = weight >= FC_WEIGHT_BOLD && matchedWeight < FC_WEIGHT_DEMIBOLD;
            result.oblique = italic && matchedSlant == FC_SLANT_ROMAN;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

int ceil26_6(FT_Pos v)
{
    // FreeType's 26.6 values count 64ths of a pixel; adding 63 rounds up, so 64 gives 1 and 65
    // gives 2.
    return int((v + 63) >> 6);
}

QFontEngine* engineFor(FontSystem& fs, const ResolvedFont& rf, int pixelSize)
{
    if (rf.file.empty() || !fs.library) {
        // Faceless engines only need their size; keep a small set keyed by it.
        static std::map<int, std::unique_ptr<QFontEngine>> faceless;
        auto& e = faceless[pixelSize];
        if (!e)
            e = std::make_unique<QFontEngine>(QString(), 0, pixelSize, false, false);
        return e.get();
    }
    // The family is not part of this key: different requests that resolve to the same file and
    // synthesis share one engine and its glyphs.
    const auto ekey = std::make_tuple(rf.file, rf.index, pixelSize, rf.embolden, rf.oblique);
    auto& engine = fs.engines[ekey];
    if (!engine)
        engine = std::make_unique<QFontEngine>(QString::fromUtf8(rf.file.c_str()), rf.index, pixelSize,
                                               rf.embolden, rf.oblique);
    return engine.get();
}

} // namespace

QFontEngine* QFontEngine::forFont(const QFont& font)
{
    if (font.m_engine)
        return font.m_engine;
    FontSystem& fs = fontSystem();
    const int weight = fcWeight(font.weight());
    const auto key = std::make_tuple(font.family().isEmpty() ? QFont::defaultFamily() : font.family(), weight,
                                     bool(font.italic()));
    auto it = fs.resolved.find(key);
    // A failed match is stored too, with an empty file, so fontconfig is not asked again for it.
    if (it == fs.resolved.end())
        it = fs.resolved.emplace(key, resolve(std::string(std::get<0>(key).utf8().data()), weight, font.italic()))
                 .first;
    ResolvedFont& rf = it->second;
    const int pixelSize = font.pixelSize();
    QFontEngine*& cached = rf.bySize[pixelSize];
    if (!cached)
        cached = engineFor(fs, rf, pixelSize);
    // m_engine is mutable, so the const request can remember the result and skip both lookups next
    // time.
    font.m_engine = cached;
    return cached;
}

QFontEngine::QFontEngine(const QString& file, int faceIndex, int pixelSize, bool embolden, bool oblique)
    : m_pixelSize(pixelSize), m_embolden(embolden), m_oblique(oblique)
{
    FT_Library library = fontSystem().library;
    FT_Face face = nullptr;
    if (library && !file.isEmpty()
        && FT_New_Face(library, file.utf8().data(), faceIndex, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0) {
            m_face = face;
        } else {
            // A face that refuses the size is closed, and the engine carries on as a faceless one.
            FT_Done_Face(face);
        }
    }
    if (m_face) {
        const FT_Size_Metrics& m = m_face->size->metrics;
        m_ascent = ceil26_6(m.ascender);
        // FreeType gives the descender as negative below the baseline; descent is kept positive.
        m_descent = ceil26_6(-m.descender);
        m_lineSpacing = ceil26_6(m.height);
    } else {
        // The two parts add up to the pixel size: 12 gives ascent 10 and descent 2.
        m_ascent = pixelSize - pixelSize / 5;
        m_descent = pixelSize / 5;
    }
    // Keeps QFontMetrics::leading() from going negative, and gives a faceless engine its line
    // spacing, which is still 0 here.
    if (m_lineSpacing < m_ascent + m_descent)
        m_lineSpacing = m_ascent + m_descent;
}

QFontEngine::~QFontEngine()
{
    if (m_face)
        FT_Done_Face(m_face);
}

const QGlyph* QFontEngine::glyph(uint ucs4)
{
    auto it = m_glyphs.find(ucs4);
    if (it != m_glyphs.end())
        return &it->second;
    // The entry is inserted before rendering, so a character that fails stays cached as an empty
    // glyph and is not retried. Later insertions do not move it, as unordered_map elements keep
    // their address, so returned pointers stay valid.
    QGlyph& g = m_glyphs[ucs4];
    // Control characters (a newline in a single-line text, say) take no room and draw nothing.
    if (!m_face || ucs4 < 0x20 || (ucs4 >= 0x7f && ucs4 < 0xa0))
        return &g;

    if (m_oblique) {
        // About 12 degrees of slant, as fontconfig's synthetic oblique.
        FT_Matrix shear { 0x10000, 0x0366A, 0, 0x10000 };
        // The shear moves points right by about 0.21 of their height: 10 pixels above the baseline
        // shifts by about 2.
        FT_Set_Transform(m_face, &shear, nullptr);
    }
    // A character the face lacks loads glyph 0, the face's own "missing" box.
    const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(ucs4));
    // Embedded bitmaps are refused because slanting and emboldening work on the outline.
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return &g;
    FT_GlyphSlot slot = m_face->glyph;
    if (m_embolden)
        FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return &g;

    const FT_Bitmap& bm = slot->bitmap;
    // Rounded to the nearest pixel: 608/64 = 9.5 gives 10. It is read after emboldening, which can
    // widen it, and before the empty-bitmap test, so a space still advances the pen.
    g.advance = int((slot->advance.x + 32) >> 6);
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
        return &g;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    const int pitch = bm.pitch;
    for (int y = 0; y < g.height; ++y) {
        // A negative pitch means the rows are stored bottom-up.
        const uchar* row = pitch >= 0 ? bm.buffer + size_t(y) * size_t(pitch)
                                      : bm.buffer + size_t(g.height - 1 - y) * size_t(-pitch);
        // Coverage is scaled to 0..255 with rounding when the bitmap has fewer levels: with 16
        // levels, 7 becomes (7 * 255 + 7) / 15 = 119.
        const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        uchar* out = g.coverage.data() + size_t(y) * size_t(g.width);
        for (int x = 0; x < g.width; ++x)
            out[x] = grays == 255 ? row[x] : uchar((row[x] * 255 + grays / 2) / grays);
    }
    return &g;
}

// Adds up advances without kerning. Measuring renders and caches the glyphs, so drawing the same
// text later finds them ready.
int QFontEngine::width(const QString& text, int len)
{
    int w = 0;
    forEachChar(text, len, [&](uint c) { w += glyph(c)->advance; });
    return w;
}
