// The grid model built from a recorded answer: pinning, product-class visibility, pages, the home
// page, the display rewrite of image URLs, store and gift links, and the answer's settings.
#include "GridFixture.h"
#include "PromoTestEnvironment.h"
#include "platform/core/Device.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/grid/VXGridContentListener.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Sets a device profile for as long as the object lives and puts back the profile that was active
// when it was built. Because the restore runs in the destructor, it also happens when a failed
// assertion leaves the test early. Nested scopes restore in reverse order, and PagesAndHomePage
// relies on that for its tablet scope.
class DeviceProfileScope {
public:
    explicit DeviceProfileScope(platform::DeviceProfile profile)
        : m_previous(platform::Device::profile())
    {
        platform::Device::setProfile(profile);
    }
    ~DeviceProfileScope() { platform::Device::setProfile(m_previous); }

private:
    platform::DeviceProfile m_previous;
};

// Builds a grid, makes it the shared grid and parses the recorded answer with its default host.
// With false as the flag, the parse hands news to listeners, unlike the cached parse with true in
// AnswerKeysAndWhatGoesToListeners.
std::shared_ptr<VXAppsGrid> gridWithRecordedAnswer()
{
    auto grid = std::make_shared<VXAppsGrid>();
    VXAppsGrid::setSharedAppsGrid(grid);
    grid->updateAppsGridWithJSONStr(recordedGridAnswer(), false);
    return grid;
}

// Turns items into their app ids and marks hidden ones with "(hidden)". One list comparison then
// checks both order and visibility.
QStringList ids(const VXAppsGridGroup::Items& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item->appId() + (item->isAppHidden() ? "(hidden)" : ""));
    return out;
}

// Counts the items on each page index from 0 up to getGroupCount(). That count is a number of
// pages, not of the answer's groups: the recorded answer has four groups but six pages.
std::vector<std::size_t> pageSizes(VXAppsGrid& grid)
{
    std::vector<std::size_t> sizes;
    for (int i = 0; i < grid.getGroupCount(); ++i)
        sizes.push_back(grid.appsGridGroupForPage(i)->appsGridItems().size());
    return sizes;
}

// Keeps every value handed to either callback, in the order they arrive, so a test can count news
// and list deliveries separately.
struct RecordingListener : VXGridContentListener {
    std::vector<QJsonValue> lists, news;
    void updateListWithJson(const QJsonValue& v) override { lists.push_back(v); }
    void processNewsData(const QJsonValue& v) override { news.push_back(v); }
};

}

// Runs under the phone profile. The first group mixes this app, its class's variants, another
// product class and hidden items, so one id list covers ordering and visibility.
TEST(VXAppsGridModel, PinningAndProductClassVisibility)
{
    PromoTestEnvironment env;
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    auto grid = gridWithRecordedAnswer();
    ASSERT_EQ(grid->appsGridGroups().size(), 4u);
    // This app -100, its class's paid variants shown (the free variant, this app, is installed):
    // the one at 5 moves to -99, the one at -150 keeps its place; the other class shows only its
    // free variant while nothing of it is installed.
    EXPECT_EQ(ids(grid->appsGridGroups()[0]->appsGridItems()),
        (QStringList { "vxzoltoold", "vxzolto", "vxzoltopro", "vxfree", "vxpaid(hidden)", "vxhidden(hidden)",
            "vxinstalled" }));
    // The positions set the order: -150 sorts before -100 (this app) and before -99 (the paid
    // variant moved there from 5), which matches the id list above.
    auto items = grid->appsGridGroups()[0]->appsGridItems();
    EXPECT_EQ(items[1]->positionInGrid(), -100);
    EXPECT_EQ(items[2]->positionInGrid(), -99);
    EXPECT_EQ(items[0]->positionInGrid(), -150);
    EXPECT_TRUE(items[1]->giftIconEnabled());
    EXPECT_TRUE(items[1]->isThisAppItem());
    EXPECT_EQ(items[1]->getLongAppTitle(), "Zolto the talking parrot");
    EXPECT_EQ(items[2]->getLongAppTitle(), "Vxzoltopro");
    EXPECT_TRUE(items[6]->wasAppInstalledOnDevice());
    // allGridItems holds every item of all four groups, hidden ones included: 7 + 20 + 9 + 10 =
    // 46.
    EXPECT_EQ(grid->allGridItems().size(), 7u + 20u + 9u + 10u);

    // With the paid variant of the other class installed, only the paid one shows.
    env.set("INSTALLEDAPPSCHEMES", "vxpaid");
    // The answer is parsed again as a cached one after vxpaid is marked installed in the
    // environment, so the visibility rules see the new installed list.
    grid->updateAppsGridWithJSONStr(recordedGridAnswer(), true);
    // Elements 3 and 4 of the first group are the other class's free and paid variants, and their
    // visibility swaps once the paid one is installed.
    EXPECT_EQ(ids(grid->appsGridGroups()[0]->appsGridItems()).mid(3, 2),
        (QStringList { "vxfree(hidden)", "vxpaid" }));
}

