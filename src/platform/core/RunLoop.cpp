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
    static QtRunLoop fallback;
    return fallback;
}

void RunLoop::setMain(RunLoop* loop)
{
    g_main.store(loop, std::memory_order_release);
}

}
