#include "settingsfile_p.h"

#include <DurableFile.h>
#include <PathParts.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view blanks = " \t";
constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s)
{
    const std::size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = s.find_last_not_of(blanks);
    return s.substr(begin, end - begin + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool hasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool hasBlankEnds(std::string_view s)
{
    return !s.empty() && (blanks.find(s.front()) != std::string_view::npos
                          || blanks.find(s.back()) != std::string_view::npos);
}

struct BoolSpelling
{
    std::string_view on, off;
};
constexpr BoolSpelling boolSpellings[] = {
    { "true", "false" }, { "1", "0" }, { "yes", "no" }, { "on", "off" },
};

void setError(std::string* error, const std::string& path, const std::string& what, int err = 0)
{
    if (!error)
        return;
    *error = path + ": " + what;
    if (err)
        *error += std::string(": ") + std::strerror(err);
}

// How long after its last change a file counts as recently changed (see changedOnDisk()): two
// ticks of the clock its times come from, since a second change within the tick of the first
// leaves them as they were. Times with nanoseconds come from the kernel's coarse clock (a tick
// of a few milliseconds); times without come from a file system that keeps whole seconds
// (ext3; FAT keeps two).
long long recentNanoseconds(const struct ::stat& st)
{
    if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0)
        return 4'000'000'000LL;
    timespec tick { 0, 10'000'000 };
#ifdef CLOCK_REALTIME_COARSE
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
#endif
    return 2 * (tick.tv_sec * 1'000'000'000LL + tick.tv_nsec);
}

} // namespace

// ---- Parsing ---------------------------------------------------------------------------------

SettingsFile::Line SettingsFile::parseLine(std::string text, std::string ending, bool first)
{
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);

    // A byte-order mark stays in the text, so that writing gives it back, but takes no part
    // in what the line says.
    std::size_t start = 0;
    if (first && std::string_view(line.text).substr(0, utf8Bom.size()) == utf8Bom)
        start = utf8Bom.size();
    const std::string_view body = std::string_view(line.text).substr(start);
    const std::string_view content = trimmed(body);

    if (content.empty()) {
        line.kind = Kind::Blank;
    } else if (content.front() == '#' || content.front() == ';') {
        line.kind = Kind::Comment;
    } else if (content.front() == '[' && content.back() == ']') {
        line.kind = Kind::Group;
        line.group = std::string(trimmed(content.substr(1, content.size() - 2)));
    } else if (const std::size_t eq = body.find('='); eq != std::string_view::npos) {
        const std::string_view key = trimmed(body.substr(0, eq));
        if (!key.empty()) {
            line.kind = Kind::Key;
            line.key = std::string(key);
            const std::size_t afterEq = start + eq + 1;
            const std::string_view rest = std::string_view(line.text).substr(afterEq);
            const std::string_view value = trimmed(rest);
            if (value.empty()) {
                line.valueBegin = line.valueEnd = line.text.size();
            } else {
                line.valueBegin = afterEq + std::size_t(value.data() - rest.data());
                line.valueEnd = line.valueBegin + value.size();
            }
        }
    }
    return line;
}

void SettingsFile::parse(std::string_view bytes)
{
    m_lines.clear();
    std::string group;
    bool inGroup = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        std::string text, ending;
        if (nl == std::string_view::npos) {
            text = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            text = std::string(bytes.substr(pos, nl - pos));
            ending = "\n";
            pos = nl + 1;
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                ending = "\r\n";
            }
        }
        Line line = parseLine(std::move(text), std::move(ending), m_lines.empty());
        if (line.kind == Kind::Group) {
            group = line.group;
            inGroup = true;
        } else if (line.kind == Kind::Key) {
            line.group = group;
            line.inGroup = inGroup;
        }
        m_lines.push_back(std::move(line));
    }
}

std::string SettingsFile::toBytes() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

// ---- Lookup and change -----------------------------------------------------------------------

std::optional<std::string> SettingsFile::value(std::string_view group, std::string_view key) const
{
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        if (it->kind == Kind::Key && it->inGroup && it->group == group && it->key == key)
            return it->text.substr(it->valueBegin, it->valueEnd - it->valueBegin);
    }
    return std::nullopt;
}

std::string SettingsFile::newline() const
{
    for (const Line& line : m_lines) {
        if (!line.ending.empty())
            return line.ending;
    }
    return "\n";
}

