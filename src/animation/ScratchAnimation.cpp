/*
 * Restarted while a run is past frame kScratchFrame and not yet at its end, the animation jumps
 * back to that frame instead of the start frame; reaching that frame plays a sound.
 */
#include "animation/ScratchAnimation.h"

namespace zolto {

ScratchAnimation::ScratchAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
}

std::shared_ptr<ScratchAnimation> ScratchAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<ScratchAnimation>(folder, sounds);
}

void ScratchAnimation::play(platform::ImageView* view)
{
    // Read before the base play() resets the frame, so it sees where the last run stopped.
    m_isRepeatedAnimation = currentFrame() > kScratchFrame && currentFrame() < frameCount();
    SoundAnimation::play(view);
}

QString ScratchAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        setCurrentFrame(kScratchFrame);
        m_isRepeatedAnimation = false;
    }
    if (currentFrame() == kScratchFrame)
        playSound();
    return baseFramePath();
}

}
