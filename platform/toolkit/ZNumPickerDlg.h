#ifndef ZNUMPICKERDLG_H
#define ZNUMPICKERDLG_H

#include "ZNumModule.h"
#include "ZPopup.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "zsdk.h"

// A modal number picker: a popup holding a ZNumModule, which has the focus and takes the
// digits and Up/Down (see ZNumModule.h). OK or select confirms, bringing the value within
// the module's bounds first; Cancel or back leaves it to the caller to ignore.
class Q_EXPORT ZNumPickerDlg : public ZPopup
{
    Q_OBJECT
public:
    // `digits`: the number of digit places of the module (3 edits numbers up to 999).
#if ZSDK_HAS_DISPLAY_ID
    ZNumPickerDlg(int digits, QWidget* parent = 0, const char* name = 0, WFlags f = 0, Qt::DisplayID display = 0);
#else
    ZNumPickerDlg(int digits, QWidget* parent = 0, const char* name = 0, WFlags f = 0);
#endif
    ~ZNumPickerDlg() override;

    // The module, owned by the dialog.
    ZNumModule* getNumModule() const { return m_module; }

    void accept() override;

protected:
    int bodyHeight() const override;
    void layoutBody() override;

private:
    ZNumModule* m_module { nullptr };
};

#endif
