// 200 grid refreshes against a server that fails at random (refused connection, 500, garbage with
// status 200, slow answers, cut connections): the last good grid stays intact in memory and on
// disk, every refresh completes exactly once, nothing is left in flight.
#include "PromoTestEnvironment.h"
#include "platform/core/NotificationCenter.h"
#include "support/FakePromoServer.h"
#include "support/ManualRunLoop.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

// Builds a grid body with one group of two items, putting n into the second friend id and the
// promo text, so goodAnswer(7) carries promo text "good-7" and the test can tell which refresh
// last succeeded.
QByteArray goodAnswer(int n)
{
    return QStringLiteral(R"({"appGroups":[{"id":"g","appGroupItems":[{"friendId":"vxzolto","position":1},)"
                          R"({"friendId":"vxpal%1","position":2}]}],"promoText":"good-%1"})")
        .arg(n)
        .toUtf8();
}

}

TEST(GridReliability, TwoHundredRefreshesAgainstAFlakyServer)
{
    PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), server.host());
    ManualTime time;
    time.clock.set(1000000);
    const QString goodBase = server.baseUrl() + kVXGridPhonePath;
    // This URL uses a port from unusedPort, so a refresh against it fails to connect and needs no
    // queued answer (see the check before queueAnswer in the loop).
    const QString refusedBase = QString("http://127.0.0.1:%1").arg(FakePromoServer::unusedPort()) + kVXGridPhonePath;

    auto grid = std::make_shared<VXAppsGrid>();
    grid->setAppsGridBaseURL(goodBase);
    VXAppsGrid::setSharedAppsGrid(grid);
    int loaded = 0;
    // The observer is keyed by &loaded and removed at the end. The loop expects exactly one
    // notification per refresh, whether it succeeded or failed.
    platform::NotificationCenter::defaultCenter().addObserver(&loaded, kVXGridHasBeenLoadedNotification,
        [&](const platform::Notification&) { ++loaded; });

    Answer first;
    first.body = goodAnswer(0);
    server.queueAnswer(kVXGridPhonePath, first);
    grid->startUpGridLoadSequence();
    // The initial load must succeed so that a last good grid exists before any failure is
    // injected.
    ASSERT_TRUE(spinUntil([&] { return loaded == 1; }));
    QByteArray lastGood = goodAnswer(0);
    QString lastPromo = "good-0";

    // A fixed seed makes the sequence of answer kinds the same on every run; random() % 6 picks
    // one of six kinds, with 5 falling to "cut".
    std::mt19937 random(20261217);
    std::map<std::string, int> kinds;
    for (int i = 1; i <= 200; ++i) {
        Answer answer;
        std::string kind;
        // This resets the URL on each pass, because the refused case switches it to refusedBase.
        grid->setAppsGridBaseURL(goodBase);
        switch (random() % 6) {
        case 0:
            kind = "good";
            answer.body = goodAnswer(i);
            break;
        case 1:
            kind = "slow";
            answer.body = goodAnswer(i);
            answer.delayMs = 10 + int(random() % 30);
            answer.gzip = true;
            break;
        case 2:
            kind = "refused";
            grid->setAppsGridBaseURL(refusedBase);
            break;
        case 3:
            kind = "500";
            answer.status = 500;
            answer.body = goodAnswer(i); // a body with an error status is never used
            break;
        case 4:
            kind = "garbage";
            // Garbage is either an HTML page or the first 30 bytes of a good body, and leaves the
            // status unset.
            answer.body = (random() % 2) ? QByteArray("<html>portal</html>") : goodAnswer(i).left(30);
            break;
        default:
            kind = "cut";
            answer.body = goodAnswer(i);
            answer.cut = true;
            break;
        }
        ++kinds[kind];
        if (kind != "refused")
            server.queueAnswer(kVXGridPhonePath, answer);
        time.clock.advance(60);
        // The force flag is set before each call so that each iteration triggers a fetch.
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        ASSERT_TRUE(spinUntil([&] { return loaded == i + 1; })) << "refresh " << i << " (" << kind << ")";
        // Only good and slow answers move the expectation forward; a slow answer still delivers
        // the full body, just delayed and gzipped.
        if (kind == "good" || kind == "slow") {
            lastGood = goodAnswer(i);
            lastPromo = QString("good-%1").arg(i);
        }
        // After any failure, the grid must still show the previous promo and both items.
        ASSERT_EQ(grid->promoText(), lastPromo) << "refresh " << i << " (" << kind << ")";
        ASSERT_EQ(grid->allGridItems().size(), 2u);
    }
    // The counters below are checked only after every request has unregistered and transfers have
    // settled.
    ASSERT_TRUE(spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }));
    ASSERT_TRUE(settleTransfers());
    // 201 is the initial load plus the 200 refreshes.
    EXPECT_EQ(loaded, 201) << "every refresh completed exactly once";
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 0);
    EXPECT_EQ(VXAsyncHttpRequest::waitingCount(), 0);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
    QFile cache(VXAppsGrid::dataFilePath());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // The disk cache must equal the last good body byte for byte, so no failing answer overwrote
    // it.
    EXPECT_EQ(cache.readAll(), lastGood);
    // With 200 draws over six kinds, each kind that was drawn should appear more than 10 times.
    for (const auto& [kind, count] : kinds)
        EXPECT_GT(count, 10) << kind;
    platform::NotificationCenter::defaultCenter().removeObserver(&loaded);
}
