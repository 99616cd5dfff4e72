// The offer-wall REST client against a fake service: the requests, the offer cache and its request
// spacing, the shuffle bag, opening an offer with the reward cookies, and crediting installs only
// when they are pending, unexpired and opened by this app, with the reward type stored then.
#include "promo/rewards/RewardFixtures.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/WidgetShots.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/offers/AppCircleOffers.h"
#include "promo/offers/OfferWallSwitches.h"
#include "support/ManualRunLoop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <set>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

// Builds a fake answer with a status code, 200 by default. The body need not be valid JSON, which
// lets the broken-answer test pass bad bodies.
Answer json(QByteArray body, int status = 200)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// Collects every offer delivered to the delegate. ask() expects exactly one.
struct Receiver : AppCircleOfferDelegate {
    std::vector<std::shared_ptr<AppCircleOffer>> offers;
    void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) override { offers.push_back(offer); }
};

class AppCircleOffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        time.clock.set(1000000);
        // The service host, access code and keys are read from the environment. An empty host
        // makes the URLs empty.
        env.set("APPCIRCLEAPIHOST", server.host());
        env.set("APPCIRCLEAPIACCESSCODE", "ACCESS0CODE0AAAAAAAA");
        env.set("APPCIRCLEAPIKEYPHONE", "PHONEKEY000000000000");
        env.set("APPCIRCLEAPIKEYTABLET", "TABLETKEY00000000000");
        // TearDown turns both flags off. The spacing test turns the second off to show that no
        // request is made then.
        OfferWallSwitches::setEnabledForTesting(false, true);
        PurchasePacks::setSharedPurchasePacks(PurchasePacks::create<TestCatalogue>());
        // The apps grid supplies the address that goes out as the ipAddress parameter.
        VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(QJsonObject { { "ip", "203.0.113.7" } }, true);
        QImage icon(57, 57, QImage::Format_ARGB32);
        icon.fill(Qt::darkGreen);
        server.setAnswer("/icon.png", pngAnswer(icon));
        setRecommendations(3);
    }

    void TearDown() override
    {
        OfferWallSwitches::setEnabledForTesting(false, false);
        PurchasePacks::setSharedPurchasePacks(nullptr);
    }

    // Each of the count entries is named "App i" and points at /go/i, and all share the one icon
    // served in SetUp.
    void setRecommendations(int count)
    {
        QJsonArray entries;
        for (int i = 0; i < count; ++i)
            entries.append(QJsonObject {
                { "@appName", QStringLiteral("App %1").arg(i) },
                { "@actionUrl", server.url(QStringLiteral("/go/%1").arg(i)) },
                { "@appIconUrl", server.url("/icon.png") },
            });
        server.setAnswer(kAppCircleRecommendationsPath, json(QJsonDocument(QJsonObject { { "recommendation", entries } }).toJson()));
    }

    // Asks for an offer and waits for the one answer.
    std::shared_ptr<AppCircleOffer> ask(AppCircleOffers& offers)
    {
        // The delegate is cleared once it has been told, so each call sets it again. The posted
        // events are spun until an offer arrives. If none comes, nullptr is returned.
        Receiver receiver;
        offers.setDelegate(&receiver);
        offers.getNewFluryOffer();
        EXPECT_TRUE(spinUntil([&] {
            time.loop.runPosted();
            return !receiver.offers.empty();
        })) << "no offer delivered";
        EXPECT_EQ(offers.delegate(), nullptr) << "the delegate is told once";
        return receiver.offers.empty() ? nullptr : receiver.offers.front();
    }

    // The server outlives the environment, which waits for every request to end.
    FakePromoServer server;
    PromoTestEnvironment env;
    ManualTime time;
};

TEST_F(AppCircleOffersTest, RequestsCarryTheServiceParametersInTheirOrder)
{
    const QString udid = platform::DeviceIdentity::uniqueIdentifier();
    // The query parameters come in a fixed order. Note "UDID" for installs against "udid" for
    // recommendations.
    EXPECT_EQ(AppCircleOffers::installsUrl(), "http://" + server.host()
            + "/rewards/Installs?apiAccessCode=ACCESS0CODE0AAAAAAAA&apiKey=TABLETKEY00000000000&UDID=" + udid
            + "&phoneIdPrefix=IPHONE");
    EXPECT_EQ(AppCircleOffers::recommendationsUrl(), "http://" + server.host()
            + "/appCircle/getRecommendations?apiAccessCode=ACCESS0CODE0AAAAAAAA&apiKey=TABLETKEY00000000000&udid=" + udid
            + "&platform=IPAD&ipAddress=203.0.113.7");
    env.set("APPCIRCLEAPIHOST", "");
    EXPECT_TRUE(AppCircleOffers::installsUrl().isEmpty());
}

