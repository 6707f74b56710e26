#ifndef SETTINGSFILE_P_H
#define SETTINGSFILE_P_H

// Internal to the settings API: the INI-style file as a list of lines, shared by
// SETUP_SET_Manager and ZConfig. Works on UTF-8 bytes; the public classes convert at their
// edges. Not part of what the plug-in sees.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

class SettingsFile
{
public:
    // A file larger than this is treated as unreadable (every read gives its default) and
    // is never rewritten: a settings file of this platform holds a few dozen short lines, so
    // anything bigger is not one of ours, and the bound keeps a stray large file from being
    // pulled into memory.
    static constexpr std::size_t maxFileSize = 1024 * 1024;

    // Mode bits of a file that the store creates: readable by everyone, like any other
    // configuration file in a home directory. Not narrowed by the umask, since reading the
    // umask means changing it, and that is not safe while other threads may create files.
    static constexpr unsigned newFileMode = 0644;

    enum class LoadStatus { Loaded, Missing, Unreadable };

    // The bytes of the file at path as load() takes them: opened without waiting (a FIFO put
    // where the file should be is turned away, not waited on), a regular file only, never more
    // than maxFileSize bytes whatever the file does meanwhile (a link to /dev/zero included).
    // `st` gets the fstat() taken before the read (st_mode stays 0 where none was taken).
    enum class ReadStatus { Read, Missing, Unreadable, TooLarge };
    static ReadStatus readBytes(const std::string& path, std::string* bytes, struct ::stat* st, std::string* error);

    // Reads and parses the file at path. Missing and Unreadable leave an empty file behind
    // (no lines); the error text says why for Unreadable. Remembers what it found on disk
    // for changedOnDisk().
    LoadStatus load(const std::string& path, std::string* error = nullptr);

    // What one stat() of a path found, taken once and compared with every file read from
    // that path that the caller holds (a store's own and the process's kept one).
    struct Probe
    {
        bool taken { false };
        int error { 0 };  // the errno of a stat() that failed
        struct ::stat status {};
    };

    // Whether the file at path may no longer be what load() read: it appeared, went away, or
    // is another file (device and inode), or its size, modification or change time differ.
    // Also true while the file read had changed so shortly before it was read that another
    // change in the same tick of the clock that file times come from would leave every one of
    // those the same (a few milliseconds; seconds where the file system keeps whole seconds).
    // The check costs one stat(), a false alarm one more read of a small file. With probe, a
    // stat the probe already holds is compared instead of a new one, and a new one is kept
    // there.
    bool changedOnDisk(const std::string& path, Probe* probe = nullptr) const;

    // About how many bytes of memory the parsed lines take.
    std::size_t footprint() const;

    // The exclusive right to save one settings file, held from the merge's read to the
    // rename, so that two saves of the file, from any processes, follow one another instead
    // of each merging into what it read and the later rename dropping the other's keys.
    // Readers never take it. It is an flock() on ".<name>.lock" beside the file (beside the
    // target of a symbolic link), which is created once and never removed: a lock file that
    // is removed and created again can be locked by two writers at once, one on each file.
    // The kernel releases it when the holder dies, so a killed save holds up nobody.
    class SaveLock
    {
    public:
        SaveLock() = default;
        ~SaveLock();
        SaveLock(const SaveLock&) = delete;
        SaveLock& operator=(const SaveLock&) = delete;

        // Finds the file that a save of path replaces (a symbolic link at path is followed)
        // and waits for the lock. False with error set when the path is no file name, the
        // link cannot be followed or the lock file cannot be created.
        bool acquire(const std::string& path, std::string* error);

        // The path given, for messages; the file that is replaced; the directory part of
        // that file's path with its slash ("" for a bare name), and its name.
        const std::string& path() const { return m_path; }
        const std::string& target() const { return m_target; }
        const std::string& prefix() const { return m_prefix; }
        const std::string& name() const { return m_name; }

    private:
        int m_fd { -1 };
        std::string m_path;
        std::string m_target;
        std::string m_prefix;
        std::string m_name;
    };

    // Replaces lock.target() with toBytes() atomically (base's DurableFile: temporary file,
    // fsync, rename, fsync of the directory), which first removes the temporary that a killed
    // save of that file left. Keeps the mode
    // bits of the file last loaded from that path, if it existed. True once the new file is
    // in place; when its directory could not be flushed after that, error holds a warning
    // ("saved, but ..."), else it is left empty.
    bool save(const SaveLock& lock, std::string* error) const;
    // The same, taking the lock for this one save.
    bool save(const std::string& path, std::string* error) const;

    void parse(std::string_view bytes);
    std::string toBytes() const;
    bool isEmpty() const { return m_lines.empty(); }

    // The value of the last line that holds key in group, if any. Keys that come before
    // the first group line belong to no group and are never found.
    std::optional<std::string> value(std::string_view group, std::string_view key) const;

    // Replaces the value on the line that value() would find, leaving the rest of that line
    // (indentation, blanks around '=') as it was; otherwise adds "key = value" after the
    // last key of the group's last section, or adds the group at the end of the file.
    // Other lines are left untouched. The caller checks with isStorable*() first.
    void setValue(std::string_view group, std::string_view key, std::string_view value);

    // What can be written so that it reads back as written: no line breaks or NUL, no blanks
    // at the ends (reads trim them), and for keys nothing that would make the line read as
    // a group, a comment or a different key.
    static bool isStorableGroup(std::string_view group);
    static bool isStorableKey(std::string_view key);
    static bool isStorableValue(std::string_view value);

    // Value forms. Both return false, leaving out untouched, when the text does not parse.
    static bool parseBool(std::string_view text, bool& out);
    static bool parseInt(std::string_view text, int& out);

    // The spelling for a bool written over oldText: the same pair as the old value when it
    // was one of the accepted spellings ("yes" becomes "no", "1" becomes "0"), otherwise
    // "true"/"false".
    static std::string spellBool(bool value, const std::optional<std::string>& oldText);

private:
    enum class Kind { Other, Blank, Comment, Group, Key };

    struct Line
    {
        std::string text;     // without its line ending
        std::string ending;   // "\n", "\r\n", or "" for a last line without one
        Kind kind { Kind::Other };
        bool inGroup { false };  // Key lines: false before the first group line
        std::string group;    // Group lines: the name; Key lines: the section's name
        std::string key;      // Key lines
        std::size_t valueBegin { 0 };  // Key lines: the value is text[valueBegin, valueEnd)
        std::size_t valueEnd { 0 };
    };

    static Line parseLine(std::string text, std::string ending, bool first);
    void insertLine(std::size_t at, Line line);
    std::string newline() const;

    // What load() found at the path: nothing, a file it could stat (identity, size and
    // times), or something it could not stat, which counts as changed at every check.
    enum class Found { Nothing, File, Unknown };
    struct DiskState
    {
        Found found { Found::Unknown };
        unsigned long long device { 0 };
        unsigned long long inode { 0 };
        long long size { 0 };
        long long mtimeSeconds { 0 };
        long mtimeNanoseconds { 0 };
        long long ctimeSeconds { 0 };
        long ctimeNanoseconds { 0 };
        bool recent { false };   // changed so shortly before the read that a same-tick change may hide
    };
    static DiskState diskStateOf(const struct ::stat& st);

    std::vector<Line> m_lines;
    bool m_existed { false };
    unsigned m_mode { newFileMode };
    DiskState m_disk;
};

#endif
