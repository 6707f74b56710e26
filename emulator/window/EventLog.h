#ifndef NUBESKO_EMU_EVENTLOG_H
#define NUBESKO_EMU_EVENTLOG_H

#include <deque>
#include <string>

// What happened in this run, as the panel's log shows it: every line the emulator said or
// warned (system/Transcript), from the moment it is attached, so that the start-up lines are in
// it too. The oldest lines go once there are kMaxLines.
class EventLog
{
public:
    struct Entry
    {
        std::string line;
        bool isWarning;
    };
    static constexpr size_t kMaxLines = 5000;

    EventLog() = default;
    // Stops listening.
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Listens to the console from now on (the one log of the process).
    void attach();
    const std::deque<Entry>& entries() const { return m_entries; }
    // Counts every line added, so that a reader sees that something new came.
    unsigned long changeCount() const { return m_changes; }

private:
    std::deque<Entry> m_entries;
    unsigned long m_changes { 0 };
    bool m_attached { false };
};

#endif
