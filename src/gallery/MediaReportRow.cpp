/*
 * Holds one video's vote and report flags. Each setter marks the row dirty and bumps the change
 * counter. The state is turned into an upload JSON object, or into a two-key archive map whose "f"
 * value packs the four flags into bits.
 */
#include "gallery/MediaReportRow.h"

namespace zolto {

namespace {
constexpr const char* kArchiveVideoId = "videoid";
constexpr const char* kArchiveBits = "f";
constexpr int kBitThumbDown = 1;
constexpr int kBitThumbUp = 2;
constexpr int kBitDirty = 4;
constexpr int kBitFlag = 8;
}

MediaReportRow::MediaReportRow(const QString& videoId)
    : m_videoId(videoId)
{
}

void MediaReportRow::setFlag(bool flag)
{
    m_flag = flag;
    m_dirty = true;
    // Counted even when the value is unchanged, so any set during an upload keeps the row dirty
    // afterwards.
    ++m_changeCount;
}

// With up and down both false, the thumbs stay as they were, but the row is still marked dirty and
// counted.
void MediaReportRow::setThumbUp(bool up, bool down)
{
    if (up) {
        m_thumbUp = true;
        m_thumbDown = false;
    } else if (down) {
        m_thumbDown = true;
        m_thumbUp = false;
    }
    m_dirty = true;
    ++m_changeCount;
}

QJsonObject MediaReportRow::proxyForJson() const
{
    return {
        { "videoId", m_videoId },
        { "up", m_thumbUp ? 1 : 0 },
        { "down", m_thumbDown ? 1 : 0 },
        { "flag", m_flag ? 1 : 0 },
    };
}

int MediaReportRow::bits() const
{
    // For example, a liked row that is not yet uploaded gives 2 | 4 = 6.
    return (m_thumbDown ? kBitThumbDown : 0) | (m_thumbUp ? kBitThumbUp : 0) | (m_dirty ? kBitDirty : 0)
        | (m_flag ? kBitFlag : 0);
}

QVariantMap MediaReportRow::archive() const
{
    return { { kArchiveVideoId, m_videoId }, { kArchiveBits, bits() } };
}

std::shared_ptr<MediaReportRow> MediaReportRow::unarchive(const QVariantMap& values)
{
    // A missing "f" reads as 0, so every flag comes back false; the change counter is not archived
    // and starts again at 0.
    auto row = std::make_shared<MediaReportRow>(values.value(kArchiveVideoId).toString());
    const int f = values.value(kArchiveBits).toInt();
    row->m_thumbDown = f & kBitThumbDown;
    row->m_thumbUp = f & kBitThumbUp;
    row->m_dirty = f & kBitDirty;
    row->m_flag = f & kBitFlag;
    return row;
}

}
