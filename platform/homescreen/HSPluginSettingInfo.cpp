/*
 * Supplies fallback answers, so a plug-in must implement only the operations declared pure
 * virtual.
 */
#include "HSPluginSettingInfo.h"

HSPluginSettingInfo::~HSPluginSettingInfo() = default;

QString HSPluginSettingInfo::settingAuthor()
{
    return QString::null;
}

#if ZSDK_SETTING_INFO_EXTENDED
QString HSPluginSettingInfo::settingText()
{
    return QString("");
}

int HSPluginSettingInfo::settingValue()
{
    return 0;
}
#endif
