#include "system/FileWatch.h"

#include <FilePaths.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>

FileWatch::FileWatch(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
    if (inotify_add_watch(m_fd, directoryOf(path).c_str(), events) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

FileWatch::~FileWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

FileWatch::Finished FileWatch::drain()
{
    if (m_fd < 0)
        return Finished::No;
    Finished finished = Finished::No;
    // inotify hands out whole events only, so a buffer that takes the largest one (a name of
    // NAME_MAX bytes) never splits one.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    ssize_t length;
    while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && event->len > 0 && m_name == event->name)
                finished = Finished::Yes;
        }
    }
    return finished;
}
