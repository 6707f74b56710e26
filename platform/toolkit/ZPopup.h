#ifndef ZPOPUP_H
#define ZPOPUP_H

#include "ZWidget.h"
#include "qglobal.h"
#include "qstring.h"

class ZSoftKey;

// A modal dialog: a window centred over the screen, with a title strip, a body that the
// subclass fills, and a soft-key bar of its own: left OK, right Cancel.
//
// exec() shows the popup and runs a nested event loop (QApplication::enter_loop) until
// accept() or reject() ends it; it returns 1 when the popup was confirmed, 0 otherwise.
// While it runs, the popup is the topmost window and so the only one that gets keys:
// the left soft key (Key_F1) and select (Return, Enter) confirm, the right soft key (Key_F2)
// and back (Key_Escape) cancel, unless the widget with the focus takes the key first.
// Hiding or deleting a running popup cancels it.
//
// Nested loops: a popup opened from inside another popup's loop runs a loop of its own on
// top. exit_loop() always ends the innermost loop, so a popup that is closed (or deleted)
// while a second popup's loop runs above its own only marks its loop done; that loop ends as
// soon as the popups above it have closed.
class Q_EXPORT ZPopup : public ZWidget
{
    Q_OBJECT
public:
    // A popup is always a window, whatever its parent; `modal` adds WType_Modal to its flags.
    // exec() is modal either way: it holds its caller and takes the keys until it ends.
    ZPopup(QWidget* parent = 0, const char* name = 0, bool modal = TRUE, WFlags f = 0);
    ~ZPopup() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // 1 when confirmed, 0 when cancelled. Not reentrant: exec() of a running popup asserts.
    int exec();
    // The result of the last exec(), or of accept()/reject() outside one.
    int result() const { return m_result; }
    bool isRunning() const { return m_running; }

    ZSoftKey* softKey() const { return m_softKey; }

    void show() override;
    void hide() override;

public slots:
    virtual void accept();
    virtual void reject();

protected:
    // The room below the title strip and above the soft keys, in the popup's coordinates.
    QRect bodyRect() const;
    // The body height the subclass wants; the popup's height follows, within the screen.
    virtual int bodyHeight() const;
    // Places the subclass's widgets in bodyRect(); called whenever the popup is laid out.
    virtual void layoutBody();
    // Sizes and centres the popup over the screen, then lays it out.
    void adjustGeometry();

    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    void done(int result);

private:
    QString m_title;
    ZSoftKey* m_softKey { nullptr };
    int m_result { 0 };
    bool m_running { false };
};

#endif