void SettingsFile::insertLine(std::size_t at, Line line)
{
    // The line before may be the file's last one and lack an ending; it needs one now. A line
    // whose text ends in a CR gets a CRLF whatever the file uses: a bare LF after that CR
    // would read back as a CRLF ending and take the CR out of the line's text.
    if (at > 0 && m_lines[at - 1].ending.empty()) {
        const std::string& text = m_lines[at - 1].text;
        m_lines[at - 1].ending = !text.empty() && text.back() == '\r' ? "\r\n" : newline();
    }
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), std::move(line));
}

void SettingsFile::setValue(std::string_view group, std::string_view key, std::string_view value)
{
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        if (it->kind == Kind::Key && it->inGroup && it->group == group && it->key == key) {
            it->text.replace(it->valueBegin, it->valueEnd - it->valueBegin, value);
            it->valueEnd = it->valueBegin + value.size();
            return;
        }
    }

    Line keyLine;
    keyLine.kind = Kind::Key;
    keyLine.inGroup = true;
    keyLine.group = std::string(group);
    keyLine.key = std::string(key);
    keyLine.text = keyLine.key + " = ";
    keyLine.valueBegin = keyLine.text.size();
    keyLine.text += value;
    keyLine.valueEnd = keyLine.text.size();
    keyLine.ending = newline();

    // After the last key of the group's last section, so that comments and blank lines that
    // lead into the next section stay with it; right after the group line if it has no keys.
    std::size_t insertAt = 0;
    bool found = false;
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].kind == Kind::Group && m_lines[i].group == group) {
            insertAt = i + 1;
            for (std::size_t j = i + 1; j < m_lines.size() && m_lines[j].kind != Kind::Group; ++j) {
                if (m_lines[j].kind == Kind::Key)
                    insertAt = j + 1;
            }
            found = true;
            break;
        }
    }
    if (found) {
        insertLine(insertAt, std::move(keyLine));
        return;
    }

    // A new group at the end, set off by a blank line from what comes before.
    if (!m_lines.empty() && m_lines.back().kind != Kind::Blank) {
        Line blank;
        blank.kind = Kind::Blank;
        blank.ending = newline();
        insertLine(m_lines.size(), std::move(blank));
    }
    Line groupLine;
    groupLine.kind = Kind::Group;
    groupLine.group = std::string(group);
    groupLine.text = "[" + groupLine.group + "]";
    groupLine.ending = newline();
    insertLine(m_lines.size(), std::move(groupLine));
    insertLine(m_lines.size(), std::move(keyLine));
}

// ---- Value forms -----------------------------------------------------------------------------

bool SettingsFile::isStorableGroup(std::string_view group)
{
    return !hasLineBreakOrNul(group) && !hasBlankEnds(group);
}

bool SettingsFile::isStorableKey(std::string_view key)
{
    return !key.empty() && !hasLineBreakOrNul(key) && !hasBlankEnds(key)
        && key.find('=') == std::string_view::npos
        && key.front() != '[' && key.front() != '#' && key.front() != ';'
        && key.substr(0, utf8Bom.size()) != utf8Bom;
}

bool SettingsFile::isStorableValue(std::string_view value)
{
    return !hasLineBreakOrNul(value) && !hasBlankEnds(value);
}

bool SettingsFile::parseBool(std::string_view text, bool& out)
{
    const std::string_view t = trimmed(text);
    for (const BoolSpelling& s : boolSpellings) {
        if (equalsIgnoringCase(t, s.on)) {
            out = true;
            return true;
        }
        if (equalsIgnoringCase(t, s.off)) {
            out = false;
            return true;
        }
    }
    return false;
}

