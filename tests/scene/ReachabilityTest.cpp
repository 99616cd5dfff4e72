/*
 * Checks a reachability monitor and the scene's observer of it under a manual clock and loop. A
 * monitor posts the change notification, with itself as the object, only after startNotifier and
 * only when an overridden status differs from the current one, and stopNotifier leaves no timers
 * pending. Without a network-information backend, the reported status must match the interface
 * check. The observer starts its own monitor, first reads it once the backend start delay has
 * passed, re-reads it on changes of its own monitor only, and counts Wi-Fi and cellular alike as
 * reachable.
 */
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "scene/ReachabilityObserver.h"
#include "support/ManualRunLoop.h"

#include <gtest/gtest.h>

using platform::Reachability;
using zolto::ReachabilityObserver;

TEST(Reachability, ChangesArePostedOnlyWhileTheNotifierRunsAndOnlyOnRealChanges)
{
    // Declared first, so it is destroyed last and outlives every monitor made after it; time moves
    // only through t.loop.advance.
    zolto::test::ManualTime t;
    auto reach = Reachability::reachabilityForInternetConnection();
    int posts = 0;
    const void* sender = nullptr;
    // Only the address of owner is used, as the key that ties the callback to the removeObserver
    // call at the end.
    int owner = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&owner, Reachability::kReachabilityChangedNotification,
        [&](const platform::Notification& n) { ++posts; sender = n.object; });

    reach->setStatusOverride(Reachability::NetworkStatus::NotReachable);
    reach->setStatusOverride(Reachability::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(posts, 0) << "no notifier yet";

    reach->startNotifier();
    t.loop.advance(Reachability::kBackendStartDelay);
    // The status is already Wi-Fi from the override made before the notifier started, so setting
    // it again is no change.
    reach->setStatusOverride(Reachability::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(posts, 0) << "same status, no change";
    reach->setStatusOverride(Reachability::NetworkStatus::NotReachable);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sender, reach.get());
    EXPECT_EQ(reach->currentReachabilityStatus(), Reachability::NetworkStatus::NotReachable);

    // The interface fallback polls; with the status pinned, polling finds nothing new.
    t.loop.advance(3 * Reachability::kFallbackPollInterval);
    EXPECT_EQ(posts, 1);

    reach->stopNotifier();
    reach->setStatusOverride(Reachability::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(t.loop.pendingCount(), 0u) << "stopping ends the polling";
    // The default center is shared across tests and the callback captures posts and sender by
    // reference, so it is unregistered before they go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST(Reachability, SystemAnswerAgreesWithTheInterfacesWhenNoBackendAnswers)
{
    zolto::test::ManualTime t;
    auto reach = Reachability::reachabilityForInternetConnection();
    if (reach->usesNetworkInformation())
        GTEST_SKIP() << "a QNetworkInformation backend answers on this machine";
    // Reachable here means any status other than NotReachable, so Wi-Fi and cellular both count.
    EXPECT_EQ(reach->currentReachabilityStatus() != Reachability::NetworkStatus::NotReachable, Reachability::anyNonLoopbackInterfaceUp());
}

TEST(ReachabilityObserver, AnswersTheStatusFreshAndIgnoresOtherMonitors)
{
    zolto::test::ManualTime t;
    ReachabilityObserver observer;
    ASSERT_NE(observer.internetReach(), nullptr);
    EXPECT_TRUE(observer.internetReach()->isNotifierRunning());
    EXPECT_EQ(observer.updateCount(), 0) << "not during the launch work";
    t.loop.advance(Reachability::kBackendStartDelay);
    EXPECT_EQ(observer.updateCount(), 1) << "looked at once right after it";

    observer.internetReach()->setStatusOverride(Reachability::NetworkStatus::ReachableViaWiFi);
    // The baseline is taken after the Wi-Fi override, so exactly one more update is expected for
    // the single change to NotReachable.
    int updates = observer.updateCount();
    EXPECT_TRUE(observer.hasInternetReachability());
    observer.internetReach()->setStatusOverride(Reachability::NetworkStatus::NotReachable);
    EXPECT_FALSE(observer.hasInternetReachability());
    EXPECT_EQ(observer.updateCount(), updates + 1);

    // Another monitor's change is not ours.
    auto other = Reachability::reachabilityForInternetConnection();
    other->startNotifier();
    other->setStatusOverride(Reachability::NetworkStatus::NotReachable);
    other->setStatusOverride(Reachability::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(observer.updateCount(), updates + 1);
    EXPECT_FALSE(observer.hasInternetReachability());

    // Cellular counts as reachable as much as Wi-Fi does.
    observer.internetReach()->setStatusOverride(Reachability::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(observer.hasInternetReachability());
}
