#pragma once

#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The grid object: fetches the grid document from the promotion server (POST, host fallback on the
// first request of a launch), caches the last good answer in Documents/"Grid2.json" (its
// modification time is the refresh clock), turns it into groups, pages and server-driven settings,
// keeps the icon cache, counts foreground time for the server ("ut") and registers the push token.
// Every completed grid request ends with "VXGridHasBeenLoaded" (unless it is retried or stale).
// One per process through sharedAppsGrid(); requests call back only while it lives (their callbacks
// are its late calls, dropped when it is destroyed). Main thread only.

namespace zolto {

class VXAsyncHttpRequest;
class VXAppsGridDelegate;
class VXAppsGridGroup;
class VXAppsGridItem;
class VXGridContentListener;
class VXGridNewsSource;

inline constexpr const char* kVXGridHasBeenLoadedNotification = "VXGridHasBeenLoaded";
inline constexpr const char* kVXGridCacheFileName = "Grid2.json";
inline constexpr const char* kVXGridImageCacheFolder = "GridCache";
inline constexpr const char* kVXGridFirstRequestTag = "1st_req";
inline constexpr const char* kVXGridSecondRequestTag = "2nd_req";
inline constexpr const char* kVXGridPhonePath = "/rest/chirraPals/v2/iPhone/";
inline constexpr const char* kVXGridTabletPath = "/rest/chirraPals/v2/iPad/";

class VXAppsGrid : public std::enable_shared_from_this<VXAppsGrid>, public platform::RunLoopOwner {
public:
    using Items = std::vector<std::shared_ptr<VXAppsGridItem>>;
    using Groups = std::vector<std::shared_ptr<VXAppsGridGroup>>;
    using ImageCallback = std::function<void(VXAsyncHttpRequest&)>;

    static constexpr double kDefaultRefreshInterval = 86400.0;
    static constexpr double kDefaultPushTokenRefreshInterval = 604800.0;
    static constexpr double kRequestSpacing = 50.0;
    static constexpr double kGridRequestTimeout = 30.0;
    // Bounds against a hostile or broken server, far above any real grid (pages of 9 tiles): items
    // and groups kept from one answer, and icons fetched for one answer (the rest come with later
    // answers, as fetched icons stay cached).
    static constexpr int kMaximumGridItems = 1000;
    static constexpr int kMaximumGridGroups = 100;
    static constexpr int kMaximumIconDownloadsPerAnswer = 200;
    // Defaults of the settings "GridMaximumAnswerBytes" and "GridMaximumIconBytes".
    static constexpr qint64 kDefaultMaximumAnswerBytes = 4 * 1024 * 1024;
    static constexpr qint64 kDefaultMaximumIconBytes = 1024 * 1024;
    // In pixels ("GridMaximumIconPixels", offer icons and the grid button too): 1024 x 1024, the
    // largest size an app icon is made in; the largest the grid draws is 240 x 240.
    static constexpr qint64 kDefaultMaximumIconPixels = 1024 * 1024;
    static qint64 maximumAnswerBytes();
    static qint64 maximumIconBytes();
    // The pixel bound, and the box grid pictures are decoded for: twice the grid button's points.
    static platform::ImageDecoder::Bounds iconBounds();
    // Whether a parsed answer may replace the cache: any object but the empty one, whose
    // "appGroups", when present, has the shape the model reads (an array of group objects or a
    // single group object, each group's "appGroupItems" an array or a single object). An answer
    // without "appGroups" is applied with no groups. Anything else is a failed refresh and leaves
    // the cache as it is.
    static bool isUsableAnswer(const QJsonObject& answer);

    // What "ut" carried in one request, so its outcome settles exactly that amount.
    struct UsageReport {
        int sent = 0;
        bool wasPending = false;
    };

    VXAppsGrid();
    ~VXAppsGrid() override;

    // ---- The single instance ----
    static VXAppsGrid& sharedAppsGrid();
    static std::shared_ptr<VXAppsGrid> sharedAppsGridPointer();
    static bool hasSharedAppsGrid();
    static void setSharedAppsGrid(std::shared_ptr<VXAppsGrid> grid);
    static void resetSharedAppsGrid(); // tests

    // The news feature's answers for the request (none: 0 / false).
    static void setNewsSource(VXGridNewsSource* source);
    static bool isNewsDebugMode();
    // Receivers of "videoLists" and "news"; not owned, removed by their owners.
    void addContentListener(VXGridContentListener* listener);
    void removeContentListener(VXGridContentListener* listener);

    // ---- Protocol ----
    static QString dataFilePath();
    static void invalidateLastCheckDate();
    static QString getGridLastTimeUpdatedStr();
    static QString getFileLastUpdatedTime(const QString& path);
    static QVariantMap genericProxyPingParams();

