#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <mutex>

// The analytics service client: a session, named events with text parameters and timed events.
// There is no analytics service on this platform, so events go to a sink: JSON lines appended to a
// file under Caches in the product, a memory sink in tests. The application key is never written
// anywhere. Thread-safe: any thread may log; the sink is called under the client's lock.

namespace platform {

struct AnalyticsEvent {
    enum class Kind { SessionStart, Event, TimedStart, TimedEnd };
    Kind kind = Kind::Event;
    QString name;
    QVariantMap parameters;
    double time = 0;      // Clock::shared().now() when logged
    double duration = -1; // TimedEnd only: seconds since the matching TimedStart, -1 when unmatched
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void record(const AnalyticsEvent& event) = 0;
};

class AnalyticsClient {
public:
    static constexpr const char* kDefaultFileName = "analytics.jsonl";

    static AnalyticsClient& shared();

    // nullptr restores the default file sink (Caches/analytics.jsonl).
    void setSink(std::shared_ptr<AnalyticsSink> sink);
    std::shared_ptr<AnalyticsSink> sink();

    void startSession(const QString& applicationKey);
    bool isSessionStarted() const;
    void setSessionReportsOnCloseEnabled(bool enabled);
    void setSessionReportsOnPauseEnabled(bool enabled);
    bool sessionReportsOnCloseEnabled() const;
    bool sessionReportsOnPauseEnabled() const;

    void logEvent(const QString& name);
    void logEvent(const QString& name, const QVariantMap& parameters);
    void logTimedEvent(const QString& name, const QVariantMap& parameters);
    void endTimedEvent(const QString& name, const QVariantMap& parameters);

private:
    AnalyticsClient() = default;
    void recordLocked(AnalyticsEvent event);

    mutable std::mutex m_mutex; // guards every field
    std::shared_ptr<AnalyticsSink> m_sink;
    bool m_sessionStarted = false;
    bool m_reportsOnClose = true;
    bool m_reportsOnPause = true;
    QVariantMap m_timedStarts; // name -> start time
};

}
