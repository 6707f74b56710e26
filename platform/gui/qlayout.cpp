#include "qlayout.h"

#include "qwidget.h"

#include <algorithm>
#include <vector>

QLayout::QLayout(QWidget* parent, int border, int space, const char* name)
    : QObject(parent, name), m_widget(parent), m_border(QMAX(border, 0)), m_spacing(space)
{
    Q_ASSERT(parent);
    // A widget has one layout; a second one replaces the first for layout purposes.
    parent->m_layout = this;
}

QLayout::~QLayout()
{
    // A later layout may have taken over the widget; its pointer must then survive this one's
    // deletion.
    if (m_widget && m_widget->m_layout == this)
        m_widget->m_layout = nullptr;
}

void QLayout::setMargin(int border)
{
    m_border = QMAX(border, 0);
    activate();
}

void QLayout::setSpacing(int space)
{
    // Stored unclamped, unlike the margin: with margin 6, a spacing of -1 makes spacing() return
    // 6.
    m_spacing = space;
    activate();
}

// ---------------------------------------------------------------------------------------------

QBoxLayout::QBoxLayout(QWidget* parent, Direction direction, int border, int space, const char* name)
    : QLayout(parent, border, space, name), m_direction(direction)
{
}

QBoxLayout::~QBoxLayout()
{
    for (const Item& item : m_items)
        if (item.widget && item.widget->m_managedBy == this)
            item.widget->m_managedBy = nullptr;
}

void QBoxLayout::addWidget(QWidget* widget, int stretch, int alignment)
{
    Q_ASSERT(widget && widget != m_widget);
    // Keeps a widget in one box layout at a time. Adding it again to the same layout moves it to
    // the end instead of listing it twice. This must precede the assignment below, because
    // removeWidget() clears m_managedBy.
    if (widget->m_managedBy)
        widget->m_managedBy->removeWidget(widget);
    widget->m_managedBy = this;
    Item item;
    item.widget = widget;
    item.stretch = QMAX(stretch, 0);
    item.alignment = alignment;
    m_items.push_back(item);
    activate();
}

void QBoxLayout::addSpacing(int size)
{
    Item item;
    // activate() recognises a spacing item by spacing >= 0, so a negative size must not get
    // through: it would turn the item into a stretch.
    item.spacing = QMAX(size, 0);
    m_items.push_back(item);
    activate();
}

void QBoxLayout::addStretch(int stretch)
{
    Item item;
    item.stretch = QMAX(stretch, 0);
    m_items.push_back(item);
    activate();
}

void QBoxLayout::removeWidget(QWidget* widget)
{
    if (widget->m_managedBy == this)
        widget->m_managedBy = nullptr;
    const auto before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [widget](const Item& i) { return i.widget == widget; }),
                  m_items.end());
    // No new pass if the widget was not listed, or while the laid-out widget is being destroyed.
    if (m_items.size() != before && !m_widget->m_inDestructor)
        activate();
}

namespace {

// One visible item of a box layout, as a layout pass measures and places it.
struct Cell
{
    QWidget* widget;   // null for spacing and stretch items
    int stretch;
    int alignment;
    int extent;        // along the layout
    bool flexible;     // takes a share of the room left, by stretch
};

// The visible items with their fixed extents along the layout; a widget whose minimum and
// maximum differ, and a stretch item, are flexible.
template <typename Items>
std::vector<Cell> measureCells(const Items& items, bool vertical)
{
    std::vector<Cell> cells;
    for (const auto& item : items) {
        if (item.widget && item.widget->isHidden())
            continue;
        Cell cell { item.widget, item.stretch, item.alignment, 0, false };
        if (item.spacing >= 0) {
            cell.extent = item.spacing;
        } else if (item.widget) {
            const int mn = vertical ? item.widget->minimumSize().height() : item.widget->minimumSize().width();
            const int mx = vertical ? item.widget->maximumSize().height() : item.widget->maximumSize().width();
            if (mn == mx)
                cell.extent = mn;
            else
                cell.flexible = true;
        } else {
            cell.flexible = true; // a stretch item
        }
        cells.push_back(cell);
    }
    return cells;
}

// The room along the layout that the fixed cells and the spacing between widgets leave goes
// to the flexible cells by their stretch (at least 1 each); the last of them takes what the
// rounding down left over, so that the cells fill the layout exactly.
void shareRoom(std::vector<Cell>& cells, int along, int spacing)
{
    int widgets = 0;
    for (const Cell& cell : cells)
        if (cell.widget)
            ++widgets;
    int room = along - spacing * QMAX(widgets - 1, 0);
    int weight = 0;
    int lastFlexible = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].flexible) {
            weight += QMAX(cells[i].stretch, 1);
            lastFlexible = int(i);
        } else {
            room -= cells[i].extent;
        }
    }
    room = QMAX(room, 0);
    int given = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].flexible)
            continue;
        cells[i].extent = int(i) == lastFlexible ? room - given : int((long long)room * QMAX(cells[i].stretch, 1) / weight);
        given += cells[i].extent;
    }
}

