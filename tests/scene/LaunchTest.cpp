// The launch sequence's decisions: how the launch is reported, the display check, the saved sharing
// session (including broken and planted files), the Facebook log-in return, the grid notifications.
#include "SceneFixture.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsMemorySink.h"
#include "platform/net/PushRegistry.h"
#include "scene/ChirrixAppDelegate.h"
#include "support/ManualRunLoop.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Each test gets a fresh fixture, so home, t, bundle and sink are built anew per test. SetUp and
// TearDown reset the process-wide audio session, settings and analytics sink on both sides, so no
// test inherits another's state.
class LaunchTest : public ::testing::Test {
protected:
    // The Facebook app id "123456" goes into the environment before Settings::resetShared(). The
    // fb123456 scheme cases below depend on this id.
    void SetUp() override
    {
        platform::AudioBackend::configure("file:pace=realtime");
        platform::AudioSession::resetShared();
        qputenv("ZOLTO_SETTING_FACEBOOKAPPID", "123456");
        platform::Settings::resetShared();
        // The sink must be attached before any launch, because launchedVia() reads only the events
        // the sink recorded.
        platform::AnalyticsClient::shared().setSink(sink);
    }
    // TearDown detaches the sink and removes the app id, then resets settings again. The next test
    // then starts without the id.
    void TearDown() override
    {
        platform::AnalyticsClient::shared().setSink(nullptr);
        qunsetenv("ZOLTO_SETTING_FACEBOOKAPPID");
        platform::Settings::resetShared();
        platform::AudioSession::resetShared();
    }

    // The delegate is built with Services::withoutData() and launched with a null window.
    // Returning the unique_ptr keeps it alive for the assertions that follow.
    std::unique_ptr<ChirrixAppDelegate> launch(const LaunchOptions& options = {})
    {
        auto delegate = std::make_unique<ChirrixAppDelegate>(ChirrixAppDelegate::Services::withoutData());
        delegate->didFinishLaunching(options, nullptr);
        return delegate;
    }

    // Returns the kLaunchedViaKey parameter of the first kAppLaunchedEvent. An empty result means
    // no launch event was recorded, which is the expected outcome for a Facebook log-in return.
    QString launchedVia() const
    {
        for (const auto& e : sink->events())
            if (e.name == ChirrixAppDelegate::kAppLaunchedEvent)
                return e.parameters.value(ChirrixAppDelegate::kLaunchedViaKey).toString();
        return {};
    }

    // ASSERT_TRUE inside a void helper only leaves the helper on failure. The calling test keeps
    // running, so a failed save shows up through the test's own expectations.
    static void saveSession(const SharingSessionData& data)
    {
        ASSERT_TRUE(data.saveToFile(platform::Paths::documentsPath(SharingSessionData::kFileName)));
    }

    static QString recordingFile(const QString& name)
    {
        QDir(platform::Paths::caches()).mkpath(SharingSessionData::kRecordingFolder);
        return QDir(platform::Paths::caches()).filePath(SharingSessionData::kRecordingFolder + "/" + name);
    }

    zolto::test::TempHome home;
    zolto::test::ManualTime t;
    zolto::test::FixtureBundle bundle;
    std::shared_ptr<platform::AnalyticsMemorySink> sink = std::make_shared<platform::AnalyticsMemorySink>();
};

// These static_casts are unchecked. They hold only for delegates whose grid and news come from
// Services::withoutData(), as launch() builds them.
int gridInvalidations(ChirrixAppDelegate& d) { return static_cast<GridWithoutData&>(d.grid()).invalidations(); }
int newsInvalidations(ChirrixAppDelegate& d) { return static_cast<NewsWithoutData&>(d.news()).invalidations(); }

}

// With an empty home, launch creates a session of type None and writes "480" as the display
// resolution. Because no earlier file existed, this counts as no display change, so there is no
// grid refresh. The launch is reported as from the homescreen.
TEST_F(LaunchTest, FirstLaunchWithNoFiles)
{
    auto d = launch();
    ASSERT_NE(d->sharingSessionData(), nullptr);
    EXPECT_EQ(d->sharingSessionData()->shareType(), ShareType::None);
    QFile display(platform::Paths::documentsPath(ChirrixAppDelegate::kDisplayResolutionFileName));
    ASSERT_TRUE(display.open(QIODevice::ReadOnly));
    EXPECT_EQ(display.readAll(), "480");
    EXPECT_FALSE(d->didDisplayTypeChange());
    EXPECT_EQ(gridInvalidations(*d), 0) << "no forced refresh";
    EXPECT_EQ(launchedVia(), ChirrixAppDelegate::kLaunchedViaHomescreen);
    EXPECT_NE(d->reachObserver(), nullptr);
    // Since no analytics key is set, the first recorded entry is a plain event rather than a
    // session start.
    EXPECT_EQ(sink->events().front().kind, platform::AnalyticsEvent::Kind::Event) << "no analytics key: no session";
    // The session file is written on termination, not at launch; see
    // TerminationSavesTheSessionOnceAndPausesTheScene.
    EXPECT_FALSE(QFile::exists(platform::Paths::documentsPath(SharingSessionData::kFileName))) << "saved only at the end";
}

