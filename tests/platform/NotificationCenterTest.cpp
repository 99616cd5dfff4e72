/*
 * Tests NotificationCenter's matching of observers by notification name and sender, the thread it
 * delivers on, and removal of observers while a post is being delivered. Each test builds its own
 * center, so no observers carry over between tests. The int locals act only as owner and sender
 * addresses that observers are keyed on.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>
#include <thread>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSenderWithUserInfo)
{
    NotificationCenter center;
    int anyCount = 0, senderCount = 0;
    int sender = 0, otherSender = 0, owner = 0;
    QVariantMap seen;
    center.addObserver(&owner, "playbackQueueStarted", [&](const Notification& n) {
        ++anyCount;
        seen = n.userInfo;
    });
    // This observer is restricted to &sender, while the one above takes the name from any sender.
    center.addObserver(&owner, "playbackQueueStarted", [&](const Notification&) { ++senderCount; }, &sender);
    // Reaches only the any-sender observer, which copies this userInfo into seen; the wrong name
    // on the next post reaches neither observer.
    center.post("playbackQueueStarted", &otherSender, { { "time", 1.5 } });
    center.post("playbackQueueStopped", &sender);
    center.post("playbackQueueStarted", &sender);
    // anyCount counts the posts above from otherSender and from sender; senderCount counts only
    // the post from sender.
    EXPECT_EQ(anyCount, 2);
    EXPECT_EQ(senderCount, 1);
    // Removing by owner and name drops both observers at once, which is why the count falls to
    // zero.
    center.removeObserver(&owner, "playbackQueueStarted");
    center.post("playbackQueueStarted", &sender);
    EXPECT_EQ(anyCount, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}

// Delivery is synchronous: the handler runs inside post on the worker thread, not on the thread
// that added the observer.
TEST(NotificationCenter, DeliversOnThePostingThread)
{
    NotificationCenter center;
    int owner = 0;
    std::thread::id deliveredOn;
    center.addObserver(&owner, "n", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("n");
    });
    t.join();
    EXPECT_EQ(deliveredOn, poster);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersWhileNotified)
{
    NotificationCenter center;
    int first = 0, second = 0, third = 0;
    NotificationCenter::ObserverId secondId = 0;
    center.addObserver(&first, "n", [&](const Notification&) {
        ++first;
        center.removeObserver(&first);
        center.removeObserver(secondId); // removed before its turn in this same post
    });
    secondId = center.addObserver(&second, "n", [&](const Notification&) { ++second; });
    center.addObserver(&third, "n", [&](const Notification&) { ++third; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(first, 1);
    // first sees one post because it removes itself; second never runs, and third runs for both
    // posts.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 2);
}
