/*
 * play() decides whether a start resumes at the repeat start. The frame hook then makes that jump,
 * a one-time repeatAgain jump, or a jump after the end frame, and plays the sound assigned to the
 * frame.
 */
#include "animation/RepeatedAnimation.h"

namespace zolto {

RepeatedAnimation::RepeatedAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
    // Its own sound plays at repeatSoundStartFrame, not through the frame clock.
    setSoundFrameStart(-1);
}

std::shared_ptr<RepeatedAnimation> RepeatedAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<RepeatedAnimation>(folder, sounds);
}

void RepeatedAnimation::play(platform::ImageView* view)
{
    m_repeatAgain = false;
    m_repeatAgainAfterEndFrame = false;
    const int frame = currentFrame();
    // With repeat start 4, frame 4 counts as past only in repeatStartFrameMode, while frame 5
    // always does; a frame at or beyond frameCount starts afresh.
    const bool pastStart = m_repeatStartFrameMode ? frame >= m_repeatStartFrame : frame > m_repeatStartFrame;
    m_isRepeatedAnimation = frame < frameCount() && pastStart;
    SoundAnimation::play(view);
}

void RepeatedAnimation::playPath(const QString& path)
{
    if (!path.isEmpty())
        audioQueuePlayFile(path);
}

QString RepeatedAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation || m_repeatAgain) {
        setCurrentFrame(m_repeatStartFrame);
        m_isRepeatedAnimation = false;
        m_repeatAgain = false;
    }
    // This flag is cleared after one jump, so it repeats the section only once per request.
    if (m_repeatAgainAfterEndFrame && currentFrame() > m_repeatEndFrame) {
        setCurrentFrame(m_repeatStartFrame);
        m_repeatAgainAfterEndFrame = false;
    }
    const int frame = currentFrame();
    // Only one sound plays per frame: the own sound first, then the before sound, then the after
    // sound when their frames coincide.
    if (frame == m_repeatSoundStartFrame)
        playSound();
    else if (frame == m_beforeRepeatSoundStart)
        playPath(m_beforeRepeatSoundPath);
    else if (frame == m_afterRepeatSoundStart)
        playPath(m_afterRepeatSoundPath);
    return baseFramePath();
}

void RepeatedAnimation::checkIfBetweenOtherAnimation(const SoundAnimation* animation)
{
    // Any other non-null animation resets the frame; null or this same animation leaves it alone.
    if (animation && animation != this)
        resetCurrentFrame();
}

}
