/*
 * Shares one Mersenne Twister engine behind a mutex; it is seeded from random_device on first use.
 * below takes the remainder of next().
 */
#include "platform/core/Random.h"

#include <mutex>
#include <random>

namespace platform {

namespace {
std::mutex g_mutex;
std::mt19937& engine()
{
    static std::mt19937 e { std::random_device {}() };
    return e;
}
}

std::uint32_t Random::next()
{
    std::lock_guard lock(g_mutex);
    return engine()();
}

std::uint32_t Random::below(std::uint32_t bound)
{
    return bound ? next() % bound : 0;
}

void Random::seed(std::uint32_t seed)
{
    std::lock_guard lock(g_mutex);
    engine().seed(seed);
}

}
