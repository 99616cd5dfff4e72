#pragma once

#include "platform/services/AnalyticsClient.h"

#include <QString>

// Appends each analytics event as one JSON line to a file ({"kind","name","parameters","time"[,
// "duration"]}). A file that cannot be opened loses the event silently. Called under the client's
// lock, so it needs none of its own.

namespace platform {

class AnalyticsFileSink final : public AnalyticsSink {
public:
    explicit AnalyticsFileSink(QString path);
    void record(const AnalyticsEvent& event) override;
    QString path() const { return m_path; }

    static QString kindName(AnalyticsEvent::Kind kind);

private:
    QString m_path;
};

}
