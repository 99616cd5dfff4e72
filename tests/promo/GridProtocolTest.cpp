// The grid protocol against two fake promotion servers (primary and fallback host): the request on
// the wire, caching and the refresh rules on the manual clock, host fallback and the ping back,
// stale and broken answers, usage time, push registration, icons and the installed-apps registry.
#include "GridFixture.h"
#include "PromoTestEnvironment.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/PushRegistry.h"
#include "promo/grid/VXAppsGridDelegate.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/grid/VXGridContentListener.h"
#include "promo/grid/VXGridNewsSource.h"
#include "promo/util/NSData_VXHexAdditions.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXUtils.h"
#include "support/FakePromoServer.h"
#include "support/ManualRunLoop.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

// Every grid request in these tests goes to the phone grid path on one of the two fake servers.
constexpr const char* kGridPath = FakePromoServer::kGridPhonePath;

// Records each grid callback in order as a pair: success, and the noCache flag passed in.
struct HookGrid : VXAppsGrid {
    std::vector<std::pair<bool, bool>> hooks; // (success, no cache before)
    void updateGridItemsCallbackSuccess(bool noCache) override { hooks.push_back({ true, noCache }); }
    void updateGridItemsCallbackFailed(bool noCache) override { hooks.push_back({ false, noCache }); }
};

// A fixed timestamp, so the "newsTs" parameter can be checked exactly.
struct NewsSource : VXGridNewsSource {
    qint64 getNewsTimestamp() const override { return 1234567890123; }
};

struct IconDelegate : VXAppsGridDelegate {
    int calls = 0;
    void gridIconIsAvailable() override { ++calls; }
};

// PNG bytes of a red square with sides of the given size.
QByteArray png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An answer with the given status and body, "{}" by default.
Answer status(int code, QByteArray body = "{}")
{
    Answer a;
    a.status = code;
    a.body = std::move(body);
    return a;
}

// Returns empty bytes when the file cannot be opened, so a missing cache compares unequal to any
// content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GridProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hosts are set before the grid is built. Each server's recorded answer gets its own host
        // in place of "HOST", so the URLs inside an answer point back at the server that sent it.
        // The manual clock starts at 1000000.
        env.setHosts(primary.host(), fallback.host());
        time.clock.set(1000000);
        primary.setGridAnswer(recordedGridAnswer(primary.host()).toUtf8());
        fallback.setGridAnswer(recordedGridAnswer(fallback.host()).toUtf8());
        grid = makeGrid();
        platform::NotificationCenter::defaultCenter().addObserver(this, kVXGridHasBeenLoadedNotification,
            [this](const platform::Notification&) { ++loaded; });
    }

    // The observer's lambda captures this, so it is removed before the fixture goes away.
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    std::shared_ptr<HookGrid> makeGrid()
    {
        auto g = std::make_shared<HookGrid>();
        // The base URL is read from the helper at call time, so tests that change hosts call
        // makeGrid again to pick them up.
        g->setAppsGridBaseURL(VXHttpProxyHelper::primaryBaseUrl() + kVXGridPhonePath);
        VXAppsGrid::setSharedAppsGrid(g);
        return g;
    }

    // Waits for the n-th "VXGridHasBeenLoaded" and for every transfer (icons too) to end.
    ::testing::AssertionResult waitLoaded(int n)
    {
        // The load count alone would return while icon downloads are still running, so the wait
        // also needs zero registered requests before the remaining transfers settle.
        if (!spinUntil([&] { return loaded >= n && VXAsyncHttpRequest::registeredCount() == 0; }))
            return ::testing::AssertionFailure() << "loaded " << loaded << " of " << n;
        if (!settleTransfers())
            return ::testing::AssertionFailure() << "transfers still running";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult firstLaunch()
    {
        grid->startUpGridLoadSequence();
        return waitLoaded(1);
    }

    // Grid requests to both hosts together.
    int gridRequests() const { return primary.requestCount(kGridPath) + fallback.requestCount(kGridPath); }

    PromoTestEnvironment env;
    FakePromoServer primary;
    FakePromoServer fallback;
    ManualTime time;
    std::shared_ptr<HookGrid> grid;
    int loaded = 0;
};

}

