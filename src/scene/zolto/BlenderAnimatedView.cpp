/*
 * Builds the blender sprite from its picture folder, with its one sound starting at the first
 * frame and the last picture held, and lets the sprite hand its frames over to a new animation by
 * first pausing the one it held.
 */
#include "scene/zolto/BlenderAnimatedView.h"

#include "animation/CoordinatedAnimation.h"
#include "voice/AQPlayerFile.h"

namespace zolto {

BlenderAnimatedView::BlenderAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent)
    : VessaAnimatedView(layerIndex, parent)
{
    setDelegate(delegate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto animation = CoordinatedAnimation::animationWithFolder(animName, SoundList { kSoundName });
    animation->setSoundFrameStart(0);
    // Appends kHeldFrames repeats of the final picture, so it stays on screen 10 frames longer
    // before the finish hook removes the sprite.
    animation->extendAnimationAtEndWithLastFrames(1, kHeldFrames);
    adoptAnimation(animation);
}

void BlenderAnimatedView::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // The animation being replaced is paused first, so it stops stepping before the new one takes
    // over the sprite.
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_currentAnimation = animation;
    VessaAnimatedView::play();
}

// Without an audio file there is nothing to turn down, and the call does nothing.
void BlenderAnimatedView::reduceLoudness(bool reduce)
{
    if (m_audioFile)
        m_audioFile->setReduceLoudness(reduce);
}

}
