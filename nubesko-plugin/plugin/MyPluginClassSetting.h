#ifndef NUBESKO_MYPLUGINCLASSSETTING_H
#define NUBESKO_MYPLUGINCLASSSETTING_H

#include <HSPluginSettingInfo.h>

// The framework's way into the settings screen. It holds no state and knows no plug-in
// object: the screen and a running plug-in meet only through the configuration file and the
// framework's messages.
class MyPluginClassSetting : public HSPluginSettingInfo
{
public:
    virtual QString settingName();
    virtual QString settingAuthor();
    // Runs the settings screen in a nested event loop and returns once it has closed.
    virtual void openSettings();
};

// The author's name and address, shown as the setting-info author text and in the settings
// screen's information message.
#define AUTHOR_NAME "Quillon"
#define AUTHOR_EMAIL "quillon@nubesko.example"

#endif
