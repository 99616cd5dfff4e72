// Host fallback: URL rewriting, the saved switch, the allow-list of the URL opener and the daily
// ping of the primary host.
#include "PromoTestEnvironment.h"
#include "platform/core/PropertyList.h"
#include "promo/util/VXUtils.h"
#include "support/FakePromoServer.h"
#include "support/ManualRunLoop.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

// Each case is checked twice. While the switch is off, getUrl returns the URL untouched, but
// getFallbackUrl already gives the rewritten form. After the switch is turned on, getUrl must
// return that same rewritten form. A URL changes only when its authority is exactly
// "promo.example:8080" and is followed by "/". The scheme, path and query are kept.
TEST(VXHttpProxyHelper, RewritesOnlyPrimaryHostUrlsWhileActive)
{
    PromoTestEnvironment env;
    env.setHosts("promo.example:8080", "backup.example");
    struct Case {
        QString url;
        QString whileActive;
    } cases[] = {
        { "http://promo.example:8080/rest/x?a=1", "http://backup.example/rest/x?a=1" },
        { "https://promo.example:8080/y", "https://backup.example/y" },
        { "http://other.example/rest/x", "http://other.example/rest/x" },
        { "http://promo.example:8080", "http://promo.example:8080" }, // no path: no "/" after the host
        { "http://promo.example/rest", "http://promo.example/rest" }, // another port is another host
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VXHttpProxyHelper::getUrl(c.url), c.url) << "inactive";
        EXPECT_EQ(VXHttpProxyHelper::getFallbackUrl(c.url), c.whileActive);
    }
    VXHttpProxyHelper::setProxyFallbackActive(true);
    for (const auto& c : cases)
        EXPECT_EQ(VXHttpProxyHelper::getUrl(c.url), c.whileActive);
    // areUrlsEqual treats a primary URL and its fallback form as the same address when the rest
    // matches, while a differing path still makes them unequal.
    EXPECT_TRUE(VXHttpProxyHelper::areUrlsEqual("http://promo.example:8080/a", "http://backup.example/a"));
    EXPECT_FALSE(VXHttpProxyHelper::areUrlsEqual("http://promo.example:8080/a", "http://backup.example/b"));

    // Requests made with host fallback name the fallback host.
    auto r = VXAsyncHttpRequest::createWithStringURL("http://promo.example:8080/rest/z");
    EXPECT_EQ(r->urlStr(), "http://backup.example/rest/z");
    // With false as the third argument the request keeps the primary host, even though the switch
    // is on.
    auto direct = VXAsyncHttpRequest::create("http://promo.example:8080/rest/z", "GET", false);
    EXPECT_EQ(direct->urlStr(), "http://promo.example:8080/rest/z");
}

// The switch and the time of the last primary check are saved as a property list in the documents
// folder, under the keys "isActive" and "lastCheck". resetForTesting acts as a fresh launch that
// reads that file back.
TEST(VXHttpProxyHelper, SwitchSurvivesALaunchAndABrokenFileGivesDefaults)
{
    PromoTestEnvironment env;
    const QString path = VXUtils::documentsPath("hphs.txt");
    // Both calls leave their value in the saved file, so it holds the switch and the check time
    // together.
    VXHttpProxyHelper::setLastPrimaryPingCheckToNow();
    VXHttpProxyHelper::setProxyFallbackActive(true);
    auto saved = platform::PropertyList::readFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->toMap().value("isActive"), QVariant(true));
    EXPECT_TRUE(saved->toMap().contains("lastCheck"));

    VXHttpProxyHelper::resetForTesting(); // a new launch
    EXPECT_TRUE(VXHttpProxyHelper::isProxyFallbackActive());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The write stops inside an element, so the file cannot be parsed. The next launch must then
    // fall back to the defaults: the switch off and a check time of 0.
    file.write("<plist><dict><key>isActive</key><tr");
    file.close();
    VXHttpProxyHelper::resetForTesting();
    EXPECT_FALSE(VXHttpProxyHelper::isProxyFallbackActive());
    EXPECT_EQ(VXHttpProxyHelper::lastPrimaryPingCheck(), 0.0);
}

