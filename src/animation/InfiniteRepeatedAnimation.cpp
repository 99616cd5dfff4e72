/*
 * Random-repeat animation whose section loops until stopLooping is set. skipLoop jumps to the
 * section's end frame, and play clears both flags so each run loops again.
 */
#include "animation/InfiniteRepeatedAnimation.h"

namespace zolto {

std::shared_ptr<InfiniteRepeatedAnimation> InfiniteRepeatedAnimation::animationWithFolder(const QString& folder,
    const SoundList& startSounds, const SoundList& repeatSounds, const SoundList& endSounds)
{
    return std::make_shared<InfiniteRepeatedAnimation>(folder, startSounds, repeatSounds, endSounds);
}

void InfiniteRepeatedAnimation::play(platform::ImageView* view)
{
    m_stopLooping = false;
    m_skipLoop = false;
    RandomRepeatedAnimation::play(view);
}

QString InfiniteRepeatedAnimation::nextFramePath()
{
    if (m_skipLoop) {
        // Landing on the end frame itself, not past it, means the wrap check below does not fire
        // on this call.
        setCurrentFrame(m_repeatEndFrame);
        m_skipLoop = false;
    }
    // The repeat count is not used up: only stopLooping leaves the section.
    if (currentFrame() > m_repeatEndFrame && !m_stopLooping)
        setCurrentFrame(m_repeatStartFrame);
    playSectionSounds();
    return baseFramePath();
}

}
