/*
 * Long fart animation: each start draws a sound and a number of extra passes. The sound plays at
 * frame 13, and frames 16 through 20 repeat until the passes are used up.
 */
#include "animation/FartingAnimation.h"

#include "platform/core/Random.h"

namespace zolto {

FartingAnimation::FartingAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
}

std::shared_ptr<FartingAnimation> FartingAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<FartingAnimation>(folder, sounds);
}

void FartingAnimation::play(platform::ImageView* view)
{
    if (!soundFilenames().empty()) {
        m_fartSoundIndex = int(platform::Random::next() % std::uint32_t(soundFilenames().size()));
        // Random::next() % 4 gives 0 to 3 extra passes; the long sound always gets 5.
        m_fartCounter = m_fartSoundIndex == kLongSoundIndex ? kLongSoundRepeats
                                                            : int(platform::Random::next() % kRandomRepeats);
    }
    SoundAnimation::play(view);
}

QString FartingAnimation::nextFramePath()
{
    // Past frame 20 with no passes left, the frame is not reset, so playback runs on past the loop
    // to the end.
    if (currentFrame() > kLoopEndFrame) {
        if (m_fartCounter <= 0)
            return baseFramePath();
        m_fartCounter -= 1;
        setCurrentFrame(kLoopStartFrame);
    }
    // The drawn entry plays through its resolved path: a bare sound name is no file to open.
    if (currentFrame() == kSoundFrame && m_fartSoundIndex < int(soundIDs().size()))
        audioQueuePlayFile(soundIDs()[std::size_t(m_fartSoundIndex)]);
    return baseFramePath();
}

}
