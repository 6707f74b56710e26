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

void SettingsCache::forget(const std::string& path)
{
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
