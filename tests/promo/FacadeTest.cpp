// The library's facade: nothing before it starts, what starting sets up (once), and the grid screen
// and events it passes to the host.

#include "PromoTestEnvironment.h"
#include "WidgetShots.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/VXBrevel.h"
#include "promo/VXBrevelDelegate.h"
#include "promo/VXBrevelInternal.h"
#include "support/ManualRunLoop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace zolto::test {
namespace {

// The host records each library callback as a word in events, in call order. showGridAtStart and
// view decide the answers it gives the library.
struct Host : VXBrevelDelegate {
    std::optional<bool> VorbexShouldShowGridAfterInitialized() override { return showGridAtStart; }
    void VorbexAppsGridDidLoadAndUpToDate() override { events << "loaded"; }
    QWidget* VorbexGridReadyToDisplay() override { return view; }
    void VorbexGridDidDisappear() override { events << "gridGone"; }
    void VorbexAppsGridButtonDidLoad() override { events << "button"; }
    std::optional<QString> VorbexGetFlurryAppKey() override { return QStringLiteral("key"); }
    bool showGridAtStart = false;
    QWidget* view = nullptr;
    QStringList events;
};

// The reset runs in the constructor body, after env and time are built, and in the destructor
// before they are torn down. Each test therefore starts with the facade not started and leaves it
// that way.
class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() { VXBrevel::resetForTesting(); }
    ~FacadeTest() override { VXBrevel::resetForTesting(); }

    PromoTestEnvironment env;
    ManualTime time;
};

// Before initWithDelegate, only the version answers: there is no button, no image, and both show
// calls return false.
TEST_F(FacadeTest, NothingAnswersBeforeTheStart)
{
    EXPECT_EQ(VXBrevel::getLibVersion(), "1.6.3");
    EXPECT_FALSE(VXBrevel::isStarted());
    EXPECT_EQ(VXBrevel::getGridButton(), nullptr);
    EXPECT_TRUE(VXBrevel::getGridButtonImage().isNull());
    EXPECT_FALSE(VXBrevel::showAppsGridViewIfAvailable());
    EXPECT_FALSE(VXBrevel::showPendingNewsIfAvailable());
}

TEST_F(FacadeTest, StartingWithoutAPromotionServerSaysNothing)
{
    // No server is the documented default: nothing is asked of one, and the log stays quiet.
    env.setHosts("", "");
    Host host;
    ::testing::internal::CaptureStderr();
    VXBrevel::initWithDelegate(&host, true);
    const bool settled = settleTransfers();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(settled);
    EXPECT_TRUE(VXBrevel::isStarted());
    EXPECT_EQ(log.find("unsupported URL"), std::string::npos) << log;
}

