// The banner rotation with fake network clients on the manual run loop: provider order and the
// fall-through to the offline house banner, time-outs as failures, refresh timing, pausing, full
// screen ads, callbacks from other threads, the container frames and the slide-in.
#include "promo/PromoTestEnvironment.h"
#include "promo/WidgetShots.h"
#include "promo/ads/AdViewController.h"
#include "support/ManualRunLoop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPropertyAnimation>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using namespace zolto;
using namespace zolto::test;

namespace {

// Stands in for a network's banner client. requestAd only logs its id to the shared list, and the
// test drives the outcome by calling the listener the controller passed in. isAdLoaded answers
// with loadsAtOnce, so the controller sees a finished load right after asking.
class FakeBannerClient final : public BannerNetworkClient {
public:
    FakeBannerClient(int id, const QRect& frame, Listener& listener, std::vector<int>& log)
        : id(id)
        , listener(&listener)
        , m_view(new QWidget)
        , m_log(log)
    {
        m_view->resize(frame.size());
        m_view->setObjectName(QStringLiteral("banner%1").arg(id));
    }
    // The client owns its view. The QPointer yields null once the view was destroyed elsewhere,
    // for instance with a parent it was put into, and deleting null does nothing.
    ~FakeBannerClient() override { delete m_view.data(); }

    QWidget* bannerView() override { return m_view; }
    void requestAd() override { m_log.push_back(id); }
    bool isAdLoaded() const override { return loadsAtOnce; }
    void stop() override { stopped = true; }
    bool isLegacyView() const override { return legacy; }

    int id;
    Listener* listener;
    bool loadsAtOnce = false;
    bool stopped = false;
    bool legacy = false;

private:
    QPointer<QWidget> m_view;
    std::vector<int>& m_log;
};

// The controller's delayed calls are owned by its run-loop owner part.
const void* owner(AdViewController& controller)
{
    // Delayed calls are counted per owner on the manual run loop, and the controller registers
    // them through its RunLoopOwner base. The key is therefore that base's address, which can
    // differ from the controller's own address.
    return static_cast<platform::RunLoopOwner*>(&controller);
}

struct RecordingDelegate : AdViewController::Delegate {
    int pauses = 0;
    int resumes = 0;
    void pauseForFullScreenAdDisplay() override { ++pauses; }
    void resumeAnimations() override { ++resumes; }
};

// In this fixture the factory makes a fake client only for ids in available and records each one
// in clients. The clock starts at 1000000 seconds. The frames checked below assume the tablet
// screen, which is 1024 points high.
class AdRotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        time.clock.set(1000000);
        VorbexAdView::resetDefaultAdsForTesting();
        BannerNetworkClient::setFactory([this](int id, const QString&, const QRect& frame, BannerNetworkClient::Listener& l)
                                            -> std::unique_ptr<BannerNetworkClient> {
            // Returning null tells the controller the network is not available, so its token gives
            // nothing and the next one is tried.
            if (!available.count(id))
                return nullptr;
            auto client = std::make_unique<FakeBannerClient>(id, frame, l, requests);
            client->loadsAtOnce = loadsAtOnce.count(id) > 0;
            clients[id] = client.get();
            return client;
        });
        screen.resize(platform::Device::screenSize());
        container = new QWidget(&screen);
    }

    void TearDown() override
    {
        // The controller is destroyed before the factory is cleared, while the fake clients it
        // holds can still refer to this fixture's lists.
        controller.reset();
        BannerNetworkClient::setFactory(nullptr);
    }

    AdViewController& start(const QStringList& tokens)
    {
        // Creating the controller already starts the first sequence, so the first available
        // provider is asked before setAdParentView runs.
        controller = std::make_unique<AdViewController>(&delegate, tokens);
        controller->setAdParentView(container);
        return *controller;
    }

    PromoTestEnvironment env;
    ManualTime time;
    DeviceProfileScope profile { platform::DeviceProfile::Tablet };
    std::set<int> available;
    std::set<int> loadsAtOnce;
    std::map<int, FakeBannerClient*> clients;
    std::vector<int> requests;
    RecordingDelegate delegate;
    QWidget screen;
    QWidget* container = nullptr;
    std::unique_ptr<AdViewController> controller;
};

