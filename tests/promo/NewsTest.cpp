// The news item, the news files and the news manager against the fake promotion server.
#include "promo/NewsFixture.h"
#include "platform/core/PropertyList.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/AlertView.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXLocalizationLib.h"

#include <QLabel>

#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <limits>

using namespace zolto;
using namespace zolto::test;

TEST(NewsItem, ReadsTextFieldsAndParsesTheTimestamp)
{
    // Each case pairs a stored timestamp with the value newsTimestamp() should give. A missing key
    // gives 0. Leading spaces are skipped and digits are read up to the first non-digit, so "
    // 42abc" gives 42 and "abc" gives 0. Values beyond the qint64 range clamp to its max or min. A
    // numeric QVariant gives 0 because only text is parsed.
    struct Case {
        QVariant timestamp;
        qint64 expected;
    } cases[] = {
        { QVariant(), 0 },
        { QVariant("1234567890123"), 1234567890123 },
        { QVariant("  42abc"), 42 },
        { QVariant("-17"), -17 },
        { QVariant("abc"), 0 },
        { QVariant("99999999999999999999"), std::numeric_limits<qint64>::max() },
        { QVariant("-99999999999999999999"), std::numeric_limits<qint64>::min() },
        { QVariant(12345.0), 0 }, // a number, not text
    };
    for (const Case& c : cases) {
        // The title is valid text, so newsTitle() must read "T" in every case. "url" holds a
        // number, so newsActionUrl() must come back null.
        QVariantMap d { { "title", "T" }, { "url", 5 } };
        // The key is inserted only for a valid variant, so the first case tests a missing
        // "timestamp" key rather than a stored invalid value.
        if (c.timestamp.isValid())
            d.insert("timestamp", c.timestamp);
        VXNewsItem item(d);
        EXPECT_EQ(item.newsTimestamp(), c.expected) << c.timestamp.toString().toStdString();
        EXPECT_EQ(item.newsTitle(), "T");
        EXPECT_TRUE(item.newsActionUrl().isNull()) << "a number where text belongs reads as nothing";
    }
}

TEST(NewsItem, PicksTheBigPictureAndRewritesItForDoubleResolution)
{
    PromoTestEnvironment env;
    // The cases show how the picture is chosen. On Phone, imageUrl is kept as it is. On
    // PhoneRetina, "a194x194" becomes "a388x388", but a bare "/194/" path segment is left alone. A
    // present imageBigUrl wins over imageUrl: on PhoneRetina "big194" becomes "big388", and on
    // Tablet it is used unchanged. With no addresses at all the result is empty.
    struct Case {
        platform::DeviceProfile profile;
        QString small, big, expected;
    } cases[] = {
        { platform::DeviceProfile::Phone, "http://h/a194x194.png", "", "http://h/a194x194.png" },
        { platform::DeviceProfile::PhoneRetina, "http://h/a194x194.png", "", "http://h/a388x388.png" },
        { platform::DeviceProfile::PhoneRetina, "http://h/194/pic.png", "", "http://h/194/pic.png" },
        { platform::DeviceProfile::PhoneRetina, "http://h/small.png", "http://h/big194.png", "http://h/big388.png" },
        { platform::DeviceProfile::Tablet, "http://h/small.png", "http://h/big194.png", "http://h/big194.png" },
        { platform::DeviceProfile::PhoneRetina, "", "", "" },
    };
    for (const Case& c : cases) {
        // A new ProfileScope is made on each pass, so each case runs under its own device profile.
        ProfileScope profile(c.profile);
        QVariantMap d;
        if (!c.small.isEmpty())
            d.insert("imageUrl", c.small);
        if (!c.big.isEmpty())
            d.insert("imageBigUrl", c.big);
        EXPECT_EQ(VXNewsItem(d).getImageUrlForNews(), c.expected) << c.small.toStdString() << " " << c.big.toStdString();
    }
}

