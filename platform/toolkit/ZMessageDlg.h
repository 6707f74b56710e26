#ifndef ZMESSAGEDLG_H
#define ZMESSAGEDLG_H

#include "ZPopup.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qstring.h"
#include "qstringlist.h"
#include "zsdk.h"

class QTimer;

// A modal message: a popup with a title and a text of several lines ('\n' breaks a line;
// long lines wrap at blanks), marked by a small badge of its type. exec() returns 1 on OK.
class Q_EXPORT ZMessageDlg : public ZPopup
{
    Q_OBJECT
public:
    // The kind of message: its badge ("i", "?", "!", "x"; none for TYPE_NONE) and soft keys.
    // TYPE_QUESTION has OK and Cancel; every other type a single OK on the left soft key, so
    // only back cancels it. The settings screen's information text uses TYPE_INFORMATION (2).
    enum MessageType {
        TYPE_NONE = 0,
        TYPE_QUESTION = 1,
        TYPE_INFORMATION = 2,
        TYPE_WARNING = 3,
        TYPE_ERROR = 4
    };

    // `timeout`: seconds of the event loop's clock after which a running dialog closes by
    // itself, as cancelled (exec() gives 0); 0 keeps it open until a key closes it.
#if ZSDK_HAS_DISPLAY_ID
    ZMessageDlg(const QString& title, const QString& text, MessageType type, int timeout = 0, QWidget* parent = 0,
                const char* name = 0, bool modal = TRUE, WFlags f = 0, Qt::DisplayID display = 0);
#else
    ZMessageDlg(const QString& title, const QString& text, MessageType type, int timeout = 0, QWidget* parent = 0,
                const char* name = 0, bool modal = TRUE, WFlags f = 0);
#endif
    ~ZMessageDlg() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    MessageType type() const { return m_type; }

    void show() override;

protected:
    int bodyHeight() const override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QString badge() const;
    // The text broken into the lines it is drawn in.
    QStringList lines() const;
    int textLeft() const;

    QString m_text;
    MessageType m_type { TYPE_INFORMATION };
    int m_timeout { 0 };
    QTimer* m_timer { nullptr };
};

#endif
