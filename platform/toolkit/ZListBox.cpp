/*
 * Keeps an owned array of rows, the highlighted index and the first visible index, and paints the
 * rows from that first index down. The constructor turns the item format into a column array, from
 * which columnRect() works out the cells that the rows draw in. Changes to the rows end in
 * rowsChanged(), which drops any cached heights, scrolls the highlight into view and repaints.
 * Keys go through setCurrentItem() and checkItem(), so they follow the same rules as calls from
 * code.
 */
#include "ZListBox.h"

#include "ZStyle_p.h"
#include "qevent.h"
#include "qpainter.h"

#include <algorithm>
#include <vector>

namespace {

// The widest icon of the list being painted. columnRect() runs for every cell of every row
// drawn, and the list may gain no member to keep it (its layout is part of the ABI), so a
// paint pass measures it once here; columnRect() of any other list still measures its own.
struct PaintPass
{
    const ZListBox* list;
    int iconWidth;
    PaintPass* outer;
};
// Points to a pass on the stack of the running paintEvent(), so it must be put back before that
// function returns. The `outer` link lets a list painted from within another list's paint hand the
// outer pass back.
PaintPass* s_paintPass = nullptr;

} // namespace

ZListBox::ZListBox(const QString& itemFormat, QWidget* parent, WFlags f, int skinClassId)
    : ZWidget(parent, "ZListBox", f), m_format(itemFormat), m_skin(skinClassId)
{
    bool hasText = false;
    const uint n = itemFormat.length();
    for (uint i = 0; i < n; ++i) {
        // A % as the last character has no token after it and counts as stray too. In "%Ix%M" the
        // x at position 2 warns and is skipped, which leaves an icon and a text column.
        if (itemFormat.at(i) != '%' || i + 1 >= n) {
            qWarning("ZListBox: item format \"%s\": stray character at %u", itemFormat.latin1(), i);
            continue;
        }
        const QChar token = itemFormat.at(++i);
        if (token == 'C') {
            // A repeated %C adds no second check column.
            if (!m_checkList)
                m_columns.push_back(CheckColumn);
            m_checkList = true;
        } else if (token == 'I') {
            m_columns.push_back(IconColumn);
        } else if (token == 'M') {
            m_columns.push_back(TextColumn);
            hasText = true;
        } else {
            qWarning("ZListBox: item format \"%s\": unknown token %%%c", itemFormat.latin1(), char(token.unicode()));
        }
    }
    // This also guarantees at least one column, which columnRect() needs when it reads
    // m_columns.front().
    if (!hasText)
        m_columns.push_back(TextColumn);
    setBackgroundColor(ZStyle::contentBackground());
    setFocusPolicy(StrongFocus);
}

ZListBox::~ZListBox()
{
    // The back pointer is cleared before the delete; otherwise the row's destructor would call
    // takeItem() and erase from the array being walked.
    for (ZListBoxItem* item : m_items) {
        item->m_listBox = nullptr;
        delete item;
    }
}

ZListBox::ColumnType ZListBox::columnType(int column) const
{
    Q_ASSERT(column >= 0 && column < columnCount());
    return m_columns[size_t(column)];
}

// ---- Rows -----------------------------------------------------------------------------------

void ZListBox::insertItem(ZListBoxItem* item, int index, bool autoHighlighted)
{
    Q_ASSERT(item);
    // A row that was only constructed with a container passes, since its list does not hold it
    // yet; a row still held by a list does not.
    Q_ASSERT(!(item->m_listBox && item->m_listBox->index(item) >= 0));
    const int at = index < 0 || index > count() ? count() : index;
    m_items.insert(m_items.begin() + at, item);
    item->m_listBox = this;
    // Keeps the highlight on the same row: with row 2 highlighted, inserting at 1 makes it row 3.
    // With no highlight, -1 is below every position and stays.
    if (m_current >= at)
        ++m_current;
    const bool takesHighlight = autoHighlighted && m_current < 0;
    if (takesHighlight)
        m_current = at;
    rowsChanged();
    if (takesHighlight)
        emit highlighted(m_current);
}

ZListBoxItem* ZListBox::takeItem(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    ZListBoxItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    item->m_listBox = nullptr;
    const int before = m_current;
    // Removing row 1 while row 3 is highlighted gives 2. Removing highlighted row 2 of three gives
    // 1, the new last row, and removing the only row gives -1. When a highlighted row in the
    // middle goes, the index stays and the next row takes the highlight.
    if (m_current > index || m_current >= count())
        --m_current;
    rowsChanged();
    // When the highlighted row went, the highlight passes to its neighbour.
    if (before == index && m_current >= 0)
        emit highlighted(m_current);
    return item;
}

void ZListBox::removeItem(int index)
{
    delete takeItem(index);
}

