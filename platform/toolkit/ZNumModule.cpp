/*
 * Turns key presses into edits of one integer and paints it in a framed box with its bounds
 * beneath. The value changes through changeValue(), which repaints and emits valueChanged().
 * m_typed links one key press to the next: it tells whether a digit extends the number or starts a
 * new one, so setValue(), clampValue() and the arrow keys reset it. Typing skips the bounds check,
 * so whoever needs a number within them calls clampValue() first.
 */
#include "ZNumModule.h"

#include "ZStyle_p.h"
#include "qevent.h"
#include "qfontmetrics.h"
#include "qpainter.h"

ZNumModule::ZNumModule(int digits, QWidget* parent, const char* name) : ZWidget(parent, name)
{
    Q_ASSERT(digits >= 1 && digits <= 9);
    // Nine places at most, so that the largest number, 999999999, still fits an int.
    m_digits = QMAX(1, QMIN(digits, 9));
    m_max = 9;
    // Three places give 9, 99, then 999.
    for (int i = 1; i < m_digits; ++i)
        m_max = m_max * 10 + 9;
    setBackgroundColor(ZStyle::contentBackground());
    setFocusPolicy(StrongFocus);
}

ZNumModule::~ZNumModule() = default;

void ZNumModule::setMaxValue(int max)
{
    // The value itself stays, even if it now lies above the maximum; the repaint is for the bounds
    // shown under the box.
    m_max = max;
    update();
}

void ZNumModule::setMinValue(int min)
{
    m_min = min;
    update();
}

void ZNumModule::setValue(int value)
{
    m_typed = 0;
    changeValue(value);
}

// Takes a long long so that stepping up from the largest int cannot overflow before it is cut. The
// minimum is tested last and so wins: with minimum 10 and maximum 5, a 7 becomes 5, then 10.
int ZNumModule::clamped(long long value) const
{
    if (value > m_max)
        value = m_max;
    if (value < m_min)
        value = m_min;
    return int(value);
}

void ZNumModule::clampValue()
{
    m_typed = 0;
    changeValue(clamped(m_value));
}

void ZNumModule::changeValue(int value)
{
    // An unchanged number emits nothing, which also stops a slot that sets the same value back
    // from looping.
    if (value == m_value)
        return;
    m_value = value;
    update();
    emit valueChanged(value);
}

QSize ZNumModule::sizeHint() const
{
    const QFontMetrics number(ZStyle::numberFont());
    const QFontMetrics hint(ZStyle::hintFont());
    // Must match paintEvent(): one padding above the box, two inside it and one between box and
    // bounds.
    return QSize(-1, number.lineSpacing() + hint.lineSpacing() + 4 * ZStyle::rowPadding);
}

void ZNumModule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics number(ZStyle::numberFont());
    const QFontMetrics hint(ZStyle::hintFont());

    // The field: a box as wide as the digit places (or the value, if wider), centred.
    const QString text = QString::number(m_value);
    const int places = number.width(QString().fill('0', uint(m_digits)));
    const int boxWidth = QMAX(places, number.width(text)) + 4 * ZStyle::textMargin;
    const int boxHeight = number.lineSpacing() + 2 * ZStyle::rowPadding;
    const QRect box((width() - boxWidth) / 2, ZStyle::rowPadding, boxWidth, boxHeight);
    p.setPen(ZStyle::highlightBackground());
    p.setBrush(QBrush::NoBrush);
    p.drawRect(box);
    p.drawRect(box.x() + 1, box.y() + 1, box.width() - 2, box.height() - 2);
    p.setFont(ZStyle::numberFont());
    p.setPen(ZStyle::labelText());
    p.drawText(box, AlignHCenter | AlignVCenter | SingleLine, text);

    // The bounds below it, so that the user knows what the field accepts.
    p.setFont(ZStyle::hintFont());
    p.setPen(ZStyle::valueText());
    const QRect below(0, box.bottom() + 1 + ZStyle::rowPadding, width(), hint.lineSpacing());
    p.drawText(below, AlignHCenter | AlignVCenter | SingleLine,
               QString::number(m_min) + QString::fromUtf8(" \xe2\x80\x93 ") + QString::number(m_max));
}

void ZNumModule::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key >= Key_0 && key <= Key_9) {
        const int digit = key - Key_0;
        if (m_typed == 0 || m_typed >= m_digits) {
            m_typed = 1;
            changeValue(digit);
        } else {
            // With three places, typing 1, 2, 3 gives 1, 12, 123, and a further 4 starts again at
            // 4. The count is updated before changeValue(), as a slot may call setValue() and
            // reset it.
            ++m_typed;
            changeValue(m_value * 10 + (m_value < 0 ? -digit : digit));
        }
        return;
    }
    switch (key) {
    case Key_Up:
        m_typed = 0;
        changeValue(clamped((long long)m_value + 1));
        break;
    case Key_Down:
        m_typed = 0;
        changeValue(clamped((long long)m_value - 1));
        break;
    case Key_Backspace:
        // After 123 was typed, this leaves 12 with two places used, so the next digit is appended.
        // On a value from setValue() the count is already 0: the digit is dropped, but the next
        // one typed starts afresh.
        if (m_typed > 0)
            --m_typed;
        changeValue(m_value / 10);
        break;
    default:
        // Ignored keys go on to the parent, which is how OK, Cancel, select and back reach the
        // popup around the field.
        e->ignore();
        break;
    }
}