TEST(NewsItem, InstalledAppNeedsAnIdOfTwoCharacters)
{
    PromoTestEnvironment env;
    env.set("INSTALLEDAPPSCHEMES", "v,vxvessa");
    // "v" is listed in INSTALLEDAPPSCHEMES yet still reads as not installed, because a
    // one-character id is refused. "vxother" is refused because it is not listed at all.
    EXPECT_FALSE(VXNewsItem({ { "appId", "v" } }).isAppWithNewsAppIdInstalled());
    EXPECT_TRUE(VXNewsItem({ { "appId", "vxvessa" } }).isAppWithNewsAppIdInstalled());
    EXPECT_FALSE(VXNewsItem({ { "appId", "vxother" } }).isAppWithNewsAppIdInstalled());
}

TEST(NewsFiles, NamesCarryTheLanguageAndUnreadableFilesReadAsNothing)
{
    PromoTestEnvironment env;
    const QString language = VXLocalizationLib::getUserLanguageSetting();
    EXPECT_EQ(QFileInfo(VXNews::dataFilePath()).fileName(), language + ".news.plist");
    EXPECT_EQ(QFileInfo(VXNews::dataSplashFilePath()).fileName(), language + ".newsSplash.plist");
    auto news = std::make_shared<VXNews>();
    // There is no news file yet, so the timestamp reads 0 and the last-updated string reads "0".
    EXPECT_EQ(news->getNewsTimestamp(), 0);
    EXPECT_EQ(VXNews::getNewsLastTimeUpdatedStr(), "0");
    // Garbage in the news file and an array root in the splash file must both read as absent:
    // timestamp 0 and no splash dictionary.
    writeFile(VXNews::dataFilePath(), "not a property list");
    writeFile(VXNews::dataSplashFilePath(), "<plist><array/></plist>");
    EXPECT_EQ(news->getNewsTimestamp(), 0);
    EXPECT_FALSE(VXNews::getNewsSplashDict());
    // The timestamp is stored as text ("77") and is parsed on each read from the same VXNews
    // instance, so no restart is needed.
    platform::PropertyList::writeFile(VXNews::dataFilePath(), QVariantMap { { "timestamp", "77" } });
    EXPECT_EQ(news->getNewsTimestamp(), 77);
    // After invalidation, the last-updated string is VXFileLib::kOldFileDate formatted with no
    // decimals.
    VXNews::invalidateLastCheckDate();
    EXPECT_EQ(VXNews::getNewsLastTimeUpdatedStr(), QString::number(VXFileLib::kOldFileDate, 'f', 0));
}

TEST(NewsFiles, ShownAddressesAreWrittenOnlyWhenTheSetGrows)
{
    PromoTestEnvironment env;
    auto news = std::make_shared<VXNews>();
    EXPECT_FALSE(news->didShowThisURL("https://a.example/"));
    news->saveShownUrl(QVariant(5));
    EXPECT_FALSE(QFile::exists(VXNews::shownUrlsFilePath())) << "a value that is not text is ignored";
    news->saveShownUrl(QString("https://a.example/"));
    ASSERT_TRUE(QFile::exists(VXNews::shownUrlsFilePath()));
    // The file is removed so the next save shows whether a write happens at all.
    QFile::remove(VXNews::shownUrlsFilePath());
    news->saveShownUrl(QString("https://a.example/"));
    EXPECT_FALSE(QFile::exists(VXNews::shownUrlsFilePath())) << "an address already in the set writes nothing";
    // "b" is new, so the whole set is written again, and that set includes "a", which still sits
    // in memory after the file was removed.
    news->saveShownUrl(QString("https://b.example/"));
    // A fresh instance reads only the file, so this proves both addresses were stored together.
    auto fresh = std::make_shared<VXNews>();
    EXPECT_TRUE(fresh->didShowThisURL("https://a.example/"));
    EXPECT_TRUE(fresh->didShowThisURL("https://b.example/"));
}

