#pragma once

#include <functional>
#include <memory>
#include <mutex>

// A counted network activity indicator: every transfer switches it on, every completion off, and it
// shows while the count is above 0. Each Tag gives an indicator with a count of its own.
// The status-bar indicator itself is a visibility callback (none by default). on/off may be called
// from any thread; the counter changes under the class lock, and the callback runs right after,
// outside the lock, on the calling thread, so it may call back into the class.

namespace zolto {

template<typename Tag>
class CountedActivityIndicator {
public:
    CountedActivityIndicator() = delete;

    // Counter 0, indicator hidden.
    static void init() { change([](int&) { return 0; }); }
    static void on() { change([](int& count) { return ++count; }); }
    // Never goes below 0.
    static void off() { change([](int& count) { return count > 0 ? --count : 0; }); }

    static int count()
    {
        std::lock_guard lock(state().lock);
        return state().count;
    }
    static bool isVisible()
    {
        std::lock_guard lock(state().lock);
        return state().visible;
    }
    // Called with the new visibility on every change of the counter (tests, a status widget).
    static void setVisibilityHandler(std::function<void(bool)> handler)
    {
        std::lock_guard lock(state().lock);
        state().handler = handler ? std::make_shared<std::function<void(bool)>>(std::move(handler)) : nullptr;
    }

private:
    struct State {
        std::mutex lock; // guards the fields below
        int count = 0;
        bool visible = false;
        std::shared_ptr<std::function<void(bool)>> handler;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    template<typename Step>
    static void change(Step step)
    {
        State& s = state();
        std::unique_lock lock(s.lock);
        s.count = step(s.count);
        s.visible = s.count > 0;
        bool visible = s.visible;
        auto handler = s.handler;
        lock.unlock();
        if (handler && *handler)
            (*handler)(visible);
    }
};

}
