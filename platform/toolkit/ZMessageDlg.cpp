/*
 * Shows a wrapped message with an optional one-letter badge in a popup, and can reject itself
 * after a timeout. The text is wrapped by lines(), which both bodyHeight() and paintEvent() use,
 * so the measured height and the drawn lines agree. The timer runs from show() until the dialog is
 * hidden.
 */
#include "ZMessageDlg.h"

#include "ZSoftKey.h"
#include "ZStyle_p.h"
#include "ZWrapLine.h"
#include "qapplication.h"
#include "qfontmetrics.h"
#include "qpainter.h"
#include "qscreen_p.h"
#include "qtimer.h"

namespace {

// Side of the square badge in pixels; it sets the text's indent and the least height of the body.
const int badgeSize = 18;

} // namespace

#if ZSDK_HAS_DISPLAY_ID
ZMessageDlg::ZMessageDlg(const QString& title, const QString& text, MessageType type, int timeout, QWidget* parent,
                         const char* name, bool modal, WFlags f, Qt::DisplayID)
#else
ZMessageDlg::ZMessageDlg(const QString& title, const QString& text, MessageType type, int timeout, QWidget* parent,
                         const char* name, bool modal, WFlags f)
#endif
    : ZPopup(parent, name, modal, f), m_text(text), m_type(type), m_timeout(QMAX(timeout, 0))
{
    setTitle(title);
    if (m_type != TYPE_QUESTION) {
        // One key: the bar shows OK alone, and the right soft key does nothing.
        softKey()->clearText(ZSoftKey::RIGHT);
        softKey()->setClickedSlot(ZSoftKey::RIGHT, 0, 0);
    }
    // The timer exists only for a positive timeout; a negative one was raised to 0 and means no
    // limit, too.
    if (m_timeout > 0) {
        m_timer = new QTimer(this, "timeout");
        connect(m_timer, SIGNAL(timeout()), this, SLOT(reject()));
    }
}

ZMessageDlg::~ZMessageDlg() = default;

void ZMessageDlg::setText(const QString& text)
{
    m_text = text;
    // New text may wrap to another number of lines, so a dialog on screen needs its geometry
    // worked out again.
    if (isVisible())
        adjustGeometry();
    update();
}

void ZMessageDlg::show()
{
    // The timeout is in seconds and the timer takes milliseconds, so 5 becomes 5000. TRUE makes it
    // fire once, and showing the dialog again starts the count afresh.
    if (m_timer)
        m_timer->start(m_timeout * 1000, TRUE);
    ZPopup::show();
}

void ZMessageDlg::hideEvent(QHideEvent*)
{
    // A dialog closed by a key must not be cancelled later by its timer.
    if (m_timer)
        m_timer->stop();
}

QString ZMessageDlg::badge() const
{
    switch (m_type) {
    case TYPE_QUESTION:
        return "?";
    case TYPE_INFORMATION:
        return "i";
    case TYPE_WARNING:
        return "!";
    case TYPE_ERROR:
        return "x";
    default:
        // A null string means no badge: textLeft() then leaves out its indent, bodyHeight() its
        // least height and paintEvent() the square.
        return QString::null;
    }
}

int ZMessageDlg::textLeft() const
{
    return ZStyle::textMargin + (badge().isNull() ? 0 : badgeSize + ZStyle::textMargin);
}

QStringList ZMessageDlg::lines() const
{
    // The popup's width does not depend on the text, so the lines can be made before it
    // is laid out.
    const int popupWidth = QMAX(QScreen::instance()->width() - 2 * ZStyle::popupScreenMargin, 40);
    // On a 240-pixel screen with screen margins of 10 and text margins of 4, the popup is 220 wide
    // and the badge indent 26, which leaves 220 - 2 - 26 - 4 = 188 for the text.
    const int room = popupWidth - 2 - textLeft() - ZStyle::textMargin;
    return ZWrapLine::wrap(m_text, QFontMetrics(ZStyle::messageFont()), QMAX(room, 1), ZWrapLine::WordWrap);
}

int ZMessageDlg::bodyHeight() const
{
    const int textHeight = int(lines().count()) * QFontMetrics(ZStyle::messageFont()).lineSpacing();
    // The padding and the extra 4 match the `top` offset in paintEvent(), which uses half of both.
    // A single 16-pixel line beside a badge still gets 18.
    return 2 * ZStyle::rowPadding + 4 + QMAX(textHeight, badge().isNull() ? 0 : badgeSize);
}

void ZMessageDlg::paintEvent(QPaintEvent* e)
{
    ZPopup::paintEvent(e);
    QPainter p(this);
    const QRect body = bodyRect();
    const int top = body.y() + ZStyle::rowPadding + 2;
    const QString mark = badge();
    if (!mark.isNull()) {
        const QRect b(body.x() + ZStyle::textMargin, top, badgeSize, badgeSize);
        p.fillRect(b, m_type == TYPE_ERROR || m_type == TYPE_WARNING ? QColor(0xb8, 0x3a, 0x2e)
                                                                      : ZStyle::highlightBackground());
        p.setFont(ZStyle::font(13, true));
        p.setPen(ZStyle::highlightText());
        p.drawText(b, AlignHCenter | AlignVCenter | SingleLine, mark);
    }
    p.setFont(ZStyle::messageFont());
    p.setPen(ZStyle::labelText());
    const QFontMetrics fm = p.fontMetrics();
    const int x = body.x() + textLeft();
    // right() is the last pixel inside the rectangle, hence the + 1. A body 218 wide from x 1,
    // with the indent of 26 and a margin of 4, gives 218 - 4 - 27 + 1 = 188.
    const int w = body.right() - ZStyle::textMargin - x + 1;
    int y = top;
    const QStringList all = lines();
    for (QStringList::ConstIterator it = all.begin(); it != all.end() && y < body.bottom(); ++it) {
        p.drawText(QRect(x, y, w, fm.lineSpacing()), AlignLeft | AlignVCenter | SingleLine, *it);
        y += fm.lineSpacing();
    }
}
