/*
 * Paints a fixed-height strip whose type, settled in the constructor, decides its height, whether
 * it hides itself and whether the stored title is drawn, with sizes, colours and font taken from
 * ZStyle.
 */
#include "ZHeader.h"

#include "ZStyle_p.h"
#include "qpainter.h"

ZHeader::ZHeader(HEADER_TYPE type, QWidget* parent, const char* name) : ZWidget(parent, name), m_type(type)
{
    // Must come before heightFor() and the hide() test, which use the corrected type.
    if (m_type < NO_HEADER || m_type > TITLE_BAR)
        m_type = TITLE_BAR;
    setBackgroundColor(ZStyle::headerBackground());
    setFixedHeight(heightFor(m_type));
    if (m_type == NO_HEADER)
        hide();
}

ZHeader::~ZHeader() = default;

void ZHeader::setTitle(const QString& title)
{
    m_title = title;
    update();
}

int ZHeader::heightFor(HEADER_TYPE type)
{
    switch (type) {
    case NO_HEADER:
        return 0;
    case THIN_HEADER:
        return ZStyle::thinHeaderHeight;
    default:
        return ZStyle::headerHeight;
    }
}

void ZHeader::paintEvent(QPaintEvent*)
{
    if (m_type != TITLE_LEFT && m_type != TITLE_BAR)
        return;
    QPainter p(this);
    p.setFont(ZStyle::titleFont());
    p.setPen(ZStyle::headerText());
    const QRect room(ZStyle::textMargin, 0, width() - 2 * ZStyle::textMargin, height());
    // Measured with the painter's metrics, so the title font has to be set first.
    const QString text = ZStyle::elided(m_title, p.fontMetrics(), room.width());
    p.drawText(room, (m_type == TITLE_BAR ? AlignHCenter : AlignLeft) | AlignVCenter | SingleLine, text);
}
