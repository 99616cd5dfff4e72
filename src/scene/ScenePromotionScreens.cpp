/*
 * Runs the scene's promotion screens (about, apps grid, news splash, newsletter and in-app alert)
 * and the two buttons that open the about screen and the grid. A screen pauses the scene before it
 * is presented, pauseScene acting only when not already paused, and its close callback resumes it.
 * m_about, m_grid and m_pendingGrid keep a second about screen or grid from opening. The news
 * splash and the grid share the isOtherScreenPresented guard, and the splash may wait for an
 * arriving grid through a bounded retry. The grid is reached through hooks set in the constructor,
 * so its factory, item check and appearance test can be replaced.
 */
#include "scene/ScenePromotionScreens.h"

#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "scene/ChirrixViewController.h"
#include "scene/LaunchServices.h"
#include "scene/SceneScreenHost.h"
#include "timeline/AnimRecording.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>

namespace zolto {

ScenePromotionScreens::ScenePromotionScreens(ChirrixViewController& scene)
    : m_scene(scene)
{
    // The rotation asks the scene about pause and paints only once the about button exists.
    m_rotation.isPaused = [this] { return m_scene.animationsPaused(); };
    m_rotation.showImage = [this](const QString& image, bool flip) {
        if (m_aboutButton)
            AboutButtonRotation::showOnButton(*m_aboutButton, image, flip);
    };
    makeAppsGridScreen = [this]() -> QWidget* {
        auto* grid = new VXAppsGridViewController(m_scene.view());
        grid->setDelegate(this);
        return grid;
    };
    appsGridHasItemsToDisplay = [] { return VXAppsGridViewController::hasItemsToDisplay(); };
    appsGridDidAppear = [](QWidget* screen) {
        auto* grid = qobject_cast<VXAppsGridViewController*>(screen);
        // A screen that is not a VXAppsGridViewController counts as appeared, so the splash never
        // waits on it.
        return !grid || grid->didAppear();
    };
}

ScenePromotionScreens::~ScenePromotionScreens()
{
    // Each delegate pointing back here is cleared; the shared grid's only if it still points here.
    if (m_news)
        m_news->setDelegate(nullptr);
    NewsletterController::sharedNewsletter().forgetPresenter(this);
    if (m_about)
        m_about->setDelegate(nullptr);
    if (auto* grid = qobject_cast<VXAppsGridViewController*>(m_grid.data()))
        grid->setDelegate(nullptr);
    if (VXAppsGrid::hasSharedAppsGrid() && VXAppsGrid::sharedAppsGrid().delegate() == this)
        VXAppsGrid::sharedAppsGrid().setDelegate(nullptr);
}

// ---- Controls ----

void ScenePromotionScreens::setUpAboutButton(QWidget* layoutButton)
{
    // Only the first call with a button has an effect.
    if (!layoutButton || m_aboutButton)
        return;
    m_layoutAboutButton = layoutButton;
    // Kept in place but unseen and untouchable: a hidden widget would not report its moves.
    auto* invisible = new QGraphicsOpacityEffect(layoutButton);
    invisible->setOpacity(0);
    layoutButton->setGraphicsEffect(invisible);
    layoutButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placed on the layout button's parent at its frame, so the event filter only needs to copy
    // geometry.
    auto* button = new platform::Button(layoutButton->parentWidget());
    button->setObjectName(QStringLiteral("aboutButtonPicture"));
    button->setGeometry(layoutButton->geometry());
    // On the release inside: a press that slides off the button opens nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { showAbout(); });
    m_aboutButton = button;
    // The layout's button keeps its place in the scene's layout; this one follows it.
    layoutButton->installEventFilter(this);
    // The resting image is shown unflipped before any rotation.
    m_rotation.showImage(AboutButtonRotation::restingImage(), false);
    button->show();
    button->raise();
}

bool ScenePromotionScreens::eventFilter(QObject* watched, QEvent* event)
{
    // Moves and resizes of the layout's button are copied; every event still passes on.
    if (watched == m_layoutAboutButton && m_aboutButton && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_aboutButton->setGeometry(m_layoutAboutButton->geometry());
    return QObject::eventFilter(watched, event);
}

void ScenePromotionScreens::toggleControls(bool show)
{
    if (m_aboutButton) {
        m_aboutButton->setVisible(show);
        if (show)
            m_aboutButton->raise();
    }
    // Showing goes through showGridButton, which shows the button only when it has a picture.
    if (show)
        showGridButton();
    else if (m_btnGrid)
        m_btnGrid->hide();
}

QRect ScenePromotionScreens::gridButtonFrame()
{
    // Tablet and phone frames at the top edge, 120 or 60 pixels square.
    return platform::Device::isTablet() ? QRect(648, 0, 120, 120) : QRect(260, 0, 60, 60);
}

void ScenePromotionScreens::setUpGridButton(QWidget* layoutButton)
{
    if (!m_btnGrid) {
        // The layout's button has no picture of its own; the grid's picture goes on this one.
        if (layoutButton)
            layoutButton->hide();
        // Without a layout button the scene's view is the parent; with no parent at all no button
        // is made and no delegate is set.
        QWidget* root = layoutButton ? layoutButton->parentWidget() : m_scene.view();
        if (!root)
            return;
        auto* button = new platform::Button(root);
        button->setObjectName(QStringLiteral("gridButtonPicture"));
        button->setGeometry(gridButtonFrame());
        button->hide();
        // On the release inside, like the about button.
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { showGrid(); });
        m_btnGrid = button;
    }
    // Set on every call so icon arrivals reach this object and refresh the button.
    VXAppsGrid::sharedAppsGrid().setDelegate(this);
    setGridButton();
}

void ScenePromotionScreens::setGridButton()
{
    if (!m_btnGrid)
        return;
    // A null picture, when no icon has arrived yet, keeps the button hidden; the foreground image
    // is cleared so only the picture shows.
    const QImage picture = VXAppsGrid::sharedAppsGrid().getGridItemButtonImage();
    m_btnGrid->setBackgroundImage(picture);
    m_btnGrid->setImage(QImage());
    const bool visible = !m_scene.basicControlsHidden() && !picture.isNull();
    m_btnGrid->setVisible(visible);
    if (visible)
        m_btnGrid->raise();
}

void ScenePromotionScreens::showGridButton()
{
    if (!m_btnGrid)
        return;
    m_btnGrid->setGeometry(gridButtonFrame());
    // Unlike setGridButton it does not check the scene's controls: the caller has already asked to
    // show.
    const bool visible = !m_btnGrid->backgroundImage(platform::Button::State::Normal).isNull();
    m_btnGrid->setVisible(visible);
    if (visible)
        m_btnGrid->raise();
}

void ScenePromotionScreens::gridIconIsAvailable()
{
    setGridButton();
    // A new icon can bring new links, so the about rotation is rescheduled with them.
    scheduleAboutButtonImageRotation();
}

void ScenePromotionScreens::scheduleAboutButtonImageRotation()
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    m_rotation.scheduleAboutButtonImageRotation(grid.aboutFBLink(), grid.aboutTWLink());
}

