#include "scene/ChirrixAppDelegate.h"

#include "animation/SoundAnimation.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/PushRegistry.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScaledWindow.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/analytics/VXFlurryIds.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/util/NetworkActivityIndicator.h"
#include "scene/SceneFacebookSession.h"
#include "scene/ScenePromotionScreens.h"
#include "scene/ShareMenuHost.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "timeline/AnimRecording.h"
#include "video/ConvertAudioUtils.h"
#include "video/EncodingJob.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace zolto {

namespace {

ChirrixAppDelegate* s_delegate = nullptr;
// Remote-notification registration is asked for at most once per process.
bool s_didRegisterForPush = false;

}

LaunchOptions LaunchOptions::fromArguments(const QStringList& arguments)
{
    LaunchOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--open-url" && i + 1 < arguments.size())
            options.url = QUrl(arguments[++i]);
        else if (a.startsWith("--open-url="))
            options.url = QUrl(a.mid(int(strlen("--open-url="))));
        else if (a == "--launched-by-push")
            options.remoteNotification = true;
    }
    return options;
}

ChirrixAppDelegate::Services ChirrixAppDelegate::Services::forApp()
{
    Services s = withoutData();
    s.grid = std::make_unique<PromotionGrid>();
    s.news = std::make_unique<PromotionNews>();
    s.accounts = std::make_unique<SiteAccounts>();
    return s;
}

ChirrixAppDelegate::Services ChirrixAppDelegate::Services::withoutData()
{
    Services s;
    s.grid = std::make_unique<GridWithoutData>();
    s.news = std::make_unique<NewsWithoutData>();
    s.accounts = std::make_unique<NoSharingAccounts>();
    return s;
}

ChirrixAppDelegate::ChirrixAppDelegate(Services services)
    : m_services(std::move(services))
{
    s_delegate = this;
}

ChirrixAppDelegate::~ChirrixAppDelegate()
{
    platform::RunLoop::main().cancelAll(this); // late answers (push registration) find us gone
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_window && m_appViewController && m_window->rootView() == m_appViewController->view()) {
        // The window owns the scene's view; give it an empty one so the scene can go first.
        m_window->setRootView(new QWidget);
    }
    m_appViewController.reset();
    if (s_delegate == this)
        s_delegate = nullptr;
}

ChirrixAppDelegate* ChirrixAppDelegate::getDelegate()
{
    return s_delegate;
}

bool ChirrixAppDelegate::didFinishLaunching(const LaunchOptions& options, platform::ScaledWindow* window, bool silenceOutput)
{
    m_window = window;
    // 1. A release build says nothing.
    if (silenceOutput) {
        platform::Log::keepErrorStream(); // errors a user must see still reach the terminal
        if (!std::freopen("/dev/null", "w+", stderr))
            platform::Log::setEnabled(false);
        (void)std::freopen("/dev/null", "w+", stdout);
    }
    // 2-3. The promotion library's single instances; the plain analytics object is created on first
    // use by VXAnalitics::sharedVXAnalitics.
    VXAnalitics::sharedVXAnalitics();
    // 4.
    handlePushNotificationsAtLaunch(options);
    // 5.
    checkIfDisplayTypeChanged();
    // 6.
    NetworkActivityIndicator::init();
    // 7.
    loadSharingData();
    // 8. No news delegate yet: the scene becomes it in initMainView.
    m_services.news->checkForNewsIfNeeded();
    // 9.
    platform::NotificationCenter::defaultCenter().addObserver(this, LaunchGrid::kGridHasBeenLoadedNotification,
        [this](const platform::Notification&) { gridHasBeenLoadedNotification(); });
    m_services.grid->startUpGridLoadSequence();
    // 10. There is no status bar to hide.
    // 11.
    m_reachObserver = std::make_unique<ReachabilityObserver>();
    // 12.
    QString analyticsKey = VXFlurryIds::getFlurryId();
    if (!analyticsKey.isEmpty()) {
        auto& client = platform::AnalyticsClient::shared();
        client.setSessionReportsOnCloseEnabled(false);
        client.setSessionReportsOnPauseEnabled(false);
        client.startSession(analyticsKey);
    }
    // 13.
    if (shouldResetSettings())
        resetAllSettings();
    // 14.
    m_didStartViaOpenUrl = !options.url.isEmpty();
    if (m_didStartViaOpenUrl)
        handleUrl(options.url);
    // 15.
    if (!m_isSingleSignOnStart)
        m_sharingSessionData->clearSingleSignOnData();
    // An encoding cut short by the last quit left its work files; a resumed share keeps its own.
    AnimRecording::removeEncodingLeftovers({ m_sharingSessionData->videoPath(), m_sharingSessionData->imagePath() });
    // 16.
    initMainView(m_currentAppID);
    // 17.
    m_appViewController->setDidStartViaOpenURL(m_didStartViaOpenUrl);
    // 18. The window shows the scene; its view loads now.
    if (m_window)
        m_window->setRootView(m_appViewController->view());
    // Alerts and modal screens are drawn inside the scene's view.
    platform::AlertView::setDefaultHost(m_appViewController->view());
    m_appViewController->viewDidLoad();
    if (m_window)
        m_window->show();
    m_appViewController->viewDidAppear();
    m_appViewController->navigationControllerDidShowMe();
    observeApplicationState();
    // The return from a log-in that left the app completes on the scene's session object.
    if (m_isSingleSignOnStart && !m_startUrl.isEmpty())
        m_appViewController->shareMenuHost().facebookSession().handleOpenURL(m_startUrl);
    // 19.
    if (!m_isSingleSignOnStart) {
        QString via = m_didReceivePushNotification ? kLaunchedViaNotification
            : m_didStartViaOpenUrl                 ? kLaunchedViaGrid
                                                   : kLaunchedViaHomescreen;
        VXAnalitics::event(kAppLaunchedEvent, QVariantMap { { kLaunchedViaKey, via } });
    }
    return true;
}

