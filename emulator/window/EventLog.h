#ifndef NUBESKO_EMU_EVENTLOG_H
#define NUBESKO_EMU_EVENTLOG_H

#include <deque>
#include <functional>
#include <string>

// What happened in this run, as the panel's log shows it: every line the emulator said or
// warned (system/Transcript), from the moment it is attached, so that the start-up lines are in
// it too, and what the plug-in wrote to its standard output and error (system/OutputCapture);
// each line stamped with the virtual clock's time when it came. The oldest lines go once there
// are kMaxLines.
class EventLog
{
public:
    enum class Source { Emulator, Warning, PluginOut, PluginErr };
    struct Entry
    {
        std::string line;
        Source source;
        long long atMs;   // the virtual clock
        bool isWarning() const { return source == Source::Warning; }
    };
    static constexpr size_t kMaxLines = 5000;

    EventLog() = default;
    // Stops listening.
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Listens to the console from now on (the one log of the process).
    void attach();
    // Runs before each line of the console is kept: what came before it elsewhere (the
    // plug-in's output) is added first, so that the log keeps the order of the terminal.
    void setBeforeLine(std::function<void()> before) { m_beforeLine = std::move(before); }
    void add(Source source, const std::string& line);
    void clear();
    // Writes the lines kept, each as the panel shows it (the time, the source, the line), to
    // `path`; false with *error naming the file and the cause.
    bool exportTo(const std::string& path, std::string* error) const;
    const std::deque<Entry>& entries() const { return m_entries; }
    // Counts every change (a line added, the log cleared), so that a reader sees that
    // something new came.
    unsigned long changeCount() const { return m_changes; }

    // "00:30:00.250", the virtual clock as the log stamps its lines.
    static std::string stamp(long long ms);
    // "stdout", "stderr", or empty for the emulator's own lines.
    static const char* sourceName(Source source);

private:
    std::deque<Entry> m_entries;
    unsigned long m_changes { 0 };
    bool m_attached { false };
    std::function<void()> m_beforeLine;
};

#endif