TEST(VXAppsGridModel, PagesAndHomePage)
{
    PromoTestEnvironment env;
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    auto grid = gridWithRecordedAnswer();

    // Groups above a page are cut into pages of visible items; smaller groups stay whole.
    EXPECT_EQ(pageSizes(*grid), (std::vector<std::size_t> { 7, 9, 9, 2, 9, 8 }));
    // The home page is page 0. Page 1 is the first page of "big", the 20-item group, which a phone
    // in portrait splits as 9 + 9 + 2.
    EXPECT_EQ(grid->homeGroup(), 0);
    EXPECT_EQ(grid->appsGridGroupForPage(1)->groupId(), "big");
    // Page indices outside 0 to 5 give no group, and page 99 gives no items.
    EXPECT_FALSE(grid->appsGridGroupForPage(6));
    EXPECT_FALSE(grid->appsGridGroupForPage(-1));
    EXPECT_FALSE(grid->getGridItemsForPage(99));

    // Landscape on a phone splits "big" as 8 + 8 + 4 = 20 and changes other page sizes, while the
    // page count stays six.
    VXAppsGrid::setLandscapeOrientation(true);
    EXPECT_EQ(pageSizes(*grid), (std::vector<std::size_t> { 7, 8, 8, 4, 7, 8 }));
    EXPECT_TRUE(grid->landscapeMode());

    // Under the tablet profile the portrait sizes return although landscape orientation is still
    // set. Page size therefore depends on the profile as well as the orientation.
    DeviceProfileScope tablet(platform::DeviceProfile::Tablet);
    EXPECT_EQ(pageSizes(*grid), (std::vector<std::size_t> { 7, 9, 9, 2, 9, 8 }));
}

// didShowPage with -1, and with getGroupCount() (one past the last page), records no event. Page 2
// is the second page of "big", so its event names that group.
TEST(VXAppsGridModel, PageEventsOnlyForPagesThatExist)
{
    PromoTestEnvironment env;
    auto grid = gridWithRecordedAnswer();
    grid->didShowPage(-1);
    grid->didShowPage(grid->getGroupCount());
    EXPECT_TRUE(env.analytics->events().empty());
    grid->didShowPage(2);
    // Items 0 and 1 are the first group's vxzoltoold and vxzolto, whose ids show up in the store
    // and gift event parameters.
    grid->didClickOnGridItemWillOpenAppStorePage(*grid->allGridItems()[0]);
    grid->didClickOnGridItemGiftIcon(*grid->allGridItems()[1]);
    grid->didCloseGridView();
    auto events = env.analytics->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, "GridPageShown");
    EXPECT_EQ(events[0].parameters, (QVariantMap { { "group", "big" } }));
    EXPECT_EQ(events[1].parameters, (QVariantMap { { "appName", "vxzoltoold in store" } }));
    EXPECT_EQ(events[2].parameters, (QVariantMap { { "GridGiftAnApp", "vxzolto" } }));
    EXPECT_EQ(events[3].name, "GridClose");
}

// Each row gives a profile, a device model, a URL and an icon flag. On the retina phone the size
// number in the file name doubles (icon57 to icon114, btn60 to btn120), and a name without a
// number is left alone. The plain phone keeps the icon for the first model but halves a button
// (btn120 to btn60) for the second. The tablet leaves a name without a size directory unchanged.
TEST(VXAppsGridModel, DisplayRewriteOfImageUrls)
{
    PromoTestEnvironment env;
    struct Case {
        platform::DeviceProfile profile;
        const char* model;
        const char* url;
        bool icon;
        const char* expected;
    } cases[] = {
        { platform::DeviceProfile::PhoneRetina, "iPhone3,1", "http://h/57/icon57.png", true, "http://h/57/icon114.png" },
        { platform::DeviceProfile::PhoneRetina, "iPhone3,1", "http://h/60/btn60.png", false, "http://h/60/btn120.png" },
        { platform::DeviceProfile::PhoneRetina, "iPhone3,1", "http://h/icon.png", true, "http://h/icon.png" },
        { platform::DeviceProfile::Phone, "iPhone3,1", "http://h/57/icon57.png", true, "http://h/57/icon57.png" },
        { platform::DeviceProfile::Phone, "iPad2,1", "http://h/120/btn120.png", false, "http://h/120/btn60.png" },
        { platform::DeviceProfile::Tablet, "iPad2,1", "http://h/btn120.png", false, "http://h/btn120.png" },
    };
    for (const auto& c : cases) {
        // A fresh scope for each case, so every case starts from the profile the test began with.
        DeviceProfileScope scope(c.profile);
        env.set("DEVICEMODEL", c.model);
        EXPECT_EQ(VXAppsGrid::getRetinaImageUrl(c.url, c.icon), c.expected) << c.url;
    }
}

