#include "scene/ChirraZoltoViewController.h"

#include "animation/TalkAnimation.h"

namespace zolto {

ChirraZoltoViewController::ChirraZoltoViewController(const QString& nibName)
    : ChirrixViewController(nibName)
{
}

void ChirraZoltoViewController::loadCharacterAnimations()
{
    auto talk = std::make_shared<TalkAnimation>(0, kTalkFolder);
    talk->setRepeatCount(0);
    setTalkAnimation(talk.get());
    addAnimation(talk);

    auto listen = SoundAnimation::animationWithFolder(kListenFolder, SoundList {});
    listen->setRepeatCount(0);
    listen->setIsListeningAnimationMultiframe(true); // hold the last frame while the user speaks
    setListeningAnim(listen.get());
    addAnimation(listen);

    auto blink = SoundAnimation::animationWithFolder(kBlinkFolder, SoundList {});
    m_animBlink = blink.get();
    addAnimation(blink);

    // The parrot idles more often than the scene's default.
    m_randomAnimationDelayAddedTime = 5;
    m_randomAnimationDelayVariableTime = 6;
}

void ChirraZoltoViewController::initCharacterViewsFinished()
{
    setSoundMode(kParrotSoundMode);
}

void ChirraZoltoViewController::playCharacterRandomAnimation(bool idleIntervalRanOut)
{
    if (idleIntervalRanOut && m_animBlink && !m_animBlink->images().isEmpty())
        playAnimation(m_animBlink);
}

bool ChirraZoltoViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    return animation == m_animBlink;
}

bool ChirraZoltoViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    // After an idle animation the parrot rests on its idle picture.
    return animation == m_animBlink;
}

}
