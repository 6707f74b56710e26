#ifndef NUBESKO_EMU_OUTPUTFILE_H
#define NUBESKO_EMU_OUTPUTFILE_H

#include <string>

// A file the emulator writes by name (a screenshot, a recording), made whole before it takes
// the name: written into a temporary beside it, "NAME.partial-XXXXXX", which replaces the
// old file by rename() only once every byte is on the disk. A failure, a full disk or a kill
// leaves the old file as it was. A temporary is held by a lock while its writer lives, so the
// next file of that name removes the ones that writers which died left behind (a concurrent
// writer's is left alone: both files arrive whole, the later wins).
//
// What stands at the name must be a regular file or a symbolic link (which the new file
// replaces, rather than writing through it); a FIFO, a device or a directory is refused
// without being opened. The temporary is made with O_EXCL and without following links, so
// nothing planted in a shared directory is written through, and gets the umask's mode as a
// file made by open() would. Errors name the file and the cause ("no space left on the
// device", strerror() for the rest).
class OutputFile
{
public:
    OutputFile() = default;
    // Without commit(), the temporary goes and the old file stays.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& temporaryPath() const { return m_temporary; }

    // Every byte, or false with `error` (and the file is then failed: commit() refuses it).
    bool write(const void* data, size_t size, std::string* error);
    // For a writer that reports a failure through its own channel: the errno of the failed
    // write, which commit() then reports.
    void setFailed(int error) { m_failedErrno = error; }
    // The errno of the first write that failed, 0 while none has.
    int failedErrno() const { return m_failedErrno; }
    // Flushes to the disk and renames onto the name; false with `error` when anything failed,
    // the old file then untouched.
    bool commit(std::string* error);
    void discard();

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd { -1 };
    int m_failedErrno { 0 };
};

#endif
