// The app in real time with a promotion server that serves news: the grid answer at launch carries a
// news item, its picture arrives within the launch window, the splash shows over the scene with its
// picture and texts, its action button opens the item's address and closes it, and the parrot
// listens again.
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/ScreenShots.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/util/VXFileLib.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/ScenePromotionScreens.h"
#include "voice/AQRecorder.h"

#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

TEST(NewsEndToEnd, ASplashFromTheServerShowsOverTheSceneAndItsActionOpensTheItem)
{
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet }) {
        const bool tablet = profile == platform::DeviceProfile::Tablet;
        PromoTestEnvironment env;
        FakePromoServer server;
        env.setHosts(server.host(), server.host());
        platform::Device::setProfile(profile);
        // Silence from the microphone: the parrot only listens.
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=realtime"));
        platform::AudioSession::resetShared();

        // An earlier launch left a day-old grid, so this one asks the server and may show a splash.
        ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
        server.setPicture("/news/vessa194.png", FakePromoServer::picture(194, 194));
        server.setGridAnswer(FakePromoServer::gridAnswerWithNews(R"({"appGroups":[]})",
            { { "timestamp", "1700000000" }, { "title", "Meet Vessa" }, { "description", "A new friend for Zolto." },
                { "imageUrl", server.url("/news/vessa194.png").toStdString() }, { "url", "https://store.example/vessa" },
                { "okButtonText", "Get it" }, { "appId", "vxvessa" } }));

        platform::ScaledWindow window(platform::Device::screenSize());
        ChirrixAppDelegate delegate;
        ASSERT_TRUE(delegate.didFinishLaunching({}, &window));
        ChirrixViewController* scene = delegate.getMainViewController();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->audioController(), nullptr);
        EXPECT_TRUE(scene->promotionScreens().wasShownByNavigationController());

        VXNewsViewController* splash = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            splash = VXNews::sharedNews().newsViewController();
            return splash && platform::ModalPresenter::isPresented(splash);
        }, 10000)) << "the splash shows over the scene";
        EXPECT_TRUE(scene->animationsPaused()) << "the scene waits behind the splash";
        EXPECT_EQ(platform::ModalPresenter::presentedScreen(scene->view()), splash);
        EXPECT_EQ(splash->size(), tablet ? QSize(540, 620) : QSize(320, 480));
        EXPECT_EQ(splash->lblTitle()->text(), "Meet Vessa");
        EXPECT_EQ(splash->txtDescription()->toPlainText(), "A new friend for Zolto.");
        EXPECT_FALSE(splash->btnUrl()->image(platform::Button::State::Normal).isNull()) << "with its picture";
        EXPECT_TRUE(splash->btnUrl()->isVisibleTo(splash));
        EXPECT_TRUE(saveScreenShots(scene->view(), QStringLiteral("news-splash-over-scene-%1").arg(tablet ? "tablet" : "phone")));

        emit splash->btnDownload()->pressed();
        ASSERT_EQ(env.opened.size(), 1u);
        EXPECT_EQ(env.opened[0].toString(), "https://store.example/vessa");
        EXPECT_FALSE(platform::ModalPresenter::isPresented(splash));
        EXPECT_FALSE(scene->animationsPaused());
        EXPECT_TRUE(spinUntil([&] { return scene->audioController()->recorder().IsRunning(); }, 3000)) << "listening again";
        EXPECT_FALSE(QFile::exists(VXNews::dataSplashFilePath())) << "shown once";
        EXPECT_TRUE(env.analytics->eventNames().contains("NewsScreen"));
    }
    platform::AudioBackend::configure("file:pace=untimed");
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}