TEST_F(AdRotationTest, TriesProvidersInOrderAndFallsThroughToTheOfflineBanner)
{
    available = { AdProvider::AdMob, AdProvider::IAd };
    auto& ads = start({ "admob", "nonsense", "inmobi3d", "youmi", "iad" });
    // "vxdefault" is appended to the list, so the offline banner ends each sequence.
    EXPECT_EQ(ads.adProviders().last(), "vxdefault");
    // Unknown tokens are skipped, "inmobi3d" and a missing "youmi" client give nothing.
    EXPECT_EQ(requests, (std::vector<int> { AdProvider::AdMob }));
    EXPECT_EQ(ads.currentAd(), clients[AdProvider::AdMob]->bannerView());

    // A failure moves on to the next usable provider at once, without waiting for a timer.
    clients[AdProvider::AdMob]->listener->bannerDidFailToLoadAd(clients[AdProvider::AdMob]->bannerView());
    EXPECT_EQ(requests, (std::vector<int> { AdProvider::AdMob, AdProvider::IAd }));
    clients[AdProvider::IAd]->listener->bannerDidFailToLoadAd(clients[AdProvider::IAd]->bannerView());

    // The offline house banner is the last one and always there.
    ASSERT_NE(ads.adVorbex(), nullptr);
    EXPECT_EQ(ads.currentAd(), ads.adVorbex());
    // While the offline banner is still loading, nothing is shown and the container stays hidden.
    EXPECT_FALSE(ads.shouldShowAd());
    EXPECT_TRUE(container->isHidden());
    // The offline banner finishes loading after 0.1 s, and its view is put into the container 0.01
    // s later.
    time.loop.advance(0.1);
    EXPECT_TRUE(ads.isAdLoaded());
    EXPECT_EQ(ads.adVorbex()->parentWidget(), nullptr) << "shown only after the display delay";
    time.loop.advance(0.01);
    EXPECT_EQ(ads.adVorbex()->parentWidget(), container);
    EXPECT_FALSE(container->isHidden());
    // On the tablet a 728 x 90 banner sits centred at the bottom: x = (768 - 728) / 2 = 20 and y =
    // 1024 - 90 = 934.
    EXPECT_EQ(container->geometry(), QRect(20, 1024 - 90, 728, 90));
    auto* slide = ads.adVorbex()->findChild<QPropertyAnimation*>(kAdBannerSlideInAnimation);
    ASSERT_NE(slide, nullptr);
    // The slide-in starts one banner height above the banner's place, at (0, -90), and ends at (0,
    // 0).
    EXPECT_EQ(slide->startValue().toPoint(), QPoint(0, -90));
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(0, 0));

    // The next sequence starts from the top after the refresh interval.
    time.loop.advance(59.9);
    // The refresh falls between 59.9 and 60.1 s after the banner appeared. At that point the first
    // provider in the list, AdMob, is asked again.
    EXPECT_EQ(requests.size(), 2u);
    time.loop.advance(0.2);
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back(), AdProvider::AdMob);
}

// A request that gets no answer within 10 s counts as failed: at 9.9 s only AdMob was asked, and
// at 10.1 s IAd follows.
TEST_F(AdRotationTest, ALoadTimeOutCountsAsAFailureAndLateLoadsAreIgnored)
{
    available = { AdProvider::AdMob, AdProvider::IAd };
    auto& ads = start({ "admob", "iad" });
    time.loop.advance(9.9);
    EXPECT_EQ(requests, (std::vector<int> { AdProvider::AdMob }));
    time.loop.advance(0.2);
    EXPECT_EQ(requests, (std::vector<int> { AdProvider::AdMob, AdProvider::IAd }));

    // The timed-out network delivers after all: it is no longer the current ad.
    clients[AdProvider::AdMob]->listener->bannerDidLoadAd(clients[AdProvider::AdMob]->bannerView());
    // The late load comes from a client that is no longer current, so it neither marks the ad
    // loaded nor switches back to that client.
    EXPECT_FALSE(ads.isAdLoaded());
    EXPECT_EQ(ads.currentAd(), clients[AdProvider::IAd]->bannerView());

    // A second load of the current ad is ignored too.
    clients[AdProvider::IAd]->listener->bannerDidLoadAd(clients[AdProvider::IAd]->bannerView());
    clients[AdProvider::IAd]->listener->bannerDidLoadAd(clients[AdProvider::IAd]->bannerView());
    // A repeated load of the same current ad must not schedule a second display or refresh, so the
    // owner's pending count stays at two.
    EXPECT_EQ(time.loop.pendingCount(owner(ads)), 2u) << "one display and one refresh";
}

