#include "settingscache_p.h"

#include <algorithm>

SettingsCache& SettingsCache::instance()
{
    // Leaked on purpose: static objects are destroyed in an order no store can see, and a
    // store may be flushed from the destructor of one of them.
    static SettingsCache* const cache = new SettingsCache;
    return *cache;
}

std::shared_ptr<const SettingsCache::Snapshot> SettingsCache::read(const std::string& path,
                                                                   SettingsFile::Probe* probe)
{
    std::shared_ptr<const Snapshot> kept;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.path == path; });
        if (it != m_entries.end()) {
            kept = it->snapshot;
            std::rotate(m_entries.begin(), it, it + 1);
        }
    }
    // The check runs without the lock: it is a system call, and the snapshot cannot change.
    if (kept && !kept->file.changedOnDisk(path, probe))
        return kept;

    auto fresh = std::make_shared<Snapshot>();
    fresh->file.load(path, &fresh->error);
    const bool keep = fresh->file.footprint() <= maxFootprint;

    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_fileReads;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.path == path; });
    if (it != m_entries.end())
        m_entries.erase(it);
    if (keep) {
        if (m_entries.size() >= capacity)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), Entry { path, fresh });
    }
    return fresh;
}

// Reads of one store that follow its last check of the file within this span take the file
// as that check found it, instead of a stat() of their own: a refresh reads two keys back to
// back, a few hundred nanoseconds apart. Nothing can have replaced the file in between unless
// it raced the reads, which it could as well have done a moment later: opening, writing and
// closing (or renaming) a file are several system calls, which take longer than this on any
// machine. A read further on, or after a save of any settings file in this process, checks
// the disk again, so a command or an edit between two reads is seen.
std::atomic<int> SettingsCache::s_sameMoment { 1000 };

void SettingsCache::forget(const std::string& path)
{
    m_forgets.fetch_add(1, std::memory_order_acq_rel);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.path == path; }),
                    m_entries.end());
}

std::size_t SettingsCache::size() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

std::size_t SettingsCache::fileReads() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileReads;
}