TEST_F(LaunchTest, HowTheLaunchIsReported)
{
    // options are { url, remoteNotification }. badge is stored in user defaults before the launch.
    // refreshed means the grid and news were both invalidated and news was told to wait longer.
    struct Case {
        const char* name;
        LaunchOptions options;
        int badge;
        QString via;
        bool refreshed;
    } cases[] = {
        { "push", { QUrl(), true }, 0, ChirrixAppDelegate::kLaunchedViaNotification, true },
        { "badge on the icon", {}, 3, ChirrixAppDelegate::kLaunchedViaNotification, true },
        { "any other URL", { QUrl("zolto://grid/open"), false }, 0, ChirrixAppDelegate::kLaunchedViaGrid, false },
        { "push and URL", { QUrl("zolto://x"), true }, 0, ChirrixAppDelegate::kLaunchedViaNotification, true },
    };
    // All cases share one home, so files and defaults carry over between them. The launch resets
    // the badge to 0. For example, the badge of 3 is gone before "any other URL" runs, so that
    // case reports via the grid with no refresh.
    for (const Case& c : cases) {
        // Clearing the sink makes launchedVia() see only this case's launch event.
        sink->clear();
        if (c.badge)
            platform::UserDefaults::standard().setInteger(ChirrixAppDelegate::kIconBadgeNumberKey, c.badge);
        auto d = launch(c.options);
        EXPECT_EQ(launchedVia(), c.via) << c.name;
        EXPECT_EQ(gridInvalidations(*d) > 0, c.refreshed) << c.name;
        EXPECT_EQ(newsInvalidations(*d) > 0, c.refreshed) << c.name;
        EXPECT_EQ(static_cast<NewsWithoutData&>(d->news()).waitLonger(), c.refreshed) << c.name;
        EXPECT_EQ(platform::UserDefaults::standard().integerForKey(ChirrixAppDelegate::kIconBadgeNumberKey), 0) << c.name;
        // didStartViaOpenURL follows only whether a URL was given. In "push and URL" it is true
        // even though the launch is reported via notification.
        EXPECT_EQ(d->getMainViewController()->didStartViaOpenURL(), !c.options.url.isEmpty()) << c.name;
    }
}

// A stored "1024" differs from the current "480". That sets didDisplayTypeChange, causes exactly
// one grid invalidation and overwrites the file with "480".
TEST_F(LaunchTest, AChangedDisplayForcesAGridAndNewsRefresh)
{
    QFile display(platform::Paths::documentsPath(ChirrixAppDelegate::kDisplayResolutionFileName));
    ASSERT_TRUE(display.open(QIODevice::WriteOnly));
    display.write("1024");
    display.close();
    auto d = launch();
    EXPECT_TRUE(d->didDisplayTypeChange());
    EXPECT_EQ(gridInvalidations(*d), 1);
    // Reopening the closed QFile reads the file as the launch rewrote it.
    ASSERT_TRUE(display.open(QIODevice::ReadOnly));
    EXPECT_EQ(display.readAll(), "480");
}

