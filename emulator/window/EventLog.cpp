#include "window/EventLog.h"

#include "system/Console.h"

EventLog::~EventLog()
{
    if (m_attached)
        clearConsoleListeners();
}

void EventLog::attach()
{
    m_attached = true;
    addConsoleListener([this](const std::string& line, bool isWarning) {
        if (m_entries.size() == kMaxLines)
            m_entries.pop_front();
        m_entries.push_back(Entry { line, isWarning });
        ++m_changes;
    });
}
