#include "framework/HomeDirectory.h"

#include <PrivateDirectory.h>

#include <errno.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// mkdir -p: every missing component, mode 0700 for what is made here (the home holds the
// user's configuration), set outright: mkdir's mode is narrowed by the umask, and under 0277
// or 0777 the home would be a directory its owner cannot enter. What was there is left as it
// is. From the `checkedFrom`th character on (the home and what is inside it), each component,
// found or made, must be a directory of ours that nobody else may write to, checked on its
// open descriptor: another user's home runs their configuration's commands as us, and a
// directory they may write to lets them put one there. `*refused` tells such a refusal from a
// failure to make.
bool makePath(const std::string& path, size_t checkedFrom, std::string* failed, bool* refused)
{
    *refused = false;
    std::string partial;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        at = slash + 1;
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) == 0) {
            if (chmod(partial.c_str(), 0700) != 0) {
                *failed = partial + ": " + strerror(errno);
                return false;
            }
        } else if (errno != EEXIST) {
            *failed = partial + ": " + strerror(errno);
            return false;
        }
        if (partial.size() >= checkedFrom) {
            std::string why;
            const int fd = PrivateDirectory::openPrivate(partial, &why, PrivateDirectory::Others::MayEnter);
            if (fd < 0) {
                *failed = why;
                *refused = true;
                return false;
            }
            close(fd);
            continue;
        }
        struct stat info;
        if (stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            *failed = partial + ": not a directory";
            return false;
        }
    }
    return true;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

} // namespace

HomeDirectory::~HomeDirectory()
{
    // Depth first and without following links: a link the plug-in's commands left in the home
    // must not lead the removal out of it.
    if (m_remove && !m_path.empty())
        nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool HomeDirectory::prepare(const std::string& path, Keep keep)
{
    if (path.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/nubesko-home-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            m_error = "cannot make a temporary home " + pattern + ": " + strerror(errno);
            return false;
        }
        m_path = buffer.data();
        // mkdtemp's 0700 goes through the umask too.
        chmod(m_path.c_str(), 0700);
        m_temporary = true;
        m_remove = keep == Keep::No;
    } else {
        m_path = absolute(path);
        while (m_path.size() > 1 && m_path.back() == '/')
            m_path.pop_back();
    }
    return makeInside(setupDirectory()) && makeInside(localPath() + "plugins");
}

bool HomeDirectory::makeInside(const std::string& path)
{
    std::string failed;
    bool refused = false;
    if (makePath(path, m_path.size(), &failed, &refused))
        return true;
    if (refused)
        m_error = "home: " + failed + "; refused (a home must be a directory of the user's own that nobody else may "
            "write to, and so must every directory in it)";
    else
        m_error = "cannot make the home directory " + failed;
    return false;
}

bool HomeDirectory::makeDataDirectory(const std::string& pluginName)
{
    m_pluginName = pluginName;
    return makeInside(dataDirectory());
}

void HomeDirectory::exportEnvironment() const
{
    setenv("EZX_APP_WRITE_PATH", m_path.c_str(), 1);
    // The plug-in appends "plugins" directly, so the value keeps its trailing slash.
    setenv("EZX_LOCAL_PATH", localPath().c_str(), 1);
}
