#ifndef ZSOFTKEY_H
#define ZSOFTKEY_H

#include "ZWidget.h"
#include "qcstring.h"
#include "qglobal.h"
#include "qobjectref.h"
#include "qstring.h"

// The soft-key bar along the bottom of a screen or popup: the texts of the phone's two soft
// keys, left and right. The keys themselves are the first two function keys (Key_F1 left,
// Key_F2 right): a bar with the keyboard focus takes them itself, and a ZKbMainWidget or
// ZPopup hands them on to its bar, so the bar never needs the focus.
//
// Each key, when clicked, emits its signal; setClickedSlot() connects a slot to it.
class Q_EXPORT ZSoftKey : public ZWidget
{
    Q_OBJECT
public:
    // LEFT is key 0, RIGHT key 1.
    enum SOFTKEY { LEFT, RIGHT };

    // A text set with a priority replaces the key's text only when that is at least the
    // priority of the text already there, so a high-priority text stays until clearText().
    // Ordinary texts use TEXT_PRIORITY_NORMAL (0).
    enum TEXT_PRIORITY { TEXT_PRIORITY_NORMAL = 0, TEXT_PRIORITY_HIGH = 1 };

    // `layoutName` is the set of keys the bar has: "CST_2" both keys, left and right;
    // "CST_1" the left key alone (a single OK). Any other name warns and counts as "CST_2".
    // `receiver` is the object whose slots setClickedSlot() connects when it is given none.
    ZSoftKey(const char* layoutName, QWidget* parent, QObject* receiver);
    ~ZSoftKey() override;

    QCString layoutName() const { return m_layoutName; }
    // Whether the layout has this key; clicks of a key it lacks do nothing.
    bool hasKey(SOFTKEY key) const;

    void setText(SOFTKEY key, const QString& text, TEXT_PRIORITY priority = TEXT_PRIORITY_NORMAL);
    QString text(SOFTKEY key) const;
    void clearText(SOFTKEY key);

    // Connects the key's click to `slot` (a SLOT() text) of `receiver`, or of the bar's
    // receiver when `receiver` is null, replacing the slot set before for that key. False,
    // with the connection's warning, when the slot does not exist.
    bool setClickedSlot(SOFTKEY key, QObject* receiver, const char* slot);

    // Clicks a key as if it had been pressed: emits leftClicked() or rightClicked().
    void click(SOFTKEY key);

    QSize sizeHint() const override;

signals:
    void leftClicked();
    void rightClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Key
    {
        QString text;
        int priority { 0 };
        // The connection setClickedSlot() made, to undo it; a weak reference, since the
        // receiver may be deleted first (its connections go with it).
        QObjectRef receiver;
        QCString slot;
    };

    static const char* signalOf(SOFTKEY key);

    QCString m_layoutName;
    bool m_twoKeys { true };
    QObject* m_receiver { nullptr };
    Key m_keys[2];
};

#endif
