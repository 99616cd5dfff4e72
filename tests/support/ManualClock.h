#pragma once

#include "platform/core/Clock.h"

#include <atomic>

// A clock that moves only when the test says so. Starts at 0.

namespace zolto::test {

class ManualClock final : public platform::Clock {
public:
    double now() const override { return m_now.load(); }
    void set(double t) { m_now.store(t); }
    void advance(double dt) { m_now.store(m_now.load() + dt); }

private:
    std::atomic<double> m_now { 0.0 };
};

}