// openUrl rewrites primary-host addresses as getUrl does while the fallback is on. Among these
// cases, only the http and https addresses with a host reach the environment's opener. Every other
// case returns false and opens nothing.
TEST(VXHttpProxyHelper, OpensOnlyWebAddresses)
{
    PromoTestEnvironment env;
    env.setHosts("promo.example", "backup.example");
    VXHttpProxyHelper::setProxyFallbackActive(true);
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        { "http://promo.example/store?id=1", true },
        { "https://store.example/app", true },
        { "", false },
        { "not a url at all", false },
        { "file:///etc/passwd", false },
        { "smb://server/share", false },
        { "javascript:alert(1)", false },
        { "vxotherapp://", false },
        { "http://", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXHttpProxyHelper::openUrl(c.url), c.opens) << c.url;
    // Only the two accepted cases are recorded, in table order. The first was rewritten to the
    // backup host because the switch is on.
    ASSERT_EQ(env.opened.size(), 2u);
    EXPECT_EQ(env.opened[0].toString(), "http://backup.example/store?id=1");
}

// The clock starts at 1000000 seconds and the check time is set to that moment. A ping is due only
// once a day of 86400 seconds has passed: after 86399 seconds nothing is sent, and after 86401
// seconds one ping is.
TEST(VXHttpProxyHelper, PingsThePrimaryOncePerIntervalAndSwitchesBack)
{
    PromoTestEnvironment env;
    FakePromoServer primary;
    env.setHosts(primary.host(), "backup.invalid");
    ManualTime time;
    time.clock.set(1000000);
    VXHttpProxyHelper::setLastPrimaryPingCheckToNow();
    VXHttpProxyHelper::setProxyFallbackActive(true);

    time.clock.advance(86399);
    VXHttpProxyHelper::checkIfPrimaryAddressReachable();
    // settleTransfers lets any started transfer finish, so a count of zero means no request was
    // made, not that one is still in flight.
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(primary.requestCount(), 0);

    time.clock.advance(2);
    VXHttpProxyHelper::checkIfPrimaryAddressReachable();
    VXHttpProxyHelper::checkIfPrimaryAddressReachable(); // the check time moved: no second ping
    // A successful answer from the primary turns the fallback off. spinUntil runs the event loop
    // until that happens, and the assertion fails if it never does.
    ASSERT_TRUE(spinUntil([] { return !VXHttpProxyHelper::isProxyFallbackActive(); }));
    // The ping reached the primary host itself, not the backup, even though the fallback was
    // active when it was sent.
    auto pings = primary.requests(FakePromoServer::kPingPath);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].method, "GET");
    // The query names the app and its version, carries "dm" as "0" and a non-empty "did" value.
    EXPECT_EQ(pings[0].param("appname"), "vxzolto");
    EXPECT_EQ(pings[0].param("v"), "1.4");
    EXPECT_EQ(pings[0].param("dm"), "0");
    EXPECT_FALSE(pings[0].param("did").empty());
    EXPECT_EQ(pings[0].header("Accept"), std::string()) << "the ping has no JSON headers";

    // The switch back was written to the saved file too, so a new launch still finds the fallback
    // off.
    VXHttpProxyHelper::resetForTesting();
    EXPECT_FALSE(VXHttpProxyHelper::isProxyFallbackActive()) << "saved";
}

// A 500 answer counts as the primary being down, so the switch stays on. The check time is still
// saved, so the daily interval counts from this failed attempt.
TEST(VXHttpProxyHelper, FailedPingKeepsTheFallbackAndSavesTheCheckTime)
{
    PromoTestEnvironment env;
    FakePromoServer primary;
    FakePromoServer::Answer down;
    down.status = 500;
    primary.setAnswer(FakePromoServer::kPingPath, down);
    env.setHosts(primary.host(), "backup.invalid");
    ManualTime time;
    time.clock.set(1000000);
    // No check time was set in this test, and the very first call sends a ping at once.
    VXHttpProxyHelper::setProxyFallbackActive(true);
    VXHttpProxyHelper::checkIfPrimaryAddressReachable();
    // The test waits both for the ping to arrive and for no request to remain registered. This
    // ensures the failure handling has run before the saved state is read.
    ASSERT_TRUE(spinUntil([&] { return VXAsyncHttpRequest::registeredCount() == 0 && primary.requestCount() == 1; }));
    ASSERT_TRUE(settleTransfers());
    VXHttpProxyHelper::resetForTesting();
    EXPECT_TRUE(VXHttpProxyHelper::isProxyFallbackActive());
    // The saved check time is the clock's value when the ping was sent, 1000000.
    EXPECT_DOUBLE_EQ(VXHttpProxyHelper::lastPrimaryPingCheck(), 1000000.0);
}
