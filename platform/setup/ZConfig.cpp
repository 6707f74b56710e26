/*
 * Answers bool lookups from one parse of the file, so later changes on disk go unseen.
 */
#include "ZConfig.h"

#include "settingsfile_p.h"
#include "setupstrings_p.h"

ZConfig::ZConfig(const QString& path, bool)
    : m_file(new SettingsFile)
{
    // A missing or unreadable file leaves no lines, so lookups then return their defaults.
    m_file->load(SetupStrings::toFileName(path));
}

ZConfig::~ZConfig()
{
    delete m_file;
}

bool ZConfig::readBoolEntry(const QString& group, const QString& key, bool defaultValue)
{
    bool value = defaultValue;
    const auto text = m_file->value(SetupStrings::toUtf8(group), SetupStrings::toUtf8(key));
    if (!text || !SettingsFile::parseBool(*text, value))
        return defaultValue;
    return value;
}