TEST_F(AppCircleOffersTest, OffersAreCachedForTenMinutesAndHandedOutThroughTheBag)
{
    auto offers = AppCircleOffers::create();
    // The first ask makes one request and downloads the icon before delivering the offer.
    auto first = ask(*offers);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 1);
    EXPECT_FALSE(first->appIcon.isNull()) << "the icon is downloaded before the offer is told";
    EXPECT_TRUE(first->appName.startsWith("App "));
    EXPECT_TRUE(offers->hasAnOfferInCache());
    EXPECT_EQ(offers->currentOffer(), first);

    // Within 600 s: from the bag, without a request; every offer once before any repeats.
    std::set<QString> names { first->appName };
    // After 100 and then 200 s, the offers come from the bag with no new request. All three names
    // appear before any repeats, and each offer's icon is fetched once, three in all.
    for (int i = 0; i < 2; ++i) {
        time.clock.advance(100);
        auto next = ask(*offers);
        ASSERT_NE(next, nullptr);
        names.insert(next->appName);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 1);
    EXPECT_EQ(server.requestCount("/icon.png"), 3);

    // Past 600 s the service is asked again.
    time.clock.advance(401);
    ask(*offers);
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 2);
}

TEST_F(AppCircleOffersTest, AskingIsSpacedBySixtySecondsAndNeedsTheSwitchAndAnAddress)
{
    // A 503 answer delivers no offer but still counts as the request that starts the 60 s spacing.
    server.setAnswer(kAppCircleRecommendationsPath, json("{}", 503));
    auto offers = AppCircleOffers::create();
    EXPECT_EQ(ask(*offers), nullptr);
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 1);
    // At 59 s no request is made. At 61 s one is.
    time.clock.advance(59);
    offers->checkForNewOffersOnFlurryServer();
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 1);
    time.clock.advance(2);
    offers->checkForNewOffersOnFlurryServer();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(kAppCircleRecommendationsPath) == 2; }));

    time.clock.advance(100);
    // No request is made while the switch is off. None is made either when the grid's ip is the
    // number 42 rather than a string, which leaves no address.
    OfferWallSwitches::setEnabledForTesting(false, false);
    offers->checkForNewOffersOnFlurryServer();
    OfferWallSwitches::setEnabledForTesting(false, true);
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(QJsonObject { { "ip", 42 } }, true);
    offers->checkForNewOffersOnFlurryServer();
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(server.requestCount(kAppCircleRecommendationsPath), 2);
}

TEST_F(AppCircleOffersTest, AnEmptyListEmptiesTheCacheAndABrokenOneKeepsIt)
{
    auto offers = AppCircleOffers::create();
    ASSERT_NE(ask(*offers), nullptr);

    // A broken answer: no offer now, the cache stays.
    for (const char* broken : { R"({"recommendation": "nope"})", "[1,2,3]", R"({"recommendation": [1, "x"]})", "" }) {
        server.setAnswer(kAppCircleRecommendationsPath, json(broken));
        time.clock.advance(700);
        EXPECT_EQ(ask(*offers), nullptr) << broken;
        EXPECT_TRUE(offers->hasAnOfferInCache()) << broken;
    }

    // An empty list empties the cache. Ten seconds later, within the 60 s spacing, no request is
    // made and the bag has nothing to give.
    server.setAnswer(kAppCircleRecommendationsPath, json(R"({"recommendation": []})"));
    time.clock.advance(700);
    EXPECT_EQ(ask(*offers), nullptr);
    EXPECT_FALSE(offers->hasAnOfferInCache());
    time.clock.advance(10);
    EXPECT_EQ(ask(*offers), nullptr) << "the old bag is gone with the offers";
}

TEST_F(AppCircleOffersTest, OpeningAnOfferAppendsTheCookiesAndNotesTheInstall)
{
    RecordingStatus status;
    // The offers object belongs to the status, which the test counts saves on.
    auto& offers = *status.appCircleOffers();
    auto offer = std::make_shared<AppCircleOffer>();
    offer->referralUrl = "http://store.invalid/app/42";
    // Reward type and amount become cookies, and the timestamp is the clock in seconds to three
    // decimals, so 1000000 gives "1000000.000". The pending install maps that timestamp to
    // "seedPack".
    ASSERT_TRUE(offers.openOfferUrl(offer, "seedPack", 5));
    ASSERT_EQ(env.opened.size(), 1u);
    const QUrl opened = env.opened[0];
    EXPECT_EQ(opened.path(), "/app/42") << "a URL without a query gets one";
    const QUrlQuery query(opened);
    EXPECT_EQ(query.queryItemValue("c_rewardtype"), "seedPack");
    EXPECT_EQ(query.queryItemValue("c_amount"), "5");
    EXPECT_EQ(query.queryItemValue("c_timestamp"), "1000000.000");
    EXPECT_EQ(status.saves, 1) << "the owner saves the pending install before leaving";
    EXPECT_EQ(offers.installTimestampKeys(), (AppCircleOffers::PendingInstalls { { "1000000.000", "seedPack" } }));

    offer->referralUrl = "http://store.invalid/app?id=7";
    time.clock.advance(1.5);
    // A URL that already has a query gets the cookies after '&' in key order. The space becomes
    // %20, -3 passes through, and the clock at 1000001.5 gives "1000001.500".
    ASSERT_TRUE(offers.openOfferUrl(offer, AppCircleOffers::getUserCookiesForOffer("gold pack", -3)));
    EXPECT_EQ(env.opened[1].toString(QUrl::FullyEncoded),
        "http://store.invalid/app?id=7&c_amount=-3&c_rewardtype=gold%20pack&c_timestamp=1000001.500");

    // Only web addresses are opened, and nothing is noted for the others.
    offer->referralUrl = "file:///etc/passwd";
    // A non-web scheme is refused, and nothing is noted, so two pending installs remain.
    EXPECT_FALSE(offers.openOfferUrl(offer, "seedPack", 1));
    EXPECT_EQ(offers.installTimestampKeys().size(), 2u);
    // The helper adds the c_ prefix and percent-encodes both key and value.
    EXPECT_EQ(AppCircleOffers::createCookiesQueryStringFromDict({ { "a b", "c&d" } }), "c_a%20b=c%26d");
}

