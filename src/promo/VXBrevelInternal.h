#pragma once

#include "platform/core/RunLoop.h"
#include "promo/grid/VXAppsGridDelegate.h"
#include "promo/news/VXNewsDelegate.h"
#include "promo/screens/VXAppsGridViewController.h"

#include <QImage>
#include <QPointer>

// The facade's working half: starts the library's parts once per process, follows the
// application's active, resign and terminate notifications (usage clock, refreshes), presents the
// grid screen over the view the host names, makes the grid button, and passes news and grid events
// on to the host's delegate. One per process. Main thread.

namespace platform {
class Button;
}

namespace zolto {

class VXBrevelDelegate;

class VXBrevelInternal : public VXNewsDelegate,
                         public VXAppsGridDelegate,
                         public VXAppsGridViewController::Delegate,
                         public platform::RunLoopOwner {
public:
    static inline const QString kDidBecomeActiveNotification = QStringLiteral("UIApplicationDidBecomeActiveNotification");
    static inline const QString kWillResignActiveNotification = QStringLiteral("UIApplicationWillResignActiveNotification");
    static inline const QString kWillTerminateNotification = QStringLiteral("UIApplicationWillTerminateNotification");
    static constexpr double kDebugInterval = 60.0;
    static constexpr double kInterval = 86400.0;

    static VXBrevelInternal& sharedNetwork();
    static void resetForTesting();

    VXBrevelInternal();
    ~VXBrevelInternal() override;

    void startWithDelegate(VXBrevelDelegate* delegate, bool debugMode);
    void setDelegate(VXBrevelDelegate* delegate) { m_delegate = delegate; }
    void initMarketingParameters(bool debugMode);
    void refreshNewsGridIfNeeded();
    void processNotificationBecameActive();
    void processNotificationResignActive();
    void processNotificationWillTerminate();
    void showGridOnStartupHandler();
    static void setDebugMode(bool debugMode);
    void gridHasBeenLoaded();

    static QImage getGridButtonImage();
    static QImage getGridButtonImageRetina();
    platform::Button* getGridButton();
    void showGridView();
    bool showAppsGridViewIfAvailable();
    void touchGridButton();
    bool showPendingNewsIfAvailable();

    // ---- News ----
    void VorbexNewsDidClose() override;
    void VorbexNewsNewSplashScreenReady() override;
    bool didReceivePushNotification() override { return false; }
    bool isSingleSignOnStart() override { return false; }

    // ---- Grid ----
    void gridIconIsAvailable() override;
    void appGridDidClose() override;

    bool hasGridBeenLoaded() const { return m_gridHasBeenLoaded; }
    bool isStarted() const { return m_started; }
    VXAppsGridViewController* shownGridController() const { return m_shownGridController.data(); }

private:
    bool m_gridHasBeenLoaded = false;
    VXBrevelDelegate* m_delegate = nullptr;
    QPointer<VXAppsGridViewController> m_shownGridController;
    bool m_started = false;
    bool m_resigned = false;
    bool m_showingNews = false;
};

}