TEST_F(GridProtocolTest, FirstLaunchRequestsCachesAppliesAndPostsOnce)
{
    NewsSource news;
    // The news source is registered before the start, so the first request carries its timestamp.
    VXAppsGrid::setNewsSource(&news);
    grid->startUpGridLoadSequence();
    // The flag is already set right after the start because the request runs asynchronously.
    EXPECT_TRUE(grid->gridUpdateInProgress());
    ASSERT_TRUE(waitLoaded(1));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(grid->gridUpdateInProgress());

    auto requests = primary.requests(kGridPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    // The body lists the installed apps, which at first is only this app.
    EXPECT_EQ(r.body, "ia=vxzolto");
    const std::pair<const char*, const char*> expected[] = {
        { "appname", "vxzolto" }, { "v", "1.4" }, { "iapu", "1" }, { "model", "iPhone3,1" }, { "vxmsg", "0" },
        { "ut", "0" }, { "last_update", "0" }, { "vsg", "false" }, { "newsTs", "1234567890123" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(r.param(key), value) << key;
    EXPECT_FALSE(r.param("did").empty());
    EXPECT_FALSE(r.param("lc").empty());
    EXPECT_FALSE(r.hasParam("cc"));
    EXPECT_EQ(r.header("User-Agent"), "vxzolto 1.4 gzip");
    EXPECT_EQ(r.header("Accept"), "application/json");

    // The cache holds the answer's bytes unchanged, and its modification date follows the manual
    // clock.
    EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), recordedGridAnswer(primary.host()).toUtf8());
    EXPECT_DOUBLE_EQ(*VXFileLib::getFileModificationDate(VXAppsGrid::dataFilePath()), time.clock.now());
    // Six pages, as the recorded answer gives in GridModelTest.
    EXPECT_EQ(grid->getGroupCount(), 6);
    // A single callback: success, with no cache before it.
    EXPECT_EQ(grid->hooks, (std::vector<std::pair<bool, bool>> { { true, true } }));
    EXPECT_EQ(grid->gridRequestsMaxIdCompleted(), 1);
}

TEST_F(GridProtocolTest, GzipAnswerIsInflatedBeforeParsing)
{
    Answer gz;
    gz.gzip = true;
    gz.body = recordedGridAnswer(primary.host()).toUtf8();
    primary.setAnswer(kGridPath, gz);
    ASSERT_TRUE(firstLaunch());
    EXPECT_TRUE(primary.requests(kGridPath).at(0).gzipSent);
    EXPECT_EQ(grid->getGroupCount(), 6);
}

TEST_F(GridProtocolTest, SpacingAgeAndForcedRefresh)
{
    // The first request goes out at the start time and the cache is then deleted. 30 s later there
    // is no request, and 51 s later there is one, so a spacing between those two bounds applies
    // even without a cache. A forced refresh 1 s after that ignores the spacing and clears its
    // flag. The cache then dates from the forced request: at 86,399 s old there is no request, and
    // at 86,401 s there is one.
    ASSERT_TRUE(firstLaunch());
    QFile::remove(VXAppsGrid::dataFilePath());
    time.clock.advance(30);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(gridRequests(), 1) << "30 s after a request: none, even without a cache";

    time.clock.advance(21);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(2));
    EXPECT_EQ(gridRequests(), 2) << "51 s after";

    time.clock.advance(1);
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(3));
    EXPECT_EQ(gridRequests(), 3) << "forced";
    EXPECT_FALSE(grid->forceGridRefreshFlag());

    time.clock.advance(86399);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(gridRequests(), 3) << "cache 86,399 s old";
    time.clock.advance(2);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(4));
    EXPECT_EQ(gridRequests(), 4) << "cache 86,401 s old";
    // Later requests of the launch carry neither the tag's news timestamp nor a retry.
    EXPECT_FALSE(primary.requests(kGridPath).back().hasParam("newsTs"));
}

TEST_F(GridProtocolTest, InvalidatedCacheReportsTheOldDate)
{
    ASSERT_TRUE(firstLaunch());
    // Invalidating sets the reported last-update string, and the next request sends that same
    // string.
    VXAppsGrid::invalidateLastCheckDate();
    EXPECT_EQ(VXAppsGrid::getGridLastTimeUpdatedStr(), "30844800");
    time.clock.advance(60);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(2));
    EXPECT_EQ(primary.requests(kGridPath).at(1).param("last_update"), "30844800");
}

TEST_F(GridProtocolTest, FailedFirstRequestRetriesOnTheFallbackHostThenPingsThePrimaryBack)
{
    // The primary fails with 500, and the fallback holds its answer until released, which leaves
    // time to check the state in between.
    primary.setAnswer(kGridPath, status(500));
    Answer held;
    held.hold = true;
    held.body = recordedGridAnswer(fallback.host()).toUtf8();
    fallback.queueAnswer(kGridPath, held);

    grid->startUpGridLoadSequence();
    ASSERT_TRUE(spinUntil([&] { return fallback.heldCount() == 1; }));
    EXPECT_EQ(loaded, 0) << "nothing is posted before the retry completes";
    EXPECT_TRUE(VXHttpProxyHelper::isProxyFallbackActive());
    fallback.release();
    ASSERT_TRUE(waitLoaded(1));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(primary.requestCount(kGridPath), 1);
    ASSERT_EQ(fallback.requestCount(kGridPath), 1);
    EXPECT_TRUE(fallback.requests(kGridPath)[0].hasParam("newsTs")) << "the retry is a first request too";
    EXPECT_EQ(grid->hooks, (std::vector<std::pair<bool, bool>> { { true, true } }));
    EXPECT_EQ(primary.requestCount(FakePromoServer::kPingPath), 0) << "just switched: no ping yet";

    // A day later the refresh goes to the fallback host, and the primary is pinged and back.
    time.clock.advance(86401);
    // 86,401 s later the cache is more than a day old. The refresh goes to the fallback host, then
    // the primary is pinged and the fallback is switched off.
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(2));
    ASSERT_TRUE(spinUntil([] { return !VXHttpProxyHelper::isProxyFallbackActive(); }));
    EXPECT_EQ(fallback.requestCount(kGridPath), 2);
    EXPECT_EQ(primary.requestCount(FakePromoServer::kPingPath), 1);
    VXHttpProxyHelper::resetForTesting();
    EXPECT_FALSE(VXHttpProxyHelper::isProxyFallbackActive()) << "saved in hphs.txt";
}

