#include "SETUP_SET_Manager.h"

#include "settingscache_p.h"
#include "settingsfile_p.h"
#include "setupstrings_p.h"

#include <memory>
#include <ctime>
#include <string>
#include <vector>

namespace {

long long monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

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
    // The file as last read, shared with the process's cache and the other stores of the path;
    // null until something needs the file.
    std::shared_ptr<const SettingsCache::Snapshot> snapshot;
    std::vector<Pending> pending;  // in the order first set; a key set again is updated in place
    std::string error;
    bool errorFromRead { false };  // error says why the file could not be read, not a flush's
    // When the last check found the file settled on disk (unchanged, and not changed so
    // recently that a second change could hide), and how many saves the process had made
    // then; -1: no such check.
    long long settledAt { -1 };
    std::size_t forgetsAtCheck { 0 };

    // The file as it is on disk, from the process's cache, which hands out a file it holds
    // only when that file is the one on disk (probe: the stat() of the path just taken).
    void load(SettingsFile::Probe* probe = nullptr)
    {
        settledAt = -1;
        snapshot = SettingsCache::instance().read(path, probe);
        const std::string& readError = snapshot->error;
        if (!readError.empty()) {
            error = readError;
            errorFromRead = true;
        } else if (errorFromRead) {
            error.clear();
            errorFromRead = false;
        }
    }
    // The file as read, or read again first when it may have changed on disk since: a store
    // may be open while another store or a hand edit replaces the file (the fetch reads some
    // keys, runs a command that rewrites others, then reads those). When another store has
    // read the file as it is now, reading it again costs only the stat() of the check.
    // The first read, not the constructor, reads the file: what the constructor read would
    // only be checked against the disk at that read anyway, so reading later differs only in
    // the system call it saves.
    const SettingsFile& current()
    {
        SettingsCache& cache = SettingsCache::instance();
        if (snapshot && settledAt >= 0 && monotonicNanoseconds() - settledAt < SettingsCache::sameMoment()
            && cache.forgets() == forgetsAtCheck)
            return snapshot->file;
        const std::size_t forgets = cache.forgets();
        SettingsFile::Probe probe;
        if (!snapshot || snapshot->file.changedOnDisk(path, &probe))
            load(&probe);
        // The same stat compared again, now with what was read: no further system call.
        const bool settled = probe.taken && !snapshot->file.changedOnDisk(path, &probe);
        settledAt = settled ? monotonicNanoseconds() : -1;
        forgetsAtCheck = forgets;
        return snapshot->file;
    }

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

    // What a read sees: a value set through this store, else the file as it is now.
    std::optional<std::string> lookup(const QString& group, const QString& key)
    {
        const SettingsFile& now = current();
        const std::string g = SetupStrings::toUtf8(group), k = SetupStrings::toUtf8(key);
        for (const Pending& p : pending) {
            if (p.group == g && p.key == k)
                return textOf(p, now);
        }
        return now.value(g, k);
    }
};

SETUP_SET_Manager::SETUP_SET_Manager(const QString& path, bool)
    : m_d(new Private)
{
    m_d->path = SetupStrings::toFileName(path);
}

// Writes nothing: values not flushed are dropped with the store.
SETUP_SET_Manager::~SETUP_SET_Manager()
{
    delete m_d;
}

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
 * Writing: merge under the save lock, then replace atomically.
 *
 * Several stores may be open on one file, in this process and in others, and the file may
 * be edited by hand while a store is open, so the store's own copy of the file is only a
 * snapshot (reads take a fresh one when the file changed). flush() therefore reads the file
 * again, as it is now, and changes in that fresh copy only the keys set through this store:
 * a value is replaced in place on the line that holds the key, a missing key is added at the
 * end of its group, a missing group at the end of the file. Every other byte (other keys and
 * groups, comments, blank lines, order, each line's LF or CRLF) is written back as it was read.
 *
 * From that read to the rename the store holds the file's save lock (see
 * SettingsFile::SaveLock): without it, two stores saving at the same moment would each merge
 * into the file as it was before either, and the later rename would drop the other's keys.
 * With it the second merge reads the first one's result. Readers never take the lock; the
 * rename gives them the old file or the new one.
 *
 * The result never overwrites the file in place. It goes into a new temporary file in the
 * same directory, is forced to the disk (fsync), and is then renamed over the old name;
 * rename() swaps the name from the old file to the new one in one step, so a reader or a
 * crash at any moment finds the old file or the complete new one, never a mix or a file cut
 * short. A full disk, a read-only or missing directory, any failure before the rename stops
 * the work on the temporary file, which is removed; the old file is untouched and the values
 * stay pending, so a later flush() may try again. The temporary is the ground floor's
 * DurableFile's ("<name>.partial-INODE", locked while its writer lives): a save that is killed
 * leaves it behind, and the next save of the file removes it, so at most one is ever left; a
 * file of the user's that merely looks like one is never taken. Once the
 * rename is done, so is the flush: the directory is then fsync'ed so that the rename survives
 * a crash, and a failure there is only a warning in errorString(). Directories are never
 * created: the setup directory is the platform's to provide.
 *
 * A file that cannot be read (larger than 1 MiB, not a regular file, no permission) is not
 * rewritten, since the merge would lose what it holds. Keys and values that could not be
 * read back as written (line breaks, blanks at the ends, a key with '=') fail the whole
 * flush before anything is written.
 *
 * Hazard: a save waits for the lock for as long as another save holds it. Saves take
 * milliseconds and a killed one lets go at once, but a writer stopped in the middle of a save
 * (a debugger, SIGSTOP) holds up every other save of the file until it goes on.
 */
bool SETUP_SET_Manager::flush()
{
    Private& d = *m_d;

    if (d.pending.empty()) {
        d.error.clear();
        d.errorFromRead = false;
        d.load();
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
            d.errorFromRead = false;
            return false;
        }
    }

    std::string error;
    const bool saved = [&] {
        SettingsFile::SaveLock lock;
        if (!lock.acquire(d.path, &error))
            return false;
        SettingsFile merged;
        if (merged.load(lock.target(), &error) == SettingsFile::LoadStatus::Unreadable) {
            error += "; not rewritten";
            return false;
        }
        for (const Pending& p : d.pending)
            merged.setValue(p.group, p.key, Private::textOf(p, merged));
        if (!merged.save(lock, &error))
            return false;
        // What the cache holds of the path is the file before this save, which the next
        // check would turn away anyway; dropped, so that it is not kept for nothing. The
        // merged file's disk state is the old file's too: the next read reads the new one.
        SettingsCache::instance().forget(d.path);
        SettingsCache::instance().forget(lock.target());
        d.snapshot = std::make_shared<const SettingsCache::Snapshot>(
            SettingsCache::Snapshot { std::move(merged), std::string() });
        return true;
    }();
    d.error = error;   // why it failed; after a success empty, or the warning of a save whose
                       // directory was not flushed
    d.errorFromRead = false;
    if (!saved)
        return false;
    d.pending.clear();
    return true;
}

QString SETUP_SET_Manager::errorString() const
{
    // Nothing read yet and no flush failed: why the file cannot be read is the answer.
    if (!m_d->snapshot && m_d->error.empty())
        m_d->load();
    return SetupStrings::fromUtf8(m_d->error);
}
