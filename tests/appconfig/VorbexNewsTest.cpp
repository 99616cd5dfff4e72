// The app's news manager on the shared grid: a fresh grid answer's news becomes a splash, and the
// house-ad banner reaches text-message actions through it.
#include "appconfig/AppsGridNews.h"
#include "appconfig/VorbexNews.h"
#include "promo/NewsFixture.h"
#include "promo/WidgetShots.h"
#include "promo/ads/VorbexAdView.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {
class VorbexNewsTest : public ::testing::Test, public NewsFixture { };
}

TEST_F(VorbexNewsTest, AGridAnswerWithNewsBecomesASplashAndItsTimestampIsReported)
{
    ProfileScope profile(platform::DeviceProfile::Phone);
    writeGridCache();
    VXNews& news = VorbexNews::sharedNews();
    EXPECT_NE(dynamic_cast<VorbexNews*>(&news), nullptr);
    EXPECT_EQ(&VorbexNews::sharedNews(), &news) << "one per process";
    news.checkForNewsIfNeeded(&delegate);

    std::map<std::string, std::string> values { { "timestamp", "500" }, { "title", "Meet Vessa" },
        { "imageUrl", server.url("/news/a194x194.png").toStdString() }, { "url", "https://store.example/vessa" },
        { "appId", "vxvessa" } };
    server.setGridAnswer(FakePromoServer::gridAnswerWithNews(R"({"appGroups":[]})", values));
    VXAppsGrid& grid = AppsGridNews::sharedAppsGridNews();
    grid.updateGridItems(QString(kVXGridFirstRequestTag));
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(news.getNewsTimestamp(), 500);
    EXPECT_EQ(server.requests(FakePromoServer::kGridPhonePath).at(0).param("newsTs"), "0");

    // The next launch's first request tells the server which news it has.
    server.clearLog();
    time.clock.advance(100);
    grid.updateGridItems(QString(kVXGridFirstRequestTag));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(FakePromoServer::kGridPhonePath) == 1; }));
    EXPECT_EQ(server.requests(FakePromoServer::kGridPhonePath).at(0).param("newsTs"), "500");
    EXPECT_TRUE(waitIdle());
    EXPECT_TRUE(news.hasPendingNewsToShow());
}

namespace {
struct AdRecorder : VorbexAdView::Delegate {
    int loaded = 0, presents = 0, dismissals = 0;
    void VorbexAdRequestSucceeded(VorbexAdView&) override { ++loaded; }
    void VorbexAdWillPresentFullScreen(VorbexAdView&) override { ++presents; }
    void VorbexAdDidDismissFullScreen(VorbexAdView&) override { ++dismissals; }
};
}

TEST_F(VorbexNewsTest, TheHouseAdReachesTextMessagesThroughTheNewsManager)
{
    // Nothing installed the banner's text-message handler, so its SMS actions were never
    // recognised: a click-count address went to the browser, which only got sent on to "vxmsg://".
    time.clock.set(1000000);
    VXNews& news = VorbexNews::sharedNews();
    ASSERT_EQ(VorbexAdView::smsHandler(), dynamic_cast<VorbexNews*>(&news));

    server.setAnswer("/banner.png", pngAnswer(QImage(320, 50, QImage::Format_ARGB32)));
    const QString direct = "vxmsg://Hi%20there";
    const QString counted = server.url("/click?id=7&redirectUrl=vxmsg%3A%2F%2FHi%2520there");
    for (const QString& action : { direct, counted }) {
        SCOPED_TRACE(action.toStdString());
        server.setAnswer("/ad", FakePromoServer::Answer { 200,
            QString(R"({"ad":[{"imageURL":"%1","actionURL":"%2"}]})").arg(server.url("/banner.png"), action).toUtf8() });
        AdRecorder recorder;
        VorbexAdView view(*AdProvider::providerFromString("vorbexp:" + server.url("/ad")), VorbexAdView::kFormatPhone, &recorder);
        ASSERT_TRUE(spinUntil([&] {
            time.loop.advance(0);
            return recorder.loaded == 1;
        })) << view.lastError().toStdString();
        EXPECT_EQ(server.requests("/ad").back().param("vxmsg"), "0") << "a desktop cannot send text";

        // On the desktop: nothing opens, no composer, no full-screen presentation, no click counted.
        server.clearLog();
        env.opened.clear();
        QTest::mouseClick(&view, Qt::LeftButton);
        ASSERT_TRUE(settleTransfers());
        EXPECT_TRUE(env.opened.empty());
        EXPECT_EQ(recorder.presents, 0);
        EXPECT_EQ(server.requestCount("/click"), 0);

        // Where text can be sent, the same tap shows the composer with the message.
        QStringList composed;
        platform::MessageComposer::Finished finish;
        platform::MessageComposer::setHandler([&](const QString& body, platform::MessageComposer::Finished f) {
            composed << body;
            finish = std::move(f);
        });
        QTest::mouseClick(&view, Qt::LeftButton);
        ASSERT_TRUE(settleTransfers());
        EXPECT_EQ(composed, QStringList { "Hi there" });
        EXPECT_EQ(recorder.presents, 1);
        EXPECT_TRUE(env.opened.empty());
        EXPECT_EQ(server.requestCount("/click"), action == counted ? 1 : 0) << "the click-count address is asked once";
        ASSERT_TRUE(finish);
        finish(platform::MessageComposer::Result::Sent);
        EXPECT_EQ(recorder.dismissals, 1);
        EXPECT_TRUE(env.analytics->eventNames().contains("smsSend"));
        platform::MessageComposer::setHandler(nullptr);
    }

    // The handler goes with the manager.
    VXNews::resetSharedNews();
    EXPECT_EQ(VorbexAdView::smsHandler(), nullptr);
}
