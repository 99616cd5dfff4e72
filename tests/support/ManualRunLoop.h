#pragma once

#include "platform/core/RunLoop.h"
#include "support/ManualClock.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

// A run loop for tests: nothing fires until the test advances time. Calls fire in due-time order
// (ties in scheduling order), with the clock set to each call's due time while it runs. Posted calls
// (from any thread) run at the next advance() or runPosted().

namespace zolto::test {

class ManualRunLoop final : public platform::RunLoop {
public:
    explicit ManualRunLoop(ManualClock& clock);

    platform::TimerId schedule(const void* owner, double delay, std::function<void()> fn, bool repeats,
        double interval) override;
    void cancel(platform::TimerId id) override;
    bool isScheduled(platform::TimerId id) const override;
    using platform::RunLoop::post;
    void post(std::function<void()> fn) override;

    // Moves the clock forward by dt, firing everything due on the way.
    void advance(double dt);
    // Advances in steps of step seconds (the clock also moves between calls, as real time does).
    void advanceInSteps(double dt, double step);
    // Runs what other threads posted. Returns how many calls ran.
    int runPosted();
    // Runs posted calls until the predicate holds or maxWallSeconds of real time pass; for work that
    // finishes on another thread.
    bool runPostedUntil(const std::function<bool()>& predicate, double maxWallSeconds = 10.0);

    std::size_t pendingCount() const { return m_entries.size(); }
    std::size_t pendingCount(const void* owner) const;

protected:
    void cancelTimers(const void* owner) override;

private:
    struct Entry {
        const void* owner;
        double due;
        std::uint64_t order;
        bool repeats;
        double interval;
        std::shared_ptr<std::function<void()>> fn;
    };
    bool fireNextDue(double limit);

    ManualClock& m_clock;
    std::map<platform::TimerId, Entry> m_entries;
    platform::TimerId m_nextId = 1;
    std::uint64_t m_order = 0;
    std::mutex m_postedMutex; // guards m_posted
    std::deque<std::function<void()>> m_posted;
};

// Installs a manual clock and run loop as the process-wide ones for the life of the object.
class ManualTime {
public:
    ManualTime();
    ~ManualTime();
    ManualClock clock;
    ManualRunLoop loop { clock };
};

}
