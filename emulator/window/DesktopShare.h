#ifndef NUBESKO_EMU_DESKTOPSHARE_H
#define NUBESKO_EMU_DESKTOPSHARE_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DescriptorWatch;

// The desktop shared with the other emulators' windows on this display: each keeps to a
// column of its own, in the order they started (their notes' times), so that two windows
// stand side by side, neither covers the other, and a window that comes takes the column on
// the right while those open already keep their order.
//
// Which windows there are is read from the notes beside the sockets that answer
// (system/InstanceNote: "front end window", "display ..."). They are read again only when
// something may have changed, never at intervals: inotify on the sockets' directory and on
// each fresh socket's own directory sees a window come (its note renamed into place) and
// leave (its note removed), and a pidfd on each other window's process sees one end that
// could not take its note away.
class DesktopShare
{
public:
    // `changed(column, columns)` is called whenever this window's share changes, not from
    // the constructor: ask column() and columns() for the first one.
    DesktopShare(const std::string& ownSocket, const std::string& display, std::function<void(int, int)> changed);
    ~DesktopShare();
    DesktopShare(const DesktopShare&) = delete;
    DesktopShare& operator=(const DesktopShare&) = delete;

    int column() const { return m_column; }
    int columns() const { return m_columns; }

private:
    // Reads the notes again (after the watches are in place, so that a note written
    // meanwhile is an event still to come) and tells of a change.
    void update();
    void watchDirectories();
    void watchProcesses(const std::vector<int>& pids);

    std::string m_ownSocket;
    std::string m_display;
    std::string m_directory;
    std::function<void(int, int)> m_changed;
    int m_inotify { -1 };
    std::unique_ptr<DescriptorWatch> m_directoryWatch;
    struct Process
    {
        int fd { -1 };
        std::unique_ptr<DescriptorWatch> watch;
    };
    std::map<int, Process> m_processes;
    int m_column { 0 };
    int m_columns { 1 };
};

#endif
