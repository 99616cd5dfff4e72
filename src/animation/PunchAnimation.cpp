/*
 * Counts hits by their spacing in play(), then drives the frames itself. From three hits on, the
 * fall path walks forward with its sounds; otherwise the light-hit path walks out to frame 7 and
 * back.
 */
#include "animation/PunchAnimation.h"

#include "platform/core/Clock.h"

#include <algorithm>

namespace zolto {

namespace {
double now()
{
    return platform::Clock::shared().now();
}
}

PunchAnimation::PunchAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
}

std::shared_ptr<PunchAnimation> PunchAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<PunchAnimation>(folder, sounds);
}

void PunchAnimation::play(platform::ImageView* view)
{
    m_reverseAnimation = false;
    const double t = now();
    // A quick hit adds one with no cap. After a pause the count goes on modulo 4, so 3 becomes 0
    // while 2 becomes 3, which still falls.
    if (t - m_lastPunchTime < kQuickPunchInterval)
        m_punchCount += 1;
    else
        m_punchCount = (m_punchCount + 1) % 4;
    m_lastPunchTime = t;
    m_didFall = false;
    SoundAnimation::play(view);
}

void PunchAnimation::playNamedSound(const QString& name)
{
    // A sound missing from the bundle plays nothing.
    const QString path = getSoundPath(name);
    if (!path.isNull())
        audioQueuePlayFile(path);
}

QString PunchAnimation::nextFramePath()
{
    return m_punchCount >= kFallPunchCount ? fallFramePath() : lightHitFramePath();
}

// The frame loop adds one to the frame number after this hook; both hooks step it back by one so
// that the number they leave is the frame just shown.
QString PunchAnimation::fallFramePath()
{
    const int frame = currentFrame() + 1;
    setCurrentFrame(frame);
    const QString path = baseFramePath();
    // m_didFall is set only when frame 15 is shown, so a fall cut off earlier still reports false.
    if (frame == kFallSoundFrame) {
        playNamedSound(kFallSound);
        m_didFall = true;
    } else if (frame == kStarsSoundFrame) {
        playNamedSound(kStarsSound);
    }
    setCurrentFrame(frame - 1);
    return path;
}

QString PunchAnimation::lightHitFramePath()
{
    // On the way back, frame 0 is the last one shown; the next step computes -1 and returns a null
    // path.
    const int frame = m_reverseAnimation ? currentFrame() - 1 : currentFrame() + 1;
    if (frame < 0)
        return QString();
    // The turn is taken as frame 7 is shown, so the light hit shows 1..7 going out and 6..0 coming
    // back.
    if (frame == kLightHitTurnFrame)
        m_reverseAnimation = true;
    setCurrentFrame(frame);
    const QString path = baseFramePath();
    setCurrentFrame(frame - 1);
    return path;
}

void PunchAnimation::playSound()
{
    // The hit sound is held while the frames run backwards.
    if (!m_reverseAnimation)
        SoundAnimation::playSound();
}

void PunchAnimation::addToPunchCount(int n)
{
    // With count 98, adding 5 clamps to 100; n of 0 or less with count 4 leaves 1. Only a positive
    // n refreshes the hit time, so the next hit counts as quick.
    m_punchCount = std::clamp(m_punchCount + n, 0, kMaxPunchCount);
    if (n >= 1)
        m_lastPunchTime = now();
    else if (m_punchCount > 1)
        m_punchCount = 1;
}

}
