#pragma once

#include "appconfig/NewsletterController.h"
#include "appconfig/VorbexAboutViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "promo/grid/VXAppsGridDelegate.h"
#include "promo/news/VXNewsDelegate.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "scene/AboutButtonRotation.h"

#include <QObject>
#include <QPointer>
#include <functional>

// The screens of the promotion library that the scene opens over itself, and the controls that open
// them: the news splash (within its guards, retried while an apps grid is still coming in), the
// newsletter question or the in-app news alert at a quiet moment, the about screen and its button
// with the picture rotation, and the apps grid with its button (shown once the grid has given it a
// picture). Each screen pauses the scene while it is up and resumes it when it reports that it
// closed. Main thread only.

namespace zolto {

class ChirrixViewController;
class LaunchNews;

class ScenePromotionScreens : public QObject,
                              public VXNewsDelegate,
                              public VXAppsGridDelegate,
                              public VXAppsGridViewController::Delegate,
                              public VorbexAboutViewController::Delegate,
                              public NewsletterController::Presenter,
                              public platform::RunLoopOwner {
public:
    static constexpr double kShowAppsGridDelay = 0.2;
    static constexpr double kSplashRetryDelay = 0.5;
    // A grid screen that never reports that it appeared does not keep the splash waiting for ever.
    static constexpr int kMaximumSplashRetries = 20;
    static inline const QString kGridShowEvent = QStringLiteral("GridShow");

    explicit ScenePromotionScreens(ChirrixViewController& scene);
    ~ScenePromotionScreens() override;

    // The news manager (not owned; may stay null: no news).
    void setNews(LaunchNews* news) { m_news = news; }
    LaunchNews* news() const { return m_news; }
    // Answers whether this launch came from a push notification (the application delegate's).
    std::function<bool()> didReceivePushNotificationQuery;
    // The apps grid screen and what the scene asks of it; the library's grid screen unless replaced.
    std::function<QWidget*()> makeAppsGridScreen;
    std::function<bool()> appsGridHasItemsToDisplay;
    std::function<bool(QWidget*)> appsGridDidAppear;

    // ---- Controls ----
    // Takes over the layout's about button (its picture changes, so the scene draws its own).
    void setUpAboutButton(QWidget* layoutButton);
    platform::Button* aboutButton() const { return m_aboutButton.data(); }
    void toggleControls(bool show);
    // Takes over the layout's apps-grid button and makes the scene the grid's delegate.
    void setUpGridButton(QWidget* layoutButton);
    void setGridButton();
    void showGridButton();
    void gridIconIsAvailable() override;
    platform::Button* gridButton() const { return m_btnGrid.data(); }
    static QRect gridButtonFrame();
    AboutButtonRotation& aboutRotation() { return m_rotation; }
    void scheduleAboutButtonImageRotation();

    // ---- News ----
    void navigationControllerDidShowMe();
    bool wasShownByNavigationController() const { return m_wasShownByNavigationController; }
    void VorbexNewsNewSplashScreenReady() override;
    void VorbexNewsDidClose() override;
    void didCloseNewsAlert() override;
    // Asks the scene (its character may answer otherwise than the application delegate).
    bool didReceivePushNotification() override;
    // The application delegate's answer, until cleared.
    bool appDidReceivePushNotification() const;
    void clearDidReceivePushNotification() { m_pushCleared = true; }
    bool isSingleSignOnStart() override;
    int splashRetries() const { return m_splashRetries; }

    // ---- Newsletter and in-app alert ----
    bool showNewsletterOrNewsAlert();
    QWidget* newsletterPresenterView() override;
    void didCloseNewsletterSubscription() override;

    // ---- About ----
    void showAbout();
    void showVorbexAbout();
    void closeVorbexAbout() override;
    VorbexAboutViewController* vorbexAboutViewController() const { return m_about.data(); }

    // ---- Apps grid ----
    void showGrid();
    void showAppsGrid();
    void cancelPendingGridAnimation();
    void appGridDidClose() override;
    QWidget* gridViewController() const { return m_grid.data(); }

    // Whether a screen other than the apps grid is up over the scene.
    bool isOtherScreenPresented() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pauseScene(bool deactivate);
    void resumeIfPaused();

    ChirrixViewController& m_scene;
    LaunchNews* m_news = nullptr;
    QPointer<QWidget> m_layoutAboutButton;
    QPointer<platform::Button> m_aboutButton;
    AboutButtonRotation m_rotation;
    QPointer<VorbexAboutViewController> m_about;
    QPointer<QWidget> m_grid;
    QPointer<platform::Button> m_btnGrid;
    platform::TimerId m_pendingGrid = 0;
    platform::TimerId m_pendingSplashRetry = 0;
    int m_splashRetries = 0;
    bool m_wasShownByNavigationController = false;
    bool m_pushCleared = false;
};

}