// Where a widget sits across the layout: the whole breadth, or its size hint's when it is
// aligned to one side or the middle.
void placeAcross(const Cell& cell, int across, bool vertical, int* crossPos, int* crossExtent)
{
    *crossPos = 0;
    *crossExtent = across;
    const QSize hint = cell.widget->sizeHint();
    const int hintAcross = vertical ? hint.width() : hint.height();
    const int lowFlag = vertical ? Qt::AlignLeft : Qt::AlignTop;
    const int highFlag = vertical ? Qt::AlignRight : Qt::AlignBottom;
    const int midFlag = vertical ? Qt::AlignHCenter : Qt::AlignVCenter;
    if ((cell.alignment & (lowFlag | highFlag | midFlag)) && hint.isValid() && hintAcross >= 0) {
        *crossExtent = QMIN(hintAcross, across);
        if (cell.alignment & highFlag)
            *crossPos = across - *crossExtent;
        else if (cell.alignment & midFlag)
            *crossPos = (across - *crossExtent) / 2;
    }
}

} // namespace

void QBoxLayout::activate()
{
    // Setting a geometry sends resize events whose handlers may ask for another layout pass.
    if (m_activating || !m_widget)
        return;
    m_activating = true;

    const bool vertical = m_direction == TopToBottom || m_direction == BottomToTop;
    const bool reversed = m_direction == RightToLeft || m_direction == BottomToTop;
    const QRect area(m_border, m_border, m_widget->width() - 2 * m_border, m_widget->height() - 2 * m_border);
    const int along = vertical ? area.height() : area.width();
    const int across = vertical ? area.width() : area.height();

    // Measured before any geometry is set: resize handlers of the items may add to the layout.
    std::vector<Cell> cells = measureCells(m_items, vertical);
    shareRoom(cells, along, spacing());

    int pos = 0;
    bool firstWidget = true;
    for (const Cell& cell : cells) {
        QWidget* w = cell.widget;
        if (!w) {
            pos += cell.extent;
            continue;
        }
        if (!firstWidget)
            pos += spacing();
        firstWidget = false;

        int crossPos = 0;
        int crossExtent = across;
        placeAcross(cell, across, vertical, &crossPos, &crossExtent);
        const int start = reversed ? along - pos - cell.extent : pos;
        QRect r = vertical ? QRect(area.x() + crossPos, area.y() + start, crossExtent, cell.extent)
                           : QRect(area.x() + start, area.y() + crossPos, cell.extent, crossExtent);
        // The item may belong to another widget than the layout's: place it in its parent's terms.
        QWidget* p = w->parentWidget();
        if (p && p != m_widget && !w->isTopLevel()) {
            const QPoint g = m_widget->mapToGlobal(r.topLeft());
            r.moveTopLeft(p->mapFromGlobal(g));
        }
        w->setGeometry(r);
        pos += cell.extent;
    }
    m_activating = false;
}

QVBoxLayout::QVBoxLayout(QWidget* parent, int border, int space, const char* name)
    : QBoxLayout(parent, TopToBottom, border, space, name)
{
}

QVBoxLayout::~QVBoxLayout() = default;

QHBoxLayout::QHBoxLayout(QWidget* parent, int border, int space, const char* name)
    : QBoxLayout(parent, LeftToRight, border, space, name)
{
}

QHBoxLayout::~QHBoxLayout() = default;