bool SettingsFile::parseInt(std::string_view text, int& out)
{
    std::string_view t = trimmed(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return false;
    // Accumulated as a magnitude in 64 bits and checked per digit, so that "99999999999999999999"
    // is out of range rather than wrapped; INT_MIN's magnitude is one more than INT_MAX.
    const std::int64_t limit = negative ? -std::int64_t(INT_MIN) : std::int64_t(INT_MAX);
    std::int64_t magnitude = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    out = int(negative ? -magnitude : magnitude);
    return true;
}

std::string SettingsFile::spellBool(bool value, const std::optional<std::string>& oldText)
{
    if (oldText) {
        const std::string_view old = trimmed(*oldText);
        for (const BoolSpelling& s : boolSpellings) {
            if (equalsIgnoringCase(old, s.on) || equalsIgnoringCase(old, s.off))
                return std::string(value ? s.on : s.off);
        }
    }
    return value ? "true" : "false";
}

// ---- Files -----------------------------------------------------------------------------------

SettingsFile::ReadStatus SettingsFile::readBytes(const std::string& path, std::string* out, struct ::stat* statOut,
                                                 std::string* error)
{
    out->clear();
    if (path.find('\0') != std::string::npos) {
        setError(error, path.c_str(), "file name holds a NUL character");
        return ReadStatus::Unreadable;
    }

    // Non-blocking, so that a FIFO put where the file should be cannot hang the caller; it
    // is then turned away as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadStatus::Missing;
        setError(error, path, "cannot open", errno);
        return ReadStatus::Unreadable;
    }

    // Taken before the bytes are read: a change made while they are read then shows as a
    // change at the next check, never as the state of what was read.
    struct stat& st = *statOut;
    if (::fstat(fd, &st) != 0) {
        st = {};
        setError(error, path, "cannot read", errno);
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, path, "not a regular file");
        ::close(fd);
        return ReadStatus::Unreadable;
    }

    // The size from fstat may be stale or a lie (a file growing meanwhile); the bound is
    // kept on the bytes actually read.
    std::string bytes;
    char chunk[16 * 1024];
    for (;;) {
        // Once the whole size that fstat() gave is in, the end is taken as found, without one
        // more read() only to be told so. Bytes added meanwhile change the size and the times
        // from what was recorded above, so the next check reads the file again. A size of 0
        // proves nothing (some kernel files say 0 and have content) and is read to the end.
        if (st.st_size > 0 && bytes.size() == std::size_t(st.st_size))
            break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, path, "cannot read", errno);
            ::close(fd);
            return ReadStatus::Unreadable;
        }
        if (n == 0)
            break;
        if (bytes.size() + std::size_t(n) > maxFileSize) {
            setError(error, path, "larger than 1 MiB, not a settings file");
            ::close(fd);
            return ReadStatus::TooLarge;
        }
        bytes.append(chunk, std::size_t(n));
    }
    ::close(fd);
    *out = std::move(bytes);
    return ReadStatus::Read;
}

SettingsFile::LoadStatus SettingsFile::load(const std::string& path, std::string* error)
{
    m_lines.clear();
    m_existed = false;
    m_mode = newFileMode;
    m_disk = DiskState {};

    std::string bytes;
    struct stat st {};
    const ReadStatus read = readBytes(path, &bytes, &st, error);
    if (st.st_mode != 0)
        m_disk = diskStateOf(st);
    if (read == ReadStatus::Missing) {
        m_disk.found = Found::Nothing;
        return LoadStatus::Missing;
    }
    if (read != ReadStatus::Read)
        return LoadStatus::Unreadable;

    parse(bytes);
    m_existed = true;
    m_mode = unsigned(st.st_mode) & 07777u;
    return LoadStatus::Loaded;
}

SettingsFile::DiskState SettingsFile::diskStateOf(const struct ::stat& st)
{
    DiskState state;
    state.found = Found::File;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.mtimeSeconds = st.st_mtim.tv_sec;
    state.mtimeNanoseconds = st.st_mtim.tv_nsec;
    state.ctimeSeconds = st.st_ctim.tv_sec;
    state.ctimeNanoseconds = st.st_ctim.tv_nsec;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto nanoseconds = [](const timespec& t) { return (long long)t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    const long long latest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    state.recent = nanoseconds(now) - latest < recentNanoseconds(st);
    return state;
}

bool SettingsFile::changedOnDisk(const std::string& path, Probe* probe) const
{
    if (m_disk.found == Found::Unknown || m_disk.recent)
        return true;
    Probe own;
    Probe& now = probe ? *probe : own;
    if (!now.taken) {
        now.taken = true;
        now.error = ::stat(path.c_str(), &now.status) == 0 ? 0 : errno;
    }
    if (now.error != 0)
        return !(now.error == ENOENT && m_disk.found == Found::Nothing);
    if (m_disk.found == Found::Nothing)
        return true;
    const struct stat& st = now.status;
    return (unsigned long long)st.st_dev != m_disk.device || (unsigned long long)st.st_ino != m_disk.inode
        || (long long)st.st_size != m_disk.size
        || (long long)st.st_mtim.tv_sec != m_disk.mtimeSeconds || st.st_mtim.tv_nsec != m_disk.mtimeNanoseconds
        || (long long)st.st_ctim.tv_sec != m_disk.ctimeSeconds || st.st_ctim.tv_nsec != m_disk.ctimeNanoseconds;
}

std::size_t SettingsFile::footprint() const
{
    std::size_t bytes = m_lines.capacity() * sizeof(Line);
    for (const Line& line : m_lines)
        bytes += line.text.capacity() + line.group.capacity() + line.key.capacity();
    return bytes;
}

// ---- Saving ----------------------------------------------------------------------------------

SettingsFile::SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SettingsFile::SaveLock::acquire(const std::string& path, std::string* error)
{
    assert(m_fd < 0 && "a save lock is taken once");
    m_path = path;
    if (path.find('\0') != std::string::npos) {
        setError(error, path.c_str(), "file name holds a NUL character");
        return false;
    }

    m_target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) {
            setError(error, path, "cannot follow the symbolic link", errno);
            return false;
        }
        m_target = resolved;
        std::free(resolved);
    }

    m_name = lastComponent(m_target);
    m_prefix = m_target.substr(0, m_target.size() - m_name.size());
    if (m_name.empty() || m_name == "." || m_name == "..") {
        setError(error, path, "not a file name");
        return false;
    }

    // Opened for writing where allowed, since where flock() is emulated with record locks
    // (NFS) an exclusive lock needs a writable descriptor; read-only otherwise, which is all
    // flock() needs on a local file system, so that a lock file made by another user serves.
    // O_NOFOLLOW: a symbolic link put at the lock's name must not make the save create or
    // lock some other file.
    const std::string lockPath = m_prefix + "." + m_name + ".lock";
    const int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    // A lock file replaced between the open and the lock (by hand: nothing here removes it)
    // is a different file from the one the next writer locks; the lock counts only on the
    // file that still has the name, so that case takes another turn.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(lockPath.c_str(), O_RDWR | flags, 0644);
        if (fd < 0 && errno == EACCES)
            fd = ::open(lockPath.c_str(), O_RDONLY | flags, 0644);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            setError(error, path, "cannot create the lock file " + lockPath, errno);
            return false;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            setError(error, path, "cannot lock " + lockPath, errno);
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    setError(error, path, "cannot lock " + lockPath + ": it keeps being replaced");
    return false;
}