// The accepted scheme is "fb" followed by the app id from SetUp, compared without case but matched
// in full. "fb12345" fails because its id is only a prefix of 123456. A match also needs a saved
// session with single sign-on active.
TEST_F(LaunchTest, FacebookReturnIsAcceptedOnlyForTheAppsOwnScheme)
{
    struct Case {
        const char* name;
        QString url;
        bool ssoStart;
    } cases[] = {
        { "own scheme", "fb123456://authorize#access_token=x", true },
        { "own scheme, any case", "FB123456://authorize", true },
        { "another app's id", "fb999://authorize", false },
        { "a prefix of ours", "fb12345://authorize", false },
        { "fb elsewhere", "fbx://authorize", false },
    };
    for (const Case& c : cases) {
        sink->clear();
        // The pending log-in is saved again before every case, so each launch starts from the same
        // file whatever the previous case did with the session.
        SharingSessionData pending;
        pending.setIsSingleSignOnActive(true);
        pending.setShareType(ShareType::Facebook);
        pending.setFbDescription("my comment");
        saveSession(pending);

        auto d = launch({ QUrl(c.url), false });
        EXPECT_EQ(d->isSingleSignOnStart(), c.ssoStart) << c.name;
        // startUrl keeps the URL whether or not it was taken as a log-in return.
        EXPECT_EQ(d->startUrl(), QUrl(c.url)) << c.name;
        if (c.ssoStart) {
            EXPECT_TRUE(launchedVia().isEmpty()) << c.name << ": no launch event for a log-in return";
            EXPECT_TRUE(d->sharingSessionData()->isSingleSignOnActive()) << c.name;
            EXPECT_EQ(d->sharingSessionData()->fbDescription(), "my comment") << c.name;
        } else {
            EXPECT_EQ(launchedVia(), ChirrixAppDelegate::kLaunchedViaGrid) << c.name;
            // A rejected return clears the single sign-on flag and the Facebook description. The
            // launch is then reported via the grid, like any other URL.
            EXPECT_FALSE(d->sharingSessionData()->isSingleSignOnActive()) << c.name << ": cleared";
            EXPECT_TRUE(d->sharingSessionData()->fbDescription().isEmpty()) << c.name;
        }
    }
}

// The scheme matches but no pending session was saved. Both conditions are needed, so this launch
// is reported via the grid.
TEST_F(LaunchTest, OwnSchemeWithoutAPendingLogInIsAnOrdinaryLaunch)
{
    auto d = launch({ QUrl("fb123456://authorize"), false });
    EXPECT_FALSE(d->isSingleSignOnStart());
    EXPECT_EQ(launchedVia(), ChirrixAppDelegate::kLaunchedViaGrid);
}

// The inputs are: empty, not a plist, a truncated binary header (the explicit length 10 keeps both
// trailing bytes), a plist with an array root, and sharingDataKey with the wrong type. Each must
// still give a non-null session of type None.
TEST_F(LaunchTest, BrokenSessionFilesGiveAFreshSession)
{
    const QByteArray broken[] = { "", "not a plist", QByteArray("bplist00\xff\xff", 10),
        R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)",
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>sharingDataKey</key><string>x</string></dict></plist>)" };
    for (const QByteArray& bytes : broken) {
        QFile file(platform::Paths::documentsPath(SharingSessionData::kFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto d = launch();
        ASSERT_NE(d->sharingSessionData(), nullptr) << bytes.constData();
        EXPECT_EQ(d->sharingSessionData()->shareType(), ShareType::None);
    }
}

// resetStandard() reloads user defaults, so the second check shows the reset switch was stored and
// not just changed in memory.
TEST_F(LaunchTest, LogOutSwitchIsResetBeforeTheSceneExists)
{
    platform::UserDefaults::standard().setBool(ChirrixAppDelegate::kClearLoginDataKey, true);
    auto d = launch();
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(ChirrixAppDelegate::kClearLoginDataKey));
    platform::UserDefaults::resetStandard();
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(ChirrixAppDelegate::kClearLoginDataKey)) << "written to disk";
}

// Both observers are registered under &owner, so the single removeObserver(&owner) at the end
// drops both.
TEST_F(LaunchTest, GridLoadsPostTheScenesNotificationsAndAskForPushOnce)
{
    int offers = 0, loaded = 0;
    int owner = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&owner, ChirrixViewController::kUpdateAppProviderOffersNotification, [&](const platform::Notification&) { ++offers; });
    center.addObserver(&owner, ChirrixViewController::kGridHasBeenLoadedNotification, [&](const platform::Notification&) { ++loaded; });
    auto d = launch();
    // The load sequence runs on a posted turn, so gridHasBeenLoaded stays false until
    // t.loop.runPosted().
    EXPECT_FALSE(d->gridHasBeenLoaded()) << "the start-up sequence reports after the launch";
    t.loop.runPosted();
    EXPECT_TRUE(d->gridHasBeenLoaded());
    // A second grid-loaded post raises loaded to 2, but offers stays at 1, so the offers update
    // follows only the first load.
    center.post(LaunchGrid::kGridHasBeenLoadedNotification);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(loaded, 2);
    // The withoutData grid does not report push as enabled. Compare PushGrid below.
    EXPECT_FALSE(d->didRequestPushRegistration()) << "without a grid, push is not enabled";
    center.removeObserver(&owner);
}