TEST_F(GridProtocolTest, BothHostsDownKeepTheCacheAndPostOnce)
{
    const QByteArray cached = recordedGridAnswer().toUtf8();
    {
        // The cache is written directly and dated 90000 s back, older than a day, so the launch
        // makes a request.
        QFile f(VXAppsGrid::dataFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cached);
    }
    VXFileLib::setFileModificationDate(VXAppsGrid::dataFilePath(), time.clock.now() - 90000);
    // Both hosts point at unused ports so every connection fails. The grid is rebuilt to pick up
    // these hosts.
    env.setHosts(QString("127.0.0.1:%1").arg(FakePromoServer::unusedPort()),
        QString("127.0.0.1:%1").arg(FakePromoServer::unusedPort()));
    grid = makeGrid();
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitLoaded(1));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(VXHttpProxyHelper::isProxyFallbackActive()) << "switched on, then back";
    // A single callback: failure, with a cache present.
    EXPECT_EQ(grid->hooks, (std::vector<std::pair<bool, bool>> { { false, false } }));
    EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), cached);
    // 46 is every item of the recorded answer, hidden ones included.
    EXPECT_EQ(grid->getGridItems().size(), 46u) << "the cache serves the items";
}

TEST_F(GridProtocolTest, WithoutConfiguredHostsTheGridEndsLikeADeadNetwork)
{
    // Empty hosts: no request leaves, yet the update still ends and posts once.
    env.setHosts("", "");
    grid = makeGrid();
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitLoaded(1));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(primary.requestCount() + fallback.requestCount(), 0);
    EXPECT_FALSE(grid->gridUpdateInProgress());
}

// Request 2 is held while request 3 completes. When request 2 is released its answer is older than
// the one applied, so it changes nothing.
TEST_F(GridProtocolTest, StaleAnswerIsDropped)
{
    ASSERT_TRUE(firstLaunch());
    Answer old;
    old.hold = true;
    old.body = R"({"appGroups":[],"promoText":"stale"})";
    primary.queueAnswer(kGridPath, old);
    Answer fresh;
    fresh.body = R"({"appGroups":[],"promoText":"fresh"})";
    primary.queueAnswer(kGridPath, fresh);

    time.clock.advance(60);
    grid->updateGridItems(std::nullopt); // request 2, held
    ASSERT_TRUE(spinUntil([&] { return primary.heldCount() == 1; }));
    time.clock.advance(5); // a different "ut": not merged with request 2
    grid->updateGridItems(std::nullopt); // request 3
    // Request 3 finishes first and makes the second notification.
    ASSERT_TRUE(spinUntil([&] { return loaded == 2; }));
    primary.release();
    ASSERT_TRUE(waitLoaded(2));
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(loaded, 2) << "the stale completion posts nothing";
    EXPECT_EQ(grid->promoText(), QString("fresh"));
    EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), R"({"appGroups":[],"promoText":"fresh"})");
    // The highest completed id is 3, from the fresh request, even though request 2 completed after
    // it.
    EXPECT_EQ(grid->gridRequestsMaxIdCompleted(), 3);
}

// For each bad answer a forced refresh runs 60 s later. Each still posts one notification, leaves
// the cache bytes and date as they were, keeps six pages and ends with a failure callback.
TEST_F(GridProtocolTest, BadAnswersNeverReplaceAGoodCache)
{
    ASSERT_TRUE(firstLaunch());
    const QByteArray good = readFile(VXAppsGrid::dataFilePath());
    const double goodDate = *VXFileLib::getFileModificationDate(VXAppsGrid::dataFilePath());
    // A 5000-space body cut off mid-transfer.
    Answer cut = status(200, QByteArray(5000, ' '));
    cut.cut = true;
    const std::pair<const char*, Answer> answers[] = {
        { "HTML page with 200", status(200, "<html><body>Sign in to the hotspot</body></html>") },
        { "empty 200", status(200, "") },
        { "JSON array", status(200, "[1,2,3]") },
        { "invalid UTF-8", status(200, QByteArray("{\"promoText\":\"\xff\"}")) },
        { "500", status(500, "{\"appGroups\":[]}") },
        { "404", status(404) },
        { "cut connection", cut },
    };
    int expectedLoaded = 1;
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        primary.queueAnswer(kGridPath, answer);
        time.clock.advance(60);
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        ASSERT_TRUE(waitLoaded(++expectedLoaded));
        EXPECT_EQ(loaded, expectedLoaded);
        EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), good);
        EXPECT_DOUBLE_EQ(*VXFileLib::getFileModificationDate(VXAppsGrid::dataFilePath()), goodDate);
        EXPECT_EQ(grid->getGroupCount(), 6);
        EXPECT_FALSE(grid->hooks.back().first);
    }
    EXPECT_GT(grid->usageTimePrevious(), 0) << "the report waits for a good answer";
}

