/*
 * Draws a bar of one or two labelled keys and turns a press into leftClicked() or rightClicked().
 * Presses come from keyPressEvent() or from an owner calling click(), as ZPopup does. The left
 * key's state is m_keys[0], the right one's m_keys[1]. The layout name fixes at construction
 * whether the right key exists; a text or slot given to an absent one is stored, but neither drawn
 * nor triggered.
 */
#include "ZSoftKey.h"

#include "ZStyle_p.h"
#include "qevent.h"
#include "qobject_p.h"
#include "qpainter.h"

ZSoftKey::ZSoftKey(const char* layoutName, QWidget* parent, QObject* receiver)
    : ZWidget(parent, "ZSoftKey"), m_layoutName(layoutName ? layoutName : "CST_2"), m_receiver(receiver)
{
    if (m_layoutName == "CST_1") {
        m_twoKeys = false;
    } else if (m_layoutName != "CST_2") {
        qWarning("ZSoftKey: unknown layout \"%s\", using \"CST_2\"", layoutName ? layoutName : "");
    }
    setBackgroundColor(ZStyle::softKeyBackground());
    setFixedHeight(ZStyle::softKeyHeight);
}

ZSoftKey::~ZSoftKey() = default;

bool ZSoftKey::hasKey(SOFTKEY key) const
{
    return key == LEFT || (key == RIGHT && m_twoKeys);
}

void ZSoftKey::setText(SOFTKEY key, const QString& text, TEXT_PRIORITY priority)
{
    Q_ASSERT(key == LEFT || key == RIGHT);
    Key& k = m_keys[key == RIGHT ? 1 : 0];
    // A text of lower priority than the present one is dropped; an equal or higher one replaces
    // it.
    if (int(priority) < k.priority)
        return;
    k.text = text;
    k.priority = int(priority);
    update();
}

QString ZSoftKey::text(SOFTKEY key) const
{
    return m_keys[key == RIGHT ? 1 : 0].text;
}

void ZSoftKey::clearText(SOFTKEY key)
{
    Key& k = m_keys[key == RIGHT ? 1 : 0];
    k.text = QString::null;
    // Without this reset, the cleared text's priority would go on blocking lower ones.
    k.priority = 0;
    update();
}

const char* ZSoftKey::signalOf(SOFTKEY key)
{
    return key == RIGHT ? SIGNAL(rightClicked()) : SIGNAL(leftClicked());
}

bool ZSoftKey::setClickedSlot(SOFTKEY key, QObject* receiver, const char* slot)
{
    Key& k = m_keys[key == RIGHT ? 1 : 0];
    // The old connection goes first, or one click would call both slots. It is forgotten even if
    // the new connection then fails, leaving the key without a slot.
    if (QObject* old = k.receiver.get())
        disconnect(this, signalOf(key), old, k.slot.data());
    k.receiver.reset();
    k.slot = QCString();

    if (!receiver)
        receiver = m_receiver;
    // Passing a null slot therefore unbinds the key, and returns false although the removal was
    // done.
    if (!receiver || !slot)
        return false;
    if (!connect(this, signalOf(key), receiver, slot))
        return false;
    // Recorded only after connect() succeeded, so that the next call disconnects exactly this
    // pair.
    k.receiver = QObjectPrivate::ref(receiver);
    k.slot = slot;
    return true;
}

void ZSoftKey::click(SOFTKEY key)
{
    // In a one-key layout a click on the right key does nothing. The emit below comes last because
    // the slot may end the owning popup's event loop.
    if (!hasKey(key))
        return;
    if (key == RIGHT)
        emit rightClicked();
    else
        emit leftClicked();
}

QSize ZSoftKey::sizeHint() const
{
    return QSize(-1, ZStyle::softKeyHeight);
}

void ZSoftKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(ZStyle::softKeyFont());
    p.setPen(ZStyle::softKeyText());
    const QFontMetrics fm = p.fontMetrics();
    // Each key has half the bar, so that long texts cannot run into each other.
    const int half = width() / 2 - ZStyle::textMargin;
    // At a width of 240 and a margin of 4, half is 116: the left text spans 4 to 119 and the right
    // one starts at 120.
    const QRect left(ZStyle::textMargin, 0, half, height());
    const QRect right(width() - ZStyle::textMargin - half, 0, half, height());
    if (!m_keys[0].text.isEmpty())
        p.drawText(left, AlignLeft | AlignVCenter | SingleLine, ZStyle::elided(m_keys[0].text, fm, half));
    if (m_twoKeys && !m_keys[1].text.isEmpty())
        p.drawText(right, AlignRight | AlignVCenter | SingleLine, ZStyle::elided(m_keys[1].text, fm, half));
}

void ZSoftKey::keyPressEvent(QKeyEvent* e)
{
    // With one key, Key_F2 falls through to ignore() and is passed on to the parent.
    if (e->key() == Key_F1)
        click(LEFT);
    else if (e->key() == Key_F2 && m_twoKeys)
        click(RIGHT);
    else
        e->ignore();
}