// After the first applicationWillTerminate the file exists and animations are paused. Once the
// file is removed, a second call writes nothing, and loadFromFile returns null for the missing
// file.
TEST_F(LaunchTest, TerminationSavesTheSessionOnceAndPausesTheScene)
{
    auto d = launch();
    d->sharingSessionData()->setYtTitle("title");
    d->applicationWillTerminate();
    QString path = platform::Paths::documentsPath(SharingSessionData::kFileName);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(d->getMainViewController()->animationsPaused());
    QFile::remove(path);
    d->applicationWillTerminate();
    EXPECT_FALSE(QFile::exists(path)) << "a second end report does not save again";
    auto restored = SharingSessionData::loadFromFile(path);
    EXPECT_EQ(restored, nullptr);
}

// A save and load round trip keeps the video path, share type, thumbnail URL and retry flag.
// clearSingleSignOnData keeps the page URL but empties the SWF URL, the video path and the share
// type.
TEST(SharingSessionData, RoundTripClearAndPlantedPaths)
{
    zolto::test::TempHome home;
    QDir(platform::Paths::caches()).mkpath(SharingSessionData::kRecordingFolder);
    QString video = QDir(platform::Paths::caches()).filePath("vxarc/AR_Video.mp4");
    QString path = platform::Paths::documentsPath(SharingSessionData::kFileName);

    SharingSessionData data;
    data.setVideoPath(video);
    data.setShareType(ShareType::YouTubeVideoToFacebook);
    data.setYoutubeVideoUrl("https://video.example/watch?v=1");
    data.setYoutubeVideoSwfUrl("https://video.example/v/1");
    data.setYoutubeVideoThumbUrl("https://img.example/1.jpg");
    data.setIsFacebookRetry(true);
    ASSERT_TRUE(data.saveToFile(path));
    auto back = SharingSessionData::loadFromFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->videoPath(), video);
    EXPECT_EQ(back->shareType(), ShareType::YouTubeVideoToFacebook);
    EXPECT_EQ(back->youtubeVideoThumbUrl(), "https://img.example/1.jpg");
    EXPECT_TRUE(back->isFacebookRetry());

    back->clearSingleSignOnData();
    EXPECT_EQ(back->youtubeVideoUrl(), "https://video.example/watch?v=1") << "the page link survives a clear";
    EXPECT_TRUE(back->youtubeVideoSwfUrl().isEmpty());
    EXPECT_TRUE(back->videoPath().isEmpty());
    EXPECT_EQ(back->shareType(), ShareType::None);

    // Missing keys read as empty; the resume type is never kept; planted paths are dropped.
    auto decoded = SharingSessionData::decode({ { SharingSessionData::kSharingModeKey, 8 },
        { SharingSessionData::kVideoPathKey, QDir(platform::Paths::caches()).filePath("vxarc/../../secret.txt") },
        { SharingSessionData::kImagePathKey, "/etc/passwd" } });
    // The raw mode value 8 decodes to None. A path that climbs out of caches and an absolute
    // system path both decode as empty.
    EXPECT_EQ(decoded->shareType(), ShareType::None);
    EXPECT_FALSE(decoded->isFacebookRetry());
    EXPECT_TRUE(decoded->videoPath().isEmpty());
    EXPECT_TRUE(decoded->imagePath().isEmpty());
    // encode writes None for SingleSignOnResume, so a saved file never carries the resume type.
    data.setShareType(ShareType::SingleSignOnResume);
    EXPECT_EQ(data.encode().value(SharingSessionData::kSharingModeKey).toInt(), int(ShareType::None));
}

namespace {

// Posts grid-loaded as soon as its start-up sequence runs and reports push as enabled. It records
// every token given to registerForPushWithProvider; the other hooks do nothing.
class PushGrid final : public LaunchGrid {
public:
    void startUpGridLoadSequence() override { platform::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification); }
    void invalidateLastCheckDate() override { }
    bool arePushNotificationsEnabled() const override { return true; }
    void resetUsageTimeStartTime() override { }
    void updateUsageTime(bool) override { }
    void registerForPushWithProvider(const QByteArray& token) override { tokens.push_back(token); }
    std::vector<QByteArray> tokens;
};

// Always reports pending news and counts how often news is checked and shown.
class PendingNews final : public LaunchNews {
public:
    void checkForNewsIfNeeded() override { ++checks; }
    void setWaitLongerAtStartup(bool) override { }
    void invalidateLastCheckDate() override { }
    bool hasPendingNewsToShow() const override { return true; }
    void showPendingNews(QWidget*) override { ++shown; }
    int checks = 0;
    int shown = 0;
};

}