TEST_F(GridProtocolTest, UsageTimeIsReportedUntilAnAnswerArrives)
{
    ASSERT_TRUE(firstLaunch());
    // The "ut" of the latest grid request.
    auto lastUt = [&] { return primary.requests(kGridPath).back().param("ut"); };
    // Queues the answer, forces a refresh and waits for the n-th load.
    auto force = [&](Answer answer, int n) {
        primary.queueAnswer(kGridPath, std::move(answer));
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        return waitLoaded(n);
    };

    time.clock.advance(30);
    grid->updateUsageTime(true); // resign active
    time.clock.advance(100);     // in the background
    grid->resetUsageTimeStartTime();
    time.clock.advance(10);
    ASSERT_TRUE(force(status(500), 2));
    // 30 s active plus 10 s after the reset gives 40. The 100 s in the background are not counted.
    // While pending, the 40 is saved under "g_put".
    EXPECT_EQ(lastUt(), "40");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_put"), 40);

    time.clock.advance(25);
    ASSERT_TRUE(force(status(500), 3));
    EXPECT_EQ(lastUt(), "40") << "a pending report is sent again";
    // The successful answer is the one that clears the pending 40. The 25 s counted in the
    // meantime stay in the current counter.
    ASSERT_TRUE(force(status(200, R"({"appGroups":[]})"), 4));
    EXPECT_EQ(lastUt(), "40");
    EXPECT_EQ(grid->usageTimePrevious(), 0);
    // The 25 s counted while the report was pending are kept for the next report.
    EXPECT_EQ(int(grid->usageTimeCurrent()), 25);

    time.clock.advance(5);
    ASSERT_TRUE(force(status(200, R"({"appGroups":[]})"), 5));
    // 25 + 5 = 30 goes out in the next report.
    EXPECT_EQ(lastUt(), "30");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_cut"), 0);

    // The counters survive a launch.
    time.clock.advance(12);
    // Resigning active counts the last 12 s, and a new grid starts with them.
    grid->updateUsageTime(true);
    auto relaunched = makeGrid();
    EXPECT_EQ(int(relaunched->usageTimeCurrent()), 12);
}

TEST_F(GridProtocolTest, PushTokenRegistration)
{
    primary.setAnswer("/push/register", status(200, "ok"));
    ASSERT_TRUE(firstLaunch());
    ASSERT_TRUE(grid->arePushNotificationsEnabled());

    // The platform registry hands out a stable token on a later turn of the main loop.
    platform::PushRegistry::shared().reset();
    // The token arrives only when the posted work runs. A second registration returns false.
    QByteArray token;
    ASSERT_TRUE(platform::PushRegistry::shared().registerForRemoteNotifications(7,
        [&](const QByteArray& t) { token = t; }));
    EXPECT_TRUE(token.isEmpty());
    time.loop.runPosted();
    ASSERT_EQ(token.size(), platform::PushRegistry::kTokenLength);
    EXPECT_EQ(token, platform::PushRegistry::deviceToken());
    EXPECT_FALSE(platform::PushRegistry::shared().registerForRemoteNotifications(7, {}));
    platform::PushRegistry::shared().reset();

    // Sends the token as hex in "pt" on a GET to the push address that the recorded answer gave,
    // and saves the time under "lastAPNReg".
    grid->registerForPushWithProvider(token);
    ASSERT_TRUE(spinUntil([&] { return primary.requestCount("/push/register") == 1 && VXAsyncHttpRequest::registeredCount() == 0; }));
    auto r = primary.requests("/push/register")[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(QString::fromStdString(r.param("pt")), NSData_VXHexAdditions::stringWithHexBytes(token));
    EXPECT_EQ(grid->pushDeviceToken(), NSData_VXHexAdditions::stringWithHexBytes(token));
    for (const char* key : { "appname", "v", "model", "did", "lc", "tzo" })
        EXPECT_TRUE(r.hasParam(key)) << key;
    EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("lastAPNReg"), time.clock.now());

    // 604,799 s later no second request goes out, but 604,801 s later one does, so registrations
    // are spaced a week (604,800 s) apart.
    time.clock.advance(604799);
    grid->registerForPushWithProvider(token);
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(primary.requestCount("/push/register"), 1);
    time.clock.advance(2);
    grid->registerForPushWithProvider(token);
    ASSERT_TRUE(spinUntil([&] { return primary.requestCount("/push/register") == 2; }));

    // A grid that has parsed no answer has no push address and sends nothing.
    auto bare = std::make_shared<VXAppsGrid>();
    EXPECT_FALSE(bare->getPushNotificationsURL(token));
    EXPECT_FALSE(bare->sendPushProviderDeviceToken(token));

    // True only on the first call. New user defaults do not make it true again.
    EXPECT_TRUE(VXAppsGrid::isFirstPushNotificationRegistrationResponse());
    EXPECT_FALSE(VXAppsGrid::isFirstPushNotificationRegistrationResponse());
    platform::UserDefaults::resetStandard(); // a new launch
    EXPECT_FALSE(VXAppsGrid::isFirstPushNotificationRegistrationResponse());
}

