// The reward status: its archive, the push pack (once per launch), the offer refresh by the two
// switches, the catalogue merge and showing pending rewards only on a screen that says it is
// visible.
#include "promo/PromoTestEnvironment.h"
#include "promo/rewards/RewardFixtures.h"
#include "platform/core/KeyedArchive.h"
#include "promo/offers/OfferWallServiceClient.h"
#include "promo/offers/OfferWallSwitches.h"
#include "support/ManualRunLoop.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

class CharacterStatusTest : public ::testing::Test {
protected:
    // Every test starts at the same clock, with a fresh test catalogue shared as the purchase
    // packs, the test context, and a cleared once-per-launch push state.
    void SetUp() override
    {
        time.clock.set(1000000);
        catalogue = PurchasePacks::create<TestCatalogue>();
        PurchasePacks::setSharedPurchasePacks(catalogue);
        CharacterStatus::setAppContext(&context);
        CharacterStatus::resetPushRewardForTesting();
        // Points the app-circle host variable at the fake server, so install and recommendation
        // requests can be counted.
        env.set("APPCIRCLEAPIHOST", server.host());
    }
    void TearDown() override
    {
        CharacterStatus::setAppContext(nullptr);
        PurchasePacks::setSharedPurchasePacks(nullptr);
        // Turns both offer-wall switches off so a test that enabled them leaves no trace in later
        // tests.
        OfferWallSwitches::setEnabledForTesting(false, false);
    }

    // The server outlives the environment, which waits for every request to end.
    FakePromoServer server;
    PromoTestEnvironment env;
    ManualTime time;
    // Kept so tests can inspect the same catalogue the status credits from, such as its filled
    // set.
    std::shared_ptr<TestCatalogue> catalogue;
    TestAppContext context;
};

TEST_F(CharacterStatusTest, TheArchiveKeepsPendingInstallsTheServiceRewardAndTheInitialFlag)
{
    RecordingStatus status;
    auto offer = std::make_shared<AppCircleOffer>();
    offer->referralUrl = "http://store.invalid/a";
    // Opening an app-circle offer leaves a pending install keyed by a timestamp. The offer-wall
    // open with rewardtype "goldPack" leaves that pack as the pending reward.
    status.appCircleOffers()->openOfferUrl(offer, "seedPack", 2);
    status.tapJoyOffers()->openOfferUrl(offer, { { "rewardtype", "goldPack" } });
    status.setDidGiveInitialReward(true);

    const QString file = env.home.filePath("status.plist");
    // Round trip through a keyed-archive file: the restored status must match on install keys, the
    // pending reward and the initial-reward flag.
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(status.encode(), file));
    auto values = platform::KeyedArchive::unarchiveFromFile(file);
    ASSERT_TRUE(values.has_value());
    RecordingStatus restored(*values);
    EXPECT_EQ(restored.appCircleOffers()->installTimestampKeys(), status.appCircleOffers()->installTimestampKeys());
    EXPECT_EQ(restored.tapJoyOffers()->lastPendingReward(), "goldPack");
    EXPECT_TRUE(restored.didGiveInitialReward());
    // The install request is asynchronous, so the loop spins until the server has seen exactly
    // one.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(kAppCircleInstallsPath) == 1; }))
        << "a pending install at creation asks the service";

    // An archive without the keys: nothing pending and no request.
    RecordingStatus empty(QVariantMap {});
    EXPECT_TRUE(empty.appCircleOffers()->installTimestampKeys().empty());
    EXPECT_TRUE(empty.tapJoyOffers()->lastPendingReward().isEmpty());
    EXPECT_FALSE(empty.didGiveInitialReward());
    // settleTransfers waits for every transfer to end, so a count still at 1 shows the empty
    // status sent nothing.
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(server.requestCount(kAppCircleInstallsPath), 1);
    // With no pending reward, encode leaves the key out entirely.
    EXPECT_FALSE(empty.encode().contains(kCharacterStatusTapJoyRewardKey));

    // The older form of the pending installs: a list of timestamps.
    RecordingStatus older(QVariantMap { { kCharacterStatusInstallsKey, QStringList { "999990.000" } } });
    // Each timestamp from the older list form becomes a key with an empty value.
    EXPECT_EQ(older.appCircleOffers()->installTimestampKeys(), (AppCircleOffers::PendingInstalls { { "999990.000", "" } }));
}

