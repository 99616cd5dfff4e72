#pragma once

#include "gallery/MediaReportRow.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class QObject;

// The user's votes and reports, one row per video, uploaded as a signed report-event POST to the
// promotion server. Rows are never removed; the flagged set keeps reported videos out of the
// server's lists. Main thread; the upload answers on the main run loop.

namespace zolto {

class MediaReport {
public:
    MediaReport();
    ~MediaReport();
    MediaReport(const MediaReport&) = delete;
    MediaReport& operator=(const MediaReport&) = delete;

    static constexpr const char* kReportPath = "/rest/chirraPals/v1/video/report-event";
    static constexpr const char* kServiceName = "YouTube";
    // The setting holding the text that ends every signed report; the server holds it too.
    static constexpr const char* kSignatureKeySetting = "MediaReportSignatureKey";

    const std::vector<std::shared_ptr<MediaReportRow>>& mediaReportRows() const { return m_mediaReportRows; }
    std::shared_ptr<MediaReportRow> rowForVideoId(const QString& videoId) const { return m_mediaReportMap.value(videoId); }
    const QSet<QString>& flaggedMedia() const { return m_flaggedMedia; }

    // A vote (a later vote replaces an earlier one) and/or a report; the row becomes dirty.
    void updateMedia(const QString& videoId, bool thumbUp, bool thumbDown, bool flag);

    // Uploads every dirty row at once; nothing waits for the answer. A 2xx answer cleans the rows
    // it carried unless they changed meanwhile; any other outcome leaves them dirty for the next
    // upload. Returns false when there was nothing to send or no server to send it to.
    bool sendData();
    bool isSending() const { return m_sending > 0; }
    // Every row is clean.
    void dataUpdateSent();

    // The signed text's digest for a body sent at msecs since 1970 by a device: what the server
    // recomputes. The key never leaves this class.
    static QString signature(const QString& deviceId, qint64 msecs, const QByteArray& body);

    QVariantMap archive() const;
    static std::unique_ptr<MediaReport> unarchive(const QVariantMap& values);

private:
    void addRow(const std::shared_ptr<MediaReportRow>& row);

    std::vector<std::shared_ptr<MediaReportRow>> m_mediaReportRows;
    QHash<QString, std::shared_ptr<MediaReportRow>> m_mediaReportMap;
    QSet<QString> m_flaggedMedia;
    // Answers of uploads still in flight are delivered through it; deleting it drops them.
    std::unique_ptr<QObject> m_context;
    int m_sending = 0;
};

}
