#pragma once

#include "gallery/MediaInfo.h"
#include "gallery/MediaReport.h"
#include "platform/core/RunLoop.h"

#include <QString>
#include <memory>

// The user's liked videos (newest first, one record per video id) and the vote and report store,
// kept together in Documents/"myMediaList.plist". One shared instance, loaded on first use. The
// liked list object is the gallery's third list itself, so a like shows in the liked tab at once.
// Main thread.

namespace zolto {

class MyMediaList : public platform::RunLoopOwner {
public:
    static constexpr const char* kFileName = "myMediaList.plist";
    static constexpr const char* kRootKey = "kMediaList";
    // Posted for a like or a dislike with the record as object.
    static constexpr const char* kMediaThumbedNotification = "mediaThumbed";

    MyMediaList();

    static MyMediaList& sharedMyMediaList();
    static void resetShared(); // tests: forget the shared list; the next use loads the file again

    // The file's list; a missing, unreadable or corrupt file gives an empty one (a corrupt file is
    // kept aside as ".corrupt", an unreadable one is left alone).
    static std::unique_ptr<MyMediaList> loadMyMediaList();
    // Cancels a pending delayed save and writes the file atomically.
    static bool save(MyMediaList& list);
    // Saves one second later, replacing a pending delayed save.
    void saveMyListWithDelay();

    const std::shared_ptr<MediaInfoList>& myList() const { return m_myList; }
    MediaReport& mediaReport() { return *m_mediaReport; }

    // A like (inserted at the front once), a dislike or a report (removed from the liked list).
    void updateMedia(const std::shared_ptr<MediaInfo>& media, bool thumbUp, bool thumbDown, bool flag);
    bool sendData() { return m_mediaReport->sendData(); }

private:
    void saveMyListDontCall();

    std::shared_ptr<MediaInfoList> m_myList;
    std::unique_ptr<MediaReport> m_mediaReport;
    platform::TimerId m_pendingSave = 0;
};

}
