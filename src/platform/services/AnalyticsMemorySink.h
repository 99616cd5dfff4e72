#pragma once

#include "platform/services/AnalyticsClient.h"

#include <mutex>
#include <vector>

// Keeps analytics events in memory so tests can look at them. Thread-safe.

namespace platform {

class AnalyticsMemorySink final : public AnalyticsSink {
public:
    void record(const AnalyticsEvent& event) override;
    std::vector<AnalyticsEvent> events() const;
    // Only the plain events' names, in order (the usual assertion).
    QStringList eventNames() const;
    void clear();

private:
    mutable std::mutex m_mutex; // guards m_events
    std::vector<AnalyticsEvent> m_events;
};

}