TEST(VXAppsGridModel, StoreAndGiftLinks)
{
    PromoTestEnvironment env;
    auto grid = gridWithRecordedAnswer();
    // The id key matches whatever its case and wherever it sits in the query. A URL without a
    // query gives no id.
    EXPECT_EQ(VXAppsGridItem::storeIdFromStoreUrl("http://s/app?ID=123&mt=8"), QString("123"));
    EXPECT_EQ(VXAppsGridItem::storeIdFromStoreUrl("http://s/app?x=1&id=77"), QString("77"));
    EXPECT_FALSE(VXAppsGridItem::storeIdFromStoreUrl("http://s/app"));

    // Item 1 of the recorded answer is this app.
    const auto& zolto = *grid->allGridItems()[1];
    ASSERT_EQ(zolto.appId(), "vxzolto");
    // Two of the three open calls reach the environment's opener, so env.opened holds the gift URL
    // first and the store URL second.
    EXPECT_TRUE(zolto.openAppStoreGiftUrl());
    EXPECT_TRUE(zolto.openAppStoreUrl());
    // The device link is a custom scheme: never handed to the desktop opener.
    EXPECT_FALSE(zolto.openAppDeviceUrl());
    ASSERT_EQ(env.opened.size(), 2u);
    // The server's text is not a format: "%25o" stays, only "%@" is filled.
    EXPECT_EQ(env.opened[0].toString(QUrl::FullyEncoded), "http://promo.invalid/gift?id=111&note=5%25off");

    // This item's store URL carries no id to put into the gift URL, so opening the gift link fails
    // and nothing more is opened.
    VXAppsGridItem noId("vxnoid");
    noId.setAppStoreURL("http://s/app");
    EXPECT_FALSE(noId.openAppStoreGiftUrl());
}

TEST(VXAppsGridModel, AnswerKeysAndWhatGoesToListeners)
{
    PromoTestEnvironment env;
    auto grid = std::make_shared<VXAppsGrid>();
    RecordingListener listener;
    grid->addContentListener(&listener);
    // A grid that has parsed nothing yet already reports "0" for the like link.
    EXPECT_EQ(grid->fbLikeLink(), "0");

    grid->updateAppsGridWithJSONStr(recordedGridAnswer(), false);
    EXPECT_EQ(grid->fbLikeLink(), "0") << "a number is no link";
    EXPECT_EQ(grid->aboutFBLink(), "http://promo.invalid/about/fb");
    EXPECT_EQ(grid->aboutTWLink(), "0");
    EXPECT_FALSE(grid->newsletterSubscriptionCode()) << "\"false\" is no code";
    EXPECT_TRUE(grid->firstInstall());
    EXPECT_EQ(grid->adProvidersList(), QJsonArray { "iad" });
    EXPECT_EQ(grid->pushNotificationsURL(), QString("http://promo.invalid/push/register"));
    EXPECT_EQ(grid->promoText(), QString("Meet the pals"));
    EXPECT_FALSE(grid->promoHTML());
    EXPECT_EQ(grid->my_WAN_IP(), QJsonValue("192.0.2.7"));
    // The fresh parse hands on one news value, and the list callback is never called.
    ASSERT_EQ(listener.news.size(), 1u);
    EXPECT_EQ(listener.news[0].toObject().value("title"), "Hello");
    EXPECT_TRUE(listener.lists.empty()) << "video lists are the app configuration's business";

    // A second answer, marked as cached, carries "subscribed" as a string, a string like link, and
    // a single group object that holds a single item object.
    grid->updateAppsGridWithJSONStr(R"({"subscribed":"true","fbl":"http://like","appGroups":{"id":"one",
        "appGroupItems":{"friendId":"vxsingle"}}})", true);
    EXPECT_EQ(listener.news.size(), 1u) << "cached answers keep their news";
    EXPECT_EQ(grid->newsletterSubscriptionCode(), QString("true"));
    EXPECT_EQ(grid->fbLikeLink(), "http://like");
    EXPECT_TRUE(grid->firstInstall()) << "absent: unchanged";
    // adProvidersList is empty after an answer that lacks it, while firstInstall keeps its old
    // value. Keys are handled one by one, not reset as a set.
    EXPECT_FALSE(grid->adProvidersList());
    ASSERT_EQ(grid->allGridItems().size(), 1u) << "single objects count as one-element arrays";

    // An empty text, JSON null, an array and HTML each leave zero pages, but the settings read
    // earlier stay.
    for (const char* broken : { "", "null", "[1,2]", "<html>" }) {
        grid->updateAppsGridWithJSONStr(QString::fromLatin1(broken), false);
        EXPECT_EQ(grid->getGroupCount(), 0) << broken;
    }
    EXPECT_EQ(grid->fbLikeLink(), "http://like") << "a broken answer keeps the settings";
    // An appGroups value of the wrong type gives no groups.
    grid->updateAppsGridWithJSONStr(R"({"appGroups":5})", false);
    EXPECT_EQ(grid->getGroupCount(), 0);
    // The listener is a stack object declared after the grid, so it is destroyed first; it is
    // removed before that happens.
    grid->removeContentListener(&listener);
}
