#ifndef QLAYOUT_H
#define QLAYOUT_H

#include "qglobal.h"
#include "qnamespace.h"
#include "qobject.h"
#include "qpodvector.h"
#include "qrect.h"

class QWidget;

// Places the widgets of a widget side by side or one below the other. A layout made with a
// widget belongs to it (as a child object) and lays its items out inside the widget's
// rectangle, less the border, whenever the widget is shown or resized and when items are
// added or removed; nested layouts are not supported.
//
// Along the layout's direction: hidden widgets take no room; an item whose widget has a fixed
// extent in that direction (minimum == maximum) keeps it, a spacing item keeps its size, and
// the rest of the room is shared among the other items in proportion to their stretch, an item
// with stretch 0 counting as 1 (any rounding remainder goes to the last of them). Across the
// direction an item fills the room, unless its alignment names a side or the centre and its
// widget has a valid sizeHint(), which then gives its extent.
class Q_EXPORT QLayout : public QObject
{
    Q_OBJECT
public:
    QLayout(QWidget* parent, int border = 0, int space = -1, const char* name = 0);
    ~QLayout() override;

    QWidget* mainWidget() const { return m_widget; }
    int margin() const { return m_border; }
    void setMargin(int border);
    // -1 means "the same as the margin".
    int spacing() const { return m_spacing < 0 ? m_border : m_spacing; }
    void setSpacing(int space);

    // Lays the items out now.
    virtual void activate() = 0;
    // Takes `widget` out of the layout; it keeps its geometry. Deleting a widget does this.
    virtual void removeWidget(QWidget* widget) = 0;

protected:

    QWidget* m_widget { nullptr };
    int m_border { 0 };
    int m_spacing { -1 };
};

class Q_EXPORT QBoxLayout : public QLayout
{
    Q_OBJECT
public:
    enum Direction { LeftToRight, RightToLeft, TopToBottom, BottomToTop, Down = TopToBottom, Up = BottomToTop };

    QBoxLayout(QWidget* parent, Direction direction, int border = 0, int space = -1, const char* name = 0);
    ~QBoxLayout() override;

    Direction direction() const { return m_direction; }
    void addWidget(QWidget* widget, int stretch = 0, int alignment = 0);
    void addSpacing(int size);
    void addStretch(int stretch = 0);
    int count() const { return int(m_items.size()); }

    void activate() override;
    void removeWidget(QWidget* widget) override;

private:
    struct Item
    {
        QWidget* widget { nullptr }; // null for spacing and stretch items
        int stretch { 0 };
        int alignment { 0 };
        int spacing { -1 };          // >= 0 for a fixed spacing item
    };

    Direction m_direction;
    QPodVector<Item> m_items;
    bool m_activating { false };
};

class Q_EXPORT QVBoxLayout : public QBoxLayout
{
    Q_OBJECT
public:
    QVBoxLayout(QWidget* parent, int border = 0, int space = -1, const char* name = 0);
    ~QVBoxLayout() override;
};

class Q_EXPORT QHBoxLayout : public QBoxLayout
{
    Q_OBJECT
public:
    QHBoxLayout(QWidget* parent, int border = 0, int space = -1, const char* name = 0);
    ~QHBoxLayout() override;
};

#endif
