#include "scene/ReachabilityObserver.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace zolto {

ReachabilityObserver::ReachabilityObserver()
{
    platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::Reachability::kReachabilityChangedNotification,
        [this](const platform::Notification& n) { reachabilityChanged(n.object); });
    m_internetReach = platform::Reachability::reachabilityForInternetConnection();
    m_internetReach->startNotifier();
    // The first look waits until the launch work is done, like the monitor's own start: its answer
    // is not kept, and asking loads the system's network backend.
    platform::RunLoop::main().callLater(this, platform::Reachability::kBackendStartDelay,
        [this] { updateInterfaceWithReachability(m_internetReach.get()); });
}

ReachabilityObserver::~ReachabilityObserver()
{
    platform::RunLoop::main().cancelAll(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ReachabilityObserver::hasInternetReachability() const
{
    return m_internetReach->currentReachabilityStatus() != platform::Reachability::NetworkStatus::NotReachable;
}

void ReachabilityObserver::reachabilityChanged(const void* object)
{
    // Other monitors may post the same name; only ours is of interest.
    if (object == m_internetReach.get())
        updateInterfaceWithReachability(m_internetReach.get());
}

void ReachabilityObserver::updateInterfaceWithReachability(platform::Reachability* reachability)
{
    if (reachability != m_internetReach.get())
        return;
    ++m_updateCount;
    // Nothing is shown: whoever needs the status reads it fresh.
    (void)hasInternetReachability();
}

}
