#pragma once

#include "scene/LaunchServices.h"
#include "scene/ReachabilityObserver.h"
#include "sharing/SharingSessionData.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace platform {
class ScaledWindow;
}

// The application delegate: runs the launch sequence (promotion services, the display check, the
// saved sharing session, reachability, analytics, the log-out switch, the launch URL, the scene),
// and keeps the process-wide facts other parts ask for: how the app was launched, whether a Facebook
// log-in return is in progress, whether the grid has loaded. One per process, main thread only.

namespace zolto {

class ChirrixViewController;

// How the process was started. On the desktop the launch URL and the push come from the command line
// ("--open-url URL", "--launched-by-push").
struct LaunchOptions {
    QUrl url;
    bool remoteNotification = false;

    static LaunchOptions fromArguments(const QStringList& arguments);
};

class ChirrixAppDelegate final : public QObject {
    Q_OBJECT
public:
    static inline const QString kDisplayResolutionFileName = QStringLiteral("displayRes.txt");
    static inline const QString kClearLoginDataKey = QStringLiteral("clear_login_data");
    static inline const QString kIconBadgeNumberKey = QStringLiteral("applicationIconBadgeNumber");
    static inline const QString kAppLaunchedEvent = QStringLiteral("AppLaunched");
    static inline const QString kLaunchedViaKey = QStringLiteral("launchedVia");
    static inline const QString kLaunchedViaNotification = QStringLiteral("notification");
    static inline const QString kLaunchedViaGrid = QStringLiteral("grid");
    static inline const QString kLaunchedViaHomescreen = QStringLiteral("homescreen");
    // The setting holding the Facebook application id; the log-in return scheme is "fb" + the id.
    static inline const QString kFacebookAppIdSetting = QStringLiteral("FacebookAppId");

    struct Services {
        std::unique_ptr<LaunchGrid> grid;
        std::unique_ptr<LaunchNews> news;
        std::unique_ptr<SharingAccounts> accounts;
        // The app's: the promotion grid and news, no sharing accounts yet.
        static Services forApp();
        // A grid without server or cache, for launches that must not touch the grid's files.
        static Services withoutData();
    };

    explicit ChirrixAppDelegate(Services services = Services::forApp());
    ~ChirrixAppDelegate() override;

    static ChirrixAppDelegate* getDelegate();

    // The launch sequence. window may be null (no screen: the scene is built but not shown). With
    // silenceOutput, standard output and error go to /dev/null first, as a release build does.
    bool didFinishLaunching(const LaunchOptions& options, platform::ScaledWindow* window, bool silenceOutput = false);
    void initMainView(const QString& appId);
    void applicationWillTerminate();
    void didReceiveRemoteNotification();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    void handleUrl(const QUrl& url);
    void checkIfDisplayTypeChanged();
    void loadSharingData();
    bool saveSharingData();
    bool shouldResetSettings() const;
    void resetAllSettings();
    void pushForceGridNewsRefresh();
    void registerForPushIfEnabled();
    void registerForPushNotifications();
    // The push registration's answers (on the main thread, after registerForPushNotifications).
    void didRegisterForRemoteNotifications(const QByteArray& token);
    void didFailToRegisterForRemoteNotifications(const QString& error);

    ChirrixViewController* getMainViewController() const { return m_appViewController.get(); }
    SharingSessionData* sharingSessionData() const { return m_sharingSessionData.get(); }
    ReachabilityObserver* reachObserver() const { return m_reachObserver.get(); }
    bool didStartViaOpenUrl() const { return m_didStartViaOpenUrl; }
    bool gridHasBeenLoaded() const { return m_gridHasBeenLoaded; }
    bool didReceivePushNotification() const { return m_didReceivePushNotification; }
    bool isSingleSignOnStart() const { return m_isSingleSignOnStart; }
    void setIsSingleSignOnStart(bool v) { m_isSingleSignOnStart = v; }
    bool didDisplayTypeChange() const { return m_didDisplayTypeChange; }
    bool didRequestPushRegistration() const { return m_didRequestPushRegistration; }
    const QUrl& startUrl() const { return m_startUrl; }
    QString currentAppID() const { return m_currentAppID; }
    LaunchGrid& grid() const { return *m_services.grid; }
    LaunchNews& news() const { return *m_services.news; }

private:
    void handlePushNotificationsAtLaunch(const LaunchOptions& options);
    void gridHasBeenLoadedNotification();
    void observeApplicationState();
    bool isFacebookReturnUrl(const QUrl& url) const;

    Services m_services;
    platform::ScaledWindow* m_window = nullptr; // not owned
    std::unique_ptr<ChirrixViewController> m_appViewController;
    bool m_didStartViaOpenUrl = false;
    bool m_gridHasBeenLoaded = false;
    bool m_didReceivePushNotification = false;
    bool m_canRegisterForPush = false;
    bool m_isSingleSignOnStart = false;
    bool m_didDisplayTypeChange = false;
    bool m_didRequestPushRegistration = false;
    bool m_didTerminate = false;
    bool m_applicationActive = true;
    std::unique_ptr<ReachabilityObserver> m_reachObserver;
    std::unique_ptr<SharingSessionData> m_sharingSessionData;
    QUrl m_startUrl;
    QString m_currentAppID;
};

}
