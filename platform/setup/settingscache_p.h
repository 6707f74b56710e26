#ifndef SETTINGSCACHE_P_H
#define SETTINGSCACHE_P_H

// Internal to the settings API: the settings files this process has read, kept parsed so that
// the next store opened on the same path, and every store open on it, shares one read of the
// file as long as the file is unchanged on disk. Not part of what the plug-in sees.

#include "settingsfile_p.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What is kept is only ever handed out after the same check a store makes before each read
// (SettingsFile::changedOnDisk(): one stat() of the path, compared with what the read found),
// so a file changed on disk by anyone, in this process or another, is read again exactly when
// a store without the cache would read it again. A file that this process saves is dropped
// from it (forget()), since the merge's own read of it is never kept.
//
// Snapshots are immutable once made and are shared by reference count: a store keeps the one
// it read from even after the cache has dropped or replaced it. The cache holds the few paths
// used last (a process uses one or two settings files) and no file whose parsed lines take
// more than a small bound, so a stray large file is not held on to after its store is gone.
//
// Stores on different threads may use it at once: the list is guarded by a mutex, which is
// never held while a file is looked at or read.
class SettingsCache
{
public:
    static constexpr std::size_t capacity = 4;
    // A settings file takes a few kilobytes parsed; a file that takes more is read for the
    // store that asks for it and not kept.
    static constexpr std::size_t maxFootprint = 64 * 1024;

    // A file as one read found it: the parsed lines, where they came from on disk, and the
    // reason it could not be read (empty when it was read or is missing).
    struct Snapshot
    {
        SettingsFile file;
        std::string error;
    };

    // The one cache of the process. It is never destroyed, so that a store destroyed or
    // flushed during the process's exit still finds it.
    static SettingsCache& instance();

    // The file at path as it is now: the snapshot kept from an earlier read when one stat()
    // shows the file unchanged since, else a new read, then kept. probe: a stat() of path
    // that the caller has already taken at this moment (used instead of a new one), or null.
    std::shared_ptr<const Snapshot> read(const std::string& path, SettingsFile::Probe* probe = nullptr);

    // Drops what is kept of path; the next read() reads the file. Every save of a settings
    // file in this process forgets its path, so forgets() counts them: a store that has seen
    // it move knows that a save came after its last check.
    void forget(const std::string& path);
    std::size_t forgets() const { return m_forgets.load(std::memory_order_acquire); }

    // How long after a store's check of the file its next reads take the file as checked, in
    // nanoseconds (see settingscache_p.cpp); tests make it long enough to rely on, or 0. An
    // int, so that 32-bit ARM keeps it lock-free (at most about two seconds).
    static int sameMoment() { return s_sameMoment.load(std::memory_order_relaxed); }
    static void setSameMoment(int nanoseconds) { s_sameMoment.store(nanoseconds, std::memory_order_relaxed); }

    // How many paths are kept, and how many times read() has read a file since the process
    // started (for tests and benchmarks).
    std::size_t size() const;
    std::size_t fileReads() const;

private:
    SettingsCache() { m_entries.reserve(capacity); }

    struct Entry
    {
        std::string path;
        std::shared_ptr<const Snapshot> snapshot;
    };

    // Most recently used first.
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::size_t m_fileReads { 0 };
    std::atomic<std::size_t> m_forgets { 0 };
    static std::atomic<int> s_sameMoment;
};

#endif