// A cached icon is decoded at the size the grid draws it; one past the pixel bound, kept by an
// earlier version, is dropped unread.
TEST_F(GridProtocolTest, CachedIconsAreDecodedAtTheSizeShownOrDroppedPastTheirPixelBound)
{
    // Cache files are written directly under their cache names. A 57-pixel icon loads at 57. A
    // 1024-pixel icon is decoded down to iconBounds().shownPixels. A 1025-pixel icon is refused
    // and its file deleted.
    const QDir cache(VXAppsGrid::imageCacheFilePath());
    QDir().mkpath(cache.path());
    const struct {
        const char* url;
        int size;
        QSize shown; // empty: refused
    } cases[] = { { "http://127.0.0.1:1/icons/small/icon57.png", 57, QSize(57, 57) },
        { "http://127.0.0.1:1/icons/large/icon57.png", 1024, VXAppsGrid::iconBounds().shownPixels },
        { "http://127.0.0.1:1/icons/huge/icon57.png", 1025, QSize(0, 0) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QString path = cache.filePath(VXAppsGrid::imageCacheFileName(c.url));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(c.size));
        file.close();
        const QImage image = VXAppsGrid::getGridImage(c.url, {}, {});
        EXPECT_EQ(image.size(), c.shown);
        EXPECT_EQ(QFile::exists(path), !c.shown.isEmpty());
    }
}

TEST_F(GridProtocolTest, IconsAreCachedUnderSafeNamesAndTheButtonTellsTheDelegate)
{
    // The vxzolto icon and the button get PNG answers, while the vxfree icon gets an HTML page, so
    // one icon fails to decode.
    const QByteArray icon = png(57);
    primary.setAnswer("/icons/vxzolto/icon57.png", status(200, icon));
    primary.setAnswer("/icons/vxfree/icon57.png", status(200, "<html>not a picture</html>"));
    primary.setAnswer("/buttons/btn60.png", status(200, png(60)));
    IconDelegate delegate;
    grid->setDelegate(&delegate);
    ASSERT_TRUE(firstLaunch());

    const QString zoltoIcon = primary.url("/icons/vxzolto/icon57.png");
    const QDir cache(VXAppsGrid::imageCacheFilePath());
    EXPECT_TRUE(cache.exists(VXAppsGrid::imageCacheFileName(zoltoIcon)));
    EXPECT_FALSE(cache.exists(VXAppsGrid::imageCacheFileName(primary.url("/icons/vxfree/icon57.png"))))
        << "a page that is no picture is not cached";
    EXPECT_FALSE(VXAppsGrid::getGridImage(zoltoIcon, {}, {}).isNull());
    EXPECT_FALSE(grid->getGridItemButtonImage().isNull());

    EXPECT_EQ(delegate.calls, 0);
    // The delegate hears about the icon on a later turn of the loop, not while loading.
    time.loop.advance(0.01);
    EXPECT_EQ(delegate.calls, 1);
    grid->setDelegate(nullptr);

    // Names: one safe component per whole URL.
    const QString names[] = {
        VXAppsGrid::imageCacheFileName("http://h/a/icon57.png"),
        VXAppsGrid::imageCacheFileName("http://h/b/icon57.png"),
        VXAppsGrid::imageCacheFileName("http://h/a/.."),
        VXAppsGrid::imageCacheFileName("http://h/"),
        VXAppsGrid::imageCacheFileName("http://h/x/..%2F..%2Fetc%2Fpasswd"),
        VXAppsGrid::imageCacheFileName("http://h/x/name.p/ng\\..\\x"),
    };
    // Six different URLs, including dot segments and encoded or backslash separators, give six
    // distinct names. None of them holds a separator or starts with a dot.
    QSet<QString> unique;
    for (const QString& name : names) {
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.startsWith('.')) << name.toStdString();
        unique.insert(name);
    }
    EXPECT_EQ(unique.size(), 6);
    EXPECT_TRUE(names[0].endsWith(".png"));
    EXPECT_TRUE(VXAppsGrid::imageCacheFileName("").isEmpty());
    // The fallback host's copy of an icon is the same cache entry.
    env.setHosts("a.example", "b.example");
    // With these hosts configured, the same path on either host maps to one name.
    EXPECT_EQ(VXAppsGrid::imageCacheFileName("http://a.example/i.png"), VXAppsGrid::imageCacheFileName("http://b.example/i.png"));
}

