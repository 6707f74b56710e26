#include "MyPluginClassSetting.h"

#include "MyPluginSetting.h"
#include "PluginConfig.h"

#include <qapplication.h>

QString MyPluginClassSetting::settingName()
{
    return QString(PLUGIN_NAME);
}

QString MyPluginClassSetting::settingAuthor()
{
    return QString("%1<%2>").arg(AUTHOR_NAME).arg(AUTHOR_EMAIL);
}

void MyPluginClassSetting::openSettings()
{
    // The screen ends this loop itself on Save or Cancel; timer ticks and system messages
    // are still handled while it runs.
    MyPluginSetting* screen = new MyPluginSetting;
    screen->show();
    qApp->enter_loop();
    delete screen;
}
