#ifndef ZNUMMODULE_H
#define ZNUMMODULE_H

#include "ZWidget.h"
#include "qglobal.h"

// A number field with bounds, edited by keys:
//
//   digits      the first digit typed replaces the value with that digit; each further one
//               is appended, up to the module's number of digit places, after which the next
//               digit starts a new number again. Backspace drops the last digit.
//   Up, Down    one more or one less, clamped to the bounds (a value outside the bounds first
//               lands on the nearer bound); they end the typing of a number.
//
// setValue() shows a value as it is given, even outside the bounds; only the keys and
// clampValue() (which a confirmed ZNumPickerDlg calls) bring it within them. Typed numbers
// are shown as typed, also outside the bounds, until clamped. When the minimum is set above
// the maximum, the minimum wins.
class Q_EXPORT ZNumModule : public ZWidget
{
    Q_OBJECT
public:
    // `digits`: how many digit places the field has (at least 1, at most 9); the bounds start
    // as 0 and the largest number of that many places.
    ZNumModule(int digits, QWidget* parent = 0, const char* name = 0);
    ~ZNumModule() override;

    int digits() const { return m_digits; }
    void setMaxValue(int max);
    void setMinValue(int min);
    int maxValue() const { return m_max; }
    int minValue() const { return m_min; }

    void setValue(int value);
    int getValue() const { return m_value; }
    // Brings the value within the bounds.
    void clampValue();

    QSize sizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int clamped(long long value) const;
    void changeValue(int value);

    int m_digits { 3 };
    int m_min { 0 };
    int m_max { 999 };
    int m_value { 0 };
    // Digits typed into the current number; 0 when the next digit starts a new one.
    int m_typed { 0 };
};

#endif
