/*
 * Puts a single-choice list into a popup, under an optional line of text. Selecting an entry
 * arrives in itemSelected(), while the OK key calls accept() directly; both ways of confirming
 * meet in accept(), which sees to it that an entry is checked. textHeight() is the one measure of
 * the text strip, shared by sizing, layout and painting.
 */
#include "ZSingleSelectDlg.h"

#include "ZSettingItem.h"
#include "ZStyle_p.h"
#include "qfontmetrics.h"
#include "qpainter.h"

#if ZSDK_HAS_DISPLAY_ID
ZSingleSelectDlg::ZSingleSelectDlg(const QString& title, const QString& text, QWidget* parent, const char* name,
                                   bool modal, WFlags f, int flags, Qt::DisplayID)
#else
ZSingleSelectDlg::ZSingleSelectDlg(const QString& title, const QString& text, QWidget* parent, const char* name,
                                   bool modal, WFlags f, int flags)
#endif
    : ZPopup(parent, name, modal, f), m_text(text), m_flags(flags)
{
    setTitle(title);
    m_list = new ZListBox("%C%M", this);
    connect(m_list, SIGNAL(selected(int)), this, SLOT(itemSelected(int)));
}

ZSingleSelectDlg::~ZSingleSelectDlg() = default;

void ZSingleSelectDlg::addItemsList(const QStringList& items)
{
    for (QStringList::ConstIterator it = items.begin(); it != items.end(); ++it)
        m_list->insertItem(new ZSettingItem(m_list, *it), -1, true);
    // A visible popup must be resized for its new rows; a hidden one is measured when show() runs.
    if (isVisible())
        adjustGeometry();
}

int ZSingleSelectDlg::getCheckedItemIndex() const
{
    return m_list->checkedItem();
}

void ZSingleSelectDlg::show()
{
    const int checked = m_list->checkedItem();
    // With nothing checked, the highlight stays where it was.
    if (checked >= 0)
        m_list->setCurrentItem(checked);
    ZPopup::show();
}

void ZSingleSelectDlg::accept()
{
    // Done before the popup closes, so that getCheckedItemIndex() has the answer once exec()
    // returns 1. With no current entry either, the dialog still confirms and the index stays -1.
    if (m_list->checkedItem() < 0 && m_list->currentItem() >= 0)
        m_list->checkItem(m_list->currentItem(), true);
    ZPopup::accept();
}

void ZSingleSelectDlg::itemSelected(int)
{
    // The list has checked the entry already.
    if (!(m_flags & CheckOnSelect))
        accept();
}

int ZSingleSelectDlg::textHeight() const
{
    // Without a text the strip takes no room and the list starts at the top of the body.
    if (m_text.isEmpty())
        return 0;
    const QFontMetrics fm(ZStyle::messageFont());
    return fm.lineSpacing() + 2 * ZStyle::rowPadding;
}

int ZSingleSelectDlg::bodyHeight() const
{
    return textHeight() + m_list->sizeHint().height();
}

void ZSingleSelectDlg::layoutBody()
{
    const QRect body = bodyRect();
    const int t = textHeight();
    // The screen may cap the popup's height, so the list takes what the text leaves: a body of 200
    // with a strip of 30 gives 170, one of 20 gives 0.
    m_list->setGeometry(body.x(), body.y() + t, body.width(), QMAX(body.height() - t, 0));
}

void ZSingleSelectDlg::paintEvent(QPaintEvent* e)
{
    // The base paints first and is finished with its painter before the one below opens on the
    // same widget.
    ZPopup::paintEvent(e);
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(ZStyle::messageFont());
    p.setPen(ZStyle::labelText());
    const QRect body = bodyRect();
    const QRect line(body.x() + ZStyle::textMargin, body.y(), body.width() - 2 * ZStyle::textMargin, textHeight());
    p.drawText(line, AlignLeft | AlignVCenter | SingleLine, ZStyle::elided(m_text, p.fontMetrics(), line.width()));
}
