#include "platform/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
std::atomic<bool> g_enabled { true };
}

void Log::print(const char* format, ...)
{
    if (!g_enabled.load(std::memory_order_relaxed))
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void Log::setEnabled(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool Log::isEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

}
