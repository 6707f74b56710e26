/*
 * Lays a text out in a box by trying ever smaller font sizes until it fits, then draws the result
 * onto a pixmap that is copied to the painter in one step. Both forms of paint() only forward to
 * draw(), which does all the work and keeps nothing between calls. Measuring and breaking lines is
 * left to ZWrapLine, and the chosen size and lines carry over from the fitting loop to the drawing
 * below it.
 */
#include "ZText.h"

#include "qfontmetrics.h"
#include "qpainter.h"
#include "qpixmap.h"

ZText::ZText(const QString& text) : m_text(text) {}

ZText::~ZText() = default;

#if ZSDK_ZTEXT_PAINT_TRAILING_INT
void ZText::paint(QPainter& p, QRect& rect, bool multiLine, int margin, QString elision, unsigned int maxLines,
                  ZWrapLine::WrapPolicy policy, bool shadow, QColor shadowColor, int shadowOffset)
{
    draw(p, rect, multiLine, margin, elision, maxLines, policy, shadow, shadowColor, shadowOffset);
}
#else
void ZText::paint(QPainter& p, QRect& rect, bool multiLine, int margin, QString elision, unsigned int maxLines,
                  ZWrapLine::WrapPolicy policy, bool shadow, QColor shadowColor)
{
    // This signature has no offset argument, so the shadow is shifted by one pixel.
    draw(p, rect, multiLine, margin, elision, maxLines, policy, shadow, shadowColor, 1);
}
#endif

void ZText::draw(QPainter& p, const QRect& rect, bool multiLine, int margin, const QString& elision, uint maxLines,
                 ZWrapLine::WrapPolicy policy, bool shadow, const QColor& shadowColor, int shadowOffset) const
{
    const QRect box = rect.normalize();
    if (!p.isActive() || box.isEmpty() || m_text.isEmpty())
        return;
    // A negative margin counts as 0; otherwise the room would come out wider than the box.
    margin = QMAX(margin, 0);
    const int room = box.width() - 2 * margin;
    if (room <= 0)
        return;

    QString text = m_text;
    if (!multiLine) {
        for (uint i = 0; i < text.length(); ++i)
            if (text.at(i) == '\n')
                text.ref(i) = QChar(' ');
    }

    const QFont base = p.font();
    const int size = base.pointSize();
    // Two thirds of the size, rounded up: 12 gives 26 / 3 = 8. The outer QMIN keeps a font that is
    // already below 6 at its own size, so the loop never has to grow it.
    const int smallest = QMIN(size, QMAX(6, (2 * size + 2) / 3));
    QFont font = base;
    QStringList lines;
    for (int s = size;; --s) {
        font.setPointSize(s);
        const QFontMetrics fm(font);
        // A size whose line is taller than the box cannot fit however the text measures, so
        // the text is measured only from the first size that passes this test on.
        if (fm.height() > box.height() && s > smallest)
            continue;
        // The first line needs the full font height, each further one a line spacing: a box of 40
        // with height 14 and spacing 15 holds 1 + 26 / 15 = 2 lines.
        const int byHeight = fm.height() >= box.height() ? 1 : 1 + (box.height() - fm.height()) / QMAX(fm.lineSpacing(), 1);
        uint allowed = 1;
        if (multiLine)
            allowed = maxLines > 0 ? QMIN(maxLines, uint(byHeight)) : uint(byHeight);
        bool truncated = false;
        lines = ZWrapLine::wrap(text, fm, room, multiLine ? policy : ZWrapLine::NoWrap, allowed, &truncated);
        // Nothing being left over is not enough: a single line must also be no wider than the
        // room, as with NoWrap.
        bool fits = !truncated && fm.height() <= box.height();
        for (const QString& l : lines)
            fits = fits && fm.width(l) <= room;
        if (fits)
            break;
        // The loop ends here at the latest. Every line is cut to the room, but only the last is
        // flagged for text left over after it.
        if (s <= smallest) {
            QStringList shown;
            uint i = 0;
            for (const QString& l : lines) {
                const bool last = ++i == lines.count();
                shown.append(ZWrapLine::elide(l, fm, room, elision, last && truncated));
            }
            lines = shown;
            break;
        }
    }

    // Drawn on a transparent sheet of the rectangle's size and laid over the device, so that
    // nothing reaches outside the rectangle and the painter's own clip stays as it was.
    const QFontMetrics fm(font);
    const int block = int(lines.count() - 1) * fm.lineSpacing() + fm.height();
    // Negative when even the smallest font is taller than the box; the sheet's edges then cut the
    // line at top and bottom.
    const int top = (box.height() - block) / 2;
    QPixmap sheet(box.width(), box.height());
    QPainter sp(&sheet);
    sp.setFont(font);
    const int passes = shadow ? 2 : 1;
    // The shadow goes first so that the real text covers it. With NoPen the loop stops before the
    // real text, leaving just the shadow, if there is one.
    for (int pass = 0; pass < passes; ++pass) {
        const bool isShadow = shadow && pass == 0;
        if (isShadow)
            sp.setPen(shadowColor);
        else if (p.pen().style() == QPen::NoPen)
            break;
        else
            sp.setPen(p.pen().color());
        const int d = isShadow ? shadowOffset : 0;
        int baseline = top + fm.ascent();
        for (const QString& l : lines) {
            sp.drawText(margin + d, baseline + d, l);
            baseline += fm.lineSpacing();
        }
    }
    // Painting on the sheet has to be finished before the sheet is used as a source.
    sp.end();
    p.drawPixmap(box.x(), box.y(), sheet);
}
