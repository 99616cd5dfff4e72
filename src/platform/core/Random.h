#pragma once

#include <cstdint>

// The app's random numbers (32-bit, like random()); seedable so tests can replay a sequence.
// Thread-safe.

namespace platform {

class Random {
public:
    static std::uint32_t next();
    // A number in [0, bound); 0 when bound is 0.
    static std::uint32_t below(std::uint32_t bound);
    static void seed(std::uint32_t seed);
};

}
