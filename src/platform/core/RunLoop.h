#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// The main thread's timers and delayed calls. Every scheduled call has an owner (any object's
// address); cancelAll(owner) drops every call of that owner at once, which is how a screen stops all
// its loops. Owners must cancel their calls when destroyed: derive from RunLoopOwner or hold a Timer.
// schedule/cancel/cancelAll are main-thread only; post() may be called from any thread and runs the
// call on the main thread in order.
//
// The one rule for late calls: a call that may arrive after its target is gone (a report from
// another thread, a completion, a reply) is posted with its target as owner, post(owner, fn), or
// wrapped with bind(owner, fn) when someone else calls it later. Either is dropped when
// cancelAll(owner) ran after the post or the bind, which every owner does when it is destroyed. An
// owner that also cancels its calls for other reasons (a scene pausing its loops) keeps a separate
// RunLoopOwner for the late calls only its destruction may drop.

namespace platform {

using TimerId = std::uint64_t;

class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Calls fn after delay seconds; with repeats, again every interval seconds. A repeating call that
    // falls behind fires once and then keeps to its grid (missed firings are skipped, not queued).
    virtual TimerId schedule(const void* owner, double delay, std::function<void()> fn, bool repeats = false,
        double interval = 0) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual bool isScheduled(TimerId id) const = 0;
    // Drops every timer, delayed call, posted call and bound callback of owner.
    void cancelAll(const void* owner);

    // Runs fn on the main thread as soon as it can. Thread-safe.
    virtual void post(std::function<void()> fn) = 0;
    // The same for a call owned by owner: dropped if cancelAll(owner) runs first. Thread-safe.
    void post(const void* owner, std::function<void()> fn);

    // Where a late callback stands: taken now, it tells later whether cancelAll(owner) ran since.
    struct Ticket {
        const void* owner = nullptr;
        std::uint64_t generation = 0;
    };
    static Ticket ticket(const void* owner);
    static bool isLive(const Ticket& ticket);
    // fn wrapped so that it does nothing once cancelAll(owner) ran after this bind. The wrapper is
    // called on the main thread.
    template<typename Fn> static auto bind(const void* owner, Fn fn)
    {
        return [t = ticket(owner), fn = std::move(fn)](auto&&... args) {
            if (isLive(t))
                fn(std::forward<decltype(args)>(args)...);
        };
    }

    TimerId callLater(const void* owner, double delay, std::function<void()> fn)
    {
        return schedule(owner, delay, std::move(fn), false, 0);
    }

    // The process-wide loop. Until one is installed (the app and the tests do), a QtRunLoop is used.
    static RunLoop& main();
    static void setMain(RunLoop* loop);

protected:
    // The loop's own part of cancelAll: its timers and delayed calls of owner.
    virtual void cancelTimers(const void* owner) = 0;
};

// Cancels every delayed call it owns when destroyed.
class RunLoopOwner {
public:
    RunLoopOwner() = default;
    RunLoopOwner(const RunLoopOwner&) = delete;
    RunLoopOwner& operator=(const RunLoopOwner&) = delete;
    virtual ~RunLoopOwner() { RunLoop::main().cancelAll(this); }

    TimerId callLater(double delay, std::function<void()> fn) { return RunLoop::main().callLater(this, delay, std::move(fn)); }
    void cancelDelayedCalls() { RunLoop::main().cancelAll(this); }
    // A late call of this owner: runs on the main thread unless the owner cancels or goes first.
    // Thread-safe.
    void postOwned(std::function<void()> fn) { RunLoop::main().post(this, std::move(fn)); }
    // A callback someone else calls later on the main thread: does nothing once this owner
    // cancelled or went.
    template<typename Fn> auto bindOwned(Fn fn) { return RunLoop::bind(this, std::move(fn)); }
};

// One timer, one-shot or repeating; stopping or destroying it cancels the call.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { stop(); }

    void start(double interval, bool repeats, std::function<void()> fn)
    {
        stop();
        m_id = RunLoop::main().schedule(this, interval, std::move(fn), repeats, interval);
    }
    void stop()
    {
        if (m_id) {
            RunLoop::main().cancel(m_id);
            m_id = 0;
        }
    }
    bool isRunning() const { return m_id && RunLoop::main().isScheduled(m_id); }

private:
    TimerId m_id = 0;
};

}
