#pragma once

#include "gallery/MediaInfo.h"
#include "promo/grid/VXGridContentListener.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <optional>

// The gallery's three lists: Top and New from the grid answer's "videoLists", rebuilt on every
// parse, and the user's liked list, which is the shared liked list's own object. Reported videos
// stay out of the server lists. One shared instance, never released. Main thread.

namespace zolto {

class MediaList : public VXGridContentListener {
public:
    enum ListIndex { kTopList = 0, kNewList = 1, kLikedList = 2 };
    using MediaArray = std::array<std::shared_ptr<MediaInfoList>, 3>;

    static MediaList& sharedMediaList();
    static void resetShared(); // tests

    // Any JSON value: a non-object empties Top and New; the liked list is untouched.
    void updateListWithJson(const QJsonValue& videoLists) override;
    // The Top or the New list holds a record.
    bool isDataReady() const;
    // Every record with the id leaves all three lists, or only the liked one.
    void removeMedia(const QString& videoId);
    void removeMediaFromMyList(const QString& videoId);
    // Only Top and New: a video that cannot be reached now stays liked for a later run. It is
    // remembered as unreachable for the rest of the run.
    void removeMediaFromServerLists(const QString& videoId);
    // Whether Top or New (by index) listed a video that turned out unreachable in this run: an empty
    // list then lost its videos rather than never having any.
    bool lostUnreachableMedia(int index) const;

    // Absent until the first update.
    const std::optional<MediaArray>& mediaArray() const { return m_mediaArray; }
    void setMediaArray(const MediaArray& array) { m_mediaArray = array; }
    std::shared_ptr<MediaInfoList> list(int index) const;

    static std::shared_ptr<MediaInfoList> parseList(const QJsonArray& items);
    static bool isEmpty(const QString& value);
    static void filterArray(MediaInfoList& list, const QSet<QString>& videoIds);

private:
    std::optional<MediaArray> m_mediaArray;
    // The ids Top and New held as the last update built them, and the ids found unreachable.
    std::array<QSet<QString>, 2> m_listedIds;
    QSet<QString> m_unreachableIds;
};

}
