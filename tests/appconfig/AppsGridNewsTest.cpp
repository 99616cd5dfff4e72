// The app's configuration of the promotion grid.
#include "appconfig/AppsGridNews.h"
#include "appconfig/AppsGridOffers.h"
#include "platform/core/Device.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/grid/VXGridContentListener.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Sets the device profile for its lifetime and restores the earlier one when destroyed, so each
// loop pass and later tests see the profile they expect.
class ProfileScope {
public:
    explicit ProfileScope(platform::DeviceProfile p)
        : m_previous(platform::Device::profile())
    {
        platform::Device::setProfile(p);
    }
    ~ProfileScope() { platform::Device::setProfile(m_previous); }

private:
    platform::DeviceProfile m_previous;
};

// Keeps every value passed to the two listener callbacks, in arrival order.
struct Recorder : VXGridContentListener {
    std::vector<QJsonValue> lists, news;
    void updateListWithJson(const QJsonValue& v) override { lists.push_back(v); }
    void processNewsData(const QJsonValue& v) override { news.push_back(v); }
};

}

TEST(AppsGridNews, ConfiguresTheGridForTheDevice)
{
    PromoTestEnvironment env;
    env.setHosts("promo.example", "backup.example");
    struct Case {
        platform::DeviceProfile profile;
        const char* model;
        const char* baseUrl;
        const char* resolution;
    } cases[] = {
        { platform::DeviceProfile::Phone, "iPhone3,1", "http://promo.example/rest/chirraPals/v2/iPhone/", "480" },
        { platform::DeviceProfile::PhoneRetina, "iPhone3,1", "http://promo.example/rest/chirraPals/v2/iPhone/", "960" },
        { platform::DeviceProfile::Phone, "iPad2,1", "http://promo.example/rest/chirraPals/v2/iPad/", "480" },
        { platform::DeviceProfile::Tablet, "x86_64", "http://promo.example/rest/chirraPals/v2/iPad/", "1024" },
    };
    // The path follows the device model and the resolution follows the profile: an iPad model on a
    // phone profile gets the iPad path but 480.
    for (const auto& c : cases) {
        ProfileScope scope(c.profile);
        env.set("DEVICEMODEL", c.model);
        // Cleared so sharedAppsGridNews builds a new grid from this pass's profile and model.
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGrid& grid = AppsGridNews::sharedAppsGridNews();
        EXPECT_NE(dynamic_cast<AppsGridNews*>(&grid), nullptr);
        EXPECT_EQ(grid.appsGridBaseURL(), c.baseUrl);
        // 86400 seconds is one day; 604800 seconds is one week.
        EXPECT_EQ(grid.appsGridRefreshInterval(), 86400.0);
        EXPECT_EQ(grid.pushTokenRefreshInterval(), 604800.0);
        EXPECT_TRUE(grid.videoSharingGalleryEnabled());
        EXPECT_EQ(&AppsGridNews::sharedAppsGridNews(), &grid) << "one per process";
        EXPECT_EQ(AppsGridNews::getDisplayResolutionStr(), c.resolution);
    }

    // A grid the library already has is kept.
    auto plain = std::make_shared<VXAppsGrid>();
    // With a plain grid already shared, sharedAppsGridNews returns it instead of making its own.
    VXAppsGrid::setSharedAppsGrid(plain);
    EXPECT_EQ(&AppsGridNews::sharedAppsGridNews(), plain.get());
}

TEST(AppsGridNews, VideoListsFromEveryAnswerNewsOnlyFromFreshOnes)
{
    PromoTestEnvironment env;
    VXAppsGrid& grid = AppsGridNews::sharedAppsGridNews();
    Recorder recorder;
    grid.addContentListener(&recorder);
    const QString answer = R"({"videoLists":{"topList":[{"videoId":"v1"}]},"news":{"title":"N"}})";
    // The same answer twice, then text that is not JSON. Video lists arrive from both good
    // answers, news only from the one marked true, and nothing from the bad one.
    grid.updateAppsGridWithJSONStr(answer, false);
    grid.updateAppsGridWithJSONStr(answer, true);
    grid.updateAppsGridWithJSONStr(QString("not json"), false);
    // Removed before recorder goes out of scope, as the shared grid lives on.
    grid.removeContentListener(&recorder);
    ASSERT_EQ(recorder.lists.size(), 2u);
    EXPECT_EQ(recorder.lists[1].toObject().value("topList").toArray().at(0).toObject().value("videoId"), "v1");
    ASSERT_EQ(recorder.news.size(), 1u);
    EXPECT_EQ(recorder.news[0].toObject().value("title"), "N");
}

TEST(AppsGridOffers, InstallsItselfOnceAsTheRegistry)
{
    PromoTestEnvironment env;
    VXAppsGridInstalls& registry = AppsGridOffers::sharedOffers();
    // sharedOffers must install itself as the shared installs registry and answer the same object
    // each time.
    EXPECT_NE(dynamic_cast<AppsGridOffers*>(&registry), nullptr);
    EXPECT_EQ(&VXAppsGridInstalls::sharedInstalls(), &registry);
    EXPECT_EQ(&AppsGridOffers::sharedOffers(), &registry);
    EXPECT_EQ(registry.getInstalledAppsArray(), QStringList { "vxzolto" });
}
