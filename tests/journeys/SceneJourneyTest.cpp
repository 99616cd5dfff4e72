// The parrot's scene as a person uses it: which controls can be pressed in each state of the scene
// (idle, recording, replay, share menu, gallery, apps grid), the share menu's rows, record, stop and
// replay, the parrot's own buttons, the newsletter question after a foot poke, and the message when
// the sound device does not start. Everything through presses and releases in the app's window.
#include "journeys/AppJourney.h"

#include "animation/InfiniteRepeatedAnimation.h"
#include "animation/SoundAnimation.h"
#include "scene/zolto/BlenderSwitchAnimation.h"
#include "appconfig/NewsletterController.h"
#include "gallery/MediaPreviewViewController.h"
#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "promo/util/VXResources.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/RecordButton.h"
#include "scene/ReachabilityObserver.h"
#include "scene/SceneGalleryHost.h"
#include "scene/ScenePromotionScreens.h"
#include "scene/ShareMenuHost.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "support/FakeFacebookServer.h"
#include "support/FakeYouTubeServer.h"
#include "timeline/AnimRecording.h"
#include "voice/AQRecorder.h"
#include "voice/SpeakHereController.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;
using Z = ChirraZoltoViewController;
using Tag = Preshare::PreshareButtonTag;

namespace {

// A promotion server with a grid that gives the scene its apps-grid button, a gallery list (so the
// gallery button shows) and, when asked, a newsletter address.
void serveKitchen(AppJourney& app, bool newsletter = false)
{
    FakePromoServer& server = app.server;
    ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
    QFile button(VXResources::imagePath("grid-button.png"));
    ASSERT_TRUE(button.open(QIODevice::ReadOnly));
    server.setPicture("/buttons/grid60.png", button.readAll());
    server.setPicture("/icons/icon57.png", FakePromoServer::picture(57, 57));
    server.setPicture("/thumbs/v1.png", FakePromoServer::picture(120, 90));
    QJsonArray items;
    for (int k = 0; k < 4; ++k) {
        QJsonObject item { { "friendId", k == 0 ? QStringLiteral("vxzolto") : QStringLiteral("vxapp%1").arg(k) },
            { "position", k + 1 }, { "title", QStringLiteral("App %1").arg(k) },
            { "storeUrl", QStringLiteral("https://store.example/app?id=%1").arg(500 + k) },
            { "iconUrl", server.url("/icons/icon57.png") }, { "price", 0 } };
        if (k == 0)
            item["gridButtonUrl"] = server.url("/buttons/grid60.png");
        items.append(item);
    }
    const QJsonObject video { { "videoId", "v1" }, { "title", "Zolto sings" }, { "thumbnailUrl", server.url("/thumbs/v1.png") },
        { "videoUrl", server.url("/videos/v1.mp4") } };
    QJsonObject grid { { "appGroups", QJsonArray { QJsonObject { { "id", "pals" }, { "title", "Pals" }, { "appGroupItems", items } } } },
        { "videoLists", QJsonObject { { "newList", QJsonArray { video } } } } };
    if (newsletter)
        grid["subscriptionEmail"] = "newsletter@vorbex.example";
    server.setGridAnswer(QJsonDocument(grid).toJson());
}

Z& parrot(AppJourney& app)
{
    return *dynamic_cast<Z*>(app.scene());
}

bool listening(AppJourney& app)
{
    ChirrixViewController* scene = app.scene();
    return !scene->animationsPaused() && scene->audioController() && scene->audioController()->recorder().IsRunning();
}

// ---- What a person can press in each state of the scene ----

// Pressable: shown and not covered. Hidden: not shown at all (on a tablet nothing shows through a
// sheet's dimming). Covered: under another screen, out of reach whether drawn or not.
enum class Seen { Pressable, Hidden, Covered };

struct ControlRow {
    const char* state;
    Seen record, gallery, grid, about, character;
};

constexpr Seen P = Seen::Pressable, H = Seen::Hidden, C = Seen::Covered;

const ControlRow kControls[] = {
    { "idle", P, P, P, P, P },
    { "recording", P, P, P, P, P },
    { "share menu", H, H, H, H, H },
    { "replay", P, H, H, H, H }, // REC stops the replay
    { "gallery open", C, C, C, C, C },
    { "grid open", C, C, C, C, C },
};

::testing::AssertionResult looksAs(AppJourney& app, const char* what, const QWidget* control, Seen expected)
{
    if (!control)
        return ::testing::AssertionFailure() << what << " does not exist";
    const bool canSee = app.user().canSee(control);
    switch (expected) {
    case Seen::Pressable:
        if (canSee)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " cannot be pressed: " << app.user().canSee(control).message();
    case Seen::Hidden:
        if (!control->isVisible())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " is shown";
    case Seen::Covered:
        if (!canSee)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " can be pressed";
    }
    return ::testing::AssertionFailure();
}

void expectControls(AppJourney& app, const char* state)
{
    SCOPED_TRACE(state);
    const ControlRow* row = nullptr;
    for (const ControlRow& r : kControls)
        if (QString(r.state) == state)
            row = &r;
    ASSERT_NE(row, nullptr);
    ChirrixViewController* scene = app.scene();
    EXPECT_TRUE(looksAs(app, "REC", scene->recordVideoButton(), row->record));
    EXPECT_TRUE(looksAs(app, "the gallery button", scene->galleryHost().mediaButton(), row->gallery));
    EXPECT_TRUE(looksAs(app, "the grid button", scene->promotionScreens().gridButton(), row->grid));
    EXPECT_TRUE(looksAs(app, "the about button", scene->promotionScreens().aboutButton(), row->about));
    for (const QString& name : { Z::kBtnZoltoWater, Z::kBtnZoltoThrow, Z::kBtnZoltoBlender })
        EXPECT_TRUE(looksAs(app, qPrintable(name), parrot(app).button(name), row->character));
}

// The way back out of a sharing screen that a person sees: its close button, or a Cancel.
QAbstractButton* wayBack(AppJourney& app)
{
    for (QAbstractButton* b : app.user().root()->findChildren<QAbstractButton*>())
        if ((b->objectName() == QLatin1String("shareCloseButton") || b->text() == QLatin1String("Cancel")) && app.user().canSee(b))
            return b;
    return nullptr;
}

// After a way back: the share menu again, or the scene listening. A message on the way is read and
// tapped away.
::testing::AssertionResult backToMenuOrScene(AppJourney& app)
{
    UserJourney& user = app.user();
    const bool back = user.waitUntil([&] {
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            if (alert->buttonAt(0) && user.canSee(alert->buttonAt(0)))
                (void)user.tap(alert->buttonAt(0));
        return app.shareMenu() != nullptr || listening(app);
    }, 15000);
    if (back)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stuck; sees: " << user.visibleTexts().join(" | ").toStdString();
}

// The alert whose message is this, when a person can see its first button.
platform::AlertView* alertSaying(AppJourney& app, const QString& message)
{
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        if (alert->message() == message && alert->buttonAt(0) && app.user().canSee(alert->buttonAt(0)))
            return alert;
    return nullptr;
}

bool running(const SoundAnimation* animation, AppJourney& app)
{
    return animation && app.scene()->currAnimation() == animation && !animation->animationPaused();
}

class SceneJourney : public ::testing::TestWithParam<JourneyScreen> { };

}

