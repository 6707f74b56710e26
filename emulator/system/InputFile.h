#ifndef NUBESKO_EMU_INPUTFILE_H
#define NUBESKO_EMU_INPUTFILE_H

#include <string>

// A file the emulator opens by name, for reading: a library, a skin, a language file, a
// script, a picture, a file a script expects. Opened without waiting (a FIFO with no writer
// would hold open() for ever, and one with a writer the read), then refused unless fstat()
// calls it a regular file; its size is taken from fstat() and a read stops at the limit plus
// one byte, so that neither a device (/dev/zero has no size) nor a file that grows under the
// reader can make it read without end.
//
// Errors name the file and the cause in the words a user can act on: "PATH does not exist",
// "PATH is a directory", "PATH is a FIFO, not a regular file", "PATH is larger than 64 KiB",
// or strerror() for the rest.
class InputFile
{
public:
    static constexpr size_t kNoLimit = size_t(-1);

    // Whether a symbolic link at the name is followed: yes for a name the user gave (their
    // link is theirs), no for a fixed name in a place that others may write to.
    enum class Links { Follow, Refuse };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path, size_t limit, std::string* error, Links links = Links::Follow);
    // The whole file (at most the limit); false, with `error`, on a read error or a file that
    // grew past the limit since it was opened.
    bool readAll(std::string* bytes, std::string* error);
    void close();

    int fd() const { return m_fd; }
    long long size() const { return m_size; }

private:
    std::string m_path;
    size_t m_limit { kNoLimit };
    long long m_size { 0 };
    int m_fd { -1 };
};

// InputFile's open and readAll in one.
bool readRegularFile(const std::string& path, size_t limit, std::string* bytes, std::string* error);
// Only the checks (a regular file, within the limit), for a file that another part (the
// platform's picture loader, dlopen) reads by name itself.
bool checkRegularFile(const std::string& path, size_t limit, std::string* error);

// A failed write or open in words: "no space left on the device" for ENOSPC and EDQUOT,
// strerror() for the rest.
std::string describeWriteError(int error);
// A size limit in words: "64 KiB", "16 MiB", "1000 bytes".
std::string describeSize(size_t bytes);

#endif
