/*
 * One process-wide client holds the sink, the session flags and the start time of each named timed
 * event under one mutex. Every log call takes that lock and goes through recordLocked(), which
 * stamps the time and hands the event to the sink, first making the default file sink under Caches
 * when none is set. The sink therefore sees events one at a time, in the order the lock was taken.
 */
#include "platform/services/AnalyticsClient.h"

#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/services/AnalyticsFileSink.h"

#include <QDir>

namespace platform {

AnalyticsClient& AnalyticsClient::shared()
{
    // A function-local static is built once, even when several threads make the first call
    // together.
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::setSink(std::shared_ptr<AnalyticsSink> sink)
{
    std::lock_guard lock(m_mutex);
    // Passing nullptr leaves no sink; the next recorded event creates the default file sink.
    m_sink = std::move(sink);
}

std::shared_ptr<AnalyticsSink> AnalyticsClient::sink()
{
    std::lock_guard lock(m_mutex);
    return m_sink;
}

void AnalyticsClient::startSession(const QString& applicationKey)
{
    std::lock_guard lock(m_mutex);
    // The flag is simply set again on a later call, and each call records its own SessionStart.
    m_sessionStarted = true;
    // The key only selects the service account; it stays out of the record.
    recordLocked({ AnalyticsEvent::Kind::SessionStart, QString(), { { "hasKey", !applicationKey.isEmpty() } } });
}

bool AnalyticsClient::isSessionStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionStarted;
}

void AnalyticsClient::setSessionReportsOnCloseEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_reportsOnClose = enabled;
}

void AnalyticsClient::setSessionReportsOnPauseEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_reportsOnPause = enabled;
}

bool AnalyticsClient::sessionReportsOnCloseEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_reportsOnClose;
}

bool AnalyticsClient::sessionReportsOnPauseEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_reportsOnPause;
}

void AnalyticsClient::logEvent(const QString& name)
{
    logEvent(name, {});
}

void AnalyticsClient::logEvent(const QString& name, const QVariantMap& parameters)
{
    std::lock_guard lock(m_mutex);
    recordLocked({ AnalyticsEvent::Kind::Event, name, parameters });
}

void AnalyticsClient::logTimedEvent(const QString& name, const QVariantMap& parameters)
{
    std::lock_guard lock(m_mutex);
    // Logging the same name again replaces its start time, so the end measures from the later
    // start.
    m_timedStarts.insert(name, Clock::shared().now());
    recordLocked({ AnalyticsEvent::Kind::TimedStart, name, parameters });
}

void AnalyticsClient::endTimedEvent(const QString& name, const QVariantMap& parameters)
{
    std::lock_guard lock(m_mutex);
    AnalyticsEvent event { AnalyticsEvent::Kind::TimedEnd, name, parameters };
    auto it = m_timedStarts.find(name);
    // A start at 100.0 and an end at 102.5 give a duration of 2.5; an end with no start keeps -1
    // and is still recorded.
    if (it != m_timedStarts.end()) {
        event.duration = Clock::shared().now() - it->toDouble();
        m_timedStarts.erase(it);
    }
    recordLocked(std::move(event));
}

void AnalyticsClient::recordLocked(AnalyticsEvent event)
{
    event.time = Clock::shared().now();
    if (!m_sink)
        m_sink = std::make_shared<AnalyticsFileSink>(QDir(Paths::caches()).filePath(kDefaultFileName));
    m_sink->record(event);
}

}
