/*
 * Punch counter whose clock starts at construction, so a first punch within 1.5 s of creation
 * counts as quick.
 */
#include "animation/GrumoPunchAnimation.h"

#include "platform/core/Clock.h"

namespace zolto {

GrumoPunchAnimation::GrumoPunchAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
    , m_lastPunchTime(platform::Clock::shared().now())
{
}

std::shared_ptr<GrumoPunchAnimation> GrumoPunchAnimation::animationWithFolder(const QString& folder,
    const SoundList& sounds)
{
    return std::make_shared<GrumoPunchAnimation>(folder, sounds);
}

int GrumoPunchAnimation::nextPunchCount()
{
    const double now = platform::Clock::shared().now();
    const int count = m_punchCount + 1;
    // Example: count 3 and a punch 2 s later gives 4 % 4 = 0; the same punch within 1.5 s gives 4.
    m_punchCount = now - m_lastPunchTime < kQuickPunchInterval ? count : count % 4;
    m_lastPunchTime = now;
    return m_punchCount;
}

}
