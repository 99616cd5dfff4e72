/*
 * Converts one gallery video between its three forms: the server's JSON item, the in-memory
 * MediaInfo, and a QVariantMap archive under fixed keys. fromJson reads strings only when the JSON
 * value really is a string, and reads every count through intValue, which accepts numbers or
 * numeric text and clamps them to 32 bits. archive and unarchive use the same key constants, so a
 * record read back from its archive equals the original. Absent archive keys decode as empty text
 * or 0.
 */
#include "gallery/MediaInfo.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace zolto {

namespace {

// Archive keys are stored data: renaming any of them makes records archived earlier decode as
// empty or 0.
constexpr const char* kArchiveVideoId = "kvideoId";
constexpr const char* kArchiveTitle = "ktitle";
constexpr const char* kArchiveDescription = "kdescription";
constexpr const char* kArchiveThumbnailUrl = "kthumbnailUrl";
constexpr const char* kArchiveMediaUrl = "kmediaUrl";
constexpr const char* kArchiveAuthor = "kauthor";
constexpr const char* kArchiveViewCount = "kviewCount";
constexpr const char* kArchiveDuration = "kduration";
constexpr const char* kArchiveThumbsUp = "kthumbsUp";
constexpr const char* kArchiveThumbsDown = "kthumbsDown";
constexpr const char* kArchivePromoUrl = "promoUrl";
constexpr const char* kArchivePromoText = "promoText";

QString text(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    // A number, null or object under a text key gives an empty string, not a converted value.
    return value.isString() ? value.toString() : QString();
}

qint32 clampToInt32(double value)
{
    // NaN cannot be compared or truncated meaningfully, so it becomes 0.
    if (std::isnan(value))
        return 0;
    // Values at or beyond the limits clamp: 1e12 gives 2147483647 and -1e12 gives -2147483648.
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    // Truncation is toward zero: 3.9 gives 3 and -3.9 gives -3.
    return qint32(std::trunc(value));
}

}

qint32 MediaInfo::intValue(const QJsonValue& value)
{
    if (value.isDouble())
        return clampToInt32(value.toDouble());
    if (!value.isString())
        return 0;
    // Leading white space, an optional sign and digits; anything after them is ignored.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(value.toString());
    // Text that does not start with digits after optional white space and a sign, such as "abc" or
    // "", gives 0. Text like "12.7" or "42 views" gives 12 or 42.
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong number = match.captured(1).toLongLong(&ok);
    // toLongLong fails only on overflow here, because the regular expression has already made sure
    // the text is a sign and digits; the sign then picks the clamp direction, as in
    // "99999999999999999999" giving 2147483647.
    if (!ok) // more digits than 64 bits hold
        return match.captured(1).startsWith('-') ? std::numeric_limits<qint32>::min()
                                                 : std::numeric_limits<qint32>::max();
    // Passes through double so that the same clamp as for JSON numbers applies; values beyond 32
    // bits clamp before any precision lost in the double could matter.
    return clampToInt32(double(number));
}

std::shared_ptr<MediaInfo> MediaInfo::fromJson(const QJsonObject& item)
{
    auto info = std::make_shared<MediaInfo>();
    info->title = text(item, "title");
    info->description = text(item, "description");
    info->thumbnailUrl = text(item, "thumbnailUrl");
    // The JSON key "videoUrl" fills mediaUrl.
    info->mediaUrl = text(item, "videoUrl");
    info->author = text(item, "author");
    info->videoId = text(item, "videoId");
    info->viewCount = intValue(item.value(QLatin1String("viewCount")));
    info->duration = intValue(item.value(QLatin1String("duration")));
    // The server's "thumbsUpCount" and "thumbsDownCount" fill thumbsUp and thumbsDown.
    info->thumbsUp = intValue(item.value(QLatin1String("thumbsUpCount")));
    info->thumbsDown = intValue(item.value(QLatin1String("thumbsDownCount")));
    info->promoText = text(item, "promoText");
    info->promoUrl = text(item, "promoUrl");
    return info;
}

QVariantMap MediaInfo::archive() const
{
    return {
        { kArchiveVideoId, videoId },
        { kArchiveTitle, title },
        { kArchiveDescription, description },
        { kArchiveThumbnailUrl, thumbnailUrl },
        { kArchiveMediaUrl, mediaUrl },
        { kArchiveAuthor, author },
        { kArchiveViewCount, viewCount },
        { kArchiveDuration, duration },
        { kArchiveThumbsUp, thumbsUp },
        { kArchiveThumbsDown, thumbsDown },
        { kArchivePromoUrl, promoUrl },
        { kArchivePromoText, promoText },
    };
}

std::shared_ptr<MediaInfo> MediaInfo::unarchive(const QVariantMap& values)
{
    auto info = std::make_shared<MediaInfo>();
    // toString and toInt on a missing key give an empty string and 0, so a partial archive still
    // decodes.
    info->videoId = values.value(kArchiveVideoId).toString();
    info->title = values.value(kArchiveTitle).toString();
    info->description = values.value(kArchiveDescription).toString();
    info->thumbnailUrl = values.value(kArchiveThumbnailUrl).toString();
    info->mediaUrl = values.value(kArchiveMediaUrl).toString();
    info->author = values.value(kArchiveAuthor).toString();
    info->viewCount = values.value(kArchiveViewCount).toInt();
    info->duration = values.value(kArchiveDuration).toInt();
    info->thumbsUp = values.value(kArchiveThumbsUp).toInt();
    info->thumbsDown = values.value(kArchiveThumbsDown).toInt();
    info->promoUrl = values.value(kArchivePromoUrl).toString();
    info->promoText = values.value(kArchivePromoText).toString();
    return info;
}

}
