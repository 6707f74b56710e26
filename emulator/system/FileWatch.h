#ifndef NUBESKO_EMU_FILEWATCH_H
#define NUBESKO_EMU_FILEWATCH_H

#include <string>

// Tells when something may have happened to a file: an inotify watch on its directory (the
// file may not exist yet, and a download may write it under another name and rename it), and
// one on the directory's parent for the directory itself, so that a directory made, removed
// or replaced after the watch began is seen by its event too and watched again. No change is
// missed for want of a look, so a waiter needs no periodic recheck.
//
// descriptor() becomes readable on any change there; drain() empties it again and says
// whether the file itself was finished meanwhile: a writer closed it, or another file was
// renamed onto its name. Where inotify is not to be had (neither the directory nor its parent
// is there, the user's watch limit reached), descriptor() is -1 and the caller looks at the
// file at intervals instead.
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
    void watchDirectory();

    int m_fd { -1 };
    int m_directoryWatch { -1 };
    int m_parentWatch { -1 };
    std::string m_directory;
    std::string m_directoryName;   // the directory's name within its parent; empty: not watched
    std::string m_name;            // the file's name within the watched directory
};

#endif
