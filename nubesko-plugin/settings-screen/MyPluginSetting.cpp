#include "MyPluginSetting.h"

#include "DataFiles.h"
#include "MyPluginClassSetting.h"
#include "PluginConfig.h"
#include "profile.h"
#include "screencalls.h"

#include <SETUP_SET_Manager.h>
#include <ZListBox.h>
#include <ZMessageDlg.h>
#include <ZNumPickerDlg.h>
#include <ZSettingItem.h>
#include <ZSingleSelectDlg.h>
#include <ZSoftKey.h>
#include <qapplication.h>
#include <qcopchannel_qws.h>
#include <qdatastream.h>
#include <qstringlist.h>

namespace {

// A text of the screen: the phone's language resources by identifier, the English text when
// they have none.
QString screenText(const char* identifier, const char* english)
{
    return QApplication::translate("MyPluginSetting", identifier, english);
}

QString onOffText(bool on)
{
    return on ? screenText("TXT_RID_OPTION_ON", "On") : screenText("TXT_RID_OPTION_OFF", "Off");
}

enum Row { ActivateRow, UpdOnlyViewRow, UpdateTimeRow, LocationRow, InformationRow };

} // namespace

MyPluginSetting::MyPluginSetting()
    : ZKbMainWidget(ZHeader::HEADER_TYPE(3), 0, "ZMainWidget", 0 PROFILE_DISPLAY_ID)
    , optionList(0)
    , settingsStore(0)
    , activated(true)
    , updateTime(60)
    , positionY(Profile::defaultPositionY)
    , changed(false)
{
    setMainWidgetTitle(PLUGIN_NAME);

    // Kept open until a save that writes: the screen's writes go through the store that read
    // the values it shows.
    settingsStore = new SETUP_SET_Manager(configFilePath(), false);
    QString group = configGroup();
    settingsStore->getSettingInfo(group, "Activated", activated, true);
    settingsStore->getSettingInfo(group, "PositionY", positionY, Profile::defaultPositionY);
    settingsStore->getSettingInfo(group, "UpdateTime", updateTime, 60);
    settingsStore->getSettingInfo(group, "UPDonluwiev", updOnlyView, QString("0"), false);
    lastUpdate = readStatusLine();

    optionList = new ZListBox("%I%M", this, 0, 40);

    QStringList rows[InformationRow + 1];
    rows[ActivateRow] << screenText("TXT_RID_HEADER_ACTIVATE", "Activate") << onOffText(activated);
    // A text that is not a whole number reads as 0, which is off.
    rows[UpdOnlyViewRow] << screenText("TXT_RID_HEADER_UPDonluwiev", "UPDonluwiev") << onOffText(updOnlyView.toInt() != 0);
    rows[UpdateTimeRow] << screenText("TXT_RID_SOFTKEY_UPDATE", "Update") + " weather"
                        << QString::number(updateTime) + " " + screenText("FMT_RID_LIST_A_1_MINUTES2", "min")
                        << screenText("TXT_RID_INSTRUCTIONALTXT_UPDATED_COLON", "Last update:") + " " + lastUpdate;
    rows[LocationRow] << screenText("TXT_RID_LIST_A_LOCATION", "Location") + " Y" << QString::number(positionY);
    rows[InformationRow] << screenText("TXT_RID_OPTION_INFORMATION", "Information");
    for (int row = ActivateRow; row <= InformationRow; ++row) {
        ZSettingItem* item = new ZSettingItem(optionList, QString::null);
        for (QStringList::ConstIterator text = rows[row].begin(); text != rows[row].end(); ++text)
            item->appendSubItem(1, *text, false);
        optionList->insertItem(item, -1, true);
    }
    connect(optionList, SIGNAL(selected(int)), this, SLOT(slot_chengeOption(int)));
    setScreenContent(this, optionList);

    ZSoftKey* softKey = new ZSoftKey("CST_2", this, this);
    softKey->setText(ZSoftKey::LEFT, screenText("TXT_RID_OPTION_SAVE", "Save"), ZSoftKey::TEXT_PRIORITY(0));
    softKey->setText(ZSoftKey::RIGHT, screenText("TXT_RID_SOFTKEY_CANCEL", "Cancel"), ZSoftKey::TEXT_PRIORITY(0));
    softKey->setClickedSlot(ZSoftKey::RIGHT, this, SLOT(reject()));
    softKey->setClickedSlot(ZSoftKey::LEFT, this, SLOT(accept()));
    setSoftKey(softKey);
}

