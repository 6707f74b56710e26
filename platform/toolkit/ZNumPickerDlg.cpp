/*
 * Fits a popup around a single ZNumModule, taking the body height from the field's size hint and
 * centring the field in the body.
 */
#include "ZNumPickerDlg.h"

#include "ZStyle_p.h"

#if ZSDK_HAS_DISPLAY_ID
ZNumPickerDlg::ZNumPickerDlg(int digits, QWidget* parent, const char* name, WFlags f, Qt::DisplayID)
#else
ZNumPickerDlg::ZNumPickerDlg(int digits, QWidget* parent, const char* name, WFlags f)
#endif
    : ZPopup(parent, name, TRUE, f)
{
    m_module = new ZNumModule(digits, this, "ZNumModule");
}

ZNumPickerDlg::~ZNumPickerDlg() = default;

void ZNumPickerDlg::accept()
{
    // Clamp before closing: ZPopup::accept() ends the loop, after which the caller of exec() reads
    // the value.
    m_module->clampValue();
    ZPopup::accept();
}

int ZNumPickerDlg::bodyHeight() const
{
    return m_module->sizeHint().height() + 2 * ZStyle::rowPadding;
}

void ZNumPickerDlg::layoutBody()
{
    const QRect body = bodyRect();
    const int h = m_module->sizeHint().height();
    m_module->setGeometry(body.x(), body.y() + (body.height() - h) / 2, body.width(), h);
}
