/*
 * Keeps the gallery's Top, New and liked lists as one array of shared record lists. Each update
 * rebuilds Top and New from a JSON object's "topList" and "newList" arrays, dropping records with
 * a blank title, thumbnail URL, video id or media URL and any video the shared report has flagged;
 * the liked slot takes the shared liked list's own list. Each update also records the ids Top and
 * New held, and removals from those two lists add the id to an unreachable set. Comparing these
 * two sets tells whether an emptied list once had videos. The shared instance is made on first
 * use.
 */
#include "gallery/MediaList.h"

#include "gallery/MyMediaList.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/util/VXJSONArrayExt.h"

#include <QJsonObject>
#include <algorithm>

namespace zolto {

namespace {
// A function-local static slot, so sharedMediaList and resetShared reach the same pointer; after a
// reset the next sharedMediaList call builds a fresh instance.
std::unique_ptr<MediaList>& sharedSlot()
{
    static std::unique_ptr<MediaList> shared;
    return shared;
}
}

MediaList& MediaList::sharedMediaList()
{
    auto& shared = sharedSlot();
    if (!shared)
        shared = std::make_unique<MediaList>();
    return *shared;
}

void MediaList::resetShared()
{
    // The shared grid must not keep calling a list that is gone.
    if (sharedSlot() && VXAppsGrid::hasSharedAppsGrid())
        VXAppsGrid::sharedAppsGrid().removeContentListener(sharedSlot().get());
    sharedSlot().reset();
}

// Whitespace counts as empty: "  " trims to "" and is rejected like a missing field.
bool MediaList::isEmpty(const QString& value) { return value.trimmed().isEmpty(); }

std::shared_ptr<MediaInfoList> MediaList::parseList(const QJsonArray& items)
{
    auto list = std::make_shared<MediaInfoList>();
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            continue;
        auto media = MediaInfo::fromJson(item.toObject());
        // A record lacking any one of the four texts never enters a list, so later code can rely
        // on all four being set.
        if (isEmpty(media->title) || isEmpty(media->thumbnailUrl) || isEmpty(media->videoId) || isEmpty(media->mediaUrl))
            continue;
        list->push_back(std::move(media));
    }
    return list;
}

void MediaList::filterArray(MediaInfoList& list, const QSet<QString>& videoIds)
{
    // Erase-remove keeps the order of the remaining records and removes every record whose id is
    // in the set, duplicates included.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& m) { return videoIds.contains(m->videoId); }),
        list.end());
}

void MediaList::updateListWithJson(const QJsonValue& videoLists)
{
    const QJsonObject dict = videoLists.isObject() ? videoLists.toObject() : QJsonObject();
    // A missing or non-array key yields an empty array, so that list ends empty rather than
    // keeping the previous update's records.
    auto newList = parseList(VXJSONArrayExt::getArrayFromJSONDict(dict, "newList").value_or(QJsonArray()));
    auto topList = parseList(VXJSONArrayExt::getArrayFromJSONDict(dict, "topList").value_or(QJsonArray()));
    MyMediaList& mine = MyMediaList::sharedMyMediaList();
    const QSet<QString>& flagged = mine.mediaReport().flaggedMedia();
    filterArray(*newList, flagged);
    filterArray(*topList, flagged);
    // Index 0 is Top and index 1 is New, matching the two-slot m_listedIds. The ids are taken
    // after flagged filtering, so a flagged video never counts as listed.
    for (int index : { kTopList, kNewList }) {
        m_listedIds[index].clear();
        for (const auto& media : index == kTopList ? *topList : *newList)
            m_listedIds[index].insert(media->videoId);
    }
    m_mediaArray = MediaArray { topList, newList, mine.myList() };
}

bool MediaList::isDataReady() const
{
    // The liked list does not count: with liked records but empty Top and New this is false.
    return m_mediaArray && (!(*m_mediaArray)[kTopList]->empty() || !(*m_mediaArray)[kNewList]->empty());
}

std::shared_ptr<MediaInfoList> MediaList::list(int index) const
{
    // Answers null before the first update and for any index outside 0 to 2.
    if (!m_mediaArray || index < 0 || index > 2)
        return nullptr;
    return (*m_mediaArray)[index];
}

void MediaList::removeMedia(const QString& videoId)
{
    if (!m_mediaArray)
        return;
    // The id may belong to a record these lists own: copy it before the first erase frees it.
    const QSet<QString> ids { videoId };
    for (auto& list : *m_mediaArray)
        filterArray(*list, ids);
}

void MediaList::removeMediaFromMyList(const QString& videoId)
{
    if (m_mediaArray)
        filterArray(*(*m_mediaArray)[kLikedList], { videoId });
}

void MediaList::removeMediaFromServerLists(const QString& videoId)
{
    if (!m_mediaArray)
        return;
    // Recorded even when neither list holds the id; lostUnreachableMedia only reports true for ids
    // the last update actually listed.
    m_unreachableIds.insert(videoId);
    const QSet<QString> ids { videoId };
    filterArray(*(*m_mediaArray)[kTopList], ids);
    filterArray(*(*m_mediaArray)[kNewList], ids);
}

bool MediaList::lostUnreachableMedia(int index) const
{
    if (index != kTopList && index != kNewList)
        return false;
    // Example: the last update put {a, b} in New and a later turned unreachable, so New intersects
    // and an emptied New says its videos could not be loaded.
    return m_listedIds[index].intersects(m_unreachableIds);
}

}
