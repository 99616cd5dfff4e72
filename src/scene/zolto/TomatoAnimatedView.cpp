/*
 * A tomato sprite that plays its flight folder with no sounds of its own. Before it starts, a
 * hitting tomato is told to stop at its hit frame, and a missing one asks to be called back at the
 * splash frame, where it plays a random splat. When the flight finishes it removes itself, and
 * only then tells a hitting tomato's delegate.
 */
#include "scene/zolto/TomatoAnimatedView.h"

#include "animation/CoordinatedAnimation.h"
#include "platform/core/Random.h"

namespace zolto {

TomatoAnimatedView::TomatoAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent)
    : VessaAnimatedView(layerIndex, parent)
{
    setDelegate(delegate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    adoptAnimation(CoordinatedAnimation::animationWithFolder(animName, SoundList {}));
}

TomatoAnimatedView::~TomatoAnimatedView() = default;

void TomatoAnimatedView::play()
{
    if (m_currentAnimation) {
        if (m_isTomatoHit)
            m_currentAnimation->setStopAtFrame(kHitStopFrame);
        else
            m_currentAnimation->setAnimationWillPlayFrameNumber(kSplashFrame);
    }
    startSprite();
}

// Pauses the animation it replaces so that one stops stepping, then starts the new one through the
// base play, without this class's hit and splash setup.
void TomatoAnimatedView::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_currentAnimation = animation;
    VessaAnimatedView::play();
}

void TomatoAnimatedView::animationWillPlayFrame(SoundAnimation* animation)
{
    (void)animation;
    if (!m_isTomatoHit)
        playSplashSound();
}

void TomatoAnimatedView::playSplashSound()
{
    // The modulo picks 0 to 3, so each of the four sounds can come up.
    const QString& name = kSplashSounds[int(platform::Random::next() % std::uint32_t(kSplashSounds.size()))];
    QString path = SoundAnimation::getSoundPath(name);
    if (!path.isNull())
        animationPlaySound(path);
}

void TomatoAnimatedView::animationDidFinish(SoundAnimation* animation)
{
    (void)animation;
    // Out of the flying ones first: a tomato still flying would keep the parrot from reacting.
    removeFromView();
    if (m_isTomatoHit && delegate())
        delegate()->tomatoWillHit();
}

}
