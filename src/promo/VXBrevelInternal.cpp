/*
 * Runs the library for a host that lets it drive itself. sharedNetwork lazily creates the single
 * instance; startWithDelegate configures the grid, hooks news and grid delegates to this object,
 * registers for the grid-loaded and application-state notifications and schedules the first news
 * check. Afterwards each return from the background restarts the usage clock and refreshes grid
 * and news. Grid-screen and news presentation ask the host delegate for the view to open over, and
 * the shown grid is tracked through a QPointer.
 */
#include "promo/VXBrevelInternal.h"

#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/VXBrevel.h"
#include "promo/VXBrevelDelegate.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridInstalls.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/news/VXNews.h"

#include <QFileInfo>
#include <memory>

namespace zolto {

namespace {

// A function-local static, so the instance is created on first use and can be destroyed and
// rebuilt by resetForTesting.
std::unique_ptr<VXBrevelInternal>& instance()
{
    static std::unique_ptr<VXBrevelInternal> shared;
    return shared;
}

// Seconds before the first check for a pending news splash after start; after a return from the
// background the check waits kActiveSplashCheckDelay instead.
constexpr double kSplashCheckDelay = 0.1;
constexpr double kButtonCheckDelay = 0.01;
constexpr double kActiveSplashCheckDelay = 0.05;

}

VXBrevelInternal& VXBrevelInternal::sharedNetwork()
{
    if (!instance())
        instance() = std::make_unique<VXBrevelInternal>();
    return *instance();
}

void VXBrevelInternal::resetForTesting()
{
    instance().reset();
}

VXBrevelInternal::VXBrevelInternal() = default;

// Detaches only where this instance is still the registered delegate, so a newer instance's
// registration is left alone. The shown grid's delegate is cleared so that its later close cannot
// reach this destroyed object.
VXBrevelInternal::~VXBrevelInternal()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_shownGridController)
        m_shownGridController->setDelegate(nullptr);
    if (VXAppsGrid::hasSharedAppsGrid() && VXAppsGrid::sharedAppsGrid().delegate() == this)
        VXAppsGrid::sharedAppsGrid().setDelegate(nullptr);
    if (VXNews::hasSharedNews() && VXNews::sharedNews().delegate() == this)
        VXNews::sharedNews().setDelegate(nullptr);
}

void VXBrevelInternal::startWithDelegate(VXBrevelDelegate* delegate, bool debugMode)
{
    // The delegate is replaced on every call, but everything after the guard runs once per
    // instance.
    m_delegate = delegate;
    if (m_started)
        return;
    m_started = true;
    platform::Log::print("VXBrevelLib Version: %s\n", qPrintable(VXBrevel::getLibVersion()));
    initMarketingParameters(debugMode);
    VXNews& news = VXNews::sharedNews();
    setDebugMode(debugMode);
    news.setDelegate(this);
    callLater(kSplashCheckDelay, [this] { VorbexNewsNewSplashScreenReady(); });

    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered before startUpGridLoadSequence, so a grid-loaded notification from that sequence
    // reaches gridHasBeenLoaded.
    center.addObserver(this, QString::fromLatin1(kVXGridHasBeenLoadedNotification), [this](const platform::Notification&) { gridHasBeenLoaded(); });
    news.checkForNewsIfNeeded(this);
    VXAppsGrid::sharedAppsGrid().startUpGridLoadSequence();
    VXAppsGridInstalls::sharedInstalls().updateInstalledAppsFromDeviceGrid();
    if (!getGridButtonImage().isNull())
        callLater(kButtonCheckDelay, [this] { gridIconIsAvailable(); });

    center.addObserver(this, kDidBecomeActiveNotification, [this](const platform::Notification&) { processNotificationBecameActive(); });
    center.addObserver(this, kWillResignActiveNotification, [this](const platform::Notification&) { processNotificationResignActive(); });
    center.addObserver(this, kWillTerminateNotification, [this](const platform::Notification&) { processNotificationWillTerminate(); });

    if (m_delegate) {
        // Analytics start only when the host supplies a key, with session reports on close and
        // pause turned off.
        if (auto key = m_delegate->VorbexGetFlurryAppKey()) {
            platform::AnalyticsClient& analytics = platform::AnalyticsClient::shared();
            analytics.setSessionReportsOnCloseEnabled(false);
            analytics.setSessionReportsOnPauseEnabled(false);
            analytics.startSession(*key);
        }
    }
    showGridOnStartupHandler();
}

void VXBrevelInternal::initMarketingParameters(bool debugMode)
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    const bool tablet = platform::Device::isTablet() || VXAppsGrid::isIPad();
    QString path = QString::fromLatin1(tablet ? kVXGridTabletPath : kVXGridPhonePath);
    // Debug mode points the grid at the development path: for example, a path containing
    // /v2/iPhone/ becomes /v2/iPhone-devel/. Refresh and push-token intervals drop from a day
    // (86400 s) to a minute (60 s).
    if (debugMode)
        path.replace(QStringLiteral("/v2/iPad/"), QStringLiteral("/v2/iPad-devel/")).replace(QStringLiteral("/v2/iPhone/"), QStringLiteral("/v2/iPhone-devel/"));
    grid.setAppsGridBaseURL(VXHttpProxyHelper::primaryBaseUrl() + path);
    grid.setAppsGridRefreshInterval(debugMode ? kDebugInterval : kInterval);
    grid.setPushTokenRefreshInterval(debugMode ? kDebugInterval : kInterval);
    grid.setDelegate(this);
}

void VXBrevelInternal::setDebugMode(bool debugMode)
{
    VXNews::sharedNews().setDebugMode(debugMode);
}

