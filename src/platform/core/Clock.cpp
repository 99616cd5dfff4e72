/*
 * Serves the time from a clock that can be installed globally, falling back to a system clock
 * built on first use.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<Clock*> g_clock { nullptr };

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
}

Clock& Clock::shared()
{
    // Only the pointer is kept, so an installed clock must outlive every call made while it is
    // installed.
    Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void Clock::setShared(Clock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

SystemClock::SystemClock()
{
    using namespace std::chrono;
    // The wall time is converted once. now() adds steady elapsed time to it, so 10.5 s later it
    // returns this value plus 10.5.
    m_startReference = duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDateOffset;
    m_startSteadyNs = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::now() const
{
    using namespace std::chrono;
    long long ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return m_startReference + double(ns - m_startSteadyNs) / 1e9;
}

}