// The start with debug true configures the grid's base URL from the promo host and both refresh
// intervals at 60 s. It also makes the shared internal object the delegate of both the grid and
// the news, with news left in debug mode.
TEST_F(FacadeTest, StartingSetsUpTheLibraryOnceAndPassesEventsOn)
{
    env.setHosts("promo.invalid", "fallback.invalid");
    Host host;
    VXBrevel::initWithDelegate(&host, true);
    EXPECT_TRUE(VXBrevel::isStarted());
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    VXBrevelInternal& internal = VXBrevelInternal::sharedNetwork();
    EXPECT_EQ(grid.appsGridBaseURL(), "http://promo.invalid/rest/chirraPals/v2/iPad-devel/");
    EXPECT_EQ(grid.appsGridRefreshInterval(), 60.0);
    EXPECT_EQ(grid.pushTokenRefreshInterval(), 60.0);
    EXPECT_EQ(grid.delegate(), &internal);
    EXPECT_EQ(VXNews::sharedNews().delegate(), &internal);
    EXPECT_TRUE(VXNews::sharedNews().isDebugMode());

    // Once per process: a second start only changes the delegate.
    grid.setAppsGridBaseURL("kept");
    Host other;
    VXBrevel::initWithDelegate(&other, false);
    EXPECT_EQ(grid.appsGridBaseURL(), "kept");

    // The loaded event reaches other and not host, because the second start replaced the delegate.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kVXGridHasBeenLoadedNotification));
    EXPECT_TRUE(internal.hasGridBeenLoaded());
    EXPECT_EQ(other.events, QStringList { "loaded" });
    internal.gridIconIsAvailable();
    EXPECT_EQ(other.events.last(), "button");

    // Resigning counts the usage time; becoming active again restarts the clock, so the time spent
    // in the background is not counted (it was, through the refresh that becoming active makes). Seconds not yet reported sit in the current count or, after
    // a failed report, in the pending one: their sum is what the server will hear.
    ASSERT_TRUE(settleTransfers());
    // unreported sums the current and pending in-memory counts. saved sums the two values stored
    // in user defaults, which must match after each resign.
    auto unreported = [&] { return grid.usageTimeCurrent() + grid.usageTimePrevious(); };
    auto saved = [] {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        return defaults.integerForKey("g_cut") + defaults.integerForKey("g_put");
    };
    // Trace: advancing 30 s and resigning gives before + 30. The 100 s spent inactive are dropped
    // because becoming active restarts the clock. Another 10 s and a resign give before + 40, not
    // before + 140.
    const double before = unreported();
    time.clock.advance(30);
    platform::NotificationCenter::defaultCenter().post(VXBrevelInternal::kWillResignActiveNotification);
    EXPECT_DOUBLE_EQ(unreported(), before + 30);
    EXPECT_EQ(saved(), qint64(before) + 30) << "saved when the app resigns";
    time.clock.advance(100);
    platform::NotificationCenter::defaultCenter().post(VXBrevelInternal::kDidBecomeActiveNotification);
    EXPECT_EQ(grid.gridRequestsCounterPerSession(), 1) << "counted anew: the refresh is the new session's first";
    ASSERT_TRUE(settleTransfers());
    time.clock.advance(10);
    platform::NotificationCenter::defaultCenter().post(VXBrevelInternal::kWillResignActiveNotification);
    EXPECT_DOUBLE_EQ(unreported(), before + 40) << "the 100 s in the background are not counted";
    EXPECT_EQ(saved(), qint64(before) + 40);
}

TEST_F(FacadeTest, TheGridShowsOverTheHostsViewAndTheButtonOpensIt)
{
    // The phone profile holds only for this test's scope.
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    QJsonArray items;
    for (int k = 0; k < 3; ++k)
        items.append(QJsonObject { { "friendId", QStringLiteral("vxapp%1").arg(k) }, { "position", k }, { "title", "App" },
            { "iconUrl", "http://promo.invalid/icon57.png" } });
    // The grid is fed three items directly, so showing it needs no server. Because showGridAtStart
    // is true, initWithDelegate presents the grid over the host's view.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(
        QJsonObject { { "appGroups", QJsonArray { QJsonObject { { "id", "g" }, { "appGroupItems", items } } } } }, true);
    QWidget view;
    view.resize(320, 480);
    Host host;
    host.view = &view;
    host.showGridAtStart = true;
    VXBrevel::initWithDelegate(&host);
    VXAppsGridViewController* grid = VXBrevelInternal::sharedNetwork().shownGridController();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->delegate(), &VXBrevelInternal::sharedNetwork());
    grid->closeGridView();
    EXPECT_EQ(VXBrevelInternal::sharedNetwork().shownGridController(), nullptr);
    EXPECT_EQ(host.events.last(), "gridGone");

    // No picture yet: no button.
    EXPECT_EQ(VXBrevel::getGridButton(), nullptr);
    // Touching the button opens the grid even though no button widget exists yet, and logs
    // GridShow through analytics.
    VXBrevelInternal::sharedNetwork().touchGridButton();
    EXPECT_NE(VXBrevelInternal::sharedNetwork().shownGridController(), nullptr);
    EXPECT_TRUE(env.analytics->eventNames().contains("GridShow"));
    VXBrevelInternal::sharedNetwork().shownGridController()->closeGridView();
    // Flushes pending deferred deletions now, while view on the stack is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}
}