void ChirrixAppDelegate::handlePushNotificationsAtLaunch(const LaunchOptions& options)
{
    m_canRegisterForPush = true;
    auto& defaults = platform::UserDefaults::standard();
    if (options.remoteNotification || defaults.integerForKey(kIconBadgeNumberKey) != 0)
        m_didReceivePushNotification = true;
    if (defaults.contains(kIconBadgeNumberKey))
        defaults.setInteger(kIconBadgeNumberKey, 0);
    if (m_didReceivePushNotification) {
        m_services.news->setWaitLongerAtStartup(true);
        pushForceGridNewsRefresh();
    }
}

void ChirrixAppDelegate::didReceiveRemoteNotification()
{
    m_didReceivePushNotification = true;
    pushForceGridNewsRefresh();
}

void ChirrixAppDelegate::pushForceGridNewsRefresh()
{
    m_services.grid->invalidateLastCheckDate();
    m_services.news->invalidateLastCheckDate();
}

void ChirrixAppDelegate::registerForPushIfEnabled()
{
    if (m_services.grid->arePushNotificationsEnabled())
        registerForPushNotifications();
}

void ChirrixAppDelegate::registerForPushNotifications()
{
    if (!m_canRegisterForPush || s_didRegisterForPush)
        return;
    s_didRegisterForPush = true;
    m_didRequestPushRegistration = true;
    constexpr int kBadgeSoundAlert = 7;
    // The answer comes on a later turn; a delegate gone by then (tests) is not called.
    platform::PushRegistry::shared().registerForRemoteNotifications(kBadgeSoundAlert,
        platform::RunLoop::bind(this, [this](const QByteArray& token) { didRegisterForRemoteNotifications(token); }),
        platform::RunLoop::bind(this, [this](const QString& error) { didFailToRegisterForRemoteNotifications(error); }));
}

void ChirrixAppDelegate::didRegisterForRemoteNotifications(const QByteArray& token)
{
    m_services.grid->registerForPushWithProvider(token);
    if (VXAppsGrid::isFirstPushNotificationRegistrationResponse())
        VXAnalitics::logPushNotificationsSubscription("yes");
}

void ChirrixAppDelegate::didFailToRegisterForRemoteNotifications(const QString& error)
{
    (void)error; // nothing is done with the reason
    if (VXAppsGrid::isFirstPushNotificationRegistrationResponse())
        VXAnalitics::logPushNotificationsSubscription("no");
}

void ChirrixAppDelegate::checkIfDisplayTypeChanged()
{
    const QString current = LaunchGrid::getDisplayResolutionStr();
    const QString path = platform::Paths::documentsPath(kDisplayResolutionFileName);
    auto write = [&] {
        // Written beside and renamed over, so a crash never leaves half a file. No flush to disk:
        // at worst a power cut loses a note that only forces one refresh.
        QString temporary = path + ".tmp";
        QFile file(temporary);
        bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(current.toUtf8()) >= 0;
        file.close();
        if (!ok || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(temporary);
            platform::Log::print("launch: cannot write %s\n", qPrintable(path));
        }
    };
    // A few digits: anything that is not a small plain file counts as missing.
    platform::BoundedFile::Result stored = platform::BoundedFile::read(path, 1024);
    if (!stored.ok()) {
        if (stored.status == platform::BoundedFile::Status::Missing || stored.status == platform::BoundedFile::Status::TooLarge)
            write();
        return;
    }
    QString previous = QString::fromUtf8(stored.data);
    if (previous != current) {
        m_didDisplayTypeChange = true;
        pushForceGridNewsRefresh();
        write();
    }
}

