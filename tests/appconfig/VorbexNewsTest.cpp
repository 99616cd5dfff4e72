// The app's news manager on the shared grid: a fresh grid answer's news becomes a splash.
#include "appconfig/AppsGridNews.h"
#include "appconfig/VorbexNews.h"
#include "promo/NewsFixture.h"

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
