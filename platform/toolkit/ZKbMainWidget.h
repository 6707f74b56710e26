#ifndef ZKBMAINWIDGET_H
#define ZKBMAINWIDGET_H

#include "ZHeader.h"
#include "ZMainWidget.h"
#include "ZSoftKey.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "zsdk.h"

// A main widget driven by the phone's keys: header, content area and, once setSoftKey() has
// installed one, the soft-key bar along the bottom.
//
// Keys: the content has the keyboard focus when it takes it (a list does), so Up, Down and
// select reach it first. The soft keys (Key_F1 left, Key_F2 right) that reach this widget
// click the bar's keys. Back (Key_Escape) is not taken: a screen ends through its soft keys.
class Q_EXPORT ZKbMainWidget : public ZMainWidget
{
    Q_OBJECT
public:
    // `headerType` as in ZHeader (3: the centred title bar). Made without a parent, the
    // widget is a window that fills the screen.
#if ZSDK_HAS_DISPLAY_ID
    ZKbMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f,
                  Qt::DisplayID display);
#else
    ZKbMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f);
#endif
    ~ZKbMainWidget() override;

#if ZSDK_HAS_CONTENT_WIDGET
    // Makes `widget` the content: it covers the content area (it may be a child of this
    // widget or of the area) and takes the focus when it accepts focus. A previous content
    // widget is hidden, not deleted: it stays with its parent.
    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return m_contentWidget; }
#endif

    // Installs the soft-key bar, a child of this widget, along the bottom. A bar installed
    // before is hidden, not deleted.
    void setSoftKey(ZSoftKey* softKey);
    ZSoftKey* softKey() const { return m_softKey; }

protected:
#if ZSDK_WIDGET_MIGRATE
    // The widget is being moved to another display. There is one display here: nothing to do.
    virtual void migrateEvent(Qt::DisplayID display);
#endif
    void keyPressEvent(QKeyEvent* e) override;
    int bottomReserve() const override;
    void layoutParts() override;

private:
    // Places `w` (a descendant of this widget) over rectangle `r` of this widget.
    void place(QWidget* w, const QRect& r);

    ZSoftKey* m_softKey { nullptr };
    QWidget* m_contentWidget { nullptr };
};

#endif
