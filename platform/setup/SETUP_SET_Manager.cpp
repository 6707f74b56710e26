#include "SETUP_SET_Manager.h"

#include "settingsfile_p.h"
#include "setupstrings_p.h"

#include <string>
#include <vector>

namespace {

enum class Form { Bool, Int, Text };

// A value set through the store and not yet flushed. Bools stay bools until the merge,
// because their spelling depends on what the file on disk holds then.
struct Pending
{
    std::string group;
    std::string key;
    Form form { Form::Text };
    bool boolValue { false };
    std::string text;  // Int and Text
};

} // namespace

struct SETUP_SET_Manager::Private
{
    std::string path;
    SettingsFile file;
    std::vector<Pending> pending;  // in the order first set; a key set again is updated in place
    std::string error;

    Pending& pendingFor(const QString& group, const QString& key)
    {
        std::string g = SetupStrings::toUtf8(group), k = SetupStrings::toUtf8(key);
        for (Pending& p : pending) {
            if (p.group == g && p.key == k)
                return p;
        }
        Pending p;
        p.group = std::move(g);
        p.key = std::move(k);
        pending.push_back(std::move(p));
        return pending.back();
    }

    static std::string textOf(const Pending& p, const SettingsFile& base)
    {
        if (p.form == Form::Bool)
            return SettingsFile::spellBool(p.boolValue, base.value(p.group, p.key));
        return p.text;
    }

    // What a read sees: a value set through this store, else the file as last read.
    std::optional<std::string> lookup(const QString& group, const QString& key) const
    {
        const std::string g = SetupStrings::toUtf8(group), k = SetupStrings::toUtf8(key);
        for (const Pending& p : pending) {
            if (p.group == g && p.key == k)
                return textOf(p, file);
        }
        return file.value(g, k);
    }
};

SETUP_SET_Manager::SETUP_SET_Manager(const QString& path, bool)
    : m_d(std::make_unique<Private>())
{
    m_d->path = SetupStrings::toFileName(path);
    m_d->file.load(m_d->path, &m_d->error);
}

// Writes nothing: values not flushed are dropped with the store.
SETUP_SET_Manager::~SETUP_SET_Manager() = default;

void SETUP_SET_Manager::getSettingInfo(const QString& group, const QString& key, bool& value,
                                       bool defaultValue)
{
    const auto text = m_d->lookup(group, key);
    if (!text || !SettingsFile::parseBool(*text, value))
        value = defaultValue;
}

void SETUP_SET_Manager::getSettingInfo(const QString& group, const QString& key, int& value,
                                       int defaultValue)
{
    const auto text = m_d->lookup(group, key);
    if (!text || !SettingsFile::parseInt(*text, value))
        value = defaultValue;
}

void SETUP_SET_Manager::getSettingInfo(const QString& group, const QString& key, QString& value,
                                       QString defaultValue, bool)
{
    const auto text = m_d->lookup(group, key);
    value = text ? SetupStrings::fromUtf8(*text) : defaultValue;
}

void SETUP_SET_Manager::setSettingInfo(const QString& group, const QString& key, bool value)
{
    Pending& p = m_d->pendingFor(group, key);
    p.form = Form::Bool;
    p.boolValue = value;
}

void SETUP_SET_Manager::setSettingInfo(const QString& group, const QString& key, int value)
{
    Pending& p = m_d->pendingFor(group, key);
    p.form = Form::Int;
    p.text = std::to_string(value);
}

void SETUP_SET_Manager::setSettingInfo(const QString& group, const QString& key, QString value, bool)
{
    Pending& p = m_d->pendingFor(group, key);
    p.form = Form::Text;
    p.text = SetupStrings::toUtf8(value);
}

/*
 * Writing: merge, then replace atomically.
 *
 * Several stores may be open on one file, and the file may be edited by hand while a store
 * is open, so the store's own copy of the file is only a snapshot. flush() therefore reads
 * the file again, as it is now, and changes in that fresh copy only the keys set through this
 * store: a value is replaced in place on the line that holds the key, a missing key is added
 * at the end of its group, a missing group at the end of the file. Every other byte (other
 * keys and groups, comments, blank lines, order, each line's LF or CRLF) is written back as
 * it was read.
 *
 * The result never overwrites the file in place. It goes into a new temporary file in the
 * same directory, is forced to the disk (fsync), and is then renamed over the old name;
 * rename() swaps the name from the old file to the new one in one step, so a reader or a
 * crash at any moment finds the old file or the complete new one, never a mix or a file cut
 * short. A full disk, a read-only or missing directory, any failure before the rename stops
 * the work on the temporary file, which is removed; the old file is untouched and the values
 * stay pending, so a later flush() may try again. Once the rename is done, so is the flush:
 * the directory is then fsync'ed so that the rename survives a crash, and a failure there is
 * only a warning in errorString(). Directories are never created: the setup directory is the
 * platform's to provide.
 *
 * A file that cannot be read (larger than 1 MiB, not a regular file, no permission) is not
 * rewritten, since the merge would lose what it holds. Keys and values that could not be
 * read back as written (line breaks, blanks at the ends, a key with '=') fail the whole
 * flush before anything is written.
 *
 * Hazard: stores do not lock each other out. Two stores flushing the same file at the same
 * moment each merge into what they read, and the later rename wins.
 */
bool SETUP_SET_Manager::flush()
{
    Private& d = *m_d;

    if (d.pending.empty()) {
        d.error.clear();
        d.file.load(d.path, &d.error);
        return true;
    }

    for (const Pending& p : d.pending) {
        const char* problem = nullptr;
        if (!SettingsFile::isStorableGroup(p.group))
            problem = "group name cannot be stored";
        else if (!SettingsFile::isStorableKey(p.key))
            problem = "key cannot be stored";
        else if (p.form == Form::Text && !SettingsFile::isStorableValue(p.text))
            problem = "value cannot be stored (line break, NUL or blanks at its ends)";
        if (problem) {
            d.error = d.path + ": [" + p.group + "] " + p.key + ": " + problem;
            return false;
        }
    }

    SettingsFile merged;
    std::string error;
    if (merged.load(d.path, &error) == SettingsFile::LoadStatus::Unreadable) {
        d.error = error + "; not rewritten";
        return false;
    }
    for (const Pending& p : d.pending)
        merged.setValue(p.group, p.key, Private::textOf(p, merged));

    if (!merged.save(d.path, &error)) {
        d.error = error;
        return false;
    }
    d.file = std::move(merged);
    d.pending.clear();
    d.error = error;   // empty, or the warning of a save whose directory was not flushed
    return true;
}

QString SETUP_SET_Manager::errorString() const
{
    return SetupStrings::fromUtf8(m_d->error);
}
