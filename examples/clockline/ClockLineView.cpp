/*
 * Draws the strip from a stored text and two flags; the setters only store and call update(), so
 * several changes in a row can share one later paintEvent().
 */
#include "ClockLineView.h"

#include <qcolor.h>
#include <qfont.h>
#include <qpainter.h>

ClockLineView::ClockLineView(QWidget* parent)
    : QWidget(parent, "clockline")
    , m_focused(false)
    , m_editing(false)
{
}

void ClockLineView::setText(const QString& text)
{
    m_text = text;
    update();
}

void ClockLineView::setFocused(bool focused)
{
    m_focused = focused;
    update();
}

void ClockLineView::setEditing(bool editing)
{
    m_editing = editing;
    update();
}

void ClockLineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 32, 56));
    if (m_focused || m_editing) {
        // Focus decides the colour when both flags are set.
        p.setPen(m_focused ? QColor(255, 208, 64) : QColor(160, 160, 160));
        p.drawRect(rect());
        if (m_editing) {
            // Gaps every few pixels along the top and bottom: the frame a layout editor shows.
            for (int x = 2; x < width(); x += 6)
                p.fillRect(x, 0, 3, 1, QColor(24, 32, 56));
        }
    }
    p.setPen(QColor(240, 240, 240));
    p.setFont(QFont("DejaVu Sans", 10));
    // The y is the text's baseline: 17 in a strip 24 high, with room below for descenders.
    p.drawText(8, height() - 7, m_text);
}