TEST(NewsFiles, JsonNullsAreDroppedSoTheDictionaryCanBeStored)
{
    // The nulls sit at three depths: a top-level field, an array element and a nested object's
    // field.
    QJsonObject o { { "timestamp", "5" }, { "title", QJsonValue::Null }, { "extra", QJsonArray { 1, QJsonValue::Null, "x" } },
        { "nested", QJsonObject { { "a", QJsonValue::Null }, { "b", true } } } };
    QVariantMap d = VXNews::dictionaryFromJson(o);
    EXPECT_FALSE(d.contains("title"));
    // The array keeps 1 and "x" and loses the null, giving 2 entries.
    EXPECT_EQ(d.value("extra").toList().size(), 2);
    EXPECT_EQ(d.value("nested").toMap(), (QVariantMap { { "b", true } }));
    // The environment is only needed here to give dataFilePath() a home folder. Writing the
    // stripped map as a property list must succeed.
    PromoTestEnvironment env;
    EXPECT_TRUE(platform::PropertyList::writeFile(VXNews::dataFilePath(), d));
}

TEST(NewsSms, FindsTheMessageInBothAddressForms)
{
    struct Case {
        QString url;
        std::optional<QString> message;
        bool clickCount;
    } cases[] = {
        { "vxmsg://Hi%20there", QString("Hi there"), false },
        { "http://c.example/count?a=1&redirectUrl=vxmsg%3A%2F%2FHi%2520there", QString("Hi there"), true },
        { "http://c.example/count?redirectUrl=https%3A%2F%2Fx&redirectUrl=vxmsg%3A%2F%2FYo", QString("Yo"), true },
        { "https://c.example/count?redirectUrl=vxmsg%3A%2F%2FHi", std::nullopt, false },
        { "http://c.example/count", std::nullopt, false },
        { "http://c.example/count?redirectUrl=https%3A%2F%2Fx", std::nullopt, false },
        { "mailto:a@b", std::nullopt, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXNews::getSmsMsgFromUrl(c.url), c.message) << c.url.toStdString();
        EXPECT_EQ(VXNews::mustDoClickCountRequest(c.url), c.clickCount) << c.url.toStdString();
    }
}

namespace {
// This joins gtest's fixture with NewsFixture, which supplies launch(), item(), server, delegate
// and the clock. The unnamed namespace keeps the class local to this file.
class NewsManager : public ::testing::Test, public NewsFixture { };
}

TEST_F(NewsManager, ANewerItemBecomesAPendingSplashWithItsPicture)
{
    // A grid cache has to exist for the splash to count as pending: without it the launch is
    // treated as the first one.
    writeGridCache();
    auto news = launch();
    news->processNewsData(QJsonValue(item(100)));
    // The delegate records the timestamp of each update it is told about. Exactly one is expected
    // here.
    EXPECT_EQ(delegate.updates, (std::vector<qint64> { 100 }));
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(news->getNewsTimestamp(), 100);
    EXPECT_EQ(VXNews::getNewsSplashDict()->value("title"), "Meet Vessa");
    auto requests = server.requests("/news/a194x194.png");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept"), "") << "the picture is fetched without JSON headers";
    EXPECT_TRUE(news->hasPendingNewsToShow());
    EXPECT_EQ(news->loadedNewsItem()->newsTimestamp(), 100);

    // The same item again, or an older one: nothing is written or fetched.
    server.clearLog();
    // The picture is removed, so any refetch would be detectable, on top of the zero request
    // count.
    QFile::remove(VXNews::dataSplashImagePath());
    news->processNewsData(QJsonValue(item(100)));
    news->processNewsData(QJsonValue(item(99)));
    // This waits for any transfer started by mistake to finish, so the server has logged it before
    // the count is checked.
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(news->getNewsTimestamp(), 100);
}

TEST_F(NewsManager, TheReadyCallbackComesOnlyWithinTheLaunchWindow)
{
    // The ready callback must arrive within 10 seconds of launch, or within 30 seconds when launch
    // is asked to wait longer. For example, 10.1 seconds on a plain launch gives no callback.
    struct Case {
        bool waitLonger;
        double arrival;
        int ready;
    } cases[] = { { false, 9.9, 1 }, { false, 10.1, 0 }, { true, 29.9, 1 }, { true, 30.1, 0 } };
    // Each pass uses a newer timestamp, because an item that is the same age or older is ignored.
    qint64 ts = 1;
    for (const Case& c : cases) {
        delegate.ready = 0;
        QFile::remove(VXNews::dataSplashImagePath());
        // The launch happens at clock 1000. The clock is then moved by the arrival offset before
        // the picture finishes loading.
        time.clock.set(1000);
        auto news = launch(c.waitLonger);
        news->processNewsData(QJsonValue(item(ts++)));
        time.clock.set(1000 + c.arrival);
        ASSERT_TRUE(waitForPicture());
        EXPECT_EQ(delegate.ready, c.ready) << c.waitLonger << " " << c.arrival;
    }
    // A picture too late for the window is pending at the next launch.
    writeGridCache();
    auto next = launch();
    EXPECT_TRUE(next->hasPendingNewsToShow());
}