MyPluginSetting::~MyPluginSetting()
{
    // Still open when the screen closes without a save that wrote: released unwritten.
    delete settingsStore;
}

void MyPluginSetting::slot_chengeOption(int index)
{
    if (index < 0)
        return;
    switch (index) {
    case ActivateRow:
        editOnOff(index, "TXT_RID_HEADER_ACTIVATE", "Activate", activated);
        break;
    case UpdOnlyViewRow:
        editOnOff(index, "TXT_RID_HEADER_UPDonluwiev", "UPDonluwiev", updOnlyView.toInt() != 0);
        break;
    case UpdateTimeRow:
        editNumber(index, screenText("TXT_RID_OPTION_REFRESH", "Refresh") + " weather", 1, 999, updateTime);
        break;
    case LocationRow:
        editNumber(index, screenText("TXT_RID_LIST_A_LOCATION", "Location") + " Y", 0, 320, positionY);
        break;
    default:
        showInformation();
        break;
    }
}

void MyPluginSetting::editOnOff(int index, const char* titleId, const char* titleText, bool on)
{
    QStringList choices;
    choices << onOffText(true) << onOffText(false);

    ZSingleSelectDlg* dialog = new ZSingleSelectDlg(screenText(titleId, titleText), "", this, 0, true, 0, 0 PROFILE_DISPLAY_ID);
    dialog->addItemsList(choices);
    dialog->getListBox()->checkItem(on ? 0 : 1, true);
    // Confirming counts as a change even when the choice is the one already stored.
    if (dialog->exec() == 1) {
        bool chosenOn = dialog->getCheckedItemIndex() == 0;
        if (index == ActivateRow)
            activated = chosenOn;
        else
            updOnlyView = chosenOn ? "1" : "0";
        setRowValue(index, onOffText(chosenOn));
        changed = true;
    }
    delete dialog;
}

void MyPluginSetting::editNumber(int index, const QString& title, int minimum, int maximum, int& value)
{
    ZNumPickerDlg* dialog = new ZNumPickerDlg(3, this, 0, 0 PROFILE_DISPLAY_ID);
    dialog->setTitle(title);
    ZNumModule* module = dialog->getNumModule();
    module->setMaxValue(maximum);
    module->setMinValue(minimum);
    // A stored value outside the bounds is handed over as it is; the module decides.
    module->setValue(value);
    if (dialog->exec() == 1) {
        value = module->getValue();
        // The bare number: the unit shows again the next time the screen opens.
        setRowValue(index, QString::number(value));
        changed = true;
    }
    delete dialog;
}

void MyPluginSetting::showInformation()
{
    QString text = screenText("TXT_RID_STANDARD_COPYRIGHT", "Author:") + " " + AUTHOR_NAME + "\ne-mail: " + AUTHOR_EMAIL + "\n"
                   + "Based on Tilemold by Brisko";
    ZMessageDlg* dialog = new ZMessageDlg(PLUGIN_NAME, text, ZMessageDlg::MessageType(2), 0, 0, 0, true, 0 PROFILE_DISPLAY_ID);
    dialog->exec();
    delete dialog;
}

void MyPluginSetting::setRowValue(int index, const QString& text)
{
    ZSettingItem* row = static_cast<ZSettingItem*>(optionList->item(index));
    if (row)
        row->setSubItem(1, 1, text, false, 1);
}

void MyPluginSetting::accept()
{
    if (!changed) {
        reject();
        return;
    }

    QByteArray payload;
    QDataStream stream(payload, IO_WriteOnly);
    stream << QString(PLUGIN_NAME);

    // The framework takes the plug-in out before the file changes, and starts it again only
    // once the file holds the new values, so the new plug-in object reads them.
    QCopChannel::send("EZX/HSFRAMEWORK", "deactivePlugIn()", payload);

    QString group = configGroup();
    settingsStore->setSettingInfo(group, "Activated", activated);
    settingsStore->setSettingInfo(group, "UPDonluwiev", updOnlyView, false);
    settingsStore->setSettingInfo(group, "UpdateTime", updateTime);
    settingsStore->setSettingInfo(group, "PositionY", positionY);
    settingsStore->flush();
    delete settingsStore;
    settingsStore = 0;

    if (activated)
        QCopChannel::send("EZX/HSFRAMEWORK", "activePlugIn()", payload);

    reject();
}

void MyPluginSetting::reject()
{
    hide();
    qApp->exit_loop();
}
