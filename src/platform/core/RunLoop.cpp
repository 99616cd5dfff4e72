#include "platform/core/RunLoop.h"
#include "platform/core/QtRunLoop.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform {

namespace {
std::atomic<RunLoop*> g_main { nullptr };

// Process-wide, so a ticket stays meaningful when a test swaps the main loop. One small entry per
// address that ever took a ticket; an address may be reused, so its generation only moves on.
std::mutex g_ticketsMutex; // guards g_generations
std::map<const void*, std::uint64_t>& generations()
{
    static auto* map = new std::map<const void*, std::uint64_t>; // outlives static owners at exit
    return *map;
}
}

RunLoop& RunLoop::main()
{
    RunLoop* loop = g_main.load(std::memory_order_acquire);
    if (loop)
        return *loop;
    // Never destroyed: objects with static lifetime may still cancel their calls while the process
    // exits, after a function-local static loop would be gone.
    static QtRunLoop* fallback = new QtRunLoop;
    return *fallback;
}

void RunLoop::setMain(RunLoop* loop)
{
    g_main.store(loop, std::memory_order_release);
}

void RunLoop::cancelAll(const void* owner)
{
    {
        std::lock_guard lock(g_ticketsMutex);
        auto it = generations().find(owner);
        if (it != generations().end())
            ++it->second;
    }
    cancelTimers(owner);
}

RunLoop::Ticket RunLoop::ticket(const void* owner)
{
    std::lock_guard lock(g_ticketsMutex);
    return { owner, generations()[owner] };
}

bool RunLoop::isLive(const Ticket& ticket)
{
    std::lock_guard lock(g_ticketsMutex);
    auto it = generations().find(ticket.owner);
    return it != generations().end() && it->second == ticket.generation;
}

void RunLoop::post(const void* owner, std::function<void()> fn)
{
    post([t = ticket(owner), fn = std::move(fn)] {
        if (isLive(t))
            fn();
    });
}

}
