#ifndef HSPLUGINSETTINGINFO_H
#define HSPLUGINSETTINGINFO_H

#include "zsdk.h"
#include "qglobal.h"
#include "qstring.h"

// What the framework's settings menu asks of a plug-in: its name, an author text and a way
// to open the plug-in's own settings screen. openSettings returns once that screen has
// closed. The order of the virtual operations is part of the binary interface and differs
// between generations.
class Q_EXPORT HSPluginSettingInfo
{
public:
    virtual ~HSPluginSettingInfo();

#if ZSDK_SETTING_INFO_EXTENDED
    // A line the settings menu shows under the name; empty (not null) by default.
    virtual QString settingText();
    virtual QString settingName() = 0;
    // Null by default.
    virtual QString settingAuthor();
    // A value the settings menu may show beside the name; 0 by default.
    virtual int settingValue();
    virtual void openSettings() = 0;
#else
    // Null by default.
    virtual QString settingAuthor();
    virtual QString settingName() = 0;
    virtual void openSettings() = 0;
#endif
};

#endif
