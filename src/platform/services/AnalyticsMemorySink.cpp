/*
 * Stores a copy of every recorded event under its own mutex, so a test can read copies of the list
 * while the client is still recording.
 */
#include "platform/services/AnalyticsMemorySink.h"

#include <QStringList>

namespace platform {

void AnalyticsMemorySink::record(const AnalyticsEvent& event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
}

std::vector<AnalyticsEvent> AnalyticsMemorySink::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

QStringList AnalyticsMemorySink::eventNames() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const auto& e : m_events) {
        // SessionStart and timed events are left out.
        if (e.kind == AnalyticsEvent::Kind::Event)
            names.append(e.name);
    }
    return names;
}

void AnalyticsMemorySink::clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

}
