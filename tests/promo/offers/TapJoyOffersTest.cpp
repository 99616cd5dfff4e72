// The offer-wall service client's half: featured apps and display ads as offers, the 2 s spacing,
// the load notifications, and rewards earned as points, spent and credited as the pending type.
#include "promo/rewards/RewardFixtures.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/WidgetShots.h"
#include "platform/core/NotificationCenter.h"
#include "promo/offers/OfferWallServiceClient.h"
#include "promo/offers/TapJoyOffers.h"
#include "support/ManualRunLoop.h"

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Stands in for the shared offer-wall client. Each override only records the call in a public
// field, so a test can check what the offers code asked for without anything being sent.
class FakeOfferWallClient final : public OfferWallServiceClient {
public:
    void setFeaturedAppDisplayCount(int count) override { displayCount = count; }
    void requestFeaturedApp(const QString& id) override { featuredRequests << id; }
    void requestPoints() override { ++pointRequests; }
    void spendPoints(int points) override { spent.push_back(points); }
    // Keeps the delegate it is given so the test can play the service's side by calling
    // didReceiveAd or didFailToReceiveAd on it directly.
    void requestDisplayAd(DisplayAdDelegate* d) override
    {
        ++adRequests;
        delegate = d;
    }
    void refreshDisplayAd() override { ++adRefreshes; }
    // Clears the stored delegate only when it matches the one being detached, so detaching a stale
    // delegate leaves a newer one in place.
    void detachDisplayAdDelegate(DisplayAdDelegate* d) override
    {
        if (delegate == d)
            delegate = nullptr;
    }

    // Starts at 0. The first test expects a featured-app request to set it to -1.
    int displayCount = 0;
    QStringList featuredRequests;
    int pointRequests = 0;
    std::vector<int> spent;
    int adRequests = 0;
    int adRefreshes = 0;
    // Not owned. It points at whatever the offers code passed to requestDisplayAd, or is null
    // after a matching detach.
    DisplayAdDelegate* delegate = nullptr;
};

// Collects every offer handed to the delegate, in order of arrival, so a test can count them and
// take the first.
struct Receiver : AppCircleOfferDelegate {
    std::vector<std::shared_ptr<AppCircleOffer>> offers;
    void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) override { offers.push_back(offer); }
};

// Counts the two load notifications; remembers the last success's offer.
struct LoadWatcher {
    // Both lambdas capture this and are registered under this object's address. The destructor's
    // single removeObserver(this) therefore drops both before the counters go away.
    LoadWatcher()
    {
        auto& c = platform::NotificationCenter::defaultCenter();
        c.addObserver(this, kTapJoyOffersLoadSuccessNotification, [this](const platform::Notification& n) {
            ++successes;
            // Keeps the notification's object so a test can check that it is the very offer the
            // delegate received.
            lastObject = n.object;
        });
        c.addObserver(this, kTapJoyOffersLoadFailedNotification, [this](const platform::Notification&) { ++failures; });
    }
    ~LoadWatcher() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int successes = 0;
    int failures = 0;
    const void* lastObject = nullptr;
};

// Posts the featured-app notification as the service would, with no sender. The redirect URL ends
// with the app name, which the first test then finds as the offer's referral URL.
void postFeaturedApp(const QString& name, const QString& icon = {})
{
    platform::NotificationCenter::defaultCenter().post(kOfferWallFeaturedAppNotification, nullptr,
        { { "name", name }, { "iconURL", icon }, { "redirectURL", "http://offers.invalid/" + name } });
}

class TapJoyOffersTest : public ::testing::Test {
protected:
    // Fixes the manual clock at a known start so the 2 s spacing is measured from it. It also
    // installs the fake client and a test catalogue as the shared instances the offers code reads.
    void SetUp() override
    {
        time.clock.set(1000000);
        OfferWallServiceClient::setShared(&client);
        PurchasePacks::setSharedPurchasePacks(PurchasePacks::create<TestCatalogue>());
    }
    // Both shared pointers are reset because client is a fixture member destroyed with it; the
    // shared pointer would otherwise dangle into the next test.
    void TearDown() override
    {
        OfferWallServiceClient::setShared(nullptr);
        PurchasePacks::setSharedPurchasePacks(nullptr);
    }

