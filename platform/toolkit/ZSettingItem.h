#ifndef ZSETTINGITEM_H
#define ZSETTINGITEM_H

#include "ZListBoxItem.h"
#include "qglobal.h"
#include "qpodvector.h"
#include "qstring.h"
#include "qvaluelist.h"

// A row of texts: in each text column of its list ("%M", see ZListBox.h) an ordered list of
// sub-item texts, drawn one per line: sub-item 0 is the label, on the first line in the
// label font; the others are the values, below it, indented and in the value font and colour.
// A long line is cut with "...".
//
// Columns are numbered by their place in the list's item format: in "%I%M" (icon, then text)
// and in "%C%M" (check mark, then text) the text column is 1. Sub-items given for a column
// that is not a text column are kept but not drawn.
class Q_EXPORT ZSettingItem : public ZListBoxItem
{
public:
    // A non-null `text` becomes the first sub-item (the label) of column 1; a null one adds
    // nothing, so the label can come through appendSubItem().
    ZSettingItem(ZListBox* container, const QString& text);
    ~ZSettingItem() override;

    // Appends a sub-item to `column`. `highlighted` draws it in bold (emphasis); false is
    // the plain look. `flags` as for setSubItem().
    void appendSubItem(int column, const QString& text, bool highlighted, int flags = 0);
    // Replaces sub-item `index` of `column` (0 = the label, 1 = the first value); an index
    // one past the end appends, any other index out of range is ignored. `flags` are Qt
    // alignment flags for the line: AlignRight (2) right-aligns it, AlignHCenter (4) centres
    // it, AlignLeft (1) or 0 keeps it left-aligned.
    void setSubItem(int column, int index, const QString& text, bool highlighted, int flags);

    // Stand-in additions: the texts as they stand, for those who read the rows back.
    QString subItem(int index, int column = 1) const;
    int subItemCount(int column = 1) const;

    int height() const override;

protected:
    void paintTexts(QPainter& p, int column, const QRect& rect, bool highlighted) const override;

private:
    struct SubItem
    {
        int column { 1 };
        QString text;
        bool highlighted { false };
        int flags { 0 };
    };

    // Sub-items of `column` in order. The list's elements stay where they are while it grows.
    QPodVector<const SubItem*> subItemsOf(int column) const;

    QValueList<SubItem> m_subItems;
};

#endif
