#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

// One video's vote and report state, as the gallery uploads it. At most one of thumbUp and
// thumbDown is set. Main thread.

namespace zolto {

class MediaReportRow {
public:
    explicit MediaReportRow(const QString& videoId);

    const QString& videoId() const { return m_videoId; }
    bool flag() const { return m_flag; }
    bool dirty() const { return m_dirty; }
    bool thumbUp() const { return m_thumbUp; }
    bool thumbDown() const { return m_thumbDown; }
    void setFlag(bool flag);
    void setDirty(bool dirty) { m_dirty = dirty; }

    // up sets thumbUp and clears thumbDown; otherwise down sets thumbDown and clears thumbUp. The
    // row becomes dirty.
    void setThumbUp(bool up, bool down);
    // The row was reported: it is clean again.
    void updateSentData() { m_dirty = false; }

    // Counts every change, so that an upload clears only rows that did not change while it ran.
    std::uint64_t changeCount() const { return m_changeCount; }

    // {"videoId", "up", "down", "flag"} with 0 or 1.
    QJsonObject proxyForJson() const;

    // "videoid" and the bit set "f": 1 thumbDown, 2 thumbUp, 4 dirty, 8 flag.
    QVariantMap archive() const;
    static std::shared_ptr<MediaReportRow> unarchive(const QVariantMap& values);
    int bits() const;

private:
    QString m_videoId;
    bool m_flag = false;
    bool m_dirty = false;
    bool m_thumbUp = false;
    bool m_thumbDown = false;
    std::uint64_t m_changeCount = 0;
};

}