// The house-ad server holds its answer. The house ad gets 20 s before it counts as failed, and
// after that the same view switches to the offline banner.
TEST_F(AdRotationTest, TheHouseAdHasTwentySecondsAndItsLateAnswerIsDropped)
{
    FakePromoServer server;
    FakePromoServer::Answer held;
    held.hold = true;
    held.body = R"({"ad":[{"imageURL":"http://127.0.0.1:1/x.png","actionURL":"http://example.invalid/"}]})";
    server.setAnswer("/house", held);
    auto& ads = start({ "vorbex:" + server.url("/house") });
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    time.loop.advance(19.9);
    EXPECT_EQ(ads.adVorbex()->adProvider().providerId(), AdProvider::Vorbex);
    EXPECT_FALSE(ads.isAdLoaded());
    time.loop.advance(0.2);
    // Failed over to the offline banner in the same view.
    EXPECT_EQ(ads.adVorbex()->adProvider().providerId(), AdProvider::VorbexDefault);
    // After the switch, the offline banner needs its own 0.1 s to load.
    time.loop.advance(0.1);
    EXPECT_TRUE(ads.isAdLoaded());

    server.release();
    ASSERT_TRUE(settleTransfers());
    // The held answer arrives after the switch, and the view must not take its picture URL.
    EXPECT_TRUE(ads.adVorbex()->adImageUrl().isEmpty()) << "the late answer belongs to an older request";
    EXPECT_TRUE(ads.isAdLoaded());
}

// Each network gets its own controller. The refresh interval is 60 s, except for Cauly and YouMi
// at 55 s, and the checks 0.05 s before and after the interval pin it down.
TEST_F(AdRotationTest, RefreshesAfterSixtySecondsOrFiftyFiveForTwoNetworks)
{
    const std::pair<int, double> cases[] = {
        { AdProvider::IAd, 60.0 }, { AdProvider::AdMob, 60.0 }, { AdProvider::Cauly, 55.0 }, { AdProvider::YouMi, 55.0 },
    };
    const std::map<int, QString> tokens {
        { AdProvider::IAd, "iad" }, { AdProvider::AdMob, "admob" }, { AdProvider::Cauly, "cauly" }, { AdProvider::YouMi, "youmi" },
    };
    for (auto [id, interval] : cases) {
        requests.clear();
        available = { id };
        loadsAtOnce = { id };
        auto& ads = start({ tokens.at(id) });
        EXPECT_TRUE(ads.isAdLoaded()) << id;
        time.loop.advance(interval - 0.05);
        EXPECT_EQ(requests.size(), 1u) << id;
        time.loop.advance(0.1);
        EXPECT_EQ(requests.size(), 2u) << id;
        // Each case ends its controller before the next one is made, so only one rotation logs
        // requests at a time.
        controller.reset();
    }
}