    // Members are built in declaration order and destroyed in reverse, so the watcher's observers
    // go first and the environment last.
    PromoTestEnvironment env;
    ManualTime time;
    FakeOfferWallClient client;
    LoadWatcher watcher;
};

TEST_F(TapJoyOffersTest, AFeaturedAppBecomesAnOfferWithItsIcon)
{
    FakePromoServer server;
    QImage icon(57, 57, QImage::Format_ARGB32);
    icon.fill(Qt::magenta);
    server.setAnswer("/icon.png", pngAnswer(icon));

    RecordingStatus status;
    auto& offers = *status.tapJoyOffers();
    Receiver receiver;
    offers.setDelegate(&receiver);
    // One request with a delegate set reaches the client as one featured-app request with a
    // non-empty id, after the display count is set to -1.
    offers.getNewTapJoyOffer();
    EXPECT_EQ(client.displayCount, -1);
    ASSERT_EQ(client.featuredRequests.size(), 1);
    EXPECT_FALSE(client.featuredRequests[0].isEmpty());
    postFeaturedApp("Hopper", server.url("/icon.png"));
    // The icon is fetched from the fake server, so the offer arrives asynchronously. spinUntil
    // runs the loop until the receiver holds it.
    ASSERT_TRUE(spinUntil([&] { return !receiver.offers.empty(); }));
    const auto offer = receiver.offers[0];
    EXPECT_TRUE(offer->isTapJoyOffer);
    EXPECT_EQ(offer->appName, "Hopper");
    EXPECT_EQ(offer->referralUrl, "http://offers.invalid/Hopper");
    EXPECT_EQ(offer->appIcon.size(), QSize(57, 57));
    EXPECT_EQ(watcher.successes, 1);
    EXPECT_EQ(watcher.lastObject, offer.get());
    // After delivering the offer the delegate is cleared, so a later offer needs setDelegate
    // again. The offer also stays cached and comes back from getNewOfferFromCache.
    EXPECT_EQ(offers.delegate(), nullptr);
    EXPECT_TRUE(offers.hasAnOfferInCache());
    EXPECT_EQ(offers.getNewOfferFromCache(), offer);
}

TEST_F(TapJoyOffersTest, TwoRequestsWithinTwoSecondsFailTheSecond)
{
    RecordingStatus status;
    auto& offers = *status.tapJoyOffers();
    // Two requests at the same clock time: only the first reaches the client, and the second posts
    // the load-failed notification at once.
    offers.getNewTapJoyOffer();
    offers.getNewTapJoyOffer();
    EXPECT_EQ(client.featuredRequests.size(), 1);
    EXPECT_EQ(watcher.failures, 1);
    time.clock.advance(2.0);
    postFeaturedApp("Hopper");
    // Offered just now: the cache time holds the next request off for 2 s.
    offers.getNewTapJoyOffer();
    EXPECT_EQ(watcher.failures, 2);
    time.clock.advance(2.0);
    // Another 2.0 s after the offer, the spacing has passed, and this becomes the client's second
    // featured request.
    offers.getNewTapJoyOffer();
    EXPECT_EQ(client.featuredRequests.size(), 2);

    // Without a service client every request fails at once.
    OfferWallServiceClient::setShared(nullptr);
    // Five seconds on, the spacing cannot be the cause, so the third failure comes from the
    // missing shared client alone.
    time.clock.advance(5);
    offers.getNewTapJoyOffer();
    EXPECT_EQ(watcher.failures, 3);
}

