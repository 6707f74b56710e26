#ifndef NUBESKO_EMU_OUTPUTFILE_H
#define NUBESKO_EMU_OUTPUTFILE_H

#include <DurableFile.h>

#include <string>

// A file the emulator writes by a name the user gave (a screenshot, a recording): the ground
// floor's DurableFile (a temporary beside it, "NAME.partial-INODE", flushed and renamed onto
// the name only once whole; a failure, a full disk or a kill leaves the old file as it was; the
// next writer of the name removes what a killed one left, and nothing else), with the checks
// and the words a user needs.
//
// What stands at the name must be a regular file or a symbolic link (which the new file
// replaces, rather than writing through it); a FIFO, a device or a directory is refused
// without being opened. Errors name the file and the cause ("no space left on the device",
// strerror() for the rest).
class OutputFile
{
public:
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return m_file.isOpen(); }
    int fd() const { return m_file.fd(); }
    const std::string& temporaryPath() const { return m_file.temporaryPath(); }

    // Every byte, or false with `error` (and the file is then failed: commit() refuses it).
    bool write(const void* data, size_t size, std::string* error);
    // For a writer that reports a failure through its own channel: the errno of the failed
    // write, which commit() then reports.
    void setFailed(int error) { m_file.setFailed(error); }
    // The errno of the first write that failed, 0 while none has.
    int failedErrno() const { return m_file.failedErrno(); }
    // Flushes to the disk and renames onto the name; false with `error` when anything failed,
    // the old file then untouched.
    bool commit(std::string* error);
    // Without commit(), the temporary goes and the old file stays (also on destruction).
    void discard() { m_file.discard(); }

private:
    std::string m_path;
    DurableFile m_file;
};

#endif
