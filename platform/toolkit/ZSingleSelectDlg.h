#ifndef ZSINGLESELECTDLG_H
#define ZSINGLESELECTDLG_H

#include "ZListBox.h"
#include "ZPopup.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qstring.h"
#include "qstringlist.h"
#include "zsdk.h"

// A modal choice of one entry from a list: a popup with an optional instruction text above a
// single-choice list (format "%C%M"), one entry checked.
//
// Keys: Up and Down move the highlight; select checks the highlighted entry and confirms;
// the left soft key (OK) confirms with the checked entry (the highlighted one when none is
// checked); the right soft key (Cancel) and back cancel. When the dialog opens, the highlight
// is on the checked entry.
class Q_EXPORT ZSingleSelectDlg : public ZPopup
{
    Q_OBJECT
public:
    // Bits of the constructor's last integer. 0, the usual value, confirms on select.
    enum {
        CheckOnSelect = 1 // select only checks the entry; OK confirms
    };

    // `text` is shown above the list unless empty; `modal` as for ZPopup.
#if ZSDK_HAS_DISPLAY_ID
    ZSingleSelectDlg(const QString& title, const QString& text, QWidget* parent = 0, const char* name = 0,
                     bool modal = TRUE, WFlags f = 0, int flags = 0, Qt::DisplayID display = 0);
#else
    ZSingleSelectDlg(const QString& title, const QString& text, QWidget* parent = 0, const char* name = 0,
                     bool modal = TRUE, WFlags f = 0, int flags = 0);
#endif
    ~ZSingleSelectDlg() override;

    // Appends one entry per text; the first entry of an empty list takes the highlight.
    void addItemsList(const QStringList& items);
    // The dialog's list, for checking an entry (checkItem(index, true)) and reading rows.
    ZListBox* getListBox() const { return m_list; }
    // The checked entry, or -1 when none is.
    int getCheckedItemIndex() const;

    QString text() const { return m_text; }

    void show() override;
    void accept() override;

protected:
    int bodyHeight() const override;
    void layoutBody() override;
    void paintEvent(QPaintEvent* e) override;

private slots:
    void itemSelected(int index);

private:
    int textHeight() const;

    QString m_text;
    int m_flags { 0 };
    ZListBox* m_list { nullptr };
};

#endif