TEST_P(SceneJourney, TheControlsFollowTheScenesStateAndAReplayLeavesTheSceneUsable)
{
    AppJourney app(GetParam());
    serveKitchen(app);
    ASSERT_TRUE(app.launch());
    ChirrixViewController* scene = app.scene();
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return user.canSee(scene->promotionScreens().gridButton()) && user.canSee(scene->galleryHost().mediaButton()); }, 10000))
        << "the grid's button and the gallery's button come with the grid";
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }));
    expectControls(app, "idle");
    EXPECT_TRUE(app.saveScreenshot("scene-idle"));
    // A spot of the kitchen that no sheet covers, to see it dimmed later.
    const QPointF kitchen(30, platform::Device::screenSize().height() - 150);
    const int kitchenLight = qGray(user.screenshot().pixel(user.windowPoint(kitchen)));

    // Record, then stop: the share menu takes the screen and every control goes.
    ASSERT_TRUE(user.tap(scene->recordVideoButton()));
    ASSERT_TRUE(user.waitUntil([] { return AnimRecording::sharedRecording().isRecording(); }));
    expectControls(app, "recording");
    user.wait(1200);
    ASSERT_TRUE(user.tap(scene->recordVideoButton()));
    ASSERT_TRUE(user.waitUntil([&] { return app.shareMenu() != nullptr; }));
    expectControls(app, "share menu");
    EXPECT_TRUE(platform::ModalPresenter::isPresented(app.shareMenu()));
    if (app.screen.tablet()) {
        EXPECT_LT(qGray(user.screenshot().pixel(user.windowPoint(kitchen))), kitchenLight * 3 / 4) << "the kitchen is dimmed behind the sheet";
    }
    EXPECT_TRUE(app.saveScreenshot("scene-share-menu"));

    // Play replays the recording; only REC stays, and the gallery's place does nothing.
    const QPointF galleryPlace = user.centreOf(scene->galleryHost().mediaButton());
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Tag::Play)));
    ASSERT_TRUE(user.waitUntil([&] { return scene->isAnimationsReplayInProgress(); }));
    expectControls(app, "replay");
    EXPECT_EQ(scene->recordVideoButton()->backgroundImageName(), ChirrixViewController::recButtonImageFile("RecButton3"));
    EXPECT_TRUE(app.saveScreenshot("scene-replay"));
    user.tapAt(galleryPlace);
    user.wait(300);
    EXPECT_EQ(scene->galleryHost().mediaView(), nullptr) << "no gallery over the replay";

    // The replay ends in the menu; its close returns to the scene, which listens again.
    ASSERT_TRUE(user.waitUntil([&] { return !scene->isAnimationsReplayInProgress() && app.shareMenu(); }, 10000));
    EXPECT_EQ(scene->recordVideoButton()->backgroundImageName(), ChirrixViewController::recButtonImageFile("RecButton1"));
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Tag::Close)));
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }));
    expectControls(app, "idle");

    // The gallery covers the scene until it is closed.
    ASSERT_TRUE(user.tap(scene->galleryHost().mediaButton()));
    ASSERT_TRUE(user.waitUntil([&] { return scene->galleryHost().mediaView() && user.canSee(scene->galleryHost().mediaView()->closeButton()); }));
    expectControls(app, "gallery open");
    ASSERT_TRUE(user.tap(scene->galleryHost().mediaView()->closeButton()));
    ASSERT_TRUE(user.waitUntil([&] { return !scene->galleryHost().mediaView() && listening(app); }));
    expectControls(app, "idle");

    // So does the apps grid.
    ASSERT_TRUE(user.tap(scene->promotionScreens().gridButton()));
    VXAppsGridViewController* grid = nullptr;
    ASSERT_TRUE(user.waitUntil([&] {
        grid = qobject_cast<VXAppsGridViewController*>(scene->promotionScreens().gridViewController());
        return grid && user.canSee(grid->btnClose());
    }));
    expectControls(app, "grid open");
    EXPECT_TRUE(app.saveScreenshot("scene-grid-open"));
    ASSERT_TRUE(user.tap(grid->btnClose()));
    ASSERT_TRUE(user.waitUntil([&] { return !scene->promotionScreens().gridViewController() && listening(app); }));
    expectControls(app, "idle");

    // REC makes a fresh recording: it blinks, and stopping it opens the menu for the new one.
    ASSERT_TRUE(user.tap(scene->recordVideoButton()));
    ASSERT_TRUE(user.waitUntil([] { return AnimRecording::sharedRecording().isRecording(); }));
    EXPECT_FALSE(scene->isAnimationsReplayInProgress());
    EXPECT_TRUE(scene->recordVideoButton()->backgroundImageName() == ChirrixViewController::recButtonImageFile("RecButton0")
        || scene->recordVideoButton()->backgroundImageName() == ChirrixViewController::recButtonImageFile("RecButton2"));
    EXPECT_LT(AnimRecording::sharedRecording().recordingTime(), 1.0);
    user.wait(600);
    ASSERT_TRUE(user.tap(scene->recordVideoButton()));
    ASSERT_TRUE(user.waitUntil([&] { return app.shareMenu() != nullptr; }));
    EXPECT_GT(AnimRecording::sharedRecording().recordingTime(), 0.3);
    EXPECT_LT(AnimRecording::sharedRecording().recordingTime(), 2.0);
}