    void startUpGridLoadSequence();
    void updateGridItemsIfNeeded();
    void updateGridItems(const std::optional<QString>& tag);
    void updateGridItemsCallback(VXAsyncHttpRequest& request, UsageReport report);
    virtual void updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData);
    void updateAppsGridWithJSONStr(const std::optional<QString>& text, bool isCachedData);
    bool updateAppsGridFromFile();
    virtual void updateGridItemsCallbackSuccess(bool noCacheBefore) { (void)noCacheBefore; }
    virtual void updateGridItemsCallbackFailed(bool noCacheBefore) { (void)noCacheBefore; }
    void postGridHasBeenLoadedNotification();

    QVariantMap genericUrlParameters() const;
    // Null params: the generic parameters.
    QString createQueryStringFromDict(const std::optional<QVariantMap>& params) const;
    QString createGridUrlWithParams(const QString& baseUrl, const QString& appName, bool getNews,
        UsageReport* report = nullptr);
    QString createNewsUrlByAddingStdParams(const QString& url) const;

    // ---- Model ----
    static QString imageCacheFilePath();
    // Answers the cached image, or a null image after starting a download (when a callback is
    // given) whose finished request goes to the callback, skipped once target is gone.
    // The callback is skipped once owner cancelled its late calls (see platform::RunLoop).
    static QImage getGridImage(const QString& url, const void* owner, ImageCallback callback);
    // The icon cache's file name for a URL: SHA-1 of the host-neutral URL plus its extension.
    static QString imageCacheFileName(const QString& url);
    // Caches a downloaded picture; answers whether it was written (a 2xx page that is no picture,
    // a portal's or a CDN's error page, is not).
    static bool iconLoadCallback(VXAsyncHttpRequest& request);
    // Tells the delegate only once the picture is in the cache: it asks for the picture again, and
    // would otherwise start the same download again without end.
    void gridIconLoadCallback(VXAsyncHttpRequest& request);
    static bool isIPad();
    static bool isRetinaDisplay();
    static QString getRetinaImageUrl(const QString& url, bool isAppIcon);
    // Stand-in for the status-bar orientation (portrait unless a test says otherwise).
    static void setLandscapeOrientation(bool landscape);
    static bool isLandscapeOrientation();

    // All items (page < 0) or a page's items (nothing for a page outside the list). Loads the
    // cache file first when no groups are in memory.
    Items getGridItems(int page = -1);
    std::optional<Items> getGridItemsForPage(int page);
    int getGroupCount();
    std::shared_ptr<VXAppsGridGroup> appsGridGroupForPage(int page);
    const Groups& appsGridGroupsPreordered();
    int homeGroup() const { return m_homeGroup; }
    bool landscapeMode() const { return m_landscapeMode; }
    void updateGridItemsAccordingToOrientation();
    Groups prepareGridGroups(const Groups& groups, bool forLandscapeDisplay);
    QImage getGridItemButtonImage();
    QImage getGridItemButtonImage(const Items& items);
    const Groups& appsGridGroups() const { return m_appsGridGroups; }
    const Items& allGridItems() const { return m_allGridItems; }
    int adProvider();
    void setAdProvider(int provider) { m_adProvider = provider; }

    void didClickOnGridItemWillOpenAppOnDevice(const VXAppsGridItem& item);
    void didClickOnGridItemWillOpenAppStorePage(const VXAppsGridItem& item);
    void didClickOnGridItemGiftIcon(const VXAppsGridItem& item);
    void didShowPage(int page);
    void didClickOnGridItemTellAFriendIcon();
    void didSendTellAFriendEMail();
    void didCloseGridView();
    void logGridItemClick(const VXAppsGridItem& item, const QString& location);

    // ---- Usage time ----
    void loadUsageTimeData();
    void saveUsageTimeData();
    void updateUsageTime(bool save);
    void resetUsageTimeStartTime();
    void resetUsageTimeData();
    int getUserUsageTimeForUrl();
    void usageTimeGridUpdateSuccess(UsageReport report);
    void usageTimeGridUpdateFailure(UsageReport report);

    // ---- Push registration ----
    bool arePushNotificationsEnabled() const { return m_pushNotificationsURL.has_value(); }
    void registerForPushWithProvider(const QByteArray& token);
    std::optional<QString> getPushNotificationsURL(const QByteArray& token) const;
    bool sendPushProviderDeviceToken(const QByteArray& token);
    void sendPushProviderDeviceTokenCallback(VXAsyncHttpRequest& request);
    QVariantMap genericPushParameters() const;
    static bool isFirstPushNotificationRegistrationResponse();