TEST_F(GridProtocolTest, InstalledAppsRegistry)
{
    ASSERT_TRUE(firstLaunch());
    // The server's answer marks "vxinstalled", which is added and saved without a further request.
    EXPECT_EQ(primary.requests(kGridPath)[0].body, "ia=vxzolto");
    // The server marked "vxinstalled": added and saved, no extra request.
    EXPECT_EQ(gridRequests(), 1);
    auto saved = platform::PropertyList::readFile(VXAppsGridInstalls::dataFilePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->toMap().value("ias").toStringList(), (QStringList { "vxzolto", "vxinstalled" }));

    // The device can open an app the server does not know of: one forced request at once.
    env.set("INSTALLEDAPPSCHEMES", "vxpaid");
    // The forced refresh, request 2, finds "vxpaid" and leads at once to request 3, whose body
    // lists three apps.
    time.clock.advance(60);
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(3));
    EXPECT_EQ(gridRequests(), 3);
    EXPECT_EQ(primary.requests(kGridPath)[2].body, "ia=vxzolto,vxinstalled,vxpaid");

    // From the fourth request of a launch on, a newly found app is only saved.
    env.set("INSTALLEDAPPSCHEMES", "vxpaid,vxfree");
    // The fourth request adds "vxfree" to the saved file only. Resetting the shared registry makes
    // it read that file again.
    time.clock.advance(60);
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitLoaded(4));
    EXPECT_EQ(gridRequests(), 4);
    VXAppsGridInstalls::resetSharedInstalls(); // a new launch reads the file
    EXPECT_EQ(VXAppsGridInstalls::sharedInstalls().getInstalledAppsArray(),
        (QStringList { "vxzolto", "vxinstalled", "vxpaid", "vxfree" }));
}

TEST_F(GridProtocolTest, RefusedStartStillEndsWithTheNotification)
{
    ASSERT_TRUE(firstLaunch());
    // The request client refuses to start off the main thread (and never calls back then); the grid
    // must still finish as a failed request does.
    time.clock.advance(60);
    // Once the thread has joined, the second notification has already been posted with no waiting,
    // so the failure path ran inside the call.
    std::thread([&] { grid->updateGridItems(std::nullopt); }).join();
    EXPECT_EQ(loaded, 2);
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_FALSE(grid->hooks.back().first);
    EXPECT_EQ(gridRequests(), 1);
}

namespace {
struct NewsRecorder : VXGridContentListener {
    std::vector<QJsonValue> news;
    void processNewsData(const QJsonValue& value) override { news.push_back(value); }
};
}

// Each case starts clean: the cache file, the host state file and helper, both request logs, and a
// new grid with a news recorder. A refused answer is retried on the fallback host, which refuses
// the same answer, and the fallback ends switched off.
TEST_F(GridProtocolTest, EveryObjectTheModelCanReadIsAppliedAndOnlyBrokenAnswersAreRefused)
{
    // The model reads groups from an array or a single object and has no groups without the key;
    // an answer of settings and news alone used to be dropped as a failed refresh (no cache, no
    // settings, no news, and the host fallback switched on and off).
    const struct {
        const char* name;
        const char* answer;
        bool applied;
        int groups;
    } cases[] = {
        { "settings and news, no groups", R"({"promoText":"hello","pnp":"http://push.invalid/r","news":{"timestamp":"7","title":"T"}})", true, 0 },
        { "a single group object", R"({"appGroups":{"id":"g","appGroupItems":[{"friendId":"vxpal"},{"friendId":"vxzolto"}]},"promoText":"hello"})", true, 1 },
        { "a single item object", R"({"appGroups":[{"id":"g","appGroupItems":{"friendId":"vxpal"}}],"promoText":"hello"})", true, 1 },
        { "no groups at all", R"({"appGroups":[],"promoText":"hello"})", true, 0 },
        { "the empty object", "{}", false, 0 },
        { "an array", "[]", false, 0 },
        { "null", "null", false, 0 },
        { "groups of the wrong type", R"({"appGroups":"x","promoText":"hello"})", false, 0 },
        { "a group that is no object", R"({"appGroups":[{"id":"g"},1],"promoText":"hello"})", false, 0 },
        { "items of the wrong type", R"({"appGroups":[{"id":"g","appGroupItems":"x"}],"promoText":"hello"})", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(VXAppsGrid::dataFilePath());
        QFile::remove(VXUtils::documentsPath(kVXProxyStateFileName));
        VXHttpProxyHelper::resetForTesting();
        primary.setGridAnswer(c.answer);
        fallback.setGridAnswer(c.answer);
        primary.clearLog();
        fallback.clearLog();
        grid = makeGrid();
        NewsRecorder recorder;
        grid->addContentListener(&recorder);
        loaded = 0;
        ASSERT_TRUE(firstLaunch());
        grid->removeContentListener(&recorder);

        EXPECT_EQ(primary.requestCount(kGridPath), 1);
        EXPECT_EQ(fallback.requestCount(kGridPath), c.applied ? 0 : 1) << "a refused answer is retried on the fallback host";
        EXPECT_FALSE(VXHttpProxyHelper::isProxyFallbackActive());
        ASSERT_FALSE(grid->hooks.empty());
        EXPECT_EQ(grid->hooks.back().first, c.applied);
        EXPECT_EQ(QFile::exists(VXAppsGrid::dataFilePath()), c.applied);
        if (c.applied) {
            EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), QByteArray(c.answer));
            EXPECT_EQ(grid->promoText(), QString("hello"));
            EXPECT_EQ(int(grid->appsGridGroups().size()), c.groups);
            EXPECT_EQ(recorder.news.size(), 1u) << "a fresh answer passes its news on";
        } else {
            EXPECT_TRUE(grid->appsGridGroups().empty());
            EXPECT_FALSE(grid->promoText().has_value());
            EXPECT_TRUE(recorder.news.empty());
        }
    }
    // The news of the first case arrived as an object, and the push address was taken.
    primary.setGridAnswer(cases[0].answer);
    // Parses the first case directly and checks that its "pnp" value became the push address.
    grid = makeGrid();
    grid->updateAppsGridWithJSONStr(QString::fromUtf8(cases[0].answer), true);
    EXPECT_EQ(grid->pushNotificationsURL(), QString("http://push.invalid/r"));
}

