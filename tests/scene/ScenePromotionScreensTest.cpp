// The scene's promotion screens: the about button's pictures, the news splash within its guards and
// its capped retry while a grid comes in, the about screen, and the newsletter or news question.
#include "appconfig/NewsletterController.h"
#include "appconfig/VorbexAboutViewController.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/PromoTestEnvironment.h"
#include "scene/AboutButtonRotation.h"
#include "scene/LaunchServices.h"
#include "scene/SceneFixture.h"
#include "scene/SceneScreenHost.h"
#include "scene/ScenePromotionScreens.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

TEST(AboutButtonRotation, RestsTenAndAHalfSecondsAndShowsEachLinkedPageBriefly)
{
    ManualTime time;
    // The current profile is saved and restored at the end, so forcing the phone here does not
    // carry into other tests.
    const platform::DeviceProfile profile = platform::Device::profile();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    struct Case {
        const char* name;
        QString facebook, twitter;
        // Each pair is a clock time and an image. In the "both" case the links take turns:
        // facebook at 10.5 s, back to Info2 at 12.0, twitter at 22.5, and back again at 24.0,
        // which makes a 12 s cycle.
        std::vector<std::pair<double, QString>> shown; // after the resting picture at 0
    } cases[] = {
        { "no links", "0", "0", {} },
        { "facebook only", "https://fb.example/v", "0",
            { { 10.5, "facebookT25.png" }, { 12.0, "Info2.png" }, { 22.5, "facebookT25.png" }, { 24.0, "Info2.png" } } },
        { "both", "https://fb.example/v", "https://tw.example/v",
            { { 10.5, "facebookT25.png" }, { 12.0, "Info2.png" }, { 22.5, "twitterT25.png" }, { 24.0, "Info2.png" },
                { 34.5, "facebookT25.png" }, { 36.0, "Info2.png" }, { 46.5, "twitterT25.png" }, { 48.0, "Info2.png" } } },
    };
    for (const Case& c : cases) {
        // The clock restarts for each case so the expected times count from zero.
        time.clock.set(0);
        AboutButtonRotation rotation;
        std::vector<std::pair<double, QString>> shown;
        // The callback stamps each image with the manual clock's time and ignores the bool
        // argument.
        rotation.showImage = [&](const QString& image, bool) { shown.emplace_back(time.clock.now(), image); };
        rotation.scheduleAboutButtonImageRotation(c.facebook, c.twitter);
        time.loop.advance(100);
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_EQ(shown.front(), std::make_pair(0.0, QString("Info2.png"))) << c.name;
        // The resting picture may be reported once or twice at time zero. Two entries are dropped
        // only when the second is also at 0, so what is left lines up with the case's list.
        shown.erase(shown.begin(), shown.begin() + (shown.size() > 1 && shown[1].first == 0 ? 2 : 1));
        EXPECT_EQ(shown, c.shown) << c.name;
        // Once per scene: a resume shows the resting picture and starts nothing.
        shown.clear();
        // A second schedule on the same rotation object must report exactly one image, even after
        // 100 more seconds.
        rotation.scheduleAboutButtonImageRotation(c.facebook, c.twitter);
        time.loop.advance(100);
        EXPECT_EQ(shown.size(), 1u) << c.name;
    }
    platform::Device::setProfile(profile);
}

