#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

// The sharing session that survives leaving the app for a Facebook log-in: which share target was
// chosen, the files being shared, the texts the user typed and the links of an uploaded YouTube
// video. The application delegate keeps the one instance, restores it from Documents at launch and
// saves it at termination. Paths read back from the file are kept only when they lie inside the
// app's recording folder, so a planted file cannot choose what gets uploaded. Main thread.

namespace zolto {

enum class ShareType : int {
    None = 0,
    YouTube = 1,
    Facebook = 2,
    Email = 3,
    PhotoAlbum = 4,
    FacebookImage = 5,
    EmailImage = 6,
    PhotoAlbumImage = 7,
    SingleSignOnResume = 8,
    YouTubeVideoToFacebook = 9,
};

class SharingSessionData {
public:
    static inline const QString kFileName = QStringLiteral("sharingSettings.plist");
    static inline const QString kRootKey = QStringLiteral("sharingDataKey");
    static inline const QString kVideoPathKey = QStringLiteral("VideoPathKey");
    static inline const QString kImagePathKey = QStringLiteral("ImagePathKey");
    static inline const QString kSharingModeKey = QStringLiteral("sharingModeKey");
    static inline const QString kSingleSignOnKey = QStringLiteral("singleSignOnKey");
    static inline const QString kFacebookRetryKey = QStringLiteral("facebookRetryKey");
    static inline const QString kFbDescriptionKey = QStringLiteral("kFbDescriptionKey");
    static inline const QString kYtTitleKey = QStringLiteral("kYtTitleKey");
    static inline const QString kYtDescriptionKey = QStringLiteral("kYtDescriptionKey");
    static inline const QString kYtVideoUrlKey = QStringLiteral("kYtVideoUrlKey");
    static inline const QString kYtVideoSwfUrlKey = QStringLiteral("kYtVideoSwfUrlKey");
    static inline const QString kYtThumbUrlKey = QStringLiteral("kYtThumbUrlKey");
    // The folder under Caches that holds the recording's files; shared paths must lie inside it.
    static inline const QString kRecordingFolder = QStringLiteral("vxarc");

    // A cleared record.
    SharingSessionData() { clearSingleSignOnData(); }

    void clearSingleSignOnData();

    // The archived form (the record's keyed values) and back; missing keys read as empty, 0 or NO.
    QVariantMap encode() const;
    static std::unique_ptr<SharingSessionData> decode(const QVariantMap& values);

    // Documents/"sharingSettings.plist" with the record under "sharingDataKey". A missing, unreadable
    // or corrupt file gives nullopt-like null; the caller starts a fresh record.
    static std::unique_ptr<SharingSessionData> loadFromFile(const QString& path);
    bool saveToFile(const QString& path) const;

    // Whether a path read from the file may be shared: inside Caches/"vxarc" once resolved.
    static bool isAcceptedSharePath(const QString& path);

    const QString& videoPath() const { return m_videoPath; }
    void setVideoPath(const QString& v) { m_videoPath = v; }
    const QString& imagePath() const { return m_imagePath; }
    void setImagePath(const QString& v) { m_imagePath = v; }
    ShareType shareType() const { return m_shareType; }
    void setShareType(ShareType t) { m_shareType = t; }
    bool isSingleSignOnActive() const { return m_isSingleSignOnActive; }
    void setIsSingleSignOnActive(bool v) { m_isSingleSignOnActive = v; }
    bool isFacebookRetry() const { return m_isFacebookRetry; }
    void setIsFacebookRetry(bool v) { m_isFacebookRetry = v; }
    const QString& fbDescription() const { return m_fbDescription; }
    void setFbDescription(const QString& v) { m_fbDescription = v; }
    const QString& ytTitle() const { return m_ytTitle; }
    void setYtTitle(const QString& v) { m_ytTitle = v; }
    const QString& ytDescription() const { return m_ytDescription; }
    void setYtDescription(const QString& v) { m_ytDescription = v; }
    const QString& youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    void setYoutubeVideoUrl(const QString& v) { m_youtubeVideoUrl = v; }
    const QString& youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    void setYoutubeVideoSwfUrl(const QString& v) { m_youtubeVideoSwfUrl = v; }
    const QString& youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    void setYoutubeVideoThumbUrl(const QString& v) { m_youtubeVideoThumbUrl = v; }

private:
    QString m_videoPath;
    QString m_imagePath;
    ShareType m_shareType = ShareType::None;
    bool m_isSingleSignOnActive = false;
    bool m_isFacebookRetry = false;
    QString m_fbDescription;
    QString m_ytTitle;
    QString m_ytDescription;
    QString m_youtubeVideoUrl;
    QString m_youtubeVideoSwfUrl;
    QString m_youtubeVideoThumbUrl;
};

}
