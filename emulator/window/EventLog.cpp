#include "window/EventLog.h"

#include "system/Transcript.h"

EventLog::~EventLog()
{
    if (m_attached)
        clearTranscriptListeners();
}

void EventLog::attach()
{
    m_attached = true;
    addTranscriptListener([this](const std::string& line, bool isWarning) {
        if (m_entries.size() == kMaxLines)
            m_entries.pop_front();
        m_entries.push_back(Entry { line, isWarning });
        ++m_changes;
    });
}
