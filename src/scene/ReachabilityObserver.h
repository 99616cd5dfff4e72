#pragma once

#include "platform/net/Reachability.h"

#include <memory>

// Answers one question for the share menu: is the internet reachable now? It owns the monitor of the
// general internet connection and watches its change notification; the status is always read fresh
// when asked, never cached. Main thread only.

namespace zolto {

class ReachabilityObserver {
public:
    ReachabilityObserver();
    ~ReachabilityObserver();
    ReachabilityObserver(const ReachabilityObserver&) = delete;
    ReachabilityObserver& operator=(const ReachabilityObserver&) = delete;

    bool hasInternetReachability() const;

    platform::Reachability* internetReach() const { return m_internetReach.get(); }
    // How many times the status was looked at: once just after creation, then once per change of our monitor (diagnostics and tests).
    int updateCount() const { return m_updateCount; }

private:
    void reachabilityChanged(const void* object);
    void updateInterfaceWithReachability(platform::Reachability* reachability);

    std::unique_ptr<platform::Reachability> m_internetReach;
    int m_updateCount = 0;
};

}
