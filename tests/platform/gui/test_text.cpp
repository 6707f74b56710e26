// Fonts and text: metrics, glyphs drawn with the pen, layout in a rectangle and its clip.

#include "gui_test_util.h"

#include "qfont.h"
#include "qfontmetrics.h"
#include "qpainter.h"
#include "qpixmap.h"

#include <algorithm>

namespace {

const QRgb kWhite = 0xffffffffu;

struct Ink
{
    int count { 0 };
    // The start values lie beyond any pixmap used here, so the first changed pixel sets all four
    // bounds. With no ink they remain, and checks such as x0 >= 10 or x1 <= 11 pass by themselves;
    // callers therefore assert the count first.
    int x0 { 1 << 30 }, y0 { 1 << 30 }, x1 { -1 }, y1 { -1 }; // inclusive bounds of changed pixels
};

Ink inkOf(const QPixmap& pm, QRgb background = kWhite)
{
    Ink ink;
    for (int y = 0; y < pm.height(); ++y) {
        for (int x = 0; x < pm.width(); ++x) {
            // Partly covered edge pixels count as ink too, so the bounds include the soft rim of a
            // glyph.
            if (pm.pixel(x, y) == background)
                continue;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x);
            ink.y1 = std::max(ink.y1, y);
        }
    }
    return ink;
}

QPixmap white(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(QColor(255, 255, 255));
    return pm;
}

TEST(Text, DefaultFontAndMetrics)
{
    const QFont def;
    EXPECT_EQ(def.family(), QString("DejaVu Sans"));
    EXPECT_EQ(def.pointSize(), 12);
    EXPECT_FALSE(def.bold());

    QFont f;
    f.setPointSize(14);
    f.setBold(true);
    EXPECT_EQ(f.pointSize(), 14);
    EXPECT_TRUE(f.bold());

    const QFontMetrics fm(QFont(QString("DejaVu Sans"), 14));
    EXPECT_GT(fm.ascent(), 8);
    EXPECT_GT(fm.descent(), 0);
    EXPECT_EQ(fm.height(), fm.ascent() + fm.descent());
    EXPECT_GE(fm.lineSpacing(), fm.height());
    EXPECT_LE(fm.height(), 14 * 3 / 2);
    EXPECT_EQ(fm.width(QString()), 0);
    // Widths add up character by character, so this font's text is measured without kerning
    // between "a" and "b".
    EXPECT_EQ(fm.width(QString("ab")), fm.width(QChar('a')) + fm.width(QChar('b')));
    EXPECT_GT(fm.width(QString("Update: ")), 0);
    EXPECT_LT(QFontMetrics(QFont(QString("DejaVu Sans"), 8)).width(QString("Update")), fm.width(QString("Update")));
}

TEST(Text, BaselineTextUsesThePenAndStaysWithinAscentAndDescent)
{
    QPixmap pm = white(120, 40);
    QPainter p(&pm);
    p.setFont(QFont(QString("DejaVu Sans"), 14));
    p.setPen(QColor(20, 20, 20));
    // Taken after setFont, so these are the metrics of the 14 point font and not of the default
    // one.
    const QFontMetrics fm = p.fontMetrics();
    // The y value is the baseline, not the top: ink may start at row 25 minus the ascent and reach
    // down to row 25 plus the descent.
    p.drawText(10, 25, QString("Hg 12:00"));
    p.end();

    const Ink ink = inkOf(pm);
    ASSERT_GT(ink.count, 20);
    EXPECT_GE(ink.y0, 25 - fm.ascent());
    EXPECT_LE(ink.y1, 25 + fm.descent());
    EXPECT_GE(ink.x0, 10);
    EXPECT_LE(ink.x1, 10 + fm.width(QString("Hg 12:00")));
    // Full coverage gives exactly the pen colour; partial coverage lies between pen and paper.
    bool sawPen = false;
    for (int y = 0; y < pm.height(); ++y) {
        for (int x = 0; x < pm.width(); ++x) {
            const QRgb c = pm.pixel(x, y);
            EXPECT_EQ(qAlpha(c), 255);
            // Pen and paper are both grey, so a blend of the two must have equal channels, and
            // none may be darker than the pen's 20. A colour fringe or a rounding overshoot would
            // show here.
            EXPECT_EQ(qRed(c), qGreen(c));
            EXPECT_GE(qRed(c), 20);
            sawPen = sawPen || c == qRgb(20, 20, 20);
        }
    }
    EXPECT_TRUE(sawPen);
}

