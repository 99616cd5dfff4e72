/*
 * Cymbal-like animation: each start draws a random sound, which plays at frame 3. For the long
 * sound, frames 4 and 5 loop extra times by jumping from 6 back to 4.
 */
#include "animation/FartAnimation.h"

#include "platform/core/Random.h"

namespace zolto {

FartAnimation::FartAnimation(const QString& folder, const SoundList& sounds)
    : CymbalAnimation(folder, sounds)
{
}

std::shared_ptr<FartAnimation> FartAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<FartAnimation>(folder, sounds);
}

void FartAnimation::play(platform::ImageView* view)
{
    if (!soundIDs().empty()) {
        m_fartSoundIndex = int(platform::Random::next() % std::uint32_t(soundIDs().size()));
        // Example: drawing index 2 sets the counter to 5, so frames 4 and 5 play six times in all;
        // any other index leaves it at 0.
        m_fartCounter = m_fartSoundIndex == kLongSoundIndex ? kLongSoundRepeats : 0;
    }
    CymbalAnimation::play(view);
}

QString FartAnimation::nextFramePath()
{
    if (currentFrame() == kLoopJumpFrame && m_fartCounter > 0) {
        m_fartCounter -= 1;
        setCurrentFrame(kLoopStartFrame);
    }
    // Without sounds there is nothing to draw from.
    if (currentFrame() == kSoundFrame && m_fartSoundIndex < int(soundIDs().size()))
        audioQueuePlayFile(soundIDs()[std::size_t(m_fartSoundIndex)]);
    return baseFramePath();
}

}
