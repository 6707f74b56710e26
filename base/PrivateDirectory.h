#ifndef NUBESKO_BASE_PRIVATEDIRECTORY_H
#define NUBESKO_BASE_PRIVATEDIRECTORY_H

#include <string>
#include <vector>

// A directory of this user's alone at a fixed name in a place that others may write to (/tmp,
// a runtime directory), made as runtime directories are: mkdir with mode 0700 (set outright,
// whatever the umask), then checked on its open descriptor for type, owner and mode. Whatever
// someone else put at the name first (a symbolic link, a file, a FIFO, their directory, or a
// directory of ours that is open to others) is neither used nor changed: the directory is then
// one of ours beside it, "NAME.XXXXXX", the first by name of those already there or else a
// fresh one from mkdtemp, so that the runs of one user still meet in one place. Another user
// cannot make a directory that belongs to us, and in a sticky /tmp cannot move ours away.
//
// A mkdir that fails for any reason but "exists" (no such parent, no permission, a read-only
// or full file system) is a failure naming that cause: a directory beside the name would fail
// the same way, or would be one the name was never refused for.
class PrivateDirectory
{
public:
    PrivateDirectory() = default;
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // False, with `error`, when neither the name nor a directory beside it can be had.
    bool open(const std::string& preferred, std::string* error);

    // The directory's descriptor (O_PATH, for the *at() calls), its path, and why the
    // preferred name was passed over (empty when it is the one in use).
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    const std::string& refusal() const { return m_refusal; }

    // `path` opened as a directory of ours that nobody else may enter: its descriptor
    // (O_PATH | O_CLOEXEC), or -1 with `why` ("… is a symbolic link", "… belongs to uid N", …).
    // Others::MayEnter lets others read and enter it, but still not write to it: a directory
    // the user named (a home), whose mode is theirs to choose short of letting others in.
    enum class Others { Barred, MayEnter };
    static int openPrivate(const std::string& path, std::string* why, Others others = Others::Barred);
    // Whether openPrivate() would take `path`; `why` (when given) says why not.
    static bool isPrivate(const std::string& path, std::string* why);
    // The directories of ours beside `preferred` ("PREFERRED.XXXXXX"), first by name first.
    static std::vector<std::string> directoriesBeside(const std::string& preferred);

private:
    int m_fd { -1 };
    std::string m_path;
    std::string m_refusal;
};

#endif
