// The gallery's lists: the grid answer's "videoLists" value (Top and New, filtered by the user's
// votes and reports) and the liked list the gallery keeps in "myMediaList.plist", read at first use.
#include "FuzzSupport.h"

#include "gallery/MediaInfoTableViewCell.h"
#include "gallery/MediaList.h"
#include "gallery/MyMediaList.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Paths.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void exercise(const zolto::MediaInfoList& list)
{
    using namespace zolto;
    for (const auto& media : list) {
        (void)MediaInfoTableViewCell::getKeyFromUrl(media->thumbnailUrl);
        (void)GalleryPlayerView::isMediaFileUrl(media->mediaUrl);
        (void)MediaInfoTableViewCell::durationString(media->duration);
        (void)MediaInfoTableViewCell::viewCountString(media->viewCount);
        (void)MediaInfo::unarchive(media->archive());
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zolto;
    const QByteArray bytes = fuzz::bytes(data, size);

    // The liked list from the bytes as its file.
    fuzz::writeScratchAt(platform::Paths::documentsPath(MyMediaList::kFileName), data, size);
    MyMediaList::resetShared();
    exercise(*MyMediaList::sharedMyMediaList().myList());

    // The server lists, from the answer's "videoLists" value or the whole document.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    MediaList& lists = MediaList::sharedMediaList();
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        lists.updateListWithJson(object.contains(QLatin1String("videoLists")) ? object.value(QLatin1String("videoLists")) : QJsonValue(object));
    } else {
        lists.updateListWithJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue());
    }
    for (int index : { MediaList::kTopList, MediaList::kNewList, MediaList::kLikedList })
        if (auto list = lists.list(index)) {
            exercise(*list);
            if (!list->empty())
                lists.removeMediaFromServerLists(list->front()->videoId);
        }
    // Single records of an archived form.
    if (auto value = platform::PropertyList::fromData(bytes); value && value->typeId() == QMetaType::QVariantMap)
        (void)MediaInfo::unarchive(value->toMap());
    return 0;
}
