/*
 * Cymbal hit: a restart in mid-run detours through frame 9 and back to the hit frame, which sounds
 * each time it comes up.
 */
#include "animation/CymbalAnimation.h"

namespace zolto {

CymbalAnimation::CymbalAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
}

std::shared_ptr<CymbalAnimation> CymbalAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<CymbalAnimation>(folder, sounds);
}

void CymbalAnimation::play(platform::ImageView* view)
{
    // A start while the frames run is a second hit.
    m_isRepeatedAnimation = currentFrame() > 0 && currentFrame() < frameCount();
    SoundAnimation::play(view);
}

QString CymbalAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        // Example: after a repeat, each call forces frame 9 until the step forward reaches 10.
        // That frame becomes 2, the flag clears and the hit sound plays on this same call.
        if (currentFrame() == kReturnFrame) {
            setCurrentFrame(kHitFrame);
            m_isRepeatedAnimation = false;
        } else {
            setCurrentFrame(kRestartFrame);
        }
    }
    if (currentFrame() == kHitFrame)
        playSound();
    return baseFramePath();
}

}