// showAds(false) pauses the rotation, also sets the resigned-active flag and removes every delayed
// call of the controller. As a result, 120 s of waiting requests nothing.
TEST_F(AdRotationTest, PausingCancelsEveryPendingStepAndResumingStartsAFreshSequence)
{
    available = { AdProvider::AdMob };
    auto& ads = start({ "admob" });
    EXPECT_FALSE(ads.adsPaused());
    ads.showAds(false);
    EXPECT_TRUE(ads.adsPaused());
    EXPECT_TRUE(ads.didAppResignActive());
    EXPECT_EQ(time.loop.pendingCount(owner(ads)), 0u);
    time.loop.advance(120);
    EXPECT_EQ(requests.size(), 1u);
    clients[AdProvider::AdMob]->listener->bannerDidLoadAd(clients[AdProvider::AdMob]->bannerView());
    EXPECT_FALSE(ads.isAdLoaded()) << "a load while paused is ignored";
    // A new sequence asked for by hand while paused does nothing.
    ads.startNewAdLoadingSeqence();
    EXPECT_EQ(requests.size(), 1u);

    // showAds(true) unpauses and starts a fresh sequence at once, which logs the second request.
    ads.showAds(true);
    EXPECT_FALSE(ads.adsPaused());
    EXPECT_EQ(requests.size(), 2u);

    // Paused by hand before the app went away: coming back leaves it paused.
    ads.setAdsPaused(true);
    ads.appWillResignActive();
    ads.appWillBecameActive();
    EXPECT_TRUE(ads.adsPaused());
    EXPECT_EQ(requests.size(), 2u);
}

// A full-screen presentation from the banner pauses the rotation, drops the pending calls and
// tells the delegate to pause. Dismissing it unpauses and requests again at once, but
// resumeAnimations is called only by 0.05 s later.
TEST_F(AdRotationTest, AFullScreenAdPausesTheRotationAndTheDelegate)
{
    available = { AdProvider::AdMob };
    loadsAtOnce = { AdProvider::AdMob };
    auto& ads = start({ "admob" });
    auto* admob = clients[AdProvider::AdMob];
    admob->listener->bannerWillPresentFullScreen(admob->bannerView());
    EXPECT_TRUE(ads.adsPaused());
    EXPECT_EQ(delegate.pauses, 1);
    EXPECT_EQ(time.loop.pendingCount(owner(ads)), 0u);

    admob->listener->bannerDidDismissFullScreen(admob->bannerView());
    EXPECT_FALSE(ads.adsPaused());
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(delegate.resumes, 0);
    time.loop.advance(0.05);
    EXPECT_EQ(delegate.resumes, 1);

    // A banner action is allowed to begin and is treated like a full-screen ad: it pauses the
    // rotation again and tells the delegate a second time.
    EXPECT_TRUE(ads.bannerViewActionShouldBegin(admob->bannerView()));
    EXPECT_TRUE(ads.adsPaused());
    EXPECT_EQ(delegate.pauses, 2);
}

TEST_F(AdRotationTest, CallbacksFromAnotherThreadAreQueuedNotWaitedFor)
{
    available = { AdProvider::AdMob };
    auto& ads = start({ "admob" });
    auto* admob = clients[AdProvider::AdMob];
    // The main thread waits for the network thread here: a blocking hand-over would deadlock.
    std::thread network([admob] { admob->listener->bannerDidLoadAd(admob->bannerView()); });
    network.join();
    // The load from the other thread is posted, not run, so nothing has changed right after the
    // join. spinUntil processes the posted call.
    EXPECT_FALSE(ads.isAdLoaded());
    ASSERT_TRUE(spinUntil([&] { return ads.isAdLoaded(); }));
    // The display step then runs on the manual loop after 0.01 s, as it does for a load from the
    // main thread.
    time.loop.advance(0.01);
    EXPECT_EQ(admob->bannerView()->parentWidget(), container);

    // Queued calls die with the controller.
    std::thread late([admob] { admob->listener->bannerDidFailToLoadAd(admob->bannerView()); });
    late.join();
    controller.reset();
    // drainPostedEvents delivers the queued failure now, after the controller is gone.
    drainPostedEvents();
}

// IAd on the tablet fills the width: 768 x 66 at y = 1024 - 66 = 958. The hidden flag hides the
// container even with a loaded ad, and clearing the flag shows it again.
TEST_F(AdRotationTest, TheContainerStaysHiddenWhileFlaggedOrWithoutAnAd)
{
    available = { AdProvider::IAd };
    loadsAtOnce = { AdProvider::IAd };
    auto& ads = start({ "iad" });
    time.loop.advance(0.01);
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(container->geometry(), QRect(0, 1024 - 66, 768, 66));
    ads.setAdViewHiddenFlag(true);
    EXPECT_TRUE(container->isHidden());
    ads.setAdViewHiddenFlag(false);
    EXPECT_FALSE(container->isHidden());
    // A new parent view gets the current ad.
    QWidget other(&screen);
    // Moving to another parent takes the current banner's view along at once.
    ads.setAdParentView(&other);
    EXPECT_EQ(clients[AdProvider::IAd]->bannerView()->parentWidget(), &other);
}