TEST_F(CharacterStatusTest, ThePushPackIsCreditedOncePerLaunch)
{
    RecordingStatus status;
    // Without the context's push flag nothing is credited.
    status.checkIfReceivedPushNotification();
    EXPECT_TRUE(status.credited.isEmpty());

    context.push = true;
    EXPECT_TRUE(status.didReceivePushNotification());
    // Repeated checks, and a second status object, credit "push" only once in total. The
    // once-per-launch state is shared by all status objects, not kept per instance.
    status.checkIfReceivedPushNotification();
    status.checkIfReceivedPushNotification();
    RecordingStatus another;
    another.checkIfReceivedPushNotification();
    EXPECT_EQ(status.credited, QStringList { "push" });
    EXPECT_TRUE(another.credited.isEmpty());
    // The single credit is also logged as one analytics event, RewardStats, whose reward parameter
    // is "notification".
    auto events = env.analytics->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "RewardStats");
    EXPECT_EQ(events[0].parameters.value("reward").toString(), "notification");
    // The flag itself belongs to the application delegate.
    EXPECT_TRUE(context.push);
    // Clearing through the status resets the flag that didReceivePushNotification reads.
    status.clearDidReceivePushNotification();
    EXPECT_FALSE(status.didReceivePushNotification());

    // Without a "push" pack in the catalogue there is nothing to credit.
    CharacterStatus::resetPushRewardForTesting();
    context.push = true;
    // After the reset the push flag is set again, but the new catalogue is empty, so the credit
    // count stays at 1.
    PurchasePacks::setSharedPurchasePacks(PurchasePacks::create<PurchasePacks>());
    status.checkIfReceivedPushNotification();
    EXPECT_EQ(status.credited.size(), 1);
}

TEST_F(CharacterStatusTest, PacksAreCreditedFromTheCatalogue)
{
    RecordingStatus status;
    // Credits go by pack id. An id missing from the catalogue is skipped silently, so only two
    // credits appear.
    status.awardFirstInstallPack();
    status.didPurchasePackWithId("gridPack");
    status.didPurchasePackWithId("noSuchPack");
    EXPECT_EQ(status.credited, QStringList({ "firstInstallPack", "gridPack" }));

    // The merge: the grid's pack adds its items; empty packs get the character's defaults.
    auto grid = catalogue->getPackWithId("gridPack");
    // The grid pack holds cherries 3 and crackers 2, and no seeds. It is left out of the filled
    // set, while "push" is filled and gets seeds 5.
    EXPECT_EQ(grid->getItemAmount("cherries"), 3);
    EXPECT_EQ(grid->getItemAmount("crackers"), 2);
    EXPECT_EQ(grid->getItemAmount("seeds"), 0);
    EXPECT_EQ(grid->getItemsCount(), 2);
    EXPECT_EQ(grid->getAnyItemName(), "cherries");
    EXPECT_FALSE(catalogue->filled.contains("gridPack"));
    EXPECT_TRUE(catalogue->filled.contains("push"));
    EXPECT_EQ(catalogue->getPackWithId("push")->getItemAmount("seeds"), 5);
    // A pack made from an id alone has no items, so getAnyItemName gives a null string.
    EXPECT_TRUE(PurchasePack::packWithId("x")->getAnyItemName().isNull());
    EXPECT_FALSE(grid->hasOffers());
    // hasOffers simply reflects whether offersArray is empty.
    grid->offersArray.push_back(std::make_shared<AppCircleOffer>());
    EXPECT_TRUE(grid->hasOffers());
    // The two extra numbers are kept as packType 4 and packSubType 2.
    auto typed = PurchasePack::packWithId("t", 4, 2);
    EXPECT_EQ(typed->packType, 4);
    EXPECT_EQ(typed->packSubType, 2);
    // Item images: by item name through its type; a name without a type has none.
    EXPECT_TRUE(catalogue->getItemImageFromId("unknown").isNull());
    EXPECT_EQ(catalogue->itemTypes().value("crackers"), 2);
}

