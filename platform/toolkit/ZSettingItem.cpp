/*
 * Keeps the texts of all columns in one list, each tagged with its column, and measures and draws
 * them column by column. Lookups go through subItemsOf(), so an index counts within its column, in
 * the order of adding. height() and paintTexts() share the same fonts, spacing and padding; a
 * change to one needs the same change in the other, or lines no longer fit the row.
 */
#include "ZSettingItem.h"

#include "ZListBox.h"
#include "ZStyle_p.h"
#include "qfontmetrics.h"
#include "qpainter.h"

ZSettingItem::ZSettingItem(ZListBox* container, const QString& text) : ZListBoxItem(container)
{
    // An empty text that is not null still becomes sub-item 0, a blank label, and later texts are
    // values below it.
    if (!text.isNull())
        m_subItems.append(SubItem { 1, text, false, 0 });
}

ZSettingItem::~ZSettingItem() = default;

QPodVector<const ZSettingItem::SubItem*> ZSettingItem::subItemsOf(int column) const
{
    QPodVector<const SubItem*> out;
    for (const SubItem& s : m_subItems)
        if (s.column == column)
            out.push_back(&s);
    return out;
}

void ZSettingItem::appendSubItem(int column, const QString& text, bool highlighted, int flags)
{
    m_subItems.append(SubItem { column, text, highlighted, flags });
    changed();
}

void ZSettingItem::setSubItem(int column, int index, const QString& text, bool highlighted, int flags)
{
    const QPodVector<const SubItem*> at = subItemsOf(column);
    // An index equal to the size passes: with two sub-items, 0 and 1 replace, 2 appends and 3 is
    // ignored.
    if (index < 0 || index > int(at.size()))
        return;
    if (index == int(at.size())) {
        appendSubItem(column, text, highlighted, flags);
        return;
    }
    // The cast only undoes the const that subItemsOf() adds; the element belongs to this item's
    // own, non-const list.
    SubItem& s = const_cast<SubItem&>(*at[size_t(index)]);
    s.text = text;
    s.highlighted = highlighted;
    s.flags = flags;
    changed();
}

QString ZSettingItem::subItem(int index, int column) const
{
    const QPodVector<const SubItem*> at = subItemsOf(column);
    if (index < 0 || index >= int(at.size()))
        return QString::null;
    return at[size_t(index)]->text;
}

int ZSettingItem::subItemCount(int column) const
{
    return int(subItemsOf(column).size());
}

int ZSettingItem::height() const
{
    // The tallest text column decides; without a list, column 1 stands for the text.
    int lines = 0;
    if (ZListBox* list = listBox()) {
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->columnType(c) == ZListBox::TextColumn)
                lines = QMAX(lines, subItemCount(c));
    } else {
        lines = subItemCount(1);
    }
    const int base = ZListBoxItem::height();
    if (lines <= 1)
        return base;
    // The first line is measured in the label font and the rest in the value font: a label with
    // two values needs one label line, two value lines and two paddings. The result never drops
    // below the base height.
    const int values = (lines - 1) * QFontMetrics(ZStyle::valueFont()).lineSpacing();
    return QMAX(base, 2 * ZStyle::rowPadding + QFontMetrics(ZStyle::labelFont()).lineSpacing() + values);
}

void ZSettingItem::paintTexts(QPainter& p, int column, const QRect& rect, bool highlighted) const
{
    const QPodVector<const SubItem*> at = subItemsOf(column);
    if (at.empty())
        return;
    // A single line sits in the middle of the row; several start below the top padding.
    int y = rect.y() + ZStyle::rowPadding;
    if (at.size() == 1)
        y = rect.y() + (rect.height() - QFontMetrics(ZStyle::labelFont()).lineSpacing()) / 2;
    for (size_t i = 0; i < at.size(); ++i) {
        const SubItem& s = *at[i];
        const bool label = i == 0;
        QFont font = label ? ZStyle::labelFont() : ZStyle::valueFont();
        if (s.highlighted)
            font.setBold(true);
        p.setFont(font);
        // The parameter `highlighted` concerns the whole row and overrides both text colours; the
        // sub-item's own flag just made its font bold.
        p.setPen(highlighted ? ZStyle::highlightText() : label ? ZStyle::labelText() : ZStyle::valueText());
        const QFontMetrics fm(font);
        // The indent comes off the width as well as the left edge, so a right-aligned value still
        // ends at the right edge of the column.
        const int indent = label ? 0 : ZStyle::valueIndent;
        const QRect line(rect.x() + indent, y, rect.width() - indent, fm.lineSpacing());
        int align = Qt::AlignLeft;
        // Right wins when both bits are set, and other bits are dropped, so a caller's flags
        // cannot disturb the vertical centring or the single line.
        if (s.flags & Qt::AlignRight)
            align = Qt::AlignRight;
        else if (s.flags & Qt::AlignHCenter)
            align = Qt::AlignHCenter;
        p.drawText(line, align | Qt::AlignVCenter | Qt::SingleLine, ZStyle::elided(s.text, fm, line.width()));
        y += fm.lineSpacing();
    }
}