// An empty list leaves only "vxdefault". Passing no list at all uses the order iad, inmobi, admob,
// millenialmedia, then "vxdefault", and the first available provider is asked at once.
TEST_F(AdRotationTest, AnEmptyListLeavesTheOfflineBannerAndNoListTheDefaults)
{
    available = { AdProvider::IAd, AdProvider::InMobi, AdProvider::AdMob, AdProvider::MillenialMedia };
    auto& ads = start({});
    EXPECT_EQ(ads.adProviders(), QStringList({ "vxdefault" }));
    controller.reset();
    requests.clear();
    controller = std::make_unique<AdViewController>(&delegate, std::nullopt);
    EXPECT_EQ(controller->adProviders(), QStringList({ "iad", "inmobi", "admob", "millenialmedia", "vxdefault" }));
    EXPECT_EQ(requests, (std::vector<int> { AdProvider::IAd }));
}

struct FrameCase {
    platform::DeviceProfile profile;
    int providerId;
    bool legacy;
    QRect frame;
};

// The container frame depends on the profile, the provider id and the legacy flag. On the
// 480-point-high phone, 50-point banners sit at y 430, and the 48-point ones (Cauly, legacy AdMob)
// at 432. Tablet banners are centred in 768 points; for example, Faad's 748 x 110 frame sits at x
// = 10, y = 914.
TEST(AdContainerFrameTest, FollowsTheTableOfBannerViews)
{
    using P = platform::DeviceProfile;
    const FrameCase cases[] = {
        { P::Phone, AdProvider::IAd, false, QRect(0, 430, 320, 50) },
        { P::Phone, AdProvider::Cauly, false, QRect(0, 432, 320, 48) },
        { P::Phone, AdProvider::AdMob, true, QRect(0, 432, 320, 48) },
        { P::Phone, AdProvider::AdMob, false, QRect(0, 430, 320, 50) },
        { P::PhoneRetina, AdProvider::VorbexDefault, false, QRect(0, 430, 320, 50) },
        { P::Tablet, AdProvider::IAd, false, QRect(0, 958, 768, 66) },
        { P::Tablet, AdProvider::Vorbex, false, QRect(20, 934, 728, 90) },
        { P::Tablet, AdProvider::YouMi, false, QRect(20, 934, 728, 90) },
        { P::Tablet, AdProvider::Mobclix2, false, QRect(20, 934, 728, 90) },
        { P::Tablet, AdProvider::Faad, false, QRect(10, 914, 748, 110) },
    };
    for (const auto& c : cases) {
        // The scope restores the previous profile at the end of each iteration.
        DeviceProfileScope scope(c.profile);
        EXPECT_EQ(AdViewController::getParentViewFrameForAd(c.providerId, c.legacy), c.frame) << c.providerId;
    }
}

}

namespace {

// Until the grid has an "adProviderPriority" entry, there is no list at all rather than an empty
// one.
TEST(AdProvidersFromGridTest, TakesTheTokensOfTheGridAnswer)
{
    zolto::test::PromoTestEnvironment env;
    EXPECT_FALSE(AdViewController::adProvidersFromGrid().has_value());
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(
        QJsonObject { { "adProviderPriority", QJsonArray { "vorbexp:http://Ads.Example/P", 5, "admob" } } }, true);
    EXPECT_EQ(AdViewController::adProvidersFromGrid(), QStringList({ "vorbexp:http://Ads.Example/P", "admob" }));
    // A single token stands for a one-element list.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(QJsonObject { { "adProviderPriority", "iad" } }, true);
    EXPECT_EQ(AdViewController::adProvidersFromGrid(), QStringList({ "iad" }));
}

}