// The atomic replace behind SETUP_SET_Manager::flush(); the concept is described there. The
// ground floor's DurableFile does the replace: a temporary "<name>.partial-INODE" beside the
// file, locked while it lives, written, fsync'ed before the rename (or a crash soon after could
// leave the new name on blocks never written) and the directory fsync'ed after it (or the
// rename itself could be lost). A save killed before its rename leaves that temporary, which
// nothing reads and the next writer of the name removes; a file of the user's that merely
// looks like one stays. A symbolic link at the path is followed, so that the link stays and
// its target is replaced.
bool SettingsFile::save(const std::string& path, std::string* error) const
{
    SaveLock lock;
    if (!lock.acquire(path, error))
        return false;
    return save(lock, error);
}

bool SettingsFile::save(const SaveLock& lock, std::string* error) const
{
    if (error)
        error->clear();
    const std::string& path = lock.path();
    const std::string& target = lock.target();
    const std::string& prefix = lock.prefix();
    const std::string directory = prefix.empty() ? std::string(".") : prefix;

    const std::string bytes = toBytes();
    if (bytes.size() > maxFileSize) {
        setError(error, path, "would grow beyond 1 MiB, not written");
        return false;
    }

    // Made readable by this user alone, since a file kept private must not be readable by
    // others while its copy is written; its mode is set exactly before the rename (the umask
    // narrows what open() makes, and neither a kept mode nor a new file's may be narrowed).
    // The temporary is made without following links and close-on-exec (the plug-in starts
    // shell commands, which must not inherit it).
    DurableFile file;
    if (!file.open(target, 0600)) {
        setError(error, path, "cannot create a temporary file in " + directory, errno);
        return false;
    }
    auto fail = [&](const char* what, int err) {
        setError(error, path, what, err);
        file.discard();
        return false;
    };
    if (!file.write(bytes.data(), bytes.size()))
        return fail("cannot write", errno);
    if (::fchmod(file.fd(), m_existed ? m_mode : newFileMode) != 0)
        return fail("cannot set the file mode", errno);
    if (!file.commit()) {
        const int err = errno;
        if (file.failedStep() == DurableFile::Step::Flush)
            return fail("cannot flush to disk", err);
        if (file.failedStep() == DurableFile::Step::Rename)
            return fail("cannot replace the file", err);
        return fail("cannot write", err);
    }

    // The new file is in place now, so the save is done: a directory not flushed after the
    // rename only means the rename may not survive a crash, a warning, not a failed save (the
    // caller would otherwise keep as pending what the file already holds).
    if (file.unflushedDirectory() == DurableFile::Step::OpenDirectory)
        setError(error, path, "saved, but cannot open its directory to flush it", file.directoryErrno());
    else if (file.unflushedDirectory() == DurableFile::Step::FlushDirectory)
        setError(error, path, "saved, but cannot flush its directory to disk", file.directoryErrno());
    return true;
}
