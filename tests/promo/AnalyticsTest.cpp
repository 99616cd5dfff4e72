// The analytics facade and the analytics client's sinks.
#include "platform/core/Device.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsFileSink.h"
#include "platform/services/AnalyticsMemorySink.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/analytics/VXFlurryIds.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;
using platform::AnalyticsEvent;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    // Each test gets its own memory sink on the shared analytics client and a reset facade
    // instance. TearDown detaches the sink and resets the facade again, so nothing logged after
    // the test reaches this fixture's sink.
    void SetUp() override
    {
        platform::AnalyticsClient::shared().setSink(sink);
        VXAnalitics::resetShared();
    }
    void TearDown() override
    {
        platform::AnalyticsClient::shared().setSink(nullptr);
        VXAnalitics::resetShared();
    }
    // The fixture keeps its own pointer to the sink so the test body can read the recorded events
    // while the client is also using the sink.
    std::shared_ptr<platform::AnalyticsMemorySink> sink = std::make_shared<platform::AnalyticsMemorySink>();
};

}

// Repeated calls to sharedVXAnalitics must return one instance, and setSharedVXAnalitics must
// install a caller-owned one. Once that instance is destroyed, the accessor must again return a
// stable instance.
TEST_F(AnalyticsTest, SharedInstanceIsStableAndInstallable)
{
    VXAnalitics& first = VXAnalitics::sharedVXAnalitics();
    EXPECT_EQ(&VXAnalitics::sharedVXAnalitics(), &first);

    {
        // A stack object that is destroyed at the closing brace, which is exactly the case the
        // last two lines check.
        VXAnalitics mine;
        VXAnalitics::setSharedVXAnalitics(&mine);
        EXPECT_EQ(&VXAnalitics::sharedVXAnalitics(), &mine);
    }
    // The installer dropped its instance: a fresh plain one takes over instead of a dangling one.
    VXAnalitics& again = VXAnalitics::sharedVXAnalitics();
    EXPECT_EQ(&VXAnalitics::sharedVXAnalitics(), &again);
}

// Each case pairs one logging call with the single event it must produce. The helpers file their
// argument under a fixed parameter key: for example, logReward("3") must give "RewardStats" with
// reward "3".
TEST_F(AnalyticsTest, EventShapes)
{
    struct Case {
        std::function<void()> log;
        QString name;
        QVariantMap parameters;
    } cases[] = {
        { [] { VXAnalitics::event("GridClose"); }, "GridClose", {} },
        { [] { VXAnalitics::event("GridPageShown", { { "group", "7" } }); }, "GridPageShown", { { "group", "7" } } },
        { [] { VXAnalitics::logReward("3"); }, "RewardStats", { { "reward", "3" } } },
        { [] { VXAnalitics::logNewsletterSubscription("no 1"); }, "SubscribeToNewsletter", { { "subscribeMenu", "no 1" } } },
        { [] { VXAnalitics::logNewsletterSubscriptionEmailSent("2"); }, "SubscribeToNewsletterMailSent", { { "questionNum", "2" } } },
        { [] { VXAnalitics::logPushNotificationsSubscription("yes"); }, "PushNotifications", { { "subscribed", "yes" } } },
    };
    for (const auto& c : cases) {
        // The sink is cleared per case, so events[0] is always the event of the call just made.
        sink->clear();
        c.log();
        auto events = sink->events();
        // An ASSERT failure returns from the whole test, so later cases are skipped. Streaming the
        // case name identifies which shape broke.
        ASSERT_EQ(events.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(events[0].kind, AnalyticsEvent::Kind::Event);
        EXPECT_EQ(events[0].name, c.name);
        EXPECT_EQ(events[0].parameters, c.parameters) << c.name.toStdString();
    }
}

// A one-time event is sent only on its first use, so the second "A" is dropped and two events
// remain. seqID counts the one-time events sent before it, starting at 0: A gets 0 and B gets 1.
TEST_F(AnalyticsTest, OneTimeEventsCarryTheirSequenceNumber)
{
    VXAnalitics::logOneTimeEvent("A");
    VXAnalitics::logOneTimeEvent("B");
    VXAnalitics::logOneTimeEvent("A");
    auto events = sink->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "A");
    EXPECT_EQ(events[0].parameters.value("seqID").toInt(), 0);
    EXPECT_EQ(events[1].name, "B");
    EXPECT_EQ(events[1].parameters.value("seqID").toInt(), 1);
}

TEST_F(AnalyticsTest, TimedEventsMeasureTheirDurationOnTheAppClock)
{
    // ManualTime drives the app clock, so the measured duration is exactly the amount advanced.
    test::ManualTime time;
    auto& client = platform::AnalyticsClient::shared();
    client.logTimedEvent("VideoGallery", { { "list", "top" } });
    time.clock.advance(12.5);
    client.endTimedEvent("VideoGallery", {});
    // Ending a name that was never started still emits a TimedEnd event, and its duration is -1.
    client.endTimedEvent("NeverStarted", {});
    auto events = sink->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, AnalyticsEvent::Kind::TimedStart);
    EXPECT_EQ(events[1].kind, AnalyticsEvent::Kind::TimedEnd);
    EXPECT_DOUBLE_EQ(events[1].duration, 12.5);
    EXPECT_DOUBLE_EQ(events[2].duration, -1);
}

// The file sink writes one JSON object per line. startSession writes the first line and the event
// writes the second, and the session key must not appear anywhere in the file.
TEST_F(AnalyticsTest, FileSinkWritesJsonLinesWithoutTheKey)
{
    test::TempHome home;
    const QString path = home.filePath("events.jsonl");
    auto& client = platform::AnalyticsClient::shared();
    // Replaces the fixture's memory sink for this test only. TearDown sets the client's sink to
    // null again.
    client.setSink(std::make_shared<platform::AnalyticsFileSink>(path));
    client.startSession("SECRETKEY0123456789A");
    VXAnalitics::event("AppLaunched", { { "launchedVia", "homescreen" } });

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray all = file.readAll();
    EXPECT_FALSE(all.contains("SECRETKEY"));
    // trimmed drops the trailing newline, so split yields exactly the two records and no empty
    // third one.
    QList<QByteArray> lines = all.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    QJsonObject event = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(event.value("kind").toString(), "event");
    EXPECT_EQ(event.value("name").toString(), "AppLaunched");
    EXPECT_EQ(event.value("parameters").toObject().value("launchedVia").toString(), "homescreen");
}

// getFlurryId chooses the key by device profile; here the two keys come from ZOLTO_SETTING_
// environment variables. The profile and the variables are restored before any check runs, so a
// failed expectation cannot leave them changed for later tests.
TEST_F(AnalyticsTest, FlurryIdFollowsTheIdiom)
{
    test::TempHome home;
    qputenv("ZOLTO_SETTING_ANALYTICSKEYPHONE", "PHONEKEY000000000001");
    qputenv("ZOLTO_SETTING_ANALYTICSKEYTABLET", "TABLETKEY00000000002");
    auto previous = platform::Device::profile();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    QString phone = VXFlurryIds::getFlurryId();
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    QString tablet = VXFlurryIds::getFlurryId();
    platform::Device::setProfile(previous);
    qunsetenv("ZOLTO_SETTING_ANALYTICSKEYPHONE");
    qunsetenv("ZOLTO_SETTING_ANALYTICSKEYTABLET");
    EXPECT_EQ(phone, "PHONEKEY000000000001");
    EXPECT_EQ(tablet, "TABLETKEY00000000002");
}
