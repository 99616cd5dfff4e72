/*
 * Exercises the run loop against a clock the test moves by hand, and once against the process-wide
 * Qt loop. ManualTime supplies a clock and a loop, and advancing that loop runs each due delayed
 * call in due-time order, with the clock set to that call's due time. The cases cover firing
 * order, cancelling by owner (through cancelAll, destroying the owner, or a call cancelling
 * itself), how a late repeating timer catches up, posts from other threads that wait for
 * runPosted, and bound callbacks going inert after cancelAll. The Qt case pumps events until both
 * delayed calls fire or five seconds pass.
 */
#include "platform/core/RunLoop.h"
#include "support/ManualRunLoop.h"

#include <QCoreApplication>
#include <atomic>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using zolto::test::ManualTime;

TEST(ManualRunLoop, DelayedCallsFireInTimeOrderWithTheClockAtTheirDueTime)
{
    ManualTime t;
    std::vector<std::pair<std::string, double>> fired;
    int owner = 0;
    // note builds a closure that records its label and the clock's reading when it runs. The label
    // is captured by value, so each closure keeps its own after note returns.
    auto note = [&](std::string name) { return [&, name] { fired.emplace_back(name, t.clock.now()); }; };
    t.loop.callLater(&owner, 0.3, note("c"));
    t.loop.callLater(&owner, 0.1, note("a"));
    t.loop.callLater(&owner, 0.2, note("b1"));
    t.loop.callLater(&owner, 0.2, note("b2")); // same due time: scheduling order
    // Advancing 0.25 runs a (0.1), b1 and b2 (0.2) and leaves c (0.3) pending, and the clock stops
    // at 0.25, not at the last due time.
    t.loop.advance(0.25);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, "a");
    EXPECT_DOUBLE_EQ(fired[0].second, 0.1);
    EXPECT_EQ(fired[1].first, "b1");
    EXPECT_EQ(fired[2].first, "b2");
    EXPECT_DOUBLE_EQ(t.clock.now(), 0.25);
    // c records 0.3 rather than 1.25, so the clock is set to each call's due time as it fires.
    t.loop.advance(1);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_DOUBLE_EQ(fired[3].second, 0.3);
}

TEST(ManualRunLoop, CancelAllDropsOnlyThatOwnersCalls)
{
    ManualTime t;
    int a = 0, b = 0;
    int aCount = 0, bCount = 0;
    t.loop.callLater(&a, 0.1, [&] { ++aCount; });
    // A repeating call under the same owner. If cancelAll missed it, it would fire ten times
    // during advance(1).
    t.loop.schedule(&a, 0.1, [&] { ++aCount; }, true, 0.1);
    t.loop.callLater(&b, 0.1, [&] { ++bCount; });
    t.loop.cancelAll(&a);
    t.loop.advance(1);
    EXPECT_EQ(aCount, 0);
    EXPECT_EQ(bCount, 1);
}

TEST(ManualRunLoop, DestroyingAnOwnerCancelsItsCalls)
{
    ManualTime t;
    int count = 0;
    {
        // Neither object is handed a loop. A pendingCount of 2 shows both registered with the
        // ManualTime loop.
        platform::RunLoopOwner owner;
        owner.callLater(0.5, [&] { ++count; });
        platform::Timer timer;
        timer.start(0.1, true, [&] { ++count; });
        EXPECT_TRUE(timer.isRunning());
        EXPECT_EQ(t.loop.pendingCount(), 2u);
    }
    // Leaving the scope destroys the timer and the owner, and the loop holds nothing for either.
    EXPECT_EQ(t.loop.pendingCount(), 0u);
    t.loop.advance(1);
    EXPECT_EQ(count, 0);
}

TEST(ManualRunLoop, ALateRepeatingTimerFiresOnceAndKeepsItsGrid)
{
    ManualTime t;
    std::vector<double> times;
    platform::Timer timer;
    timer.start(0.1, true, [&] { times.push_back(t.clock.now()); });
    t.loop.advance(0.1);
    ASSERT_EQ(times.size(), 1u);
    // Time jumps 0.47 s in one go (a stalled main thread): the timer fires once, not four times.
    t.clock.advance(0.47);
    // The due times 0.2, 0.3, 0.4 and 0.5 were all missed, yet the timer fires only once, at 0.57.
    t.loop.advance(0);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1], 0.57, 1e-9);
    // ... and its next firing is back on the 0.1 s grid.
    t.loop.advance(0.05);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[2], 0.6, 1e-9);
}