TEST_F(TapJoyOffersTest, TheSameFeaturedAppAgainLeadsToTheDisplayAd)
{
    RecordingStatus status;
    auto& offers = *status.tapJoyOffers();
    // With no request outstanding, a featured app still counts as one load success.
    postFeaturedApp("Hopper");
    EXPECT_EQ(watcher.successes, 1);
    // The same app name a second time is not offered again. Instead the client is asked for one
    // display ad, and the offers code passes itself as delegate with size "320x50" and refresh
    // off.
    postFeaturedApp("Hopper");
    EXPECT_EQ(client.adRequests, 1);
    ASSERT_NE(client.delegate, nullptr);
    EXPECT_EQ(client.delegate->adContentSize(), "320x50");
    EXPECT_FALSE(client.delegate->shouldRefreshAd());

    QWidget ad;
    ad.resize(320, 50);
    Receiver receiver;
    offers.setDelegate(&receiver);
    // Plays the service's reply. The receiver gets one offer wrapping the ad widget with the click
    // URL as referral, and adAppOffer returns that same offer.
    client.delegate->didReceiveAd(&ad, "http://ads.invalid/click");
    ASSERT_EQ(receiver.offers.size(), 1u);
    const auto adOffer = receiver.offers[0];
    EXPECT_TRUE(adOffer->isTapJoyOffer);
    EXPECT_EQ(adOffer->getTapJoyAd(), &ad);
    EXPECT_EQ(adOffer->referralUrl, "http://ads.invalid/click");
    EXPECT_EQ(offers.adAppOffer(), adOffer);

    // No featured app: the display ad held is refreshed rather than asked for again.
    platform::NotificationCenter::defaultCenter().post(kOfferWallFeaturedAppNotification);
    EXPECT_EQ(client.adRequests, 1);
    EXPECT_EQ(client.adRefreshes, 1);
    // A failed ad is reported as a load failure, the first in this test.
    client.delegate->didFailToReceiveAd();
    EXPECT_EQ(watcher.failures, 1);
    // An offer record that is not the service's has no display ad.
    AppCircleOffer plain;
    plain.adView = &ad;
    EXPECT_EQ(plain.getTapJoyAd(), nullptr);
}

TEST_F(TapJoyOffersTest, PointsAreSpentAndCreditedAsThePendingReward)
{
    TestScreen screen;
    TestAppContext context;
    context.top = &screen;
    // The status reads the application context, so one with a top screen is installed here and
    // cleared at the end of the test.
    CharacterStatus::setAppContext(&context);
    RecordingStatus status;
    auto& offers = *status.tapJoyOffers();
    auto& center = platform::NotificationCenter::defaultCenter();

    // Points without a pending reward are left alone.
    center.post(kOfferWallPointsNotification, nullptr, { { "points", 40 } });
    EXPECT_TRUE(client.spent.empty());

    auto offer = std::make_shared<AppCircleOffer>();
    offer->isTapJoyOffer = true;
    offer->referralUrl = "http://offers.invalid/go";
    // Opening with cookies for "goldPack" opens the URL exactly as given, records "goldPack" as
    // the pending reward and saves the status once.
    ASSERT_TRUE(offers.openOfferUrl(offer, AppCircleOffers::getUserCookiesForOffer("goldPack", 1)));
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0], QUrl("http://offers.invalid/go")) << "no cookies on the service's own URL";
    EXPECT_EQ(offers.lastPendingReward(), "goldPack");
    EXPECT_EQ(status.saves, 1);
    // The pending reward is written into the status archive under its key, so it is kept across an
    // encode and restore.
    EXPECT_EQ(status.encode().value(kCharacterStatusTapJoyRewardKey).toString(), "goldPack");

    offers.getTapJoyPoints();
    EXPECT_EQ(client.pointRequests, 1);
    // A points answer of 0 spends nothing. The later answer of 40 is spent in full with a single
    // spendPoints(40).
    center.post(kOfferWallPointsNotification, nullptr, { { "points", 0 } });
    EXPECT_TRUE(client.spent.empty());
    center.post(kOfferWallPointsNotification, nullptr, { { "points", 40 } });
    EXPECT_EQ(client.spent, std::vector<int> { 40 });
    // The spent confirmation credits the pending pack once and clears it, even though its own
    // points value is 0.
    center.post(kOfferWallPointsSpentNotification, nullptr, { { "points", 0 } });
    EXPECT_EQ(status.credited, QStringList { "goldPack" });
    EXPECT_TRUE(offers.lastPendingReward().isEmpty());
    // Spent again: nothing more is credited.
    center.post(kOfferWallPointsSpentNotification);
    EXPECT_EQ(status.credited.size(), 1);
    CharacterStatus::setAppContext(nullptr);
}

}
