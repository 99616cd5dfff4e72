#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

// One video of the community gallery, identified everywhere by its video id. Built from an item of
// the grid answer's "videoLists", and archived only as a member of the liked list. Main thread.

namespace zolto {

class MediaInfo {
public:
    QString title;
    QString description;
    QString thumbnailUrl;
    QString mediaUrl;
    QString author;
    QString videoId;
    qint32 viewCount = 0;
    qint32 duration = 0; // seconds
    qint32 thumbsUp = 0;
    qint32 thumbsDown = 0;
    QString promoText;
    QString promoUrl;

    // Every key copied from a "videoLists" item; a text key holding another type counts as absent,
    // counts come from a number or a numeric text (leading integer, fraction truncated, clamped).
    static std::shared_ptr<MediaInfo> fromJson(const QJsonObject& item);
    // The archived form and back; an absent count decodes as 0.
    QVariantMap archive() const;
    static std::shared_ptr<MediaInfo> unarchive(const QVariantMap& values);

    // An integer from a JSON number or text the way the server's counts are read.
    static qint32 intValue(const QJsonValue& value);
};

using MediaInfoList = std::vector<std::shared_ptr<MediaInfo>>;

}