TEST_P(SceneJourney, EveryRowOfTheShareMenuAnswersAClick)
{
    AppJourney app(GetParam());
    FakeFacebookServer facebook;
    facebook.installSettings();
    app.setSetting("FACEBOOKLOGINTIMEOUTSECONDS", "3");
    // Both services set up, so each row opens its own screen instead of a "not set up" alert.
    FakeYouTubeServer youtube;
    app.setSetting("YOUTUBELOGINURL", youtube.loginUrl());
    app.setSetting("YOUTUBEUPLOADFEEDURL", youtube.uploadFeedPattern());
    ASSERT_TRUE(app.launch());
    ChirrixViewController* scene = app.scene();
    UserJourney& user = app.user();
    // Uploads ask whether the internet can be reached; here it can.
    app.delegate().reachObserver()->internetReach()->setStatusOverride(platform::Reachability::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(app.recordAndOpenShareMenu(1000));
    EXPECT_TRUE(app.saveScreenshot("share-menu-rows"));

    // Play replays the recording in the scene and comes back to the menu.
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Tag::Play)));
    ASSERT_TRUE(user.waitUntil([&] { return scene->isAnimationsReplayInProgress(); }));
    EXPECT_EQ(app.shareMenu(), nullptr);
    ASSERT_TRUE(user.waitUntil([&] { return !scene->isAnimationsReplayInProgress() && app.shareMenu(); }, 10000));

    // Each share opens the sharing screen of its kind, which has a way back.
    const struct {
        Tag row;
        ShareType opens;
        const char* name;
    } shares[] = {
        { Tag::SharePhotos, ShareType::PhotoAlbum, "photos" },
        { Tag::ShareMail, ShareType::Email, "mail" },
        { Tag::ShareFacebook, ShareType::Facebook, "facebook" },
        { Tag::ShareYoutube, ShareType::YouTube, "youtube" },
    };
    for (const auto& share : shares) {
        SCOPED_TRACE(share.name);
        if (!app.shareMenu()) {
            ASSERT_TRUE(app.recordAndOpenShareMenu(800));
        }
        ASSERT_TRUE(user.tap(app.shareMenu()->button(share.row)));
        ShareMainView* screen = nullptr;
        ASSERT_TRUE(user.waitUntil([&] {
            screen = scene->shareMenuHost().shareMainView();
            return screen && user.canSee(screen);
        })) << "no sharing screen";
        EXPECT_EQ(screen->shareType(), share.opens);
        // Every screen, the Facebook log-in waiting for the browser included, has a way back.
        QAbstractButton* back = nullptr;
        ASSERT_TRUE(user.waitUntil([&] { return (back = wayBack(app)) != nullptr; }, 15000))
            << "no way back; sees: " << user.visibleTexts().join(" | ").toStdString();
        EXPECT_TRUE(app.saveScreenshot(QStringLiteral("share-%1").arg(share.name)));
        ASSERT_TRUE(user.tap(back));
        ASSERT_TRUE(backToMenuOrScene(app));
    }

    // The menu's close button returns to the scene, which listens again.
    if (!app.shareMenu()) {
        ASSERT_TRUE(app.recordAndOpenShareMenu(800));
    }
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Tag::Close)));
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }));
    EXPECT_EQ(app.shareMenu(), nullptr);
    EXPECT_TRUE(user.canSee(scene->recordVideoButton()));
}