TEST_F(NewsManager, DoubleResolutionFetchesThe388Picture)
{
    ProfileScope profile(platform::DeviceProfile::PhoneRetina);
    // Only the 388 address is served here, so a request for the 194 picture would show up as a
    // separate count.
    server.setPicture("/news/a388x388.png", FakePromoServer::picture(194, 194, 2));
    auto news = launch();
    news->processNewsData(QJsonValue(item(5)));
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(server.requestCount("/news/a388x388.png"), 1);
    EXPECT_EQ(server.requestCount("/news/a194x194.png"), 0);
    // Shown at half its pixel size.
    EXPECT_EQ(news->getNewsUIImage().devicePixelRatio(), 2.0);
}

TEST_F(NewsManager, InstalledAppsAndUnsendableMessagesPrepareNoSplash)
{
    // The app is listed as installed, so the item is stored but no splash is prepared.
    env.set("INSTALLEDAPPSCHEMES", "vxvessa");
    auto news = launch();
    news->processNewsData(QJsonValue(item(10)));
    EXPECT_EQ(news->getNewsTimestamp(), 10) << "stored as the newest news";
    EXPECT_FALSE(QFile::exists(VXNews::dataSplashFilePath()));

    // The installed list is cleared, so only the vxmsg action can block the second item. The
    // environment sets no message composer handler.
    env.set("INSTALLEDAPPSCHEMES", "");
    news->processNewsData(QJsonValue(item(11, "/news/a194x194.png", "vxmsg://Hello")));
    EXPECT_EQ(news->getNewsTimestamp(), 11);
    EXPECT_FALSE(QFile::exists(VXNews::dataSplashFilePath())) << "this desktop cannot send text messages";
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(NewsManager, BrokenAnswersLeaveNoSplashAndTheNextLaunchRetries)
{
    writeGridCache();
    // The 404 answer and the non-picture body are two ways for the picture fetch to fail.
    server.setPicture("/news/missing.png", "", 404);
    server.setPicture("/news/text.png", "this is not a picture");
    // The values are a string, an array, a null and an object with a non-numeric timestamp. None
    // of them may produce a splash.
    const QJsonValue malformed[] = { QJsonValue("news"), QJsonValue(QJsonArray { 1 }), QJsonValue(),
        QJsonValue(newsObject({ { "timestamp", "zz" } })) };
    auto news = launch();
    for (const QJsonValue& value : malformed)
        news->processNewsData(value);
    EXPECT_FALSE(QFile::exists(VXNews::dataSplashFilePath()));

    qint64 ts = 20;
    for (const char* path : { "/news/missing.png", "/news/text.png" }) {
        news->processNewsData(QJsonValue(item(ts++, path)));
        EXPECT_TRUE(waitIdle());
        EXPECT_FALSE(QFile::exists(VXNews::dataSplashImagePath())) << path;
        EXPECT_FALSE(news->hasPendingNewsToShow()) << path;
        EXPECT_EQ(delegate.ready, 0);
    }
    // The server mends the picture: the next launch fetches it for the pending splash.
    server.setPicture("/news/text.png", FakePromoServer::picture(194, 194));
    auto next = launch();
    ASSERT_TRUE(waitForPicture());
    EXPECT_TRUE(next->hasPendingNewsToShow());
    EXPECT_EQ(next->loadedNewsItem()->newsTimestamp(), 21);
}

TEST_F(NewsManager, ALateOlderPictureDoesNotReplaceANewerSplash)
{
    FakePromoServer::Answer held;
    // A held answer is kept back by the server until release(), which keeps the older picture in
    // flight.
    held.hold = true;
    held.body = FakePromoServer::picture(194, 194);
    held.contentType = "image/png";
    server.setAnswer("/news/old.png", held);
    server.setPicture("/news/new.png", FakePromoServer::picture(194, 194));
    auto news = launch();
    news->processNewsData(QJsonValue(item(1, "/news/old.png")));
    // This waits until the old request is actually being held, so the newer item starts while the
    // old one is still pending.
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    news->processNewsData(QJsonValue(item(2, "/news/new.png")));
    ASSERT_TRUE(waitForPicture());
    // The old picture is released only after the newer one has arrived. It must not overwrite the
    // splash for item 2.
    server.release();
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(VXNewsItem(*VXNews::getNewsSplashDict()).newsTimestamp(), 2);
}

TEST_F(NewsManager, PendingNewsPassesEveryGateInOrder)
{
    // This writes the splash dictionary and picture straight to disk, so each case checks only the
    // launch gates without any server traffic.
    auto prepare = [&] {
        platform::PropertyList::writeFile(VXNews::dataSplashFilePath(), VXNews::dictionaryFromJson(item(3)));
        writeFile(VXNews::dataSplashImagePath(), FakePromoServer::picture(194, 194));
    };
    struct Case {
        const char* name;
        std::function<void()> set;
        bool pending;
    } cases[] = {
        { "all gates open", [] {}, true },
        { "first launch, no grid cache", [] { QFile::remove(VXAppsGrid::dataFilePath()); }, false },
        { "launched by a push", [&] { delegate.push = true; }, false },
        { "return from the log-in", [&] { delegate.singleSignOn = true; }, false },
        { "no picture", [] { QFile::remove(VXNews::dataSplashImagePath()); }, false },
        { "delegate declines", [&] { delegate.canOpen = false; }, false },
        { "delegate agrees", [&] { delegate.canOpen = true; }, true },
        { "app installed", [&] { env.set("INSTALLEDAPPSCHEMES", "vxvessa"); }, false },
    };
    for (const Case& c : cases) {
        // The delegate and the installed list are reset on each pass, so flags set by an earlier
        // case do not leak into this one.
        delegate = RecordingNewsDelegate();
        env.set("INSTALLEDAPPSCHEMES", "");
        writeGridCache();
        prepare();
        c.set();
        auto news = launch();
        EXPECT_EQ(news->hasPendingNewsToShow(), c.pending) << c.name;
    }
}

TEST_F(NewsManager, TheInAppAlertShowsOncePerAddress)
{
    // The grid answer carries the alert text and the address that the alert is keyed on.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(
        R"({"promoVideoText":"See our <b>video</b>","promoVideoUrl":"https://video.example/1"})", true);
    auto news = launch();
    ASSERT_TRUE(news->checkIfInAppNewsAlertToShow());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->tag(), VXNews::kInAppNewsAlertTag);
    EXPECT_EQ(alerts[0]->message(), "See our <b>video</b>");
    for (QLabel* label : alerts[0]->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << "server text is never rendered as HTML: " << label->text().toStdString();
    // Button 0 declines the alert. That logs a "PromoUrl" event with accepted "no" and opens
    // nothing.
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(delegate.alertsClosed, 1);
    ASSERT_EQ(env.analytics->events().size(), 1u);
    EXPECT_EQ(env.analytics->events()[0].name, "PromoUrl");
    EXPECT_EQ(env.analytics->events()[0].parameters, (QVariantMap { { "accepted", "no" } }));
    EXPECT_TRUE(env.opened.empty());
    EXPECT_FALSE(launch()->checkIfInAppNewsAlertToShow()) << "never again for that address, after a restart too";

    // A new address counts as unseen, so the alert shows again.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(
        R"({"promoVideoText":"New","promoVideoUrl":"https://video.example/2"})", true);
    ASSERT_TRUE(news->checkIfInAppNewsAlertToShow());
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    // Button 1 accepts the alert. The address goes through the UrlOpener handler, which the
    // environment records in opened.
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(1);
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].toString(), "https://video.example/2");
}
