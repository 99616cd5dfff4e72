#pragma once

#include <cstdint>
#include <functional>

// The main thread's timers and delayed calls. Every scheduled call has an owner (any object's
// address); cancelAll(owner) drops every call of that owner at once, which is how a screen stops all
// its loops. Owners must cancel their calls when destroyed: derive from RunLoopOwner or hold a Timer.
// schedule/cancel are main-thread only; post() may be called from any thread and runs the call on
// the main thread in order.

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
    virtual void cancelAll(const void* owner) = 0;
    virtual bool isScheduled(TimerId id) const = 0;

    // Runs fn on the main thread as soon as it can. Thread-safe.
    virtual void post(std::function<void()> fn) = 0;

    TimerId callLater(const void* owner, double delay, std::function<void()> fn)
    {
        return schedule(owner, delay, std::move(fn), false, 0);
    }

    // The process-wide loop. Until one is installed (the app and the tests do), a QtRunLoop is used.
    static RunLoop& main();
    static void setMain(RunLoop* loop);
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