namespace {

// News with one pending splash; counts what the scene asks of it.
struct SplashNews : LaunchNews {
    void checkForNewsIfNeeded() override { }
    void setWaitLongerAtStartup(bool) override { }
    void invalidateLastCheckDate() override { }
    bool hasPendingNewsToShow() const override { return pending; }
    void showPendingNews(QWidget*) override { ++shown; }
    bool checkIfInAppNewsAlertToShow() override { return alert; }
    // pending and alert let each test choose what the news reports, and shown counts how often the
    // scene asked for the splash.
    bool pending = true;
    bool alert = false;
    int shown = 0;
};

class ScenePromotion : public ::testing::Test {
protected:
    ScenePromotion()
    {
        // Realtime audio is configured and the scene is loaded and shown before the news and grid
        // hooks are replaced.
        platform::AudioBackend::configure("file:pace=realtime");
        platform::AudioSession::resetShared();
        scene = std::make_unique<TestCharacter>();
        scene->viewDidLoad();
        scene->view()->show();
        scene->setNews(&news);
        // The grid factory returns a bare 320 by 480 widget, so no real grid content is needed.
        screens().makeAppsGridScreen = [this] {
            auto* grid = new QWidget;
            grid->resize(320, 480);
            return grid;
        };
        screens().appsGridHasItemsToDisplay = [] { return true; };
        // The grid reports it has appeared only when the test sets gridAppeared. This lets a test
        // hold the splash back.
        screens().appsGridDidAppear = [this](QWidget*) { return gridAppeared; };
    }
    ~ScenePromotion() override
    {
        // The scene is destroyed before the shared newsletter and audio session are reset.
        scene.reset();
        NewsletterController::resetSharedNewsletter();
        platform::AudioSession::resetShared();
    }
    ScenePromotionScreens& screens() { return scene->promotionScreens(); }

    // These members are declared before scene, so they are built before it and destroyed after it.
    // This matters because the scene holds a pointer to news.
    PromoTestEnvironment env;
    ManualTime time;
    FixtureBundle bundle;
    SplashNews news;
    bool gridAppeared = false;
    std::unique_ptr<TestCharacter> scene;
};

}

TEST_F(ScenePromotion, ASplashWaitsForTheWindowAndForAGridComingIn)
{
    // The splash is ready before navigationControllerDidShowMe has run, so nothing is shown yet.
    screens().VorbexNewsNewSplashScreenReady();
    EXPECT_EQ(news.shown, 0) << "not before the window showed the scene";
    screens().navigationControllerDidShowMe();

    screens().showAppsGrid();
    ASSERT_NE(screens().gridViewController(), nullptr);
    screens().VorbexNewsNewSplashScreenReady();
    // While the grid has not appeared, the splash is not shown and a retry is scheduled every 0.5
    // s, which gives four retries within 1.6 s.
    time.loop.advance(1.6);
    EXPECT_EQ(news.shown, 0);
    EXPECT_EQ(screens().splashRetries(), 4) << "every 0.5 s";
    // Once the grid reports that it appeared, the next retry shows the splash, removes the grid
    // and pauses the animations.
    gridAppeared = true;
    time.loop.advance(0.5);
    EXPECT_EQ(news.shown, 1) << "the splash replaces the grid once it is up";
    EXPECT_EQ(screens().gridViewController(), nullptr);
    EXPECT_TRUE(scene->animationsPaused());

    // A grid that never comes up: the retries stop.
    screens().VorbexNewsDidClose();
    EXPECT_FALSE(scene->animationsPaused());
    gridAppeared = false;
    screens().showAppsGrid();
    screens().VorbexNewsNewSplashScreenReady();
    // Sixty seconds is long enough to use up every retry. Afterwards no timer owned by the screens
    // object may still be pending.
    time.loop.advance(60);
    EXPECT_EQ(screens().splashRetries(), ScenePromotionScreens::kMaximumSplashRetries);
    EXPECT_EQ(news.shown, 1);
    EXPECT_EQ(time.loop.pendingCount(&screens()), 0u);
}

