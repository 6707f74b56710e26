#ifndef NUBESKO_MYPLUGINSETTING_H
#define NUBESKO_MYPLUGINSETTING_H

#include <ZKbMainWidget.h>
#include <qstring.h>

class SETUP_SET_Manager;
class ZListBox;

// The plug-in's settings screen: five rows (on/off, the update-only option, the update
// interval with the time of the last fetch, the vertical position, information), each opening
// a modal editor, and the soft keys Save and Cancel. Edits stay in the screen until Save,
// which writes them and asks the framework to take the plug-in out and start it again.
//
// Runs inside the nested event loop of its opener, and each editor inside a further one.
class MyPluginSetting : public ZKbMainWidget
{
    Q_OBJECT

public:
    MyPluginSetting();
    virtual ~MyPluginSetting();

public slots:
    void slot_chengeOption(int index);

private slots:
    void accept();
    void reject();

private:
    void editOnOff(int index, const char* titleId, const char* titleText, bool on);
    void editNumber(int index, const QString& title, int minimum, int maximum, int& value);
    void showInformation();
    void setRowValue(int index, const QString& text);

    ZListBox* optionList;
    SETUP_SET_Manager* settingsStore;
    bool activated;
    QString updOnlyView;
    int updateTime;
    int positionY;
    QString lastUpdate;
    bool changed;
};

#endif
