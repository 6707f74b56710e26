#ifndef CLOCKLINE_CLOCKLINESETTING_H
#define CLOCKLINE_CLOCKLINESETTING_H

#include <HSPluginSettingInfo.h>

// The framework's way into the plug-in's settings: here an information message, closed by
// any key that ends a message (OK, Back).
class ClockLineSetting : public HSPluginSettingInfo
{
public:
    virtual QString settingName();
    virtual QString settingAuthor();
    virtual void openSettings();
};

#endif
