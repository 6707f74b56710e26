#ifndef NUBESKO_SANDBOX_USERDIRECTORY_H
#define NUBESKO_SANDBOX_USERDIRECTORY_H

#include <string>

// A directory of this user's alone at a fixed name in a place that others may write to
// (/tmp), made as runtime directories are: mkdir with mode 0700 (set outright, whatever the
// umask), then checked on its open descriptor for type, owner and mode. Whatever someone else
// put at the name first (a symbolic link, a file, a FIFO, their directory, or a directory of
// ours that is open to others) is neither used nor changed: the directory is then one of ours
// beside it, "NAME.XXXXXX", the first by name of those already there or else a fresh one from
// mkdtemp, so that the runs of one user still meet in one place. Another user cannot make a
// directory that belongs to us, and in a sticky /tmp cannot move ours away.
class UserDirectory
{
public:
    UserDirectory() = default;
    ~UserDirectory();
    UserDirectory(const UserDirectory&) = delete;
    UserDirectory& operator=(const UserDirectory&) = delete;

    // False, with `error`, only when not even a fresh directory can be made.
    bool open(const std::string& preferred, std::string* error);

    // The directory's descriptor (for the *at() calls), its path, and why the preferred name
    // was passed over (empty when it is the one in use).
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    const std::string& refusal() const { return m_refusal; }

    // `path` opened as a directory of ours that nobody else may enter: its descriptor
    // (O_CLOEXEC), or -1 with `why` ("… is a symbolic link", "… belongs to uid N", …).
    static int openPrivate(const std::string& path, std::string* why);

private:
    int m_fd { -1 };
    std::string m_path;
    std::string m_refusal;
};

#endif
