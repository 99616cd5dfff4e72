#pragma once

// The app's one time source: seconds since the reference date (2001-01-01 00:00 UTC) as a double.
// Animations, the player and the recording timeline all read the shared clock, so tests swap in a
// manual clock and drive time by hand. Thread-safe: now() may be called from any thread.

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;

    // The process-wide clock. setShared(nullptr) restores the system clock; tests install theirs.
    static Clock& shared();
    static void setShared(Clock* clock);

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double kReferenceDateOffset = 978307200.0;
};

// Wall time at start-up, advanced by a steady clock so that it never jumps backwards.
class SystemClock final : public Clock {
public:
    SystemClock();
    double now() const override;

private:
    double m_startReference;
    long long m_startSteadyNs;
};

}