    // ---- Fields ----
    const QString& appsGridBaseURL() const { return m_appsGridBaseURL; }
    void setAppsGridBaseURL(const QString& url) { m_appsGridBaseURL = url; }
    double appsGridRefreshInterval() const { return m_appsGridRefreshInterval; }
    void setAppsGridRefreshInterval(double seconds) { m_appsGridRefreshInterval = seconds; }
    double pushTokenRefreshInterval() const { return m_pushTokenRefreshInterval; }
    void setPushTokenRefreshInterval(double seconds) { m_pushTokenRefreshInterval = seconds; }
    bool videoSharingGalleryEnabled() const { return m_videoSharingGalleryEnabled; }
    void setVideoSharingGalleryEnabled(bool enabled) { m_videoSharingGalleryEnabled = enabled; }
    const QString& countryCodeOverride() const { return m_countryCodeOverride; }
    void setCountryCodeOverride(const QString& cc) { m_countryCodeOverride = cc; }
    double lastDateCheck() const { return m_lastDateCheck; }
    bool forceGridRefreshFlag() const { return m_forceGridRefreshFlag; }
    void setForceGridRefreshFlag(bool force) { m_forceGridRefreshFlag = force; }
    bool gridUpdateInProgress() const { return m_gridUpdateInProgress; }
    int gridRequestsCounter() const { return m_gridRequestsCounter; }
    int gridRequestsCounterPerSession() const { return m_gridRequestsCounterPerSession; }
    void resetGridRequestsCounterPerSession() { m_gridRequestsCounterPerSession = 0; }
    int gridRequestsMaxIdCompleted() const { return m_gridRequestsMaxIdCompleted; }
    const std::optional<QJsonArray>& adProvidersList() const { return m_adProvidersList; }
    const QJsonValue& my_WAN_IP() const { return m_my_WAN_IP; }
    const QString& fbLikeLink() const { return m_fbLikeLink; }
    const QString& aboutFBLink() const { return m_aboutFBLink; }
    const QString& aboutTWLink() const { return m_aboutTWLink; }
    const std::optional<QString>& appStoreGiftUrl() const { return m_appStoreGiftUrl; }
    const std::optional<QString>& pushNotificationsURL() const { return m_pushNotificationsURL; }
    const std::optional<QString>& promoText() const { return m_promoText; }
    const std::optional<QString>& promoHTML() const { return m_promoHTML; }
    bool firstInstall() const { return m_firstInstall; }
    const std::optional<QString>& newsletterSubscribeBody() const { return m_newsletterSubscribeBody; }
    const std::optional<QString>& newsletterSubscribeSubject() const { return m_newsletterSubscribeSubject; }
    const std::optional<QString>& newsletterSubscriptionCode() const { return m_newsletterSubscriptionCode; }
    const std::optional<QString>& newsletterSubscribeEmail() const { return m_newsletterSubscribeEmail; }
    const std::optional<QString>& inAppNewsAlertURL() const { return m_inAppNewsAlertURL; }
    const std::optional<QString>& inAppNewsAlertText() const { return m_inAppNewsAlertText; }
    VXAppsGridDelegate* delegate() const { return m_delegate; }
    void setDelegate(VXAppsGridDelegate* delegate) { m_delegate = delegate; }
    double usageTimeCurrent() const { return m_usageTimeCurrent; }
    double usageTimePrevious() const { return m_usageTimePrevious; }
    const QString& pushDeviceToken() const { return m_pushDeviceToken; }

protected:
    const std::vector<VXGridContentListener*>& contentListeners() const { return m_contentListeners; }

private:
    void runFailureCompletion(bool noCacheBefore, UsageReport report);
    // The owner of the grid's late calls (its requests' callbacks): cancelled when it is destroyed.
    const void* lateCallOwner() const { return static_cast<const platform::RunLoopOwner*>(this); }

    QString m_appsGridBaseURL;
    double m_appsGridRefreshInterval = kDefaultRefreshInterval;
    bool m_videoSharingGalleryEnabled = false;
    QString m_countryCodeOverride;
    double m_lastDateCheck = 0;
    bool m_forceGridRefreshFlag = false;
    bool m_gridUpdateInProgress = false;
    int m_gridRequestsCounter = 0;
    int m_gridRequestsCounterPerSession = 0;
    int m_gridRequestsMaxIdCompleted = 0;
    std::optional<QJsonArray> m_adProvidersList;
    QJsonValue m_my_WAN_IP { QJsonValue::Undefined };
    QString m_fbLikeLink = QStringLiteral("0");
    QString m_aboutFBLink = QStringLiteral("0");
    QString m_aboutTWLink = QStringLiteral("0");
    std::optional<QString> m_appStoreGiftUrl;
    std::optional<QString> m_pushNotificationsURL;
    std::optional<QString> m_promoText;
    std::optional<QString> m_promoHTML;
    bool m_firstInstall = false;
    std::optional<QString> m_newsletterSubscribeBody;
    std::optional<QString> m_newsletterSubscribeSubject;
    std::optional<QString> m_newsletterSubscriptionCode;
    std::optional<QString> m_newsletterSubscribeEmail;
    std::optional<QString> m_inAppNewsAlertURL;
    std::optional<QString> m_inAppNewsAlertText;
    VXAppsGridDelegate* m_delegate = nullptr;

    Groups m_appsGridGroups;
    Items m_allGridItems;
    std::optional<Groups> m_appsGridGroupsPreordered;
    bool m_landscapeMode = false;
    int m_homeGroup = 0;
    int m_adProvider = -1;

    double m_usageTimeCurrent = 0;
    double m_usageTimePrevious = 0;
    double m_usageTimeStartTime = 0;
    QString m_pushDeviceToken;
    double m_pushTokenRefreshInterval = kDefaultPushTokenRefreshInterval;

    std::vector<VXGridContentListener*> m_contentListeners;
};

}
