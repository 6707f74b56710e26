#ifndef NUBESKO_BASE_DURABLEFILE_H
#define NUBESKO_BASE_DURABLEFILE_H

#include <string>

#include <sys/types.h>

// A file replaced whole or not at all. The new content goes into a temporary beside the name,
// which takes the name by rename() only once every byte is written and flushed to the disk
// (write, fsync, rename: without the fsync a crash soon after could leave the name on blocks
// never written), and the directory is flushed after the rename (without that the rename
// itself could be lost). A failure, a full disk or a kill leaves the old file as it was.
//
// The temporary is "NAME.partial-INODE", INODE being its own inode number in decimal, and is
// locked (flock) from before it has a name until it takes the name or goes: where the system
// can make an unnamed file (O_TMPFILE) it is locked first and then linked under that name;
// elsewhere it is made under a random name the sweep never takes, locked, then renamed. That is
// what removeStaleTemporaries() relies on to take only what a writer of ours left when it died:
// a file of the exact pattern whose name is its own inode, ours, regular and not locked. A file
// of someone else's, or one of the user's that merely looks like a temporary, stays.
//
// Nothing at the name is opened or followed (a symbolic link there is replaced, not written
// through); the temporary is made exclusively and without following links, with `mode` as
// narrowed by the umask, as open() would. Failures are errno values, left for the caller to
// put into words.
class DurableFile
{
public:
    DurableFile() = default;
    // Without commit(), the temporary goes and the old file stays.
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Sweeps the name's stale temporaries, then makes a fresh one; false with errno set.
    bool open(const std::string& path, mode_t mode = 0666);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    const std::string& temporaryPath() const { return m_temporary; }

    // Every byte, or false (and the file is then failed: commit() refuses it, with this errno).
    bool write(const void* data, size_t size);
    // For a writer that writes through fd() itself and meets a failure there.
    void setFailed(int error)
    {
        m_failedErrno = error;
        m_failedStep = Step::Write;
    }
    // The errno of the first failure, 0 while none.
    int failedErrno() const { return m_failedErrno; }

    enum class Step { None, Write, Flush, Rename, OpenDirectory, FlushDirectory };
    // What failed: Write, Flush or Rename for a commit() that returned false (or a write that
    // did); None while nothing has.
    Step failedStep() const { return m_failedStep; }

    // fsync, rename onto the name, close, fsync of the directory; false with errno set when
    // the data did not take the name, the temporary then gone and the old file untouched.
    // Once the rename is done the new file is in place, so a directory that cannot be flushed
    // after it is no failure: unflushedDirectory() says so, for a caller that warns.
    bool commit();
    void discard();

    // After a commit() that returned true: None when the directory was flushed (or its file
    // system cannot flush one, EINVAL), else OpenDirectory or FlushDirectory with
    // directoryErrno(): the new file may then not survive a crash.
    Step unflushedDirectory() const { return m_directoryStep; }
    int directoryErrno() const { return m_directoryErrno; }

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd { -1 };
    int m_failedErrno { 0 };
    Step m_failedStep { Step::None };
    Step m_directoryStep { Step::None };
    int m_directoryErrno { 0 };
};

// The temporaries of `path` that writers which died left behind (see DurableFile); a live
// writer's, and anything not made by a writer, stay.
void removeStaleTemporaries(const std::string& path);

#endif