TEST_F(AppCircleOffersTest, CreditsOnlyPendingUnexpiredInstallsWithTheStoredRewardType)
{
    TestScreen screen;
    TestAppContext context;
    // Earned rewards are shown on the app context's top screen.
    context.top = &screen;
    CharacterStatus::setAppContext(&context);
    const double now = time.clock.now();
    // Ages in seconds: fresh is 3600, stale is 86401, which is past a day of 86400, legacy is 60
    // and late is 86000.
    const QString fresh = QString::asprintf("%.3f", now - 3600);
    const QString stale = QString::asprintf("%.3f", now - 86401);
    const QString legacy = QString::asprintf("%.3f", now - 60);
    const QString late = QString::asprintf("%.3f", now - 86000);
    auto install = [](const QString& type, const QString& timestamp) {
        return QJsonObject { { "cookie", QJsonArray {
                                             QJsonObject { { "@name", "rewardtype" }, { "@value", type } },
                                             QJsonObject { { "@name", "amount" }, { "@value", "1" } },
                                             QJsonObject { { "@name", "timestamp" }, { "@value", timestamp } },
                                         } } };
    };
    server.setAnswer(kAppCircleInstallsPath, json(QJsonDocument(QJsonObject { { "incentivizedInstall", QJsonArray {
        install("goldPack", fresh),       // pending: credited, but as the pack promised at opening
        install("goldPack", "12345.000"), // never opened here
        install("goldPack", stale),       // expired before it was loaded
        install("seedPack", legacy),      // an entry of the older archive without a type
        install("goldPack", late),        // expires while the answer is on its way
    } } }).toJson()));

    // The stored archive maps fresh, stale and late to "seedPack". Loading it drops stale at once.
    QVariantMap archive {
        { kCharacterStatusInstallsKey, QVariantMap { { fresh, "seedPack" }, { stale, "seedPack" }, { late, "seedPack" } } },
    };
    RecordingStatus status(archive);
    EXPECT_EQ(status.appCircleOffers()->installTimestampKeys().size(), 2u) << "the stale one is dropped at once";
    auto pending = status.appCircleOffers()->installTimestampKeys();
    // The legacy entry is stored with no type, so it is credited with the server's "seedPack". The
    // fresh one is credited with its stored "seedPack", not the server's "goldPack".
    pending[legacy] = QString();
    status.appCircleOffers()->setInstallTimestampKeys(pending);
    status.pending = std::vector<AppCircleReward> { { "seeds", 5 } };
    status.setCanShowRewardsBubble(true);
    QWidget view;
    screen.view = &view;
    // After 500 s late is 86500 s old, so it expires before crediting. Only fresh and legacy are
    // credited, and all pending keys are gone.
    time.clock.advance(500); // "late" is now more than a day old
    ASSERT_TRUE(spinUntil([&] { return !status.credited.isEmpty(); }));
    ASSERT_TRUE(settleTransfers());
    // Pending keys at creation trigger one installs request.
    EXPECT_EQ(server.requestCount(kAppCircleInstallsPath), 1) << "pending installs at creation are asked for";
    EXPECT_EQ(status.credited, QStringList({ "seedPack", "seedPack" }));
    EXPECT_TRUE(status.appCircleOffers()->installTimestampKeys().empty());
    ASSERT_EQ(status.shown.size(), 1u) << "the earned rewards are shown on the top screen";
    EXPECT_EQ(status.shown[0].second, &view);

    // The same answer again credits nothing.
    status.appCircleOffers()->checkForNewInstallsOnFlurryServer();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(kAppCircleInstallsPath) == 2; }));
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(status.credited.size(), 2);
    CharacterStatus::setAppContext(nullptr);
}

}
