/*
 * Builds a header and a content area with a box layout, and stacks them over the widget's full
 * width. Both constructors go through init(), and each resize runs layoutParts() again, which asks
 * bottomReserve() how much to keep free at the bottom.
 */
#include "ZMainWidget.h"

#include "ZStyle_p.h"
#include "qlayout.h"

#if ZSDK_HAS_DISPLAY_ID
ZMainWidget::ZMainWidget(QWidget* parent, const char* name, WFlags f, Qt::DisplayID)
    : ZWidget(parent, name, f)
{
    init(ZHeader::TITLE_BAR);
}

ZMainWidget::ZMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f,
                         Qt::DisplayID)
    : ZWidget(parent, name, f)
{
    init(headerType);
}
#else
ZMainWidget::ZMainWidget(QWidget* parent, const char* name, WFlags f) : ZWidget(parent, name, f)
{
    init(ZHeader::TITLE_BAR);
}

ZMainWidget::ZMainWidget(ZHeader::HEADER_TYPE headerType, QWidget* parent, const char* name, WFlags f)
    : ZWidget(parent, name, f)
{
    init(headerType);
}
#endif

ZMainWidget::~ZMainWidget() = default;

void ZMainWidget::init(ZHeader::HEADER_TYPE headerType)
{
    setBackgroundColor(ZStyle::contentBackground());
    m_header = new ZHeader(headerType, this, "ZHeader");
    m_contentArea = new QWidget(this, "content");
    m_contentArea->setBackgroundColor(ZStyle::contentBackground());
    m_layout = new QVBoxLayout(m_contentArea, 0, 0);
    // Comes last because layoutParts() uses all three parts made above. Called during
    // construction, it runs this class's version, before a subclass has parts of its own.
    layoutParts();
}

void ZMainWidget::setMainWidgetTitle(const QString& title)
{
    m_header->setTitle(title);
    setCaption(title);
}

QString ZMainWidget::mainWidgetTitle() const
{
    return m_header->title();
}

void ZMainWidget::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void ZMainWidget::layoutParts()
{
    // A hidden header gives its room to the content. At a height of 320, a 24-pixel header and a
    // reserve of 20 leave 276 for the area, or 300 with the header hidden.
    const int top = m_header->isHidden() ? 0 : m_header->height();
    m_header->setGeometry(0, 0, width(), m_header->height());
    // Resizing the area lays its box out again.
    m_contentArea->setGeometry(0, top, width(), QMAX(height() - top - bottomReserve(), 0));
    m_layout->activate();
}
