#ifndef ZCONFIG_H
#define ZCONFIG_H

#include "qglobal.h"
#include "qstring.h"

class SettingsFile;

// Read-only access to the same INI-style settings files as SETUP_SET_Manager, read once at
// construction. The constructor's bool is unused, kept for the platform's signature.
class Q_EXPORT ZConfig
{
public:
    ZConfig(const QString& path, bool);
    ~ZConfig();

    ZConfig(const ZConfig&) = delete;
    ZConfig& operator=(const ZConfig&) = delete;

    // The key's value as a bool (1/0, true/false, yes/no, on/off in any case), or
    // defaultValue when the file, group or key is missing or the value is none of those.
    bool readBoolEntry(const QString& group, const QString& key, bool defaultValue);

private:
    SettingsFile* m_file; // owned
};

#endif
