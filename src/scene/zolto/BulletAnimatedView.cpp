/*
 * Builds the foot-effect sprite from its folder with the four foot sounds and the last picture
 * held kHeldFrames more frames. A new animation takes over only after the held one is paused.
 */
#include "scene/zolto/BulletAnimatedView.h"

#include "animation/CoordinatedAnimation.h"

namespace zolto {

BulletAnimatedView::BulletAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent)
    : VessaAnimatedView(layerIndex, parent)
{
    setDelegate(delegate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    SoundList sounds;
    // Copies kSoundNames in order into the animation's sound list.
    for (const QString& name : kSoundNames)
        sounds.push_back(name);
    auto animation = CoordinatedAnimation::animationWithFolder(animName, sounds);
    animation->extendAnimationAtEndWithLastFrames(1, kHeldFrames);
    adoptAnimation(animation);
}

void BulletAnimatedView::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // Pausing the replaced animation first stops it from stepping further.
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_currentAnimation = animation;
    VessaAnimatedView::play();
}

}