TEST_F(CharacterStatusTest, OfferRefreshFollowsTheSwitchesInOrder)
{
    // A local client that only counts featured-app requests and ignores every other call.
    struct NullClient : OfferWallServiceClient {
        int featured = 0;
        void setFeaturedAppDisplayCount(int) override {}
        void requestFeaturedApp(const QString&) override { ++featured; }
        void requestPoints() override {}
        void spendPoints(int) override {}
        void requestDisplayAd(DisplayAdDelegate*) override {}
        void refreshDisplayAd() override {}
        void detachDisplayAdDelegate(DisplayAdDelegate*) override {}
    } client;
    OfferWallServiceClient::setShared(&client);
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(QJsonObject { { "ip", "198.51.100.1" } }, true);
    RecordingStatus status;

    // Both switches start off: no featured request, and no app-circle offers available.
    status.updateAppProviderOffers();
    EXPECT_EQ(client.featured, 0);
    EXPECT_FALSE(status.areAppCircleOffersAvailable());

    // With only the second switch on, the recommendations endpoint is asked once and the
    // offer-wall client is not.
    OfferWallSwitches::setEnabledForTesting(false, true);
    status.updateAppProviderOffers();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(kAppCircleRecommendationsPath) == 1; }));
    EXPECT_EQ(client.featured, 0);

    // With both on, the client gets one featured request. settleTransfers then shows the
    // recommendations endpoint still at one request.
    OfferWallSwitches::setEnabledForTesting(true, true);
    status.updateAppProviderOffers();
    EXPECT_EQ(client.featured, 1);
    EXPECT_FALSE(status.areAppCircleOffersAvailable());
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 1);
    OfferWallServiceClient::setShared(nullptr);
}

TEST_F(CharacterStatusTest, PendingRewardsShowOnlyOnAScreenThatSaysItIsVisible)
{
    QWidget view;
    TestScreen screen;
    screen.view = &view;
    RecordingStatus status;
    // Two pending rewards. When shown, they are recorded as the pair of their count, 2, and the
    // view.
    status.pending = std::vector<AppCircleReward> { { "seeds", 3 }, { "cherries", 1 } };

    // Each call fails on one condition in turn: bubbles not allowed, the screen answering no, the
    // screen not visible, then the screen without a view. The top-screen check also shows nothing,
    // and all of them leave the rewards pending.
    status.checkForPendingRewardsToShowInViewController(&screen);
    EXPECT_TRUE(status.shown.empty()) << "bubbles are off until the character allows them";
    status.setCanShowRewardsBubble(true);
    screen.answers = false;
    status.checkForPendingRewardsToShowInViewController(&screen);
    screen.answers = true;
    screen.visible = false;
    status.checkForPendingRewardsToShowInViewController(&screen);
    screen.visible = true;
    screen.view = nullptr;
    status.checkForPendingRewardsToShowInViewController(&screen);
    status.checkForPendingRewardsToShowInTopViewController();
    EXPECT_TRUE(status.shown.empty());
    EXPECT_TRUE(status.pending.has_value()) << "the rewards stay pending";

    screen.view = &view;
    // With every condition met, the rewards are shown once, pending is cleared and the status is
    // saved once.
    status.checkForPendingRewardsToShowInViewController(&screen);
    ASSERT_EQ(status.shown.size(), 1u);
    EXPECT_EQ(status.shown[0], std::make_pair(2, &view));
    EXPECT_FALSE(status.pending.has_value());
    EXPECT_EQ(status.saves, 1);
}

}
