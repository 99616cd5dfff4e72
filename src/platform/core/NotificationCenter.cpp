/*
 * Keeps a mutex-guarded list of observer entries, each with an id, owner, name, optional sender
 * filter and shared handler. The removeObserver overloads erase entries by id, by owner, or by
 * owner and name. post collects the matching handlers under the lock, then calls them outside it,
 * checking each id again before its call.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner, const QString& name, Handler handler, const void* object)
{
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    ObserverId id = m_nextId++;
    m_entries.push_back({ id, owner, name, object, std::make_shared<Handler>(std::move(handler)) });
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

bool NotificationCenter::isRegistered(ObserverId id) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.id == id; });
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries) {
            // An entry with no object matches every sender; an entry with an object matches only
            // that sender.
            if (e.name == name && (!e.object || e.object == object))
                targets.emplace_back(e.id, e.handler);
        }
    }
    Notification notification { name, object, userInfo };
    // Handlers run without the lock held so they may post or (un)register freely.
    for (auto& [id, handler] : targets) {
        // Checked again under the lock, so an observer removed by an earlier handler in this same
        // post is skipped.
        if (isRegistered(id))
            (*handler)(notification);
    }
}

}
