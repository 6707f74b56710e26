/*
 * Holds one row's icon, check mark and link to its list, and draws the row by asking the list for
 * its columns and their rectangles. A change to the row goes back to the list through changed(),
 * which lays out and repaints. Texts are left to paintTexts(), which draws nothing here.
 */
#include "ZListBoxItem.h"

#include "ZListBox.h"
#include "ZStyle_p.h"
#include "qfontmetrics.h"
#include "qpainter.h"

ZListBoxItem::ZListBoxItem(ZListBox* container) : m_listBox(container) {}

ZListBoxItem::~ZListBoxItem()
{
    // A row deleted while it is in a list leaves it first, so the list holds no dangling row.
    if (m_listBox) {
        // The index is looked up because a row constructed with a container may never have been
        // inserted; takeItem() is then skipped.
        const int at = m_listBox->index(this);
        if (at >= 0)
            m_listBox->takeItem(at);
    }
}

void ZListBoxItem::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    changed();
}

void ZListBoxItem::changed()
{
    if (m_listBox)
        m_listBox->itemChanged(this);
}

int ZListBoxItem::height() const
{
    int h = QFontMetrics(ZStyle::labelFont()).lineSpacing();
    // The tallest part decides: a 16-pixel line beside a 32-pixel icon gives 32 plus the padding
    // above and below.
    h = QMAX(h, m_pixmap.height());
    h = QMAX(h, ZStyle::checkBoxSize);
    return h + 2 * ZStyle::rowPadding;
}

void ZListBoxItem::paint(QPainter& p, const QRect& rect, bool highlighted) const
{
    if (!m_listBox)
        return;
    for (int c = 0; c < m_listBox->columnCount(); ++c) {
        const QRect cell = m_listBox->columnRect(c, rect);
        switch (m_listBox->columnType(c)) {
        case ZListBox::CheckColumn: {
            const int s = ZStyle::checkBoxSize;
            const int x = cell.x() + (cell.width() - s) / 2;
            const int y = rect.y() + (rect.height() - s) / 2;
            const QColor ink = highlighted ? ZStyle::highlightText() : ZStyle::checkBox();
            p.setPen(ink);
            p.setBrush(QBrush::NoBrush);
            p.drawRect(x, y, s, s);
            // The mark is inset by 3 pixels on each side, so a 12-pixel box would get a 6-pixel
            // filling.
            if (m_checked)
                p.fillRect(x + 3, y + 3, s - 6, s - 6, ink);
            break;
        }
        case ZListBox::IconColumn:
            if (!m_pixmap.isNull())
                p.drawPixmap(cell.x() + ZStyle::textMargin, rect.y() + (rect.height() - m_pixmap.height()) / 2, m_pixmap);
            break;
        case ZListBox::TextColumn:
            paintTexts(p, c, cell, highlighted);
            break;
        }
    }
}

void ZListBoxItem::paintTexts(QPainter&, int, const QRect&, bool) const {}
