/*
 * Adds a soft-key bar and a replaceable content widget to the layout of the main widget.
 * Installing either one runs layoutParts(): the base places the header and the content area,
 * leaving the room that bottomReserve() reports, and then place() puts the bar and the content
 * where they belong. Key_F1 and Key_F2 arriving here become clicks on the bar.
 */
#include "ZKbMainWidget.h"

#include "qevent.h"

#if ZSDK_HAS_DISPLAY_ID
ZKbMainWidget::ZKbMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f,
                             Qt::DisplayID display)
    : ZMainWidget(headerType, parent, name, f, display)
{
}
#else
ZKbMainWidget::ZKbMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f)
    : ZMainWidget(headerType, parent, name, f)
{
}
#endif

ZKbMainWidget::~ZKbMainWidget() = default;

#if ZSDK_HAS_CONTENT_WIDGET
void ZKbMainWidget::setContentWidget(QWidget* widget)
{
    if (widget == m_contentWidget)
        return;
    if (m_contentWidget)
        m_contentWidget->hide();
    m_contentWidget = widget;
    if (!widget)
        return;
    Q_ASSERT(widget->parentWidget() && widget->topLevelWidget() == this);
    layoutParts();
    widget->show();
    if (widget->isFocusEnabled())
        widget->setFocus();
}
#endif

#if ZSDK_WIDGET_MIGRATE
void ZKbMainWidget::migrateEvent(Qt::DisplayID) {}
#endif

void ZKbMainWidget::setSoftKey(ZSoftKey* softKey)
{
    if (softKey == m_softKey)
        return;
    if (m_softKey)
        m_softKey->hide();
    m_softKey = softKey;
    if (softKey) {
        Q_ASSERT(softKey->parentWidget() && softKey->topLevelWidget() == this);
        softKey->show();
        softKey->raise();
    }
    layoutParts();
}

int ZKbMainWidget::bottomReserve() const
{
    return m_softKey ? m_softKey->height() : 0;
}

void ZKbMainWidget::place(QWidget* w, const QRect& r)
{
    QWidget* p = w->parentWidget();
    QRect g = r;
    // setGeometry() takes the parent's coordinates, while `r` is in this widget's. With the
    // content area at (0, 20), a content widget that is a child of the area is moved to (0, 0),
    // and a direct child stays at (0, 20).
    if (p != this)
        g.moveTopLeft(p->mapFromGlobal(mapToGlobal(r.topLeft())));
    w->setGeometry(g);
}

void ZKbMainWidget::layoutParts()
{
    // The base must run first, because the content area's geometry is read below.
    ZMainWidget::layoutParts();
    if (m_softKey)
        place(m_softKey, QRect(0, height() - m_softKey->height(), width(), m_softKey->height()));
    if (m_contentWidget && m_contentWidget != m_softKey)
        place(m_contentWidget, contentArea()->geometry());
}

void ZKbMainWidget::keyPressEvent(QKeyEvent* e)
{
    if (m_softKey && (e->key() == Key_F1 || e->key() == Key_F2)) {
        // The slot may end the screen's loop or delete widgets: nothing may follow the click.
        m_softKey->click(e->key() == Key_F1 ? ZSoftKey::LEFT : ZSoftKey::RIGHT);
        return;
    }
    e->ignore();
}
