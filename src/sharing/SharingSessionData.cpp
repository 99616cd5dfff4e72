/*
 * Keeps the sharing session's fields, converts them to and from a keyed map, and stores that map
 * under the root key of an archive file. encode writes empty strings as absent keys, and decode
 * reads absent or non-string keys back as empty, so a round trip keeps the values. decode also
 * checks that stored paths lie in the recording folder and that the share type is a known one.
 */
#include "sharing/SharingSessionData.h"

#include "platform/core/KeyedArchive.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace zolto {

void SharingSessionData::clearSingleSignOnData()
{
    m_shareType = ShareType::None;
    m_isSingleSignOnActive = false;
    m_isFacebookRetry = false;
    m_videoPath.clear();
    m_imagePath.clear();
    m_fbDescription.clear();
    m_ytTitle.clear();
    m_ytDescription.clear();
    m_youtubeVideoSwfUrl.clear();
    m_youtubeVideoThumbUrl.clear();
    // The page link of an uploaded video stays: a later Facebook post of it still needs it.
}

QVariantMap SharingSessionData::encode() const
{
    QVariantMap values;
    auto putText = [&](const QString& key, const QString& value) {
        if (!value.isEmpty())
            values.insert(key, value);
    };
    putText(kVideoPathKey, m_videoPath);
    putText(kImagePathKey, m_imagePath);
    // The resume type is a request, never a state worth keeping.
    values.insert(kSharingModeKey, int(m_shareType == ShareType::SingleSignOnResume ? ShareType::None : m_shareType));
    // The two flags are always written, so a saved record holds them even when they are false.
    values.insert(kSingleSignOnKey, m_isSingleSignOnActive);
    values.insert(kFacebookRetryKey, m_isFacebookRetry);
    putText(kFbDescriptionKey, m_fbDescription);
    putText(kYtTitleKey, m_ytTitle);
    putText(kYtDescriptionKey, m_ytDescription);
    putText(kYtVideoUrlKey, m_youtubeVideoUrl);
    putText(kYtVideoSwfUrlKey, m_youtubeVideoSwfUrl);
    putText(kYtThumbUrlKey, m_youtubeVideoThumbUrl);
    return values;
}

bool SharingSessionData::isAcceptedSharePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString folder = QDir(platform::Paths::caches()).absoluteFilePath(kRecordingFolder);
    QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist yet; the cleaned path then stands
    // in for the comparison.
    if (resolvedFolder.isEmpty())
        resolvedFolder = QDir::cleanPath(folder);
    // The file itself may be gone already; its folder decides.
    QFileInfo info(path);
    QString resolvedDir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (resolvedDir.isEmpty())
        resolvedDir = QDir::cleanPath(info.absolutePath());
    // The added slash keeps a sibling such as Caches/vxarc2 from matching: its directory neither
    // equals Caches/vxarc nor starts with Caches/vxarc/.
    return resolvedDir == resolvedFolder || resolvedDir.startsWith(resolvedFolder + '/');
}

std::unique_ptr<SharingSessionData> SharingSessionData::decode(const QVariantMap& values)
{
    auto text = [&](const QString& key) {
        QVariant v = values.value(key);
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    auto record = std::make_unique<SharingSessionData>();
    QString video = text(kVideoPathKey);
    QString image = text(kImagePathKey);
    // Only a non-empty rejected path is logged; an empty path just stays empty below.
    if (!video.isEmpty() && !isAcceptedSharePath(video))
        platform::Log::print("sharing session: dropped a video path outside the recording folder\n");
    if (!image.isEmpty() && !isAcceptedSharePath(image))
        platform::Log::print("sharing session: dropped an image path outside the recording folder\n");
    record->m_videoPath = isAcceptedSharePath(video) ? video : QString();
    record->m_imagePath = isAcceptedSharePath(image) ? image : QString();
    bool ok = false;
    int type = values.value(kSharingModeKey).toInt(&ok);
    // A value outside 0 to 9, a non-number, a missing key or the resume value 8 becomes None: a
    // stored 8 and a stored 12 both read back as None.
    record->m_shareType = ok && type >= int(ShareType::None) && type <= int(ShareType::YouTubeVideoToFacebook)
            && type != int(ShareType::SingleSignOnResume)
        ? ShareType(type)
        : ShareType::None;
    record->m_isSingleSignOnActive = values.value(kSingleSignOnKey).toBool();
    record->m_isFacebookRetry = values.value(kFacebookRetryKey).toBool();
    record->m_fbDescription = text(kFbDescriptionKey);
    record->m_ytTitle = text(kYtTitleKey);
    record->m_ytDescription = text(kYtDescriptionKey);
    record->m_youtubeVideoUrl = text(kYtVideoUrlKey);
    record->m_youtubeVideoSwfUrl = text(kYtVideoSwfUrlKey);
    record->m_youtubeVideoThumbUrl = text(kYtThumbUrlKey);
    return record;
}

std::unique_ptr<SharingSessionData> SharingSessionData::loadFromFile(const QString& path)
{
    // A missing file returns null without logging.
    if (!QFileInfo::exists(path))
        return nullptr;
    QString error;
    auto archive = platform::KeyedArchive::unarchiveFromFile(path, &error);
    if (!archive) {
        platform::Log::print("sharing session: %s is unreadable (%s); starting a fresh one\n", qPrintable(path), qPrintable(error));
        return nullptr;
    }
    QVariant root = archive->value(kRootKey);
    // The archive must hold a map under the root key, as saveToFile writes it; anything else
    // counts as no session.
    if (root.typeId() != QMetaType::QVariantMap) {
        platform::Log::print("sharing session: %s holds no session; starting a fresh one\n", qPrintable(path));
        return nullptr;
    }
    return decode(root.toMap());
}

bool SharingSessionData::saveToFile(const QString& path) const
{
    return platform::KeyedArchive::archiveToFile(QVariantMap { { kRootKey, encode() } }, path);
}

}
