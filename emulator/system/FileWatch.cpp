#include "system/FileWatch.h"

#include <FilePaths.h>
#include <PathParts.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>

namespace {

// Everything that can change what is at the file's name, or finish it.
constexpr uint32_t kDirectoryEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// What can put another directory at the directory's name, or take it away.
constexpr uint32_t kParentEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

} // namespace

FileWatch::FileWatch(const std::string& path)
{
    m_name = lastComponent(path);
    m_directory = directoryOf(path);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    // The working directory and the root have no parent entry worth watching: neither is
    // replaced under a running program by the usual tools.
    const std::string name = lastComponent(m_directory);
    if (!name.empty() && name != "." && name != "..") {
        m_parentWatch = inotify_add_watch(m_fd, directoryOf(m_directory).c_str(), kParentEvents | IN_ONLYDIR);
        if (m_parentWatch >= 0)
            m_directoryName = name;
    }
    watchDirectory();
    if (m_directoryWatch < 0 && m_parentWatch < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

FileWatch::~FileWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

void FileWatch::watchDirectory()
{
    // The same directory gives back the watch it has; another one a new watch.
    m_directoryWatch = inotify_add_watch(m_fd, m_directory.c_str(), kDirectoryEvents | IN_ONLYDIR);
}

FileWatch::Finished FileWatch::drain()
{
    if (m_fd < 0)
        return Finished::No;
    Finished finished = Finished::No;
    bool directoryChanged = false;
    // inotify hands out whole events only, so a buffer that takes the largest one (a name of
    // NAME_MAX bytes) never splits one.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    ssize_t length;
    while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->wd == m_parentWatch) {
                if (event->len > 0 && m_directoryName == event->name)
                    directoryChanged = true;
                continue;
            }
            if (event->wd != m_directoryWatch)
                continue;   // a directory watched before it was replaced
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                directoryChanged = true;
            else if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && event->len > 0 && m_name == event->name)
                finished = Finished::Yes;
        }
    }
    if (directoryChanged) {
        // A directory moved away keeps its watch, which would go on reporting another place.
        if (m_directoryWatch >= 0)
            inotify_rm_watch(m_fd, m_directoryWatch);
        watchDirectory();
    }
    return finished;
}
