#include "window/DesktopShare.h"

#include "framework/DescriptorWatch.h"
#include "system/InstanceNote.h"

#include <Integers.h>
#include <PathParts.h>
#include <qcopclient_p.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// A note or a fresh socket's directory put in place or taken away; nothing else there says
// that a window came or went.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int processDescriptor(int pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The directory of the emulators' sockets, from this one's: "DIR/qcop" at the default place,
// "DIR/qcop-XXXXXX/socket" beside it.
std::string socketsDirectory(const std::string& socket)
{
    const std::string directory = directoryOf(socket);
    if (lastComponent(socket) == "socket" && lastComponent(directory).compare(0, 5, "qcop-") == 0)
        return directoryOf(directory);
    return directory;
}

} // namespace

DesktopShare::DesktopShare(const std::string& ownSocket, const std::string& display, std::function<void(int, int)> changed)
    : m_ownSocket(ownSocket)
    , m_display(display)
    , m_directory(socketsDirectory(ownSocket))
    , m_changed(std::move(changed))
{
    if (m_ownSocket.empty())
        return;
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_directoryWatch.reset(new DescriptorWatch(m_inotify, [this] {
            alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
            while (read(m_inotify, buffer, sizeof buffer) > 0) {
            }
            update();
        }));
    }
    // The first share is the constructor's, told by column() and columns().
    std::function<void(int, int)> tell = std::move(m_changed);
    update();
    m_changed = std::move(tell);
}

DesktopShare::~DesktopShare()
{
    m_directoryWatch.reset();
    for (auto& process : m_processes) {
        process.second.watch.reset();
        close(process.second.fd);
    }
    if (m_inotify >= 0)
        close(m_inotify);
}

void DesktopShare::watchDirectories()
{
    if (m_inotify < 0)
        return;
    // A directory watched already keeps its watch; one that went took its watch with it.
    inotify_add_watch(m_inotify, m_directory.c_str(), kEvents);
    if (DIR* listing = opendir(m_directory.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (strncmp(entry->d_name, "qcop-", 5) == 0)
                inotify_add_watch(m_inotify, (m_directory + "/" + entry->d_name).c_str(), kEvents);
        }
        closedir(listing);
    }
}

void DesktopShare::watchProcesses(const std::vector<int>& pids)
{
    for (auto at = m_processes.begin(); at != m_processes.end();) {
        if (std::find(pids.begin(), pids.end(), at->first) == pids.end()) {
            at->second.watch.reset();
            close(at->second.fd);
            at = m_processes.erase(at);
        } else {
            ++at;
        }
    }
    for (int pid : pids) {
        if (m_processes.count(pid))
            continue;
        const int fd = processDescriptor(pid);
        if (fd < 0)
            continue;
        Process& process = m_processes[pid];
        process.fd = fd;
        process.watch.reset(new DescriptorWatch(fd, [this, pid] {
            // Read once: it stays readable, and the process is gone from the next update.
            m_processes[pid].watch->setEnabled(false);
            update();
        }));
    }
}

void DesktopShare::update()
{
    watchDirectories();
    struct Window
    {
        timespec started;
        std::string socket;
        int pid;
        bool own;
    };
    std::vector<Window> windows;
    bool ownListed = false;
    for (const QCString& live : QCopClient::liveSockets()) {
        const std::string socket = live.data();
        const std::vector<std::string> note = InstanceNote::read(socket);
        const std::optional<long long> pid = parseInteger(InstanceNote::field(note, "pid"), 1, INT_MAX);
        // Known by its socket, or by its process where the socket's path is spelt otherwise.
        const bool own = socket == m_ownSocket || (pid && *pid == getpid());
        if (!own
            && (InstanceNote::field(note, "front end") != "window" || InstanceNote::field(note, "display") != m_display))
            continue;
        struct stat info;
        if (stat(InstanceNote::pathOf(socket).c_str(), &info) != 0)
            info.st_mtim = timespec { 0, 0 };
        windows.push_back(Window { info.st_mtim, socket, pid ? int(*pid) : 0, own });
        ownListed = ownListed || own;
    }
    // This one's own socket not answering (it is being taken down): it keeps to the right.
    if (!ownListed)
        windows.push_back(
            Window { timespec { std::numeric_limits<time_t>::max(), 0 }, m_ownSocket, int(getpid()), true });
    std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) {
        if (a.started.tv_sec != b.started.tv_sec)
            return a.started.tv_sec < b.started.tv_sec;
        if (a.started.tv_nsec != b.started.tv_nsec)
            return a.started.tv_nsec < b.started.tv_nsec;
        return a.socket < b.socket;
    });
    int column = 0;
    std::vector<int> others;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].own)
            column = int(i);
        else if (windows[i].pid > 0)
            others.push_back(windows[i].pid);
    }
    const int columns = int(windows.size());
    watchProcesses(others);
    if (column == m_column && columns == m_columns)
        return;
    m_column = column;
    m_columns = columns;
    if (m_changed)
        m_changed(column, columns);
}