void ChirrixAppDelegate::loadSharingData()
{
    // Any read or decode failure gives a fresh record, never none.
    m_sharingSessionData = SharingSessionData::loadFromFile(ChirrixViewController::documentsPath(SharingSessionData::kFileName));
    if (!m_sharingSessionData)
        m_sharingSessionData = std::make_unique<SharingSessionData>();
}

bool ChirrixAppDelegate::saveSharingData()
{
    if (!m_sharingSessionData)
        return false;
    return m_sharingSessionData->saveToFile(ChirrixViewController::documentsPath(SharingSessionData::kFileName));
}

bool ChirrixAppDelegate::shouldResetSettings() const
{
    return platform::UserDefaults::standard().boolForKey(kClearLoginDataKey);
}

void ChirrixAppDelegate::resetAllSettings()
{
    m_services.accounts->logoutFromAllSites();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(kClearLoginDataKey, false);
    defaults.synchronize();
}

bool ChirrixAppDelegate::isFacebookReturnUrl(const QUrl& url) const
{
    // Only the app's own registered scheme: "fb" followed by its Facebook application id.
    QString appId = platform::Settings::shared().string(kFacebookAppIdSetting);
    return !appId.isEmpty() && url.scheme().compare("fb" + appId, Qt::CaseInsensitive) == 0;
}

void ChirrixAppDelegate::handleUrl(const QUrl& url)
{
    if (url.isEmpty())
        return;
    if (isFacebookReturnUrl(url))
        m_isSingleSignOnStart = m_sharingSessionData && m_sharingSessionData->isSingleSignOnActive();
    else if (url.toString().startsWith("fb"))
        platform::Log::print("launch: ignored a log-in return for another application\n");
    m_startUrl = url;
    m_currentAppID.clear();
}

void ChirrixAppDelegate::initMainView(const QString& appId)
{
    QString id = appId.isNull() ? QString("") : appId;
    QString nib = platform::Device::isTablet() ? ChirraZoltoViewController::kLayoutTablet : ChirraZoltoViewController::kLayoutPhone;
    auto controller = std::make_unique<ChirraZoltoViewController>(nib);
    SoundAnimation::setDefaultAppID(id);
    SoundAnimation::clearStaticContent();
    controller->setAppRecordSampleRate();
    // The next shared recording asks the encoder, which fixes its limit and the MP4 or AVI path.
    AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
    AnimRecording::releaseSharedRecording();
    controller->hasPendingNews = [this] { return m_services.news->hasPendingNewsToShow(); };
    controller->isSingleSignOnStart = [this] { return m_isSingleSignOnStart; };
    controller->hasInternetReachability = [this] { return m_reachObserver && m_reachObserver->hasInternetReachability(); };
    controller->sharingSessionData = [this] {
        if (!m_sharingSessionData)
            m_sharingSessionData = std::make_unique<SharingSessionData>();
        return m_sharingSessionData.get();
    };
    controller->setIsSingleSignOnStart = [this](bool v) { m_isSingleSignOnStart = v; };
    controller->setGrid(m_services.grid.get());
    controller->setNews(m_services.news.get());
    controller->promotionScreens().didReceivePushNotificationQuery = [this] { return m_didReceivePushNotification; };
    m_appViewController = std::move(controller);
    m_currentAppID = id;
}

void ChirrixAppDelegate::gridHasBeenLoadedNotification()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!m_gridHasBeenLoaded) {
        center.post(ChirrixViewController::kUpdateAppProviderOffersNotification);
        registerForPushIfEnabled();
    }
    center.post(ChirrixViewController::kGridHasBeenLoadedNotification);
    m_gridHasBeenLoaded = true;
}

void ChirrixAppDelegate::observeApplicationState()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The app counts as active from its launch; only real changes are reported (the window system's
    // first "active" after the window appears is not one).
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        bool active = state == Qt::ApplicationActive;
        if (active == m_applicationActive)
            return;
        m_applicationActive = active;
        auto& center = platform::NotificationCenter::defaultCenter();
        center.post(active ? ChirrixViewController::kApplicationDidBecomeActiveNotification
                           : ChirrixViewController::kApplicationWillResignActiveNotification);
    });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

void ChirrixAppDelegate::applicationWillTerminate()
{
    // Qt may report the end more than once (window closed, then the loop quits): save once.
    if (m_didTerminate)
        return;
    m_didTerminate = true;
    platform::NotificationCenter::defaultCenter().post(ChirrixViewController::kApplicationWillTerminateNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    saveSharingData();
    VXAnalitics::sharedVXAnalitics().logAppStats();
    // An encoding still running stops at its next frame and removes what it wrote.
    EncodingJob::cancelAndJoinAll();
}

bool ChirrixAppDelegate::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (platform::Device::isTablet())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

}
