#ifndef ZMAINWIDGET_H
#define ZMAINWIDGET_H

#include "ZHeader.h"
#include "ZWidget.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qstring.h"
#include "zsdk.h"

class QVBoxLayout;

// A screen of the phone: the header (ZHeader) along the top and the content area below it.
// Made without a parent it is a window and fills the screen (its size is the screen's at
// construction); it lays out its parts again when resized.
//
// Content goes into the content area's vertical box layout (getVBoxLayout()). Widgets added
// there may be children of the main widget itself rather than of the content area: the layout
// places them over the area all the same, and they paint above it.
class Q_EXPORT ZMainWidget : public ZWidget
{
    Q_OBJECT
public:
#if ZSDK_HAS_DISPLAY_ID
    ZMainWidget(QWidget* parent = 0, const char* name = 0, WFlags f = 0, Qt::DisplayID display = 0);
    ZMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f, Qt::DisplayID display);
#else
    ZMainWidget(QWidget* parent = 0, const char* name = 0, WFlags f = 0);
    ZMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f);
#endif
    ~ZMainWidget() override;

    // The title shown in the header.
    void setMainWidgetTitle(const QString& title);
    QString mainWidgetTitle() const;

    ZHeader* header() const { return m_header; }
    // The content area: the widget between the header and the bottom of the screen (or the
    // soft-key bar of a ZKbMainWidget).
    QWidget* contentArea() const { return m_contentArea; }
    // The content area's layout, with no margin and no spacing.
    QVBoxLayout* getVBoxLayout() const { return m_layout; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Room kept free below the content area, for a soft-key bar.
    virtual int bottomReserve() const { return 0; }
    // Places the header and the content area; subclasses place their own parts after it.
    virtual void layoutParts();

private:
    void init(ZHeader::HEADER_TYPE headerType);

    ZHeader* m_header { nullptr };
    QWidget* m_contentArea { nullptr };
    QVBoxLayout* m_layout { nullptr };
};

#endif
