/*
 * Keeps the number of open transfers and a visibility flag behind one mutex, and reports each
 * change to an optional handler.
 */
#include "promo/util/NetworkActivityIndicator.h"

#include <mutex>

namespace zolto {

namespace {
std::mutex g_lock; // guards everything below
int g_count = 0;
bool g_visible = false;
std::function<void(bool)> g_handler;

// The handler runs while g_lock is still held, so it must not call any of these functions.
void showLocked(bool visible)
{
    g_visible = visible;
    if (g_handler)
        g_handler(visible);
}
}

void NetworkActivityIndicator::init()
{
    std::lock_guard lock(g_lock);
    g_count = 0;
    showLocked(false);
}

void NetworkActivityIndicator::on()
{
    std::lock_guard lock(g_lock);
    ++g_count;
    // on reports visible on every call, even when the indicator is already shown.
    showLocked(true);
}

void NetworkActivityIndicator::off()
{
    std::lock_guard lock(g_lock);
    if (g_count > 0)
        --g_count;
    showLocked(g_count > 0);
}

int NetworkActivityIndicator::count()
{
    std::lock_guard lock(g_lock);
    return g_count;
}

bool NetworkActivityIndicator::isVisible()
{
    std::lock_guard lock(g_lock);
    return g_visible;
}

void NetworkActivityIndicator::setVisibilityHandler(std::function<void(bool)> handler)
{
    std::lock_guard lock(g_lock);
    g_handler = std::move(handler);
}

}