TEST_F(GridProtocolTest, TheGridFollowsRedirectsOnlyWithinThePromotionHosts)
{
    // A redirect to another host used to be followed, and that host's answer replaced "Grid2.json".
    FakePromoServer other;
    // A third server plays another host. A 307 redirect from the primary points at each target in
    // turn.
    other.setGridAnswer(R"({"appGroups":[{"id":"evil","appGroupItems":[{"friendId":"vxevil"}]}],"promoText":"other host"})");
    const QByteArray fallbackGrid = R"({"appGroups":[{"id":"fb","appGroupItems":[{"friendId":"vxpal"}]}],"promoText":"fallback host"})";
    fallback.setGridAnswer(fallbackGrid);
    const QByteArray movedGrid = R"({"appGroups":[],"promoText":"moved on the primary host"})";
    primary.setAnswer("/rest/chirraPals/v2/moved/", status(200, movedGrid));

    const struct {
        const char* name;
        QString target;
        bool followed;
        const char* promoText;
    } cases[] = {
        { "another path on the primary host", primary.url("/rest/chirraPals/v2/moved/"), true, "moved on the primary host" },
        { "the fallback host", fallback.url(kGridPath), true, "fallback host" },
        { "another host", other.url(kGridPath), false, "fallback host" },
        { "the primary host's address at another port", QString("http://127.0.0.1:%1%2").arg(other.port()).arg(kGridPath), false, "fallback host" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(VXAppsGrid::dataFilePath());
        QFile::remove(VXUtils::documentsPath(kVXProxyStateFileName));
        VXHttpProxyHelper::resetForTesting();
        primary.clearLog();
        fallback.clearLog();
        other.clearLog();
        Answer moved;
        moved.status = 307; // the POST and its body go on
        moved.location = c.target.toStdString();
        primary.queueAnswer(kGridPath, moved);
        grid = makeGrid();
        loaded = 0;
        ASSERT_TRUE(firstLaunch());

        EXPECT_EQ(other.requestCount(), 0) << "nothing is sent to another host";
        EXPECT_EQ(grid->promoText(), QString(c.promoText));
        ASSERT_FALSE(grid->hooks.empty());
        EXPECT_TRUE(grid->hooks.back().first);
        EXPECT_FALSE(readFile(VXAppsGrid::dataFilePath()).contains("other host"));
        if (c.followed) {
            const auto hops = primary.requests().size() + fallback.requests().size();
            // Two hops: the primary's 307 and the request it led to.
            EXPECT_EQ(hops, 2u) << "the grid request and its redirect";
            const auto last = c.target.contains(fallback.host()) ? fallback.requests().back() : primary.requests().back();
            EXPECT_EQ(last.method, "POST");
            EXPECT_EQ(last.body, "ia=vxzolto");
        } else {
            // A refused redirect fails like a dead host: the retry goes to the fallback host.
            EXPECT_EQ(fallback.requestCount(kGridPath), 1);
        }
    }
}

// The delegate asks for the button picture again each time it is told. The button answer is an
// HTML page with status 200, so if the delegate were told each time, the download would repeat.
TEST_F(GridProtocolTest, AGridButtonPageThatIsNoPictureIsDownloadedOnce)
{
    // The delegate (the scene) asks for the button picture when told it is there. A 200 page that
    // is no picture is not cached, so telling the delegate anyway started the same download again,
    // for as long as the app ran (556 requests in 10 s).
    struct AskingDelegate : VXAppsGridDelegate {
        VXAppsGrid* grid = nullptr;
        int calls = 0;
        void gridIconIsAvailable() override
        {
            ++calls;
            grid->getGridItemButtonImage();
        }
    };
    const std::string button = "/buttons/btn60.png";
    primary.setAnswer(button, status(200, "<html><body>Sign in to the hotspot</body></html>"));
    AskingDelegate delegate;
    delegate.grid = grid.get();
    grid->setDelegate(&delegate);
    ASSERT_TRUE(firstLaunch());
    EXPECT_EQ(primary.requestCount(button), 1);
    // Two seconds of the app's loop, with the network answering meanwhile.
    for (int i = 0; i < 200; ++i) {
        // 200 turns of 0.01 s make two seconds of loop time, with a wait for running requests
        // after each turn.
        time.loop.advance(0.01);
        spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, 200);
    }
    EXPECT_EQ(primary.requestCount(button), 1);
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_TRUE(VXAppsGrid::getGridImage(primary.url(QString::fromStdString(button)), {}, {}).isNull()) << "nothing cached";
    grid->setDelegate(nullptr);
}