void ZListBox::clear()
{
    // The list is emptied before any row is deleted, so code run by a row's destructor finds no
    // half-deleted rows here.
    QPodVector<ZListBoxItem*> items;
    items.swap(m_items);
    for (ZListBoxItem* item : items) {
        item->m_listBox = nullptr;
        delete item;
    }
    m_current = -1;
    m_top = 0;
    rowsChanged();
}

ZListBoxItem* ZListBox::item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[size_t(index)];
}

int ZListBox::index(const ZListBoxItem* item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void ZListBox::setCurrentItem(int index)
{
    // Setting the row that is already highlighted emits nothing, so Up or Down in a list of one
    // row is silent.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    ensureCurrentVisible();
    update();
    emit highlighted(index);
}

void ZListBox::checkItem(int index, bool checked)
{
    if (index < 0 || index >= count())
        return;
    if (m_checkList && checked) {
        for (ZListBoxItem* other : m_items)
            other->m_checked = false;
    }
    m_items[size_t(index)]->m_checked = checked;
    update();
}

bool ZListBox::itemChecked(int index) const
{
    const ZListBoxItem* row = item(index);
    return row && row->m_checked;
}

int ZListBox::checkedItem() const
{
    for (int i = 0; i < count(); ++i)
        if (m_items[size_t(i)]->m_checked)
            return i;
    return -1;
}

void ZListBox::itemChanged(ZListBoxItem* item)
{
    // A row may know its container before it is inserted; its changes do not matter to the list
    // until then.
    if (index(item) >= 0)
        rowsChanged();
}

void ZListBox::rowsChanged()
{
#if ZSDK_LISTBOX_LAYOUT >= 3
    m_heightCacheValid = false;
#endif
    ensureCurrentVisible();
    update();
}

// ---- Geometry -------------------------------------------------------------------------------

#if ZSDK_LISTBOX_LAYOUT >= 3
int ZListBox::itemHeight(int index) const
{
    // The whole cache is rebuilt at the first question after a change, so several changes in a row
    // cost one measuring.
    if (!m_heightCacheValid) {
        m_heightCache.clear();
        for (const ZListBoxItem* row : m_items)
            m_heightCache.push_back(row->height());
        m_heightCacheValid = true;
    }
    return index < 0 || index >= count() ? 0 : m_heightCache[size_t(index)];
}

int ZListBox::rowHeight(int index) const
{
    return itemHeight(index);
}
#else
int ZListBox::rowHeight(int index) const
{
    const ZListBoxItem* row = item(index);
    return row ? row->height() : 0;
}
#endif

int ZListBox::totalHeight() const
{
    int h = 0;
    for (int i = 0; i < count(); ++i)
        h += rowHeight(i);
    return h;
}

int ZListBox::iconWidth() const
{
    // During this list's own paint the width measured at its start is used, which saves a walk
    // over all rows for each cell.
    if (s_paintPass && s_paintPass->list == this)
        return s_paintPass->iconWidth;
    int w = 0;
    for (const ZListBoxItem* r : m_items)
        w = QMAX(w, r->pixmap().width());
    return w;
}

QRect ZListBox::columnRect(int column, const QRect& row) const
{
    const int iconWidth = this->iconWidth();
    // The icon column includes a margin on both sides of the icon. If the margin is 4 and the
    // widest icon 16, it is 24 wide; in a 240-pixel row of "%I%M" the text then gets 240 - 24 - 4
    // = 212.
    const int iconColumn = ZStyle::textMargin + (iconWidth > 0 ? iconWidth + ZStyle::textMargin : 0);

    int fixed = 0;
    int texts = 0;
    for (ColumnType t : m_columns) {
        if (t == CheckColumn)
            fixed += ZStyle::checkColumnWidth;
        else if (t == IconColumn)
            fixed += iconColumn;
        else
            ++texts;
    }
    // A text column at the left edge keeps a margin; the last one keeps one at the right.
    const bool leadingText = m_columns.front() == TextColumn;
    const int textRoom = row.width() - fixed - ZStyle::textMargin - (leadingText ? ZStyle::textMargin : 0);
    // Text columns share the room equally, and pixels left by the division stay unused at the
    // right. A row too narrow for its fixed columns gives texts of width 0, not a negative one.
    const int textWidth = texts > 0 ? QMAX(textRoom, 0) / texts : 0;

    int x = row.x() + (leadingText ? ZStyle::textMargin : 0);
    for (int c = 0; c < columnCount(); ++c) {
        const ColumnType t = m_columns[size_t(c)];
        const int w = t == CheckColumn ? ZStyle::checkColumnWidth : t == IconColumn ? iconColumn : textWidth;
        if (c == column)
            return QRect(x, row.y(), w, row.height());
        x += w;
    }
    return QRect();
}

void ZListBox::ensureCurrentVisible()
{
    if (m_current < 0) {
        m_top = 0;
        return;
    }
    // A highlight above the view becomes the first row.
    m_top = QMIN(m_top, m_current);
    m_top = QMIN(m_top, QMAX(count() - 1, 0));
    // Running sums: this runs on every insertion, so re-adding the spans would make filling
    // a list cubic. Only the rows the loops look at are measured.
    auto span = [this](int from, int to) {
        int h = 0;
        for (int i = from; i <= to; ++i)
            h += rowHeight(i);
        return h;
    };
    if (m_top < m_current) {
        // Scrolls down just far enough. With rows of 20, a height of 50 and row 3 highlighted from
        // top 0, the sum goes 80, 60, 40 and the top becomes 2. The loop stops at the highlighted
        // row, so one taller than the view is shown from its top.
        int shown = span(m_top, m_current);
        while (m_top < m_current && shown > height())
            shown -= rowHeight(m_top++);
    }
    // Rows that fit again (the list grew or rows shrank) are pulled back into view.
    if (m_top > 0) {
        // Rows are pulled back only while everything from the top to the last row fits, so the
        // highlight cannot leave the view. With five rows of 20, top 2 and a height of 100, the
        // sum goes 60, 80, 100 and the top becomes 0.
        int below = span(m_top, count() - 1);
        while (m_top > 0 && below + rowHeight(m_top - 1) <= height())
            below += rowHeight(--m_top);
    }
}

QSize ZListBox::sizeHint() const
{
    return QSize(-1, totalHeight());
}

void ZListBox::resizeEvent(QResizeEvent*)
{
    ensureCurrentVisible();
}

// ---- Painting and keys ----------------------------------------------------------------------

void ZListBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Every row is measured once per paint: for the scroll bar, the rows' width and the rows.
    std::vector<int> heights;
    heights.reserve(m_items.size());
    int total = 0;
    for (int i = 0; i < count(); ++i) {
        heights.push_back(rowHeight(i));
        total += heights.back();
    }
    const int w = total > height() ? width() - ZStyle::scrollBarWidth : width();
    // The icon width is measured before the new pass is installed, so it comes from the rows or
    // from an outer pass of this same list.
    PaintPass pass { this, iconWidth(), s_paintPass };
    s_paintPass = &pass;
    int y = 0;
    // A row's paint that inserts rows leaves those for the next paint.
    for (int i = m_top; i < count() && i < int(heights.size()) && y < height(); ++i) {
        const int h = heights[size_t(i)];
        const QRect row(0, y, w, h);
        const bool current = i == m_current;
        if (current)
            p.fillRect(row, ZStyle::highlightBackground());
        else if (m_skin == SettingsSkin)
            p.fillRect(0, y + h - 1, w, 1, ZStyle::separator());
        // The clip keeps a row's drawing off its neighbours, and is lifted again before the next
        // row's background is filled.
        p.setClipRect(row);
        p.setClipping(true);
        m_items[size_t(i)]->paint(p, row, current);
        p.setClipping(false);
        y += h;
    }
    s_paintPass = pass.outer;

    if (total > height() && height() > 0) {
        int above = 0;
        for (int i = 0; i < m_top; ++i)
            above += heights[size_t(i)];
        const int x = width() - ZStyle::scrollBarWidth;
        p.fillRect(x, 0, ZStyle::scrollBarWidth, height(), ZStyle::scrollTrack());
        // The thumb is to the track as the view is to all rows: a height of 100 with 400 pixels of
        // rows, 200 of them above the view, gives length 25 at 50. The limit on `top` keeps a
        // thumb that was raised to 8 pixels inside the track, and long long keeps the products
        // from overflowing.
        const int length = QMAX(8, int((long long)height() * height() / total));
        const int top = QMIN(height() - length, int((long long)above * height() / total));
        p.fillRect(x, top, ZStyle::scrollBarWidth, length, ZStyle::scrollThumb());
    }
}

void ZListBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Key_Up:
        if (count() > 0)
            setCurrentItem(m_current <= 0 ? count() - 1 : m_current - 1);
        break;
    case Key_Down:
        if (count() > 0)
            setCurrentItem(m_current >= count() - 1 ? 0 : m_current + 1);
        break;
    case Key_Return:
    case Key_Enter:
        // With no row to select, the key is left for the parent widget.
        if (m_current < 0) {
            e->ignore();
            break;
        }
        if (m_checkList)
            checkItem(m_current, true);
        // The slot may delete rows or the list itself: nothing may follow the emission.
        emit selected(m_current);
        break;
    default:
        e->ignore();
        break;
    }
}
