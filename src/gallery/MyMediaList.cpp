/*
 * Keeps the process-wide liked list and vote/report store. Both are loaded lazily from one
 * keyed-archive file under Documents, and written back either at once through save or one second
 * later on the main run loop. loadMyMediaList checks the file, drops records without an id or with
 * a repeated id, and falls back to an empty list on any failure. updateMedia changes the report
 * store and the liked list together and posts a notification for likes and dislikes; it does not
 * schedule a save, so callers ask for one themselves.
 */
#include "gallery/MyMediaList.h"

#include "platform/core/KeyedArchive.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zolto {

namespace {

constexpr const char* kArchiveList = "ml";
constexpr const char* kArchiveReport = "mr";
constexpr double kSaveDelay = 1.0;
// A real liked list is a few kilobytes; anything this large is not ours.
constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;

// A function-local static, so resetShared can clear the instance and the next sharedMyMediaList
// call loads the file again.
std::unique_ptr<MyMediaList>& sharedSlot()
{
    static std::unique_ptr<MyMediaList> shared;
    return shared;
}

QString filePath() { return platform::Paths::documentsPath(MyMediaList::kFileName); }

}

MyMediaList::MyMediaList()
    : m_myList(std::make_shared<MediaInfoList>())
    , m_mediaReport(std::make_unique<MediaReport>())
{
}

MyMediaList& MyMediaList::sharedMyMediaList()
{
    auto& shared = sharedSlot();
    if (!shared)
        shared = loadMyMediaList();
    return *shared;
}

void MyMediaList::resetShared() { sharedSlot().reset(); }

std::unique_ptr<MyMediaList> MyMediaList::loadMyMediaList()
{
    auto list = std::make_unique<MyMediaList>();
    const QString path = filePath();
    const QFileInfo info(path);
    // A missing file is the normal first run: no log line.
    if (!info.exists())
        return list;
    // Refused without reading and left in place, unlike a file that fails to parse.
    if (!info.isFile() || !info.isReadable() || info.size() > kMaximumFileSize) {
        platform::Log::print("gallery: %s is not a readable file of its size; starting with an empty list\n",
            qPrintable(path));
        return list;
    }
    QString error;
    const std::optional<QVariantMap> archive = platform::KeyedArchive::unarchiveFromFile(path, &error);
    // A failed unarchive gives an empty QVariant, which is not a map, so it takes the corrupt-file
    // branch too.
    const QVariant root = archive ? archive->value(kRootKey) : QVariant();
    if (root.typeId() != QMetaType::QVariantMap) {
        // Kept for a person to look at; the next save writes a fresh file.
        const QString aside = path + ".corrupt";
        // QFile::rename does not overwrite, so an older ".corrupt" copy is removed first.
        QFile::remove(aside);
        QFile::rename(path, aside);
        platform::Log::print("gallery: %s could not be read (%s); kept as %s\n", qPrintable(path), qPrintable(error),
            qPrintable(aside));
        return list;
    }
    const QVariantMap values = root.toMap();
    for (const QVariant& item : values.value(kArchiveList).toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        auto media = MediaInfo::unarchive(item.toMap());
        // Only the first record for each id is kept, so a file with the same id twice loads one
        // entry.
        const bool known = std::any_of(list->m_myList->begin(), list->m_myList->end(),
            [&](const auto& m) { return m->videoId == media->videoId; });
        if (!media->videoId.isEmpty() && !known)
            list->m_myList->push_back(media);
    }
    const QVariant report = values.value(kArchiveReport);
    // Without a map under "mr", the default empty report from the constructor stays.
    if (report.typeId() == QMetaType::QVariantMap)
        list->m_mediaReport = MediaReport::unarchive(report.toMap());
    return list;
}

bool MyMediaList::save(MyMediaList& list)
{
    // Cancelled first, so a timer still pending cannot write the same state a second time.
    if (list.m_pendingSave) {
        platform::RunLoop::main().cancel(list.m_pendingSave);
        list.m_pendingSave = 0;
    }
    QVariantList items;
    for (const auto& media : *list.m_myList)
        items.append(media->archive());
    const QVariantMap values { { kArchiveList, items }, { kArchiveReport, list.m_mediaReport->archive() } };
    const bool saved = platform::KeyedArchive::archiveToFile({ { kRootKey, values } }, filePath());
    if (!saved)
        platform::Log::print("gallery: could not write %s\n", qPrintable(filePath()));
    return saved;
}

void MyMediaList::saveMyListWithDelay()
{
    if (m_pendingSave)
        platform::RunLoop::main().cancel(m_pendingSave);
    // Each call moves the write one second past the latest change, so a burst of changes gives one
    // file.
    m_pendingSave = callLater(kSaveDelay, [this] { saveMyListDontCall(); });
}

void MyMediaList::saveMyListDontCall()
{
    // Cleared before saving, so save does not try to cancel the timer that is running now.
    m_pendingSave = 0;
    save(*this);
}

void MyMediaList::updateMedia(const std::shared_ptr<MediaInfo>& media, bool thumbUp, bool thumbDown, bool flag)
{
    if (!media)
        return;
    if (thumbUp || thumbDown)
        platform::NotificationCenter::defaultCenter().post(kMediaThumbedNotification, media.get());
    m_mediaReport->updateMedia(media->videoId, thumbUp, thumbDown, flag);
    auto& list = *m_myList;
    // A like goes to the front only when the id is absent, so liking twice keeps one entry.
    if (thumbUp) {
        const bool known = std::any_of(list.begin(), list.end(), [&](const auto& m) { return m->videoId == media->videoId; });
        if (!known)
            list.insert(list.begin(), media);
    } else if (thumbDown || flag) {
        auto first = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m->videoId == media->videoId; });
        if (first != list.end()) {
            const std::shared_ptr<MediaInfo> found = *first;
            // Removes every element holding the same pointer as the first match; shared_ptr
            // equality compares pointers, so a different object with the same id stays.
            list.erase(std::remove(list.begin(), list.end(), found), list.end());
        }
    }
}

}