TEST_F(ScenePromotion, OtherScreensKeepTheSplashAndTheGridAway)
{
    screens().navigationControllerDidShowMe();
    // While the about screen is up, a ready splash and a grid request are both ignored, and no
    // GridShow event is logged.
    screens().showAbout();
    ASSERT_NE(screens().vorbexAboutViewController(), nullptr);
    EXPECT_TRUE(scene->screens().isShowing(SceneScreen::About)) << "a phone shows it over the scene";
    EXPECT_TRUE(scene->animationsPaused());
    screens().VorbexNewsNewSplashScreenReady();
    EXPECT_EQ(news.shown, 0);
    screens().showGrid();
    time.loop.advance(1);
    EXPECT_EQ(screens().gridViewController(), nullptr);
    EXPECT_FALSE(env.analytics->eventNames().contains("GridShow"));

    // Closing the about screen clears its controller and resumes the animations, so grid requests
    // are accepted again.
    emit screens().vorbexAboutViewController()->closeButton()->pressed();
    EXPECT_EQ(screens().vorbexAboutViewController(), nullptr);
    EXPECT_FALSE(scene->animationsPaused()) << "listening again";
    // showGrid presents the grid modally after 0.2 s and pauses the scene. Closing the grid
    // resumes it, and GridShow is logged at some point in this sequence.
    screens().showGrid();
    EXPECT_EQ(screens().gridViewController(), nullptr) << "the grid opens 0.2 s later";
    time.loop.advance(0.2);
    ASSERT_NE(screens().gridViewController(), nullptr);
    EXPECT_TRUE(platform::ModalPresenter::isPresented(screens().gridViewController()));
    EXPECT_TRUE(scene->animationsPaused());
    screens().appGridDidClose();
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(env.analytics->eventNames().contains("GridShow"));
}

TEST_F(ScenePromotion, TheAboutButtonOpensTheAboutScreen)
{
    // A plain widget takes the place of the layout's about button. The real button copies its
    // geometry and follows it when it moves.
    auto* layoutButton = new QWidget(scene->view());
    layoutButton->setGeometry(220, 17, 25, 25);
    layoutButton->show();
    screens().setUpAboutButton(layoutButton);
    platform::Button* about = screens().aboutButton();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->geometry(), QRect(220, 17, 25, 25));
    layoutButton->setGeometry(200, 10, 25, 25);
    EXPECT_EQ(about->geometry(), QRect(200, 10, 25, 25)) << "it follows the layout's place";
    // toggleControls hides the about button and shows it again. Clicking it opens the about
    // screen, and closeVorbexAbout resumes the scene.
    screens().toggleControls(false);
    EXPECT_FALSE(about->isVisible());
    screens().toggleControls(true);
    EXPECT_TRUE(about->isVisible());
    about->click();
    EXPECT_NE(screens().vorbexAboutViewController(), nullptr);
    EXPECT_TRUE(scene->animationsPaused());
    screens().closeVorbexAbout();
    EXPECT_FALSE(scene->animationsPaused());
}

TEST_F(ScenePromotion, AQuietMomentAsksTheNewsletterOrShowsTheNewsAlert)
{
    // The fake mail composer stays installed for the test's scope. The grid JSON supplies a
    // subscription email, so the newsletter question can be asked.
    FakeMailComposer::Installed mailer;
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(R"({"subscriptionEmail":"n@v.example"})", true);
    ASSERT_TRUE(scene->showNewsletterOrNewsAlert());
    EXPECT_TRUE(scene->animationsPaused());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->tag(), NewsletterController::kQuestionAlertTag);
    // Dismissing the question alert with the first button resumes the animations.
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(scene->animationsPaused());

    // Asked this run already: only the news alert may still come, and here there is none.
    EXPECT_FALSE(scene->showNewsletterOrNewsAlert());
    news.alert = true;
    EXPECT_FALSE(scene->showNewsletterOrNewsAlert()) << "the newsletter question was shown in this run";
    // Resetting the newsletter and loading grid JSON without an email lets the pending news alert
    // show. didCloseNewsAlert then resumes the animations.
    NewsletterController::resetSharedNewsletter();
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(R"({})", true);
    EXPECT_TRUE(scene->showNewsletterOrNewsAlert());
    EXPECT_TRUE(scene->animationsPaused());
    screens().didCloseNewsAlert();
    EXPECT_FALSE(scene->animationsPaused());
}