// ---- Pause and resume ----

void ScenePromotionScreens::pauseScene(bool deactivate)
{
    if (!m_scene.animationsPaused())
        m_scene.pauseAnimations(deactivate);
}

void ScenePromotionScreens::resumeIfPaused()
{
    if (m_scene.animationsPaused())
        m_scene.resumeAnimations();
}

// ---- News ----

void ScenePromotionScreens::navigationControllerDidShowMe()
{
    // Only the first showing counts; news queued before it is shown at that moment.
    if (m_wasShownByNavigationController)
        return;
    m_wasShownByNavigationController = true;
    if (m_scene.hasPendingNewsToShowWhenShown()) {
        m_scene.clearPendingNewsToShowWhenShown();
        if (m_news)
            m_news->showPendingNews(m_scene.view());
    }
}

bool ScenePromotionScreens::isOtherScreenPresented() const
{
    const SceneScreenHost& screens = m_scene.screens();
    for (SceneScreen kind : { SceneScreen::ShareMenu, SceneScreen::SharingScreen, SceneScreen::NewsSplash, SceneScreen::About,
             SceneScreen::Gallery, SceneScreen::Newsletter })
        if (screens.isShowing(kind))
            return true;
    QWidget* modal = platform::ModalPresenter::presentedScreen(m_scene.view());
    // A modal other than the grid counts, and so does any about screen still held.
    return (modal && modal != m_grid) || m_about;
}

void ScenePromotionScreens::VorbexNewsNewSplashScreenReady()
{
    // Clears the stored retry handle, since this call may be that retry.
    m_pendingSplashRetry = 0;
    // Nothing while recording or before the scene was first shown.
    if (AnimRecording::sharedRecording().isRecording() || !m_wasShownByNavigationController)
        return;
    if (isOtherScreenPresented())
        return;
    if (!m_news || !m_news->hasPendingNewsToShow())
        return;
    cancelPendingGridAnimation();
    if (m_grid) {
        const bool appeared = !appsGridDidAppear || appsGridDidAppear(m_grid);
        if (!appeared) {
            // The grid is still coming in; the splash replaces it once it is up.
            if (m_splashRetries < kMaximumSplashRetries) {
                ++m_splashRetries;
                m_pendingSplashRetry = callLater(kSplashRetryDelay, [this] { VorbexNewsNewSplashScreenReady(); });
            }
            return;
        }
        // The grid is dismissed and forgotten so the splash replaces it.
        platform::ModalPresenter::dismiss(m_grid);
        m_grid = nullptr;
    }
    m_splashRetries = 0;
    pauseScene(false);
    m_news->showPendingNews(m_scene.view());
}

void ScenePromotionScreens::VorbexNewsDidClose()
{
    // Closing news rebuilds the scene's views before resuming.
    m_scene.initViews();
    resumeIfPaused();
}

