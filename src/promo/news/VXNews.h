#pragma once

#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "promo/grid/VXGridContentListener.h"
#include "promo/grid/VXGridNewsSource.h"
#include "promo/news/VXNewsItem.h"
#include "promo/news/VXNewsViewController.h"

#include <QImage>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QWidget;

// The news manager: takes the news item of every fresh grid answer, keeps the newest one in
// Documents ("<lang>.news.plist"), prepares a splash (the dictionary in "<lang>.newsSplash.plist"
// plus its picture in "newsSplashImage") unless the promoted app is installed, tells its delegate
// when a splash became ready soon enough after launch, shows the pending splash on request,
// performs the splash's action and remembers what was shown ("newsurl.plist"). It also shows the
// grid's one-time in-app promotion alert. Files are written whole (temporary file, then rename).
// One per process through sharedNews(); always owned by a shared_ptr (the news screen holds a weak
// reference; downloads and alerts call back bound to this owner). Main thread only.

namespace zolto {

class VXAppsGrid;
class VXAsyncHttpRequest;
class VXNewsDelegate;

inline constexpr const char* kVXNewsFileName = "news.plist";
inline constexpr const char* kVXNewsSplashFileName = "newsSplash.plist";
inline constexpr const char* kVXNewsSplashImageFileName = "newsSplashImage";
inline constexpr const char* kVXNewsShownUrlsFileName = "newsurl.plist";
inline constexpr const char* kVXNewsTmpImageFileName = "tmpImg";
// The setting naming the picture address used for news without a picture (nothing need answer it).
inline constexpr const char* kVXNewsPlaceholderImageSetting = "NewsPlaceholderImageUrl";
// The setting bounding the splash picture in bytes, downloaded or kept.
inline constexpr const char* kVXNewsMaximumImageBytesSetting = "NewsMaximumImageBytes";

class VXNews : public std::enable_shared_from_this<VXNews>,
               public VXGridContentListener,
               public VXGridNewsSource,
               public platform::RunLoopOwner {
public:
    static constexpr double kStartupWindow = 10.0;
    static constexpr double kStartupWindowLonger = 30.0;
    static constexpr double kPresentationDelay = 0.5;
    static constexpr int kInAppNewsAlertTag = 6876;
    // A splash picture is 388 x 388 pixels at most; a megabyte is far above any real one.
    static constexpr qint64 kDefaultMaximumImageBytes = 1024 * 1024;
    // In pixels ("NewsMaximumImagePixels"): 1024 x 1024, about seven times those 388 x 388.
    static constexpr qint64 kDefaultMaximumImagePixels = 1024 * 1024;
    static inline const QString kSmsScheme = QStringLiteral("vxmsg://");
    static inline const QString kRedirectUrlPrefix = QStringLiteral("redirectUrl=");
    static inline const QString kNewsScreenEvent = QStringLiteral("NewsScreen");
    static inline const QString kSelectedKey = QStringLiteral("selected");
    static inline const QString kPromoUrlEvent = QStringLiteral("PromoUrl");
    static inline const QString kSmsOpenedEvent = QStringLiteral("smsOpened");
    static inline const QString kSourceKey = QStringLiteral("source");

    VXNews();
    ~VXNews() override;

    // ---- The single instance ----
    static VXNews& sharedNews();
    static std::shared_ptr<VXNews> sharedNewsPointer();
    static bool hasSharedNews();
    static void setSharedNews(std::shared_ptr<VXNews> news);
    static void resetSharedNews(); // tests

    // ---- Files ----
    static QString dataFilePath();
    static QString dataSplashFilePath();
    static QString dataSplashImagePath();
    static QString shownUrlsFilePath();
    static qint64 maximumImageBytes();
    // The pixel bound, and the box the picture is decoded for: its button at twice its points.
    static platform::ImageDecoder::Bounds imageBounds();
    static std::optional<QVariantMap> getNewsSplashDict();
    static QString getNewsLastTimeUpdatedStr();
    static void invalidateLastCheckDate();
    // The JSON news object as a dictionary a property list can hold: nulls are dropped.
    static QVariantMap dictionaryFromJson(const QJsonObject& object);

    void loadShownNewsURLs();
    bool didShowThisURL(const QString& url);
    void saveShownUrl(const QVariant& value);
    bool saveShownNewsURLs();
    void removeNewsSplashDict();
    const std::optional<QSet<QString>>& shownNewsUrls() const { return m_shownNewsUrls; }

    // ---- The launch check and fresh news ----
    void resetNewsDisplayState();
    void setDelegate(VXNewsDelegate* delegate) { m_delegate = delegate; }
    VXNewsDelegate* delegate() const { return m_delegate; }
    void setWaitLongerAtStartup(bool wait) { m_waitLongerAtStartup = wait; }
    bool waitLongerAtStartup() const { return m_waitLongerAtStartup; }
    void checkForNewsIfNeeded(VXNewsDelegate* delegate);
    void checkIfPendingNewsHasMissingImage();
    // The grid answer's "news" value (any JSON; only an object counts).
    void processNewsData(const QJsonValue& news) override;
    void processNewsData(const QVariantMap& dictionary);
    void getNewsSplashImageFromServer(const VXNewsItem& item, const QVariantMap& dictionary);
    void gotNewsSplashImageFromServer(VXAsyncHttpRequest& request);
    void gotNewSplashScreenData();

    // ---- Showing the splash ----
    bool hasPendingNewsToShow();
    // Shows the kept item over parent (the scene's view) after the presentation delay.
    void showPendingNews(QWidget* parent);
    QImage getNewsUIImage();
    void rememberNewsShown(const VXNewsItem& item);
    void didClickOnNewsActionButton(const VXNewsItem& item);
    void didClickOnNewsImageButton(const VXNewsItem& item);
    void didClickOnNewsCloseButton(const VXNewsItem& item);
    // Whether the screen should close now.
    bool openNewsUrl(const VXNewsItem& item, VXNewsViewController* screen);
    void didCloseDialogForNewsItem(const VXNewsItem& item);
    void logNewsEvent(const QString& action, const VXNewsItem& item);
    // The splash on screen (or waiting for its presentation), else null.
    VXNewsViewController* newsViewController() const { return m_newsViewController.data(); }

    // ---- Text messages ----
    static std::optional<QString> getSmsMsgFromUrl(const QString& url);
    static bool mustDoClickCountRequest(const QString& url);
    // Whether the platform can send text messages (never on a desktop).
    bool canUseSmsView() const override;
    // Opens a message composer with the body (nothing when text cannot be sent); finished gets the
    // composer's result. With a source, "smsOpened"; with a click-count address, one GET of it
    // whose redirect is not followed.
    static void showSmsWithMSg(const QString& message, std::function<void(int result)> finished,
        const QString& analyticsSource, const QString& originalUrl);

    // ---- The in-app promotion alert ----
    bool checkIfInAppNewsAlertToShow();
    void alertViewDidDismiss(int tag, int buttonIndex);
    void closeNewsAlert();

    // Makes this manager the grid's news source and a receiver of its answers, until destroyed.
    void attachToGrid(VXAppsGrid& grid);

    // ---- The grid's questions ----
    // The stored newest item's timestamp; 0 when the news file is missing or unreadable.
    qint64 getNewsTimestamp() const override;
    bool isDebugMode() const override { return m_debugMode; }
    void setDebugMode(bool debug) { m_debugMode = debug; }

    // ---- Dormant ----
    static QString getDeviceId();
    static QString getNewsURLWithUserLanguage(const QString& format, const QString& appName);

    // ---- State ----
    const std::shared_ptr<VXNewsItem>& loadedNewsItem() const { return m_loadedNewsItem; }
    bool didShowNewsDialog() const { return m_didShowNewsDialog; }
    bool splashScreenUpdated() const { return m_splashScreenUpdated; }
    double newsCheckStart() const { return m_newsCheckStart; }
    const QString& lastGridFileUpdated() const { return m_lastGridFileUpdated; }
    QWidget* parentView() const { return m_parentView.data(); }

private:
    void displayNewsItem(const std::shared_ptr<VXNewsItem>& item);
    void presentNewsViewController();
    bool writeSplashFiles(const QVariantMap& dictionary, const QByteArray* picture);

    QPointer<QWidget> m_parentView;
    VXNewsDelegate* m_delegate = nullptr; // not owned
    QString m_lastGridFileUpdated = QStringLiteral("0");
    std::shared_ptr<VXNewsItem> m_loadedNewsItem;
    bool m_didShowNewsDialog = false;
    bool m_splashScreenUpdated = false;
    double m_newsCheckStart = 0;
    bool m_waitLongerAtStartup = false;
    std::optional<QSet<QString>> m_shownNewsUrls; // loaded on first use
    bool m_debugMode = false;
    QPointer<VXNewsViewController> m_newsViewController;
    std::optional<QString> m_inAppAlertUrl; // the address of the alert on screen
    bool m_isGridNewsSource = false;
};

}
