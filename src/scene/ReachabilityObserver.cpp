#include "scene/ReachabilityObserver.h"

#include "platform/core/NotificationCenter.h"

namespace zolto {

ReachabilityObserver::ReachabilityObserver()
{
    platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::Reachability::kReachabilityChangedNotification,
        [this](const platform::Notification& n) { reachabilityChanged(n.object); });
    m_internetReach = platform::Reachability::reachabilityForInternetConnection();
    m_internetReach->startNotifier();
    updateInterfaceWithReachability(m_internetReach.get());
}

ReachabilityObserver::~ReachabilityObserver()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ReachabilityObserver::hasInternetReachability() const
{
    return m_internetReach->currentReachabilityStatus() != platform::Reachability::NotReachable;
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