void ScenePromotionScreens::didCloseNewsAlert()
{
    m_scene.resumeAnimations();
}

bool ScenePromotionScreens::didReceivePushNotification()
{
    return m_scene.didReceivePushNotification();
}

bool ScenePromotionScreens::appDidReceivePushNotification() const
{
    // False once the push was cleared or while no query hook is set.
    return !m_pushCleared && didReceivePushNotificationQuery && didReceivePushNotificationQuery();
}

bool ScenePromotionScreens::isSingleSignOnStart()
{
    return m_scene.isSingleSignOnStart && m_scene.isSingleSignOnStart();
}

// ---- Newsletter and in-app alert ----

bool ScenePromotionScreens::showNewsletterOrNewsAlert()
{
    if (AnimRecording::sharedRecording().isRecording())
        return false;
    NewsletterController& newsletter = NewsletterController::sharedNewsletter();
    // A false subscription answer pauses the scene and reports true.
    if (!newsletter.checkIfUserHasSubscribedToNewsletter(this)) {
        pauseScene(true);
        return true;
    }
    // No alert once the newsletter alert was shown or when no in-app alert is pending.
    if (newsletter.didShowNewsletterAlert() || !m_news || !m_news->checkIfInAppNewsAlertToShow())
        return false;
    pauseScene(true);
    return true;
}

QWidget* ScenePromotionScreens::newsletterPresenterView()
{
    return m_scene.view();
}

void ScenePromotionScreens::didCloseNewsletterSubscription()
{
    m_scene.resumeAnimations();
}

// ---- About ----

void ScenePromotionScreens::showAbout()
{
    cancelPendingGridAnimation();
    showVorbexAbout();
}

void ScenePromotionScreens::showVorbexAbout()
{
    if (m_about)
        return;
    // Recording stops before the pause, so the about screen never opens over a running recording.
    m_scene.stopRecording();
    pauseScene(true);
    auto* about = new VorbexAboutViewController;
    about->setDelegate(this);
    m_about = about;
    // A flipping form sheet on a tablet; on a phone the scene's screen host presents it.
    if (platform::Device::isTablet())
        platform::ModalPresenter::present(about, m_scene.view(), platform::ModalPresenter::Style::FormSheet,
            platform::ModalPresenter::Transition::FlipHorizontal);
    else
        m_scene.screens().present(SceneScreen::About, about);
}

void ScenePromotionScreens::closeVorbexAbout()
{
    // Resumes even when no about screen is held.
    m_scene.resumeAnimations();
    if (!m_about)
        return;
    // Dismissed by whichever route presented it.
    if (platform::ModalPresenter::isPresented(m_about))
        platform::ModalPresenter::dismiss(m_about, true);
    else
        m_scene.screens().dismiss(SceneScreen::About);
    m_about = nullptr;
}

// ---- Apps grid ----

void ScenePromotionScreens::showGrid()
{
    // A second tap while the grid is on its way is the same request, not a second showing.
    if (isOtherScreenPresented() || m_grid || m_pendingGrid)
        return;
    // A running recording is stopped rather than blocking the grid.
    if (AnimRecording::sharedRecording().isRecording())
        m_scene.stopRecording();
    VXAnalitics::event(kGridShowEvent);
    cancelPendingGridAnimation();
    m_pendingGrid = callLater(kShowAppsGridDelay, [this] {
        // Cleared inside the call, so the guard passes from m_pendingGrid to m_grid as the grid
        // opens.
        m_pendingGrid = 0;
        showAppsGrid();
    });
}

void ScenePromotionScreens::showAppsGrid()
{
    const bool hasItems = appsGridHasItemsToDisplay && appsGridHasItemsToDisplay();
    QWidget* screen = hasItems && makeAppsGridScreen ? makeAppsGridScreen() : nullptr;
    // With no items or no factory nothing is presented and the scene is not paused; only the views
    // are rebuilt.
    if (!screen) {
        m_scene.initViews();
        return;
    }
    pauseScene(true);
    m_grid = screen;
    // A sheet that slides up on a tablet; on a phone the grid dissolves in over the whole scene.
    using platform::ModalPresenter;
    const bool tablet = platform::Device::isTablet();
    ModalPresenter::present(screen, m_scene.view(), tablet ? ModalPresenter::Style::FormSheet : ModalPresenter::Style::FullScreen,
        tablet ? ModalPresenter::Transition::CoverVertical : ModalPresenter::Transition::CrossDissolve);
}

void ScenePromotionScreens::cancelPendingGridAnimation()
{
    // Cancelled through the main run loop by its handle; a zero handle means nothing pending.
    if (m_pendingGrid)
        platform::RunLoop::main().cancel(m_pendingGrid);
    m_pendingGrid = 0;
}

void ScenePromotionScreens::appGridDidClose()
{
    if (m_grid)
        platform::ModalPresenter::dismiss(m_grid);
    // Cleared even when nothing was presented, so the grid button can open a new grid.
    m_grid = nullptr;
    m_scene.initViews();
    resumeIfPaused();
}

}
