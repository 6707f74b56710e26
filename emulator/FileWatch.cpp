/*
 * Watches the directory that holds a path, so a file created later or replaced is noticed too; the
 * non-blocking descriptor lets drain() empty the queue and return.
 */
#include "FileWatch.h"

#include "PathName.h"

#include <sys/inotify.h>
#include <unistd.h>

FileWatch::FileWatch(const std::string& path)
{
    const std::string directory = directoryOf(path);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
    // Without a watch the descriptor has no use, so -1 stands for both failures.
    if (inotify_add_watch(m_fd, directory.c_str(), events) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

FileWatch::~FileWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

void FileWatch::drain()
{
    if (m_fd < 0)
        return;
    // Only that something happened matters; the caller looks at the file itself.
    char buffer[4096];
    while (read(m_fd, buffer, sizeof buffer) > 0) {
    }
}