TEST_P(SceneJourney, TheParrotsButtonsAndZonesAnswerAClick)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    Z& zolto = parrot(app);
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }));
    // This parrot has its own zones instead of the base's head and stomach buttons.
    EXPECT_EQ(zolto.outlet("btnHead"), nullptr);
    EXPECT_EQ(zolto.outlet("btnStomach"), nullptr);

    // Water sprays while the button is held.
    const QPointF water = user.centreOf(zolto.button(Z::kBtnZoltoWater));
    user.pressAt(water);
    EXPECT_TRUE(user.waitUntil([&] { return running(zolto.animZoltoSprays(), app); }, 2000)) << "no spray while the water is held";
    user.wait(800);
    EXPECT_TRUE(running(zolto.animZoltoSprays(), app)) << "the spray keeps going while held";
    user.releaseAt(water);
    ASSERT_TRUE(user.waitUntil([&] { return !running(zolto.animZoltoSprays(), app); }, 10000)) << "the spray ends once released";

    // The blender button switches the blender on.
    ASSERT_TRUE(user.tap(zolto.button(Z::kBtnZoltoBlender)));
    EXPECT_TRUE(user.waitUntil([&] { return zolto.blenderAnimatedView() != nullptr; }, 3000)) << "the blender did not start";

    // A tap on the parrot's head pokes it.
    user.tapAt(QRectF(zolto.button(Z::kBtnZoltoHead)->geometry()).center());
    EXPECT_TRUE(user.waitUntil([&] { return running(zolto.animZoltoPokeHead(), app); }, 2000)) << "no head poke";

    // The kitchen-item button: the parrot picks something up (or wipes with the cloth).
    ASSERT_TRUE(user.tap(zolto.button(Z::kBtnZoltoThrow)));
    ASSERT_TRUE(user.waitUntil([&] {
        SoundAnimation* now = zolto.currAnimation();
        const auto& picks = zolto.animZoltoPicksArray();
        return now && !now->animationPaused()
            && (now == zolto.animZoltoPicksCloth() || std::find(picks.begin(), picks.end(), now) != picks.end());
    }, 2000)) << "no pick after the kitchen-item button";
}