TEST(Text, SameTextGivesSamePixels)
{
    QPixmap a = white(100, 20), b = white(100, 20);
    // Drawn twice through separate painters, so the result may not depend on anything left over
    // from the first drawing.
    for (QPixmap* pm : { &a, &b }) {
        QPainter p(pm);
        p.setPen(QColor(200, 0, 0));
        p.drawText(2, 15, QString("Update: 00:00:00_00/00/0000"));
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

// A band at the bottom of an area, as the weather view's update line: nothing escapes it,
// whatever the alignment, even when the text is too long or too tall for it.
TEST(Text, TextInARectangleLandsOnlyInside)
{
    // A band 14 high leaves little room for 14 point text, so its clip is really needed.
    // band_above_the_top covers rows -4 to 9, which the pixmap cuts again at row 0.
    struct Case { const char* name; QRect band; int flags; const char* text; };
    const Case cases[] = {
        { "left_vcenter", QRect(0, 86, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, "Update: 12:34:56_01/02/2024" },
        { "too_long_for_band", QRect(0, 86, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, "Update: 12:34:56_01/02/2024" },
        { "right_bottom", QRect(10, 50, 150, 14), Qt::AlignRight | Qt::AlignBottom, "Update: " },
        { "centred", QRect(20, 20, 160, 30), Qt::AlignCenter, "Hg" },
        { "top_single_line", QRect(0, 0, 200, 14), Qt::AlignTop | Qt::SingleLine, "one\ntwo" },
        { "band_above_the_top", QRect(0, -4, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, "Update: Hg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmap pm = white(200, 100);
        QPainter p(&pm);
        p.setFont(QFont(QString("DejaVu Sans"), 14));
        p.setPen(QColor(20, 20, 20));
        p.drawText(c.band, c.flags, QString(c.text));
        p.end();
        const Ink ink = inkOf(pm);
        // Guards the four checks below, which would all hold for an image without ink.
        ASSERT_GT(ink.count, 10);
        // right() and bottom() are the last pixel inside a QRect, matching the inclusive bounds in
        // Ink: a band at 86 with height 14 ends at row 99. Negative edges are raised to 0, since
        // ink outside the pixmap cannot be seen.
        EXPECT_GE(ink.x0, std::max(0, c.band.left()));
        EXPECT_GE(ink.y0, std::max(0, c.band.top()));
        EXPECT_LE(ink.x1, c.band.right());
        EXPECT_LE(ink.y1, c.band.bottom());
    }
}

TEST(Text, AlignmentPlacesTheText)
{
    const QRect box(0, 0, 200, 60);
    // Uses the painter's default font for each alignment, so that the three results differ only in
    // position.
    auto inkFor = [&](int flags) {
        QPixmap pm = white(200, 60);
        QPainter p(&pm);
        p.drawText(box, flags, QString("Mm"));
        p.end();
        return inkOf(pm);
    };
    const Ink left = inkFor(Qt::AlignLeft | Qt::AlignTop);
    const Ink right = inkFor(Qt::AlignRight | Qt::AlignBottom);
    const Ink centre = inkFor(Qt::AlignCenter);
    // The limits are loose on purpose of the font's exact widths: left text must stay within the
    // first 40 columns, right text beyond column 160, and centred text between 80 and 120, around
    // the middle of 200.
    EXPECT_LT(left.x1, 40);
    EXPECT_LT(left.y1, 30);
    EXPECT_GT(right.x0, 160);
    EXPECT_GT(right.y0, 30);
    EXPECT_GT(centre.x0, 80);
    EXPECT_LT(centre.x1, 120);
    EXPECT_EQ(left.count, right.count); // the same glyphs, only moved by whole pixels
}

TEST(Text, MultiLineWithoutSingleLineStacksLines)
{
    QPixmap one = white(100, 60), two = white(100, 60);
    {
        QPainter p(&one);
        p.drawText(QRect(0, 0, 100, 60), Qt::AlignLeft | Qt::AlignTop, QString("ab"));
    }
    {
        QPainter p(&two);
        p.drawText(QRect(0, 0, 100, 60), Qt::AlignLeft | Qt::AlignTop, QString("ab\nab"));
    }
    const Ink a = inkOf(one), b = inkOf(two);
    // Both lines hold the same "ab", so exactly twice the ink means the second line is complete
    // and does not overlap the first.
    EXPECT_EQ(b.count, 2 * a.count);
    // The lowest ink belongs to the same glyphs one line further down, so the distance is the line
    // spacing itself, free of ascent or descent. It is measured with the default font, which the
    // painter uses here too.
    EXPECT_EQ(b.y1 - a.y1, QFontMetrics(QFont()).lineSpacing());
}

TEST(Text, NoPenOrEmptyTextDrawsNothing)
{
    QPixmap pm = white(50, 20);
    QPainter p(&pm);
    p.drawText(0, 15, QString());
    p.drawText(0, 15, QString(""));
    // Text takes its colour from the pen, so without one even a real character leaves no mark.
    p.setPen(QPen::NoPen);
    p.drawText(0, 15, QString("x"));
    p.end();
    EXPECT_EQ(inkOf(pm).count, 0);
}

TEST(Text, PainterClipRectLimitsText)
{
    QPixmap pm = white(100, 30);
    QPainter p(&pm);
    // Columns 0 to 11 remain, far less than six wide letters need, so the text has to be cut and
    // not merely fit.
    p.setClipRect(QRect(0, 0, 12, 30));
    p.drawText(0, 20, QString("MMMMMM"));
    p.end();
    const Ink ink = inkOf(pm);
    // Clipped text must still be drawn in part; dropping it altogether would satisfy the bound
    // below.
    ASSERT_GT(ink.count, 0);
    EXPECT_LE(ink.x1, 11);
}

} // namespace
