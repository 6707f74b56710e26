/*
 * Names the plug-in and its author for the framework, and answers a request for settings with a
 * message that only informs, so nothing is read or stored here.
 */
#include "ClockLineSetting.h"

#include "ClockLine.h"

#include <ZMessageDlg.h>
#include <zsdk.h>

QString ClockLineSetting::settingName()
{
    return QString(CLOCKLINE_NAME);
}

QString ClockLineSetting::settingAuthor()
{
    return QString("The Nubesko SDK's example");
}

void ClockLineSetting::openSettings()
{
    const QString title(CLOCKLINE_NAME);
    const QString text("Counts the minutes the idle screen has been in front. A key while the line has the "
                       "focus starts again from 0:00.");
    // The newest generation's dialogs take the display as a last argument.
#if ZSDK_HAS_DISPLAY_ID
    ZMessageDlg dialog(title, text, ZMessageDlg::TYPE_INFORMATION, 0, 0, 0, TRUE, 0, 0);
#else
    ZMessageDlg dialog(title, text, ZMessageDlg::TYPE_INFORMATION);
#endif
    // Returns only once the message is closed, so the dialog can live on the stack.
    dialog.exec();
}
