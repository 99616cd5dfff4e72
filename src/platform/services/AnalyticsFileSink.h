#pragma once

#include "platform/services/AnalyticsClient.h"

#include <QString>

// Appends each analytics event as one JSON line to a file ({"kind","name","parameters","time"[,
// "duration"]}). A file that cannot be opened loses the event silently; only a regular file is
// appended to (a pipe in its place would block the app). Past kMaximumSize the file is moved to
// "<name>.1" (replacing an older one) and a new one begun, so it stays bounded. Called under the
// client's lock, so it needs none of its own.

namespace platform {

class AnalyticsFileSink final : public AnalyticsSink {
public:
    explicit AnalyticsFileSink(QString path);
    void record(const AnalyticsEvent& event) override;
    QString path() const { return m_path; }

    static QString kindName(AnalyticsEvent::Kind kind);

    static constexpr qint64 kMaximumSize = 8 * 1024 * 1024;

private:
    QString m_path;
};

}
