#pragma once

#include <functional>

// The counted network activity indicator of the promotion library's HTTP client: every transfer
// switches it on, every completion off.
// The status-bar indicator itself is a visibility callback (none by default). on/off may be called
// from any thread; the counter changes under the class lock, and the callback runs right after,
// outside the lock, on the calling thread.

namespace zolto {

class VXNetworkActivityIndicator {
public:
    VXNetworkActivityIndicator() = delete;

    // Counter 0, indicator hidden.
    static void init();
    static void on();
    // Never goes below 0.
    static void off();

    static int count();
    static bool isVisible();
    // Called with the new visibility on every change of the counter (tests, a status widget).
    static void setVisibilityHandler(std::function<void(bool)> handler);
};

}
