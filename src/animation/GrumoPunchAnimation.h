#pragma once

#include "animation/SoundAnimation.h"

// Counts punches for its owner: each punch adds one while they come less than 1.5 s apart; after a
// pause the count goes on modulo 4. The frames play like any animation. Main thread only.

namespace zolto {

class GrumoPunchAnimation : public SoundAnimation {
public:
    static constexpr double kQuickPunchInterval = 1.5;

    GrumoPunchAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<GrumoPunchAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    // Counts one more punch now and answers the new count.
    int nextPunchCount();
    int punchCount() const { return m_punchCount; }
    void setPunchCount(int count) { m_punchCount = count; }

private:
    int m_punchCount = 0;
    double m_lastPunchTime = 0;
};

}
