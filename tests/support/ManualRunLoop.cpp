/*
 * Implements the test run loop. schedule() keeps timers in a map keyed by id, each with an
 * absolute due time and a sequence number. advance() repeatedly fires the earliest entry due by a
 * target time, setting the clock to that entry's due time, and drains posted calls between
 * firings. Posted calls sit in their own queue, the only member guarded by a mutex. ManualTime
 * installs a clock and loop as the process-wide ones and uninstalls them in reverse order.
 */
#include "support/ManualRunLoop.h"

#include <chrono>
#include <thread>

namespace zolto::test {

ManualRunLoop::ManualRunLoop(ManualClock& clock)
    : m_clock(clock)
{
}

platform::TimerId ManualRunLoop::schedule(const void* owner, double delay, std::function<void()> fn, bool repeats, double interval)
{
    // Ids start at 1 and only increase, so a stale id passed to cancel() or isScheduled() finds
    // nothing.
    platform::TimerId id = m_nextId++;
    // A negative delay is clamped to zero, which makes the timer due now. m_order breaks ties
    // between equal due times in scheduling order. The callback is held behind a shared_ptr so
    // fireNextDue() can keep it alive after erasing the entry.
    m_entries.emplace(id, Entry { owner, m_clock.now() + std::max(0.0, delay), m_order++, repeats, interval,
                              std::make_shared<std::function<void()>>(std::move(fn)) });
    return id;
}

// Erasing an unknown or already fired id does nothing.
void ManualRunLoop::cancel(platform::TimerId id) { m_entries.erase(id); }

void ManualRunLoop::cancelTimers(const void* owner)
{
    std::erase_if(m_entries, [&](const auto& kv) { return kv.second.owner == owner; });
}

bool ManualRunLoop::isScheduled(platform::TimerId id) const { return m_entries.count(id) != 0; }

std::size_t ManualRunLoop::pendingCount(const void* owner) const
{
    std::size_t n = 0;
    for (const auto& [id, e] : m_entries)
        n += e.owner == owner;
    return n;
}

void ManualRunLoop::post(std::function<void()> fn)
{
    std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(fn));
}

int ManualRunLoop::runPosted()
{
    int count = 0;
    // The lock is held only while one call is taken out, so a call may post more and those run in
    // the same pass. The loop ends only once the queue is seen empty.
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_postedMutex);
            if (m_posted.empty())
                break;
            fn = std::move(m_posted.front());
            m_posted.pop_front();
        }
        fn();
        ++count;
    }
    return count;
}

bool ManualRunLoop::runPostedUntil(const std::function<bool()>& predicate, double maxWallSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
    while (!predicate()) {
        // The deadline uses steady wall time, not the manual clock, because the awaited work runs
        // on real threads.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // It sleeps 1 ms only when nothing ran, so a busy queue drains without delay.
        if (runPosted() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ManualRunLoop::fireNextDue(double limit)
{
    auto best = m_entries.end();
    // The 1e-9 slack keeps a timer due exactly at the target from being missed through rounding,
    // e.g. 0.1 + 0.2 against 0.3.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.due > limit + 1e-9)
            continue;
        if (best == m_entries.end() || it->second.due < best->second.due
            || (it->second.due == best->second.due && it->second.order < best->second.order))
            best = it;
    }
    if (best == m_entries.end())
        return false;
    Entry& e = best->second;
    // The clock only moves forward; an overdue entry runs with the clock left where it is.
    if (e.due > m_clock.now())
        m_clock.set(e.due);
    // The shared_ptr is copied before the entry may be erased, so the callable survives even if it
    // cancels its own timer.
    auto fn = e.fn;
    if (e.repeats && e.interval > 0) {
        // A late repeating timer fires once, then keeps to its grid.
        double next = e.due + e.interval;
        // Example: due 1.0, interval 0.5, clock at 2.2 gives 1.5, then 2.0, then 2.5, so the entry
        // is next due at 2.5.
        while (next <= m_clock.now() + 1e-9)
            next += e.interval;
        e.due = next;
        // A fresh order number puts the rescheduled timer after others already waiting for the
        // same time.
        e.order = m_order++;
    } else {
        m_entries.erase(best);
    }
    (*fn)();
    return true;
}

void ManualRunLoop::advance(double dt)
{
    // The target is fixed before anything runs, so timers that callbacks schedule fire in this
    // call only if they are due by the original target.
    double target = m_clock.now() + dt;
    runPosted();
    while (fireNextDue(target))
        runPosted();
    // The clock still reaches the target after the last firing; advance(1.0) from 0 with a timer
    // at 0.4 ends at 1.0.
    if (m_clock.now() < target)
        m_clock.set(target);
    runPosted();
}

void ManualRunLoop::advanceInSteps(double dt, double step)
{
    double target = m_clock.now() + dt;
    // With dt 1.0 and step 0.3 this makes three steps to 0.9, then one advance of 0.1.
    while (m_clock.now() + step <= target + 1e-9)
        advance(step);
    if (m_clock.now() < target)
        advance(target - m_clock.now());
}

ManualTime::ManualTime()
{
    // The destructor clears both before the members are destroyed.
    platform::Clock::setShared(&clock);
    platform::RunLoop::setMain(&loop);
}

ManualTime::~ManualTime()
{
    platform::RunLoop::setMain(nullptr);
    platform::Clock::setShared(nullptr);
}

}