// The registry is reset first so requests from earlier tests don't count. The lambda builds fresh
// Services for each delegate, because each one takes ownership of its own grid. After runPosted,
// exactly one token reaches the grid and it equals the registry's device token. The second
// delegate doesn't ask again because the registry is shared across the process.
TEST_F(LaunchTest, PushRegistrationIsAskedForOncePerProcessAfterTheFirstGridLoad)
{
    auto services = [] {
        auto s = ChirrixAppDelegate::Services::withoutData();
        s.grid = std::make_unique<PushGrid>();
        return s;
    };
    platform::PushRegistry::shared().reset();
    ChirrixAppDelegate first(services());
    first.didFinishLaunching({}, nullptr);
    EXPECT_TRUE(first.didRequestPushRegistration());
    // The install's token reaches the grid's server registration on a later turn, once.
    t.loop.runPosted();
    // This cast is valid because services() installed a PushGrid.
    auto& grid = static_cast<PushGrid&>(first.grid());
    ASSERT_EQ(grid.tokens.size(), 1u);
    EXPECT_EQ(grid.tokens[0], platform::PushRegistry::deviceToken());
    ChirrixAppDelegate second(services());
    second.didFinishLaunching({}, nullptr);
    EXPECT_FALSE(second.didRequestPushRegistration()) << "already asked in this process";
}

TEST_F(LaunchTest, PendingNewsComeBeforeTheScenesOwnViews)
{
    auto services = ChirrixAppDelegate::Services::withoutData();
    auto news = std::make_unique<PendingNews>();
    // The raw pointer is taken before the move and stays valid while d owns the news.
    PendingNews* pending = news.get();
    services.news = std::move(news);
    ChirrixAppDelegate d(std::move(services));
    d.didFinishLaunching({}, nullptr);
    // News is checked once and shown once during launch. The scene then has no pending news left
    // and has created neither its audio controller nor its animated view.
    EXPECT_EQ(pending->checks, 1);
    ChirrixViewController* scene = d.getMainViewController();
    EXPECT_EQ(pending->shown, 1) << "shown once the window showed the scene";
    EXPECT_FALSE(scene->hasPendingNewsToShowWhenShown());
    EXPECT_EQ(scene->audioController(), nullptr) << "no listening under the news";
    EXPECT_EQ(scene->myAnimatedView(), nullptr);
}

// The phone allows only orientation 1, the tablet allows 1 and 2, and neither allows 3 or 4. The
// profile is process-wide, so it is set back to Phone at the end.
TEST_F(LaunchTest, RotationFollowsTheDevice)
{
    struct Case {
        platform::DeviceProfile profile;
        bool portrait, upsideDown, landscape;
    } cases[] = {
        { platform::DeviceProfile::Phone, true, false, false },
        { platform::DeviceProfile::Tablet, true, true, false },
    };
    ChirrixAppDelegate d(ChirrixAppDelegate::Services::withoutData());
    for (const Case& c : cases) {
        platform::Device::setProfile(c.profile);
        EXPECT_EQ(d.shouldAutorotateToInterfaceOrientation(1), c.portrait);
        EXPECT_EQ(d.shouldAutorotateToInterfaceOrientation(2), c.upsideDown);
        EXPECT_EQ(d.shouldAutorotateToInterfaceOrientation(3), c.landscape);
        EXPECT_EQ(d.shouldAutorotateToInterfaceOrientation(4), c.landscape);
    }
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

// Both "--open-url value" and "--open-url=value" are read. "--launched-by-push" sets
// remoteNotification, and "--device phone" does not disturb either field. A trailing "--open-url"
// with no value leaves the URL empty.
TEST(LaunchOptions, FromTheCommandLine)
{
    auto options = LaunchOptions::fromArguments({ "zolto", "--device", "phone", "--open-url", "zolto://grid", "--launched-by-push" });
    EXPECT_EQ(options.url, QUrl("zolto://grid"));
    EXPECT_TRUE(options.remoteNotification);
    auto plain = LaunchOptions::fromArguments({ "zolto", "--open-url=fb1://x" });
    EXPECT_EQ(plain.url, QUrl("fb1://x"));
    EXPECT_FALSE(plain.remoteNotification);
    EXPECT_TRUE(LaunchOptions::fromArguments({ "zolto", "--open-url" }).url.isEmpty()) << "a flag without its value";
}
