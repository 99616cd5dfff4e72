/*
 * Keeps a process-wide count of running transfers and reports visibility to an optional handler.
 * All state changes under one mutex; each call copies the handler pointer inside the lock and
 * invokes it after unlocking. The handler is told on every call, even when visibility is
 * unchanged.
 */
#include "promo/util/VXNetworkActivityIndicator.h"

#include <memory>
#include <mutex>

namespace zolto {

namespace {
std::mutex g_lock; // guards everything below
int g_count = 0;
bool g_visible = false;
// Held by a shared pointer, so a call already running a handler keeps it alive even if
// setVisibilityHandler replaces it meanwhile.
std::shared_ptr<std::function<void(bool)>> g_handler;

// Records the visibility under the lock; the handler runs after it is released, so it may call
// back into the class.
std::shared_ptr<std::function<void(bool)>> showLocked(bool visible)
{
    g_visible = visible;
    return g_handler;
}

void notify(const std::shared_ptr<std::function<void(bool)>>& handler, bool visible)
{
    if (handler && *handler)
        (*handler)(visible);
}
}

void VXNetworkActivityIndicator::init()
{
    std::unique_lock lock(g_lock);
    g_count = 0;
    auto handler = showLocked(false);
    lock.unlock();
    notify(handler, false);
}

void VXNetworkActivityIndicator::on()
{
    std::unique_lock lock(g_lock);
    ++g_count;
    auto handler = showLocked(true);
    lock.unlock();
    notify(handler, true);
}

void VXNetworkActivityIndicator::off()
{
    std::unique_lock lock(g_lock);
    if (g_count > 0)
        --g_count;
    // Example: on, on, off, off gives counts 1, 2, 1, 0 and reports true, true, true, false; one
    // more off stays at 0 and reports false again.
    const bool visible = g_count > 0;
    auto handler = showLocked(visible);
    lock.unlock();
    notify(handler, visible);
}

int VXNetworkActivityIndicator::count()
{
    std::lock_guard lock(g_lock);
    return g_count;
}

bool VXNetworkActivityIndicator::isVisible()
{
    std::lock_guard lock(g_lock);
    return g_visible;
}

void VXNetworkActivityIndicator::setVisibilityHandler(std::function<void(bool)> handler)
{
    std::lock_guard lock(g_lock);
    g_handler = handler ? std::make_shared<std::function<void(bool)>>(std::move(handler)) : nullptr;
}

}