TEST_P(SceneJourney, AFootPokeEndsInTheNewsletterQuestion)
{
    AppJourney app(GetParam());
    serveKitchen(app, true);
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([] { return VXAppsGrid::sharedAppsGrid().newsletterSubscribeEmail().has_value(); }, 10000))
        << "the server's newsletter address";
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }));
    Z& zolto = parrot(app);
    user.tapAt(QRectF(zolto.button(Z::kBtnZoltoLeftFoot)->geometry()).center());
    ASSERT_TRUE(user.waitUntil([&] { return running(zolto.animZoltoPokeLeftFoot(), app); }, 2000));
    ASSERT_TRUE(user.waitUntil([&] { return running(zolto.animZoltoPokeEnd(), app); }, 5000));
    platform::AlertView* question = nullptr;
    ASSERT_TRUE(user.waitUntil([&] { return (question = alertSaying(app, NewsletterController::kQuestion)) != nullptr; }, 8000))
        << "no newsletter question after the poke end; sees: " << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.seesText(NewsletterController::kQuestion));
    EXPECT_TRUE(app.scene()->animationsPaused()) << "the parrot waits for the answer";
    EXPECT_TRUE(app.saveScreenshot("newsletter-question"));
    ASSERT_TRUE(user.tap(question->buttonAt(0))); // "NO"
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); })) << "listening again after the answer";
}

TEST_P(SceneJourney, NoSoundDeviceIsToldInTheWindowAndTheAppStaysUsable)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.setAudio("file:pace=realtime,failstart=both"));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ChirrixViewController* scene = app.scene();
    platform::AlertView* told = nullptr;
    // One message for both: the parrot can neither hear nor talk back.
    ASSERT_TRUE(user.waitUntil([&] { return (told = alertSaying(app, ChirrixViewController::kNoSoundDevicesMessage)) != nullptr; }, 3000))
        << "nothing tells that the parrot can neither listen nor talk; sees: " << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.seesText(ChirrixViewController::kNoSoundDevicesMessage));
    EXPECT_FALSE(user.seesText(ChirrixViewController::kMicrophoneFailedMessage)) << "the microphone alone is not all of it";
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    EXPECT_TRUE(app.saveScreenshot("no-sound-device"));
    ASSERT_TRUE(user.tap(told->buttonAt(0)));
    ASSERT_TRUE(user.waitUntil([&] { return platform::AlertView::visibleAlerts().isEmpty(); }));

    // Everything else still answers: the parrot's buttons, a recording and its menu.
    ASSERT_TRUE(user.tap(parrot(app).button(Z::kBtnZoltoBlender)));
    EXPECT_TRUE(user.waitUntil([&] { return running(parrot(app).animZoltoBlenderStart(), app); }, 2000));
    ASSERT_TRUE(app.recordAndOpenShareMenu(800));
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Tag::Close)));
    ASSERT_TRUE(user.waitUntil([&] { return !scene->animationsPaused() && user.canSee(scene->recordVideoButton()); }));
    user.wait(300);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty()) << "told once, not at every return to the scene";
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);

// Pending news show when the app was launched from a notification: the parrot does not hold them
// back as the launch flag alone would.
TEST(SceneJourneyLaunch, ALaunchFromANotificationStillShowsTheNewsSplash)
{
    AppJourney app({ platform::DeviceProfile::Phone, 1.0 });
    ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
    app.server.setPicture("/news/vessa194.png", FakePromoServer::picture(194, 194));
    app.server.setGridAnswer(FakePromoServer::gridAnswerWithNews(R"({"appGroups":[]})",
        { { "timestamp", "1700000000" }, { "title", "Meet Vessa" }, { "description", "A new friend for Zolto." },
            { "imageUrl", app.server.url("/news/vessa194.png").toStdString() }, { "url", "https://store.example/vessa" },
            { "okButtonText", "Get it" }, { "appId", "vxvessa" } }));
    LaunchOptions options;
    options.remoteNotification = true;
    ASSERT_TRUE(app.launch(options));
    ASSERT_TRUE(app.delegate().didReceivePushNotification());
    ASSERT_TRUE(app.user().waitUntil([&] {
        VXNewsViewController* splash = VXNews::sharedNews().newsViewController();
        return splash && app.user().canSee(splash);
    }, 10000)) << "the splash does not show after a launch from a notification";
    EXPECT_TRUE(app.user().seesText("Meet Vessa"));
}
