/*
 * Keeps the run's log in memory as a bounded queue and writes it to a file on request. Console
 * lines come in through the listener set by attach(), others through direct calls to add(); both
 * end in the same queue and change counter.
 */
#include "window/EventLog.h"

#include "system/OutputFile.h"
#include "system/Transcript.h"

#include <qeventloop.h>

#include <stdio.h>

EventLog::~EventLog()
{
    // The listener holds a bare this, so it must not outlive the log.
    if (m_attached)
        clearTranscriptListeners();
}

void EventLog::attach()
{
    m_attached = true;
    addTranscriptListener([this](const std::string& line, bool isWarning) {
        // Runs before add(), so lines the callback adds stand ahead of this one.
        if (m_beforeLine)
            m_beforeLine();
        add(isWarning ? Source::Warning : Source::Emulator, line);
    });
}

void EventLog::add(Source source, const std::string& line)
{
    // Dropping first keeps the size within kMaxLines. A full log stays at 5000 entries, so only
    // m_changes shows that a line came.
    if (m_entries.size() == kMaxLines)
        m_entries.pop_front();
    QEventLoop* loop = QEventLoop::instance();
    m_entries.push_back(Entry { line, source, loop ? loop->now() : 0 });
    ++m_changes;
}

void EventLog::clear()
{
    m_entries.clear();
    ++m_changes;
}

std::string EventLog::stamp(long long ms)
{
    char text[40];
    // 1800250 ms gives 0 hours, 30 minutes, 0 seconds and 250 ms: 00:30:00.250. Hours do not wrap
    // at 24.
    snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

const char* EventLog::sourceName(Source source)
{
    switch (source) {
    case Source::PluginOut:
        return "stdout";
    case Source::PluginErr:
        return "stderr";
    case Source::Emulator:
    case Source::Warning:
        break;
    }
    return "";
}

bool EventLog::exportTo(const std::string& path, std::string* error) const
{
    OutputFile file;
    if (!file.open(path, error))
        return false;
    for (const Entry& entry : m_entries) {
        std::string text = stamp(entry.atMs) + " ";
        // sourceName() is empty for warnings as well, so their tag is chosen here.
        if (*sourceName(entry.source))
            text += "[" + std::string(sourceName(entry.source)) + "] ";
        else if (entry.isWarning())
            text += "[warning] ";
        text += entry.line + "\n";
        if (!file.write(text.data(), text.size(), error))
            return false;
    }
    return file.commit(error);
}