void VXBrevelInternal::refreshNewsGridIfNeeded()
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // Runs on each return from the background. It updates the installed-apps registry against the
    // grid's items, lets news show again, checks for a pending splash after
    // kActiveSplashCheckDelay, and asks news and grid to refresh when needed.
    VXAppsGridInstalls::sharedInstalls().updateInstalledAppsFromDeviceAndWithGridApps(grid.getGridItems(-1), grid);
    VXNews::sharedNews().resetNewsDisplayState();
    callLater(kActiveSplashCheckDelay, [this] { VorbexNewsNewSplashScreenReady(); });
    VXNews::sharedNews().checkForNewsIfNeeded(this);
    grid.updateGridItemsIfNeeded();
}

void VXBrevelInternal::processNotificationBecameActive()
{
    // The clock restarts first: the refresh below reports the usage time, and the time spent in
    // the background is no use.
    VXAppsGrid::sharedAppsGrid().resetUsageTimeStartTime();
    // m_resigned is set only by a resign, so the activation that follows launch skips the refresh;
    // once set, it stays set.
    if (m_resigned) {
        VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
        grid.resetGridRequestsCounterPerSession();
        grid.updateAppsGridFromFile();
        refreshNewsGridIfNeeded();
    }
}

void VXBrevelInternal::processNotificationResignActive()
{
    m_resigned = true;
    VXAppsGrid::sharedAppsGrid().updateUsageTime(true);
}

void VXBrevelInternal::processNotificationWillTerminate()
{
    VXAppsGrid::sharedAppsGrid().updateUsageTime(true);
}

void VXBrevelInternal::showGridOnStartupHandler()
{
    // A host that does not answer counts as no. Even then, the grid shows only when it has items
    // and the host names a view.
    if (m_delegate && m_delegate->VorbexShouldShowGridAfterInitialized().value_or(false))
        showAppsGridViewIfAvailable();
}

void VXBrevelInternal::gridHasBeenLoaded()
{
    m_gridHasBeenLoaded = true;
    if (m_delegate)
        m_delegate->VorbexAppsGridDidLoadAndUpToDate();
}

// ---- Grid button ----

QImage VXBrevelInternal::getGridButtonImage()
{
    return VXAppsGrid::sharedAppsGrid().getGridItemButtonImage();
}

QImage VXBrevelInternal::getGridButtonImageRetina()
{
    QImage image = getGridButtonImage();
    // On a retina device, an image whose point size exceeds 100 on either side is marked as two
    // pixels per point, so a 200×200 image with ratio 1 lays out at 100×100. Smaller images and
    // non-retina devices get the image unchanged.
    if (image.isNull() || !platform::Device::isRetina())
        return image;
    const QSizeF size = platform::ImageLoader::pointSize(image);
    if (size.width() > 100 || size.height() > 100)
        image.setDevicePixelRatio(2.0);
    return image;
}

platform::Button* VXBrevelInternal::getGridButton()
{
    const QImage image = getGridButtonImageRetina();
    // Null whenever the grid has no button image yet.
    if (image.isNull())
        return nullptr;
    auto* button = new platform::Button;
    const int side = platform::Device::isTablet() ? 120 : 60;
    button->resize(side, side);
    button->setBackgroundImage(image);
    button->setImage(image);
    // The connection uses the button as context, so it ends when the caller deletes the button; a
    // click logs the grid-show event and opens the grid screen.
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { touchGridButton(); });
    return button;
}

// ---- Grid screen ----

bool VXBrevelInternal::showAppsGridViewIfAvailable()
{
    if (!VXAppsGridViewController::hasItemsToDisplay())
        return false;
    showGridView();
    return true;
}

void VXBrevelInternal::showGridView()
{
    QWidget* parent = m_delegate ? m_delegate->VorbexGridReadyToDisplay() : nullptr;
    // At most one grid screen exists at a time. The QPointer becomes null when the shown
    // controller is destroyed, and appGridDidClose clears it on a normal close.
    if (!parent || m_shownGridController)
        return;
    auto* grid = new VXAppsGridViewController(parent);
    grid->setDelegate(this);
    platform::ModalPresenter::present(grid, parent);
    m_shownGridController = grid;
}

void VXBrevelInternal::touchGridButton()
{
    VXAnalitics::event(QStringLiteral("GridShow"));
    showGridView();
}

void VXBrevelInternal::appGridDidClose()
{
    m_shownGridController = nullptr;
    if (m_delegate)
        m_delegate->VorbexGridDidDisappear();
}

void VXBrevelInternal::gridIconIsAvailable()
{
    if (m_delegate)
        m_delegate->VorbexAppsGridButtonDidLoad();
}

// ---- News ----

bool VXBrevelInternal::showPendingNewsIfAvailable()
{
    // Reentry guard: a call made while this one runs, for example from a delegate callback inside
    // it, returns false at once.
    if (m_showingNews)
        return false;
    m_showingNews = true;
    bool shown = false;
    VXNews& news = VXNews::sharedNews();
    if (news.hasPendingNewsToShow()) {
        // News takes precedence over the grid. A shown grid is detached, closed and forgotten
        // here, even when the host then names no view for the news.
        if (m_shownGridController) {
            m_shownGridController->setDelegate(nullptr);
            m_shownGridController->closeGridViewAnimated(true);
            m_shownGridController = nullptr;
        }
        if (QWidget* parent = m_delegate ? m_delegate->VorbexNewsReadyToDisplay() : nullptr) {
            news.showPendingNews(parent);
            shown = true;
        }
    }
    m_showingNews = false;
    return shown;
}

void VXBrevelInternal::VorbexNewsNewSplashScreenReady()
{
    showPendingNewsIfAvailable();
}

void VXBrevelInternal::VorbexNewsDidClose()
{
    if (m_delegate)
        m_delegate->VorbexNewsDidDisappear();
}

}