TEST_F(GridProtocolTest, OnlyAnInstalledAppsExactSchemeCountsAsInstalledOrIsOpened)
{
    // "VXZOLTO", "vxzolto:" and "http" from the server used to show as installed, went to the server
    // as installed ("ia=") and made the app open "vxzolto://", "vxzolto:://" and "http://".
    env.set("INSTALLEDAPPSCHEMES", "vxpal");
    // Only "vxpal" is installed on the device. Every friend id, including case and punctuation
    // variants, is checked for what the tile shows and what a tap opens.
    const struct {
        const char* friendId;
        bool installed;
        const char* opened; // what a tap on the installed tile hands the desktop
    } cases[] = {
        { "vxzolto", true, nullptr }, // this app: shown installed, never opens itself
        { "vxpal", true, "vxpal://" },
        { "vxother", false, nullptr },
        { "VXZOLTO", false, nullptr },
        { "VXPAL", false, nullptr },
        { "vxzolto:", false, nullptr },
        { "vxpal:", false, nullptr },
        { "vxpal://x", false, nullptr },
        { "vx pal", false, nullptr },
        { "http", false, nullptr },
        { "https", false, nullptr },
        { "file", false, nullptr },
        { "", false, nullptr },
    };
    QJsonArray items;
    for (const auto& c : cases)
        items.append(QJsonObject { { "friendId", c.friendId } });
    primary.setGridAnswer(QJsonDocument(QJsonObject { { "appGroups", QJsonArray { QJsonObject { { "id", "g" }, { "appGroupItems", items } } } } })
                              .toJson(QJsonDocument::Compact));
    ASSERT_TRUE(firstLaunch());

    QStringList expectedInstalled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friendId);
        std::shared_ptr<VXAppsGridItem> item;
        // Keeps the last item whose id matches, and asserts that one was found.
        for (const auto& i : grid->getGridItems())
            item = i->appId() == c.friendId ? i : item;
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isAppInstalled(), c.installed) << "what the tile shows";
        env.opened.clear();
        EXPECT_EQ(item->openAppDeviceUrl(), c.opened != nullptr);
        if (c.opened) {
            ASSERT_EQ(env.opened.size(), 1u);
            EXPECT_EQ(env.opened[0].toString(), QString(c.opened));
        } else {
            // A streamed message is evaluated only when the expectation fails, that is when
            // something was opened, so the index is never out of range.
            EXPECT_TRUE(env.opened.empty()) << env.opened[0].toString().toStdString();
        }
        if (c.installed)
            expectedInstalled.append(c.friendId);
    }
    // What the server hears as installed: the registry, and the body of the next request.
    QStringList registry = VXAppsGridInstalls::sharedInstalls().getInstalledAppsArray();
    // The registry and the body of the last request are compared sorted, with mid(3) dropping the
    // leading "ia=".
    registry.sort();
    expectedInstalled.sort();
    EXPECT_EQ(registry, expectedInstalled);
    QStringList sent = QString::fromStdString(primary.requests(kGridPath).back().body).mid(3).split(',');
    sent.sort();
    EXPECT_EQ(sent, expectedInstalled);

    // The desktop opener's own last guard, whatever a caller hands it.
    const struct {
        const char* url;
        bool opens;
    } urls[] = {
        { "https://example.invalid/page", true },
        { "http://example.invalid/", true },
        { "mailto:someone@example.invalid", true },
        { "vxpal://", true },
        { "vxpal://x", false },
        { "vxpal:x", false },
        { "vxzolto:://", false },
        { "vxother://", false },
        { "http://", false },
        { "file:///etc/passwd", false },
        { "smb://host/share", false },
        { "javascript:alert(1)", false },
    };
    for (const auto& u : urls) {
        SCOPED_TRACE(u.url);
        env.opened.clear();
        EXPECT_EQ(platform::UrlOpener::openUrl(QUrl(QString::fromLatin1(u.url))), u.opens);
        EXPECT_EQ(env.opened.size(), u.opens ? 1u : 0u);
    }
}
