#include "platform/core/RunLoop.h"
#include "platform/core/QtRunLoop.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<RunLoop*> g_main { nullptr };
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

}
