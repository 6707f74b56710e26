#ifndef ZLISTBOXITEM_H
#define ZLISTBOXITEM_H

#include "qglobal.h"
#include "qpixmap.h"
#include "qrect.h"

class QPainter;
class ZListBox;

// One row of a ZListBox. A row belongs to the list it was inserted into, which deletes it;
// until then it belongs to whoever made it. The list's item format (ZListBox.h) decides the
// row's columns: this base draws the check mark and the icon, subclasses the texts.
class Q_EXPORT ZListBoxItem
{
public:
    // `container` is the list the row is meant for; insertItem() sets it again.
    explicit ZListBoxItem(ZListBox* container = 0);
    virtual ~ZListBoxItem();

    ZListBoxItem(const ZListBoxItem&) = delete;
    ZListBoxItem& operator=(const ZListBoxItem&) = delete;

    ZListBox* listBox() const { return m_listBox; }

    // The check mark; set through ZListBox::checkItem(), which keeps a single-choice list's
    // one checked row.
    bool isChecked() const { return m_checked; }

    // The picture in the icon column ("%I"); a null pixmap leaves the column empty.
    const QPixmap& pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap& pixmap);

    // The row's height in pixels; the base's is one line of the label font.
    virtual int height() const;
    // Draws the row into `rect` (list coordinates) on a background the list has filled:
    // highlight colour when `highlighted`, else the list's background.
    virtual void paint(QPainter& p, const QRect& rect, bool highlighted) const;

protected:
    // Draws the texts of text column `column` ("%M") in `rect`; the base has none.
    virtual void paintTexts(QPainter& p, int column, const QRect& rect, bool highlighted) const;
    // Tells the list that the row changed (size or look), so it lays out and repaints.
    void changed();

private:
    friend class ZListBox;

    ZListBox* m_listBox { nullptr };
    bool m_checked { false };
    QPixmap m_pixmap;
};

#endif
