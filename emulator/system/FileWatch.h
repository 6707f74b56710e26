#ifndef NUBESKO_EMU_FILEWATCH_H
#define NUBESKO_EMU_FILEWATCH_H

#include <string>

// Tells when something may have happened to a file: an inotify watch on its directory (the
// file may not exist yet, and a download may write it under another name and rename it).
// descriptor() becomes readable on any change in the directory; drain() empties it again and
// says whether the file itself was finished meanwhile: a writer closed it, or another file was
// renamed onto its name. Where inotify is not to be had (no such directory yet, the user's
// watch limit reached), descriptor() is -1 and the caller looks at the file at intervals
// instead.
class FileWatch
{
public:
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    int descriptor() const { return m_fd; }
    enum class Finished { No, Yes };
    Finished drain();

private:
    int m_fd { -1 };
    std::string m_name;   // the file's name within the watched directory
};

#endif