TEST(ManualRunLoop, ACallMayCancelItselfAndScheduleOthers)
{
    ManualTime t;
    int owner = 0;
    std::vector<int> order;
    platform::TimerId repeating = 0;
    // repeating is captured by reference, so the lambda sees the id assigned here by the time it
    // first runs at 0.1.
    repeating = t.loop.schedule(&owner, 0.1, [&] {
        order.push_back(1);
        // Cancelling from inside the running call stops the repeat, and the callLater made during
        // the firing still runs at 0.2. {1, 2} shows no second firing of 1.
        t.loop.cancel(repeating);
        t.loop.callLater(&owner, 0.1, [&] { order.push_back(2); });
    }, true, 0.1);
    t.loop.advance(1);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(ManualRunLoop, PostedCallsFromOtherThreadsRunOnTheLoop)
{
    ManualTime t;
    std::atomic<int> done { 0 };
    // post from the worker only queues the call. Nothing runs until runPosted on this thread.
    std::thread worker([&] { t.loop.post([&] { done = 1; }); });
    worker.join();
    EXPECT_EQ(done, 0);
    // runPosted returns how many queued calls it ran.
    EXPECT_EQ(t.loop.runPosted(), 1);
    EXPECT_EQ(done, 1);
}

TEST(RunLoop, ALateCallIsDroppedWhenItsOwnerCancelsOrGoesFirst)
{
    ManualTime t;
    std::vector<std::string> ran;
    auto owner = std::make_unique<platform::RunLoopOwner>();
    int other = 0;

    // Posted from another thread, before and after the owner cancels; then for an owner that goes.
    std::thread([&] { t.loop.post(owner.get(), [&] { ran.push_back("before cancel"); }); }).join();
    t.loop.post(&other, [&] { ran.push_back("other owner"); });
    // cancelAll drops only what the owner had queued before it. The post made afterwards still
    // runs, after "other owner", in posting order.
    t.loop.cancelAll(owner.get());
    std::thread([&] { t.loop.post(owner.get(), [&] { ran.push_back("after cancel"); }); }).join();
    t.loop.runPosted();
    EXPECT_EQ(ran, (std::vector<std::string> { "other owner", "after cancel" }));
    // postOwned queues under the owner itself. Destroying the owner before runPosted drops the
    // call, so nothing is added.
    owner->postOwned([&] { ran.push_back("owner went"); });
    owner.reset();
    t.loop.runPosted();
    EXPECT_EQ(ran.size(), 2u) << "nothing runs for a destroyed owner";
}

TEST(RunLoop, ABoundCallbackDoesNothingOnceItsOwnerCancelled)
{
    ManualTime t;
    int owner = 0;
    std::vector<int> got;
    // Calling a binding runs the function at once, with no loop turn: got holds 1 immediately.
    auto callback = platform::RunLoop::bind(&owner, [&](int value) { got.push_back(value); });
    callback(1);
    auto later = platform::RunLoop::bind(&owner, [&](int value) { got.push_back(10 * value); });
    // cancelAll invalidates every binding made before it, including later, which had not yet been
    // called.
    t.loop.cancelAll(&owner); // the owner goes: both bindings were made before
    callback(2);
    later(3);
    // A binding made after the cancel works, so fresh(4) adds 400.
    auto fresh = platform::RunLoop::bind(&owner, [&](int value) { got.push_back(100 * value); });
    fresh(4); // a new object at the same address binds anew
    EXPECT_EQ(got, (std::vector<int> { 1, 400 }));
}

TEST(QtRunLoop, FiresDelayedCallsAndCancelsByOwner)
{
    // The process-wide loop is the Qt one when no test loop is installed.
    auto& loop = platform::RunLoop::main();
    int owner = 0, other = 0;
    std::vector<int> fired;
    loop.callLater(&owner, 0.02, [&] { fired.push_back(2); });
    loop.callLater(&owner, 0.01, [&] { fired.push_back(1); });
    loop.callLater(&other, 0.01, [&] { fired.push_back(99); });
    // The 0.01 s call for other is removed before it can fire, so 99 never appears.
    loop.cancelAll(&other);
    bool posted = false;
    loop.post([&] { posted = true; });
    bool droppedRan = false;
    // A queued post for other, cancelled before events are processed, checks that post-time
    // cancellation also works on the Qt loop.
    loop.post(&other, [&] { droppedRan = true; });
    loop.cancelAll(&other);
    QElapsedTimer timer;
    timer.start();
    // Each pass processes events for up to 10 ms, for at most 5000 ms in total. The calls fire as
    // {1, 2} by due time, although they were scheduled in the other order.
    while (fired.size() < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(posted);
    EXPECT_FALSE(droppedRan) << "a late call of a cancelled owner";
}
