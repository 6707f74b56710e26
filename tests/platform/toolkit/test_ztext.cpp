/*
 * Draws text with ZText::paint() into a small pixmap of one known colour and reads the pixels
 * back, then checks on plain strings how ZWrapLine breaks and shortens lines. The painting tests
 * all go through paintLine() and judge by comparing pixels with the background or with a second
 * pixmap. The wrapping tests measure with the same QFontMetrics they pass to ZWrapLine, so their
 * expectations follow the font in use.
 */
#include "ZText.h"
#include "ZWrapLine.h"
#include "qfontmetrics.h"
#include "qpainter.h"
#include "qpixmap.h"
#include "zsdk.h"

#include <gtest/gtest.h>

namespace {

// Has to differ from the pen (20, 20, 20) and the shadow (168, 168, 168) used below, because a
// pixel counts as drawn only when it no longer has this colour.
const QRgb Background = qRgb(40, 120, 200);

// The call as each generation spells it; the view passes these values.
void paintLine(QPainter& p, QRect& band, const QString& text, const QString& elision = "...",
               bool shadow = true)
{
    ZText z(text);
#if ZSDK_ZTEXT_PAINT_TRAILING_INT
    z.paint(p, band, false, 4, elision, 2, ZWrapLine::WrapPolicy(1), shadow, QColor(168, 168, 168), 1);
#else
    z.paint(p, band, false, 4, elision, 2, ZWrapLine::WrapPolicy(1), shadow, QColor(168, 168, 168));
#endif
}

QPixmap canvas()
{
    QPixmap pm(200, 100);
    pm.fill(QColor(qRed(Background), qGreen(Background), qBlue(Background)));
    return pm;
}

bool samePixels(const QPixmap& a, const QPixmap& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

TEST(ZTextTest, TheGenerationsPaintFormIsTheOneCompiled)
{
#if ZSDK_GENERATION <= 2
    EXPECT_TRUE(ZSDK_ZTEXT_PAINT_TRAILING_INT);
#else
    EXPECT_FALSE(ZSDK_ZTEXT_PAINT_TRAILING_INT);
#endif
}

// Never a pixel outside the rectangle, and something inside it, whatever the text.
TEST(ZTextTest, DrawsInsideTheBandAndNowhereElse)
{
    struct Case
    {
        const char* what;
        const char* text;
        QRect band;
        int pointSize;
    };
    // The two-point QRect includes both corners, so rows 86 to 99 make 14 rows and 40 to 49 make
    // 10. The four-number form takes a width and a height: 20, 30, 30, 14 covers x 20 to 49 and y
    // 30 to 43.
    const Case cases[] = {
        { "the update line", "Update: 00:00:00_00/00/0000", QRect(QPoint(0, 86), QPoint(199, 99)), 14 },
        { "a long line", "Update: 12:34:56_31/12/2024 and a great deal more text than fits", QRect(QPoint(0, 86), QPoint(199, 99)), 14 },
        { "a band below 14 rows", "Update: 00:00:00_00/00/0000", QRect(QPoint(0, 40), QPoint(199, 49)), 14 },
        { "a narrow band", "Update: 00:00:00_00/00/0000", QRect(20, 30, 30, 14), 14 },
        { "a tall font", "Wjgq|", QRect(50, 50, 100, 14), 40 },
    };
    for (const Case& c : cases) {
        QPixmap pm = canvas();
        QPainter p(&pm);
        QFont f;
        f.setPointSize(c.pointSize);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        QRect band = c.band;
        paintLine(p, band, QString(c.text));
        p.end();
        EXPECT_EQ(band, c.band) << c.what << ": the rectangle is not changed";

        int inside = 0;
        for (int y = 0; y < pm.height(); ++y)
            for (int x = 0; x < pm.width(); ++x) {
                const bool changed = pm.pixel(x, y) != Background;
                if (c.band.contains(x, y))
                    inside += changed;
                else
                    ASSERT_FALSE(changed) << c.what << ": pixel " << x << "," << y << " outside the band";
            }
        // Drawing nothing would satisfy the check outside the band, so a minimum number of changed
        // pixels inside is required too.
        EXPECT_GT(inside, 20) << c.what;
    }
}

// Paints one line twice with different markers. Were the text cut, one pixmap would show "..." and
// the other "#", so equal pixels mean that neither was drawn.
TEST(ZTextTest, TheUpdateLineFitsWithoutElision)
{
    QFont f;
    f.setPointSize(14);
    QRect band(QPoint(0, 86), QPoint(199, 99));
    QPixmap a = canvas();
    QPixmap b = canvas();
    {
        QPainter p(&a);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        paintLine(p, band, "Update: 00:00:00_00/00/0000", "...");
    }
    {
        QPainter p(&b);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        paintLine(p, band, "Update: 00:00:00_00/00/0000", "#");
    }
    EXPECT_TRUE(samePixels(a, b)) << "the elision text must not show when the line fits";
}

TEST(ZTextTest, TheShadowIsDrawnInItsColourAndThePenOverIt)
{
    QFont f;
    f.setPointSize(14);
    QRect band(0, 0, 200, 20);
    QPixmap with = canvas();
    QPixmap without = canvas();
    for (QPixmap* pm : { &with, &without }) {
        QPainter p(pm);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        paintLine(p, band, "Update", "...", pm == &with);
    }
    bool shadowSeen = false;
    // Only an exact match counts: a shadow pixel that the pen covers, or that is blended with
    // another colour, is not seen, so at least one must stay pure.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (with.pixel(x, y) == qRgb(168, 168, 168))
                shadowSeen = true;
    EXPECT_TRUE(shadowSeen);
    EXPECT_FALSE(samePixels(with, without));
}

TEST(ZTextTest, PainterStateIsLeftAsItWas)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    QFont f;
    f.setPointSize(14);
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    QRect band(0, 0, 60, 14);
    paintLine(p, band, "Update: 00:00:00_00/00/0000");
    EXPECT_EQ(p.font().pointSize(), 14);
    EXPECT_EQ(p.pen().color(), QColor(20, 20, 20));
    EXPECT_FALSE(p.hasClipping());
}

TEST(ZWrapLineTest, BreaksAtWordsCharactersOrOnlyAtNewlines)
{
    QFont f;
    f.setPointSize(12);
    const QFontMetrics fm(f);
    // The limit is exactly the width of "alpha beta", so the first check also shows that a line as
    // wide as the limit still counts as fitting.
    const int w = fm.width(QString("alpha beta"));

    QStringList words = ZWrapLine::wrap("alpha beta gamma", fm, w, ZWrapLine::WordWrap);
    ASSERT_EQ(words.count(), 2u);
    EXPECT_EQ(words[0], QString("alpha beta"));
    EXPECT_EQ(words[1], QString("gamma"));

    QStringList none = ZWrapLine::wrap("alpha beta gamma\nx", fm, w, ZWrapLine::NoWrap);
    ASSERT_EQ(none.count(), 2u);
    EXPECT_EQ(none[0], QString("alpha beta gamma"));

    QStringList chars = ZWrapLine::wrap("abcdefghij", fm, fm.width(QString("abcd")), ZWrapLine::CharWrap);
    ASSERT_GE(chars.count(), 3u);
    for (const QString& l : chars)
        EXPECT_LE(fm.width(l), fm.width(QString("abcd")));
    EXPECT_EQ(chars.join(""), QString("abcdefghij"));

    // Every line fits, and only the blanks at the breaks are lost.
    const QString text = "the quick brown fox jumps over the lazy dog";
    QStringList lines = ZWrapLine::wrap(text, fm, 60, ZWrapLine::WordWrap);
    for (const QString& l : lines)
        EXPECT_LE(fm.width(l), 60) << l.latin1();
    EXPECT_EQ(lines.join(" "), text);
}

TEST(ZWrapLineTest, LimitsLinesAndElides)
{
    QFont f;
    f.setPointSize(12);
    const QFontMetrics fm(f);
    const int w = fm.width(QString("alpha beta"));
    bool truncated = false;
    // With a limit of two lines the last one takes all that is left, its newline turned into a
    // blank, and may be wider than w. That is why the same string goes through elide() next.
    QStringList lines = ZWrapLine::wrap("alpha beta gamma delta\nepsilon", fm, w, ZWrapLine::WordWrap, 2, &truncated);
    EXPECT_TRUE(truncated);
    ASSERT_EQ(lines.count(), 2u);
    EXPECT_EQ(lines[1], QString("gamma delta epsilon")) << "the rest, for the caller to elide";

    const QString cut = ZWrapLine::elide("gamma delta epsilon", fm, w, "...");
    EXPECT_LE(fm.width(cut), w);
    EXPECT_EQ(cut.right(3), QString("..."));
    EXPECT_EQ(ZWrapLine::elide("short", fm, w, "..."), QString("short"));
    EXPECT_EQ(ZWrapLine::elide("short", fm, w, "...", TRUE), QString("short..."));
    // One pixel has no room even for the marker, so an empty string is expected rather than
    // something too wide.
    EXPECT_EQ(ZWrapLine::elide("anything", fm, 1, "..."), QString(""));
}

TEST(ZWrapLineTest, LinesAndElisionAreTheLongestThatFitAndKeepSurrogatePairs)
{
    QFont f;
    f.setPointSize(12);
    const QFontMetrics fm(f);
    // Plain characters, blanks and two astral characters (surrogate pairs), one of them at
    // the very end.
    QString text = "Ab iW mm ";
    text += QChar(ushort(0xd83d));
    text += QChar(ushort(0xde00));
    text += "xyz wide";
    text += QChar(ushort(0xd83d));
    text += QChar(ushort(0xde01));
    // A string ending in a unit from 0xd800 to 0xdbff has lost the second half of its pair to the
    // next piece.
    auto splitsPair = [](const QString& s) {
        return s.length() > 0 && s.at(s.length() - 1).unicode() >= 0xd800 && s.at(s.length() - 1).unicode() < 0xdc00;
    };

    // Starts at the marker's own width, the least that can hold it. Running to 3 past the text's
    // width in steps of 3 makes the last width larger than the text, so the uncut branch below is
    // reached too.
    for (int width = fm.width(QString("...")); width <= fm.width(text) + 3; width += 3) {
        // Every line but the last fits, and one more character (or pair) would not.
        const QStringList lines = ZWrapLine::wrap(text, fm, width, ZWrapLine::CharWrap);
        // Position in text just behind the current line. Searching from here steps over blanks
        // dropped at a break and keeps repeated characters from matching too early.
        uint at = 0;
        for (uint i = 0; i < lines.count(); ++i) {
            const QString& l = lines[i];
            EXPECT_FALSE(splitsPair(l)) << "width " << width;
            // One or two units are exempt, since a single character or pair wider than the limit
            // still has to go somewhere.
            EXPECT_TRUE(l.length() == 1 || l.length() == 2 || fm.width(l) <= width) << "width " << width;
            at = uint(text.find(l, int(at))) + l.length();
            // Breaks beside a blank are left out: blanks can be dropped there, so the next unit in
            // text need not be what ended the line.
            if (i + 1 < lines.count() && l.at(l.length() - 1) != ' ' && text.at(at) != ' ') {
                const uint next = text.at(at).unicode() >= 0xd800 && text.at(at).unicode() < 0xdc00 ? 2 : 1;
                EXPECT_GT(fm.width(l + text.mid(at, next)), width) << "width " << width << " line " << i;
            }
        }

        // The elided text fits with its marker, and the next character would not.
        const QString cut = ZWrapLine::elide(text, fm, width, "...");
        if (fm.width(text) <= width) {
            EXPECT_EQ(cut, text);
            continue;
        }
        ASSERT_EQ(cut.right(3), QString("...")) << "width " << width;
        const QString shown = cut.left(cut.length() - 3);
        EXPECT_LE(fm.width(cut), width);
        EXPECT_FALSE(splitsPair(shown));
        ASSERT_EQ(text.left(shown.length()), shown);
        // Blanks before the marker may have been dropped, so the check for one more character
        // starts at the next visible one.
        uint more = shown.length();
        while (more < text.length() && text.at(more) == ' ')
            ++more;
        if (more < text.length()) {
            const uint next = text.at(more).unicode() >= 0xd800 && text.at(more).unicode() < 0xdc00 ? 2 : 1;
            EXPECT_GT(fm.width(text.left(more + next) + "..."), width) << "width " << width;
        }
    }
}

} // namespace
