#include "framework/HomeDirectory.h"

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
// is.
bool makePath(const std::string& path, std::string* failed)
{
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
    std::string failed;
    if (!makePath(setupDirectory(), &failed) || !makePath(localPath() + "plugins", &failed)) {
        m_error = "cannot make the home directory " + failed;
        return false;
    }
    return true;
}

bool HomeDirectory::makeDataDirectory(const std::string& pluginName)
{
    m_pluginName = pluginName;
    std::string failed;
    if (!makePath(dataDirectory(), &failed)) {
        m_error = "cannot make the home directory " + failed;
        return false;
    }
    return true;
}

void HomeDirectory::exportEnvironment() const
{
    setenv("EZX_APP_WRITE_PATH", m_path.c_str(), 1);
    // The plug-in appends "plugins" directly, so the value keeps its trailing slash.
    setenv("EZX_LOCAL_PATH", localPath().c_str(), 1);
}
