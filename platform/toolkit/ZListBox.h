#ifndef ZLISTBOX_H
#define ZLISTBOX_H

#include "ZListBoxItem.h"
#include "ZWidget.h"
#include "qglobal.h"
#include "qpodvector.h"
#include "qstring.h"
#include "zsdk.h"

// A vertical list of rows (ZListBoxItem) with a highlight. Up and Down move the highlight,
// wrapping from the last row to the first and back, and emit highlighted(index); the select
// key (Return or Enter) emits selected(index) of the highlighted row. The list scrolls so
// that the highlighted row is in view, and shows a scroll bar at its right edge when the rows
// do not fit.
//
// The item format names the row's columns from left to right, one token each:
//   %C  a check mark: the list is a single-choice list, in which checking a row unchecks the
//       others and the select key checks the highlighted row before emitting selected()
//   %I  the rows' icons, as wide as the widest icon (a plain left margin when none has one)
//   %M  the rows' texts, several lines each (ZSettingItem); takes the remaining width
// Columns are numbered from 0 in that order, so in "%I%M" column 1 is the text. Unknown
// tokens warn and are skipped; a format without %M gets one at its end.
//
// `skinClassId` chooses the look of the rows: 40 is the settings list (rows parted by thin
// lines, label above values); every other value is the plain list, without the lines.
class Q_EXPORT ZListBox : public ZWidget
{
    Q_OBJECT
public:
    enum ColumnType { CheckColumn, IconColumn, TextColumn };
    enum { SettingsSkin = 40 };

    ZListBox(const QString& itemFormat, QWidget* parent = 0, WFlags f = 0, int skinClassId = 0);
    ~ZListBox() override;

    QString itemFormat() const { return m_format; }
    int skinClassId() const { return m_skin; }
    int columnCount() const { return int(m_columns.size()); }
    ColumnType columnType(int column) const;
    bool isCheckList() const { return m_checkList; }

    // Takes ownership of `item` and puts it before row `index`; -1 (or any index past the end)
    // appends. With `autoHighlighted` the row takes the highlight when no row has it (so the
    // first row inserted is highlighted); otherwise the highlight stays where it was (on the
    // same row, whose index may have moved).
    void insertItem(ZListBoxItem* item, int index = -1, bool autoHighlighted = TRUE);
    // Deletes row `index`; out of range does nothing.
    void removeItem(int index);
    // Gives up ownership of row `index` and returns it; null when out of range.
    ZListBoxItem* takeItem(int index);
    void clear();

    // Null when out of range.
    ZListBoxItem* item(int index) const;
    int index(const ZListBoxItem* item) const;
    int count() const { return int(m_items.size()); }

    // The highlighted row; -1 when the list is empty.
    int currentItem() const { return m_current; }
    // Moves the highlight (out of range is ignored) and brings the row into view.
    void setCurrentItem(int index);
    // The first row in view.
    int topItem() const { return m_top; }

    // Sets or clears row `index`'s check mark. In a single-choice list (%C) checking a row
    // unchecks every other one. Out of range does nothing.
    void checkItem(int index, bool checked);
    bool itemChecked(int index) const;
    // The first checked row, or -1.
    int checkedItem() const;

    // The rectangle of column `column` inside a row rectangle, as the rows draw it.
    QRect columnRect(int column, const QRect& row) const;
    // Called by rows that changed; lays out and repaints.
    void itemChanged(ZListBoxItem* item);

    QSize sizeHint() const override;

#if ZSDK_LISTBOX_LAYOUT >= 3
    // Added in the second generation-2 release: the height of row `index`, from the cache
    // below. A new virtual operation moves every slot after it in the virtual table.
    virtual int itemHeight(int index) const;
#endif

signals:
    void selected(int index);
    void highlighted(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int rowHeight(int index) const;
    int totalHeight() const;
    // The widest row icon (0 when none has one).
    int iconWidth() const;
    void ensureCurrentVisible();
    void rowsChanged();

    QString m_format;
    int m_skin { 0 };
    QPodVector<ColumnType> m_columns;
#if ZSDK_LISTBOX_LAYOUT >= 3
    // The second generation-2 release keeps the row heights instead of asking each row on
    // every paint. The cache sits in the middle of the class, so every member after it has
    // moved: code compiled against the headers of one gen2 release reads the wrong fields
    // of a list from the other. A plug-in must be built against the release it runs on.
    mutable QPodVector<int> m_heightCache;
    mutable bool m_heightCacheValid { false };
#endif
    QPodVector<ZListBoxItem*> m_items;
    int m_current { -1 };
    int m_top { 0 };
    bool m_checkList { false };
};

#endif
