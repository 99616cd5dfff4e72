/*
 * Supplies the parrot's animations to the base scene controller and answers its idle hooks.
 * loadCharacterAnimations creates the talk, listen, blink and nails animations, passes the shared
 * pointers to addAnimation and keeps raw pointers. Only blink and nails with frames enter the idle
 * list, which the random-animation, timer-reset and finish hooks consult.
 */
#include "scene/ChirraZoltoViewController.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Random.h"

#include <algorithm>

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
    auto nails = SoundAnimation::animationWithFolder(kNailsFolder, SoundList {});
    m_animZoltoNails = nails.get();
    addAnimation(nails);
    // Animations whose folders gave no frames are left out, so the idle list may hold two, one or
    // no entries.
    for (SoundAnimation* idle : { m_animBlink, m_animZoltoNails })
        if (!idle->images().isEmpty())
            m_idleAnimations.push_back(idle);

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
    if (m_idleAnimations.empty())
        return;
    SoundAnimation* next = m_idleAnimations.front();
    // With no current animation, or before the idle interval runs out, the first entry plays.
    // Otherwise the pick is random: with both entries, next() % 2 chooses blink for 0 and nails
    // for 1.
    if (currAnimation() && idleIntervalRanOut)
        next = m_idleAnimations[platform::Random::next() % m_idleAnimations.size()];
    playAnimation(next);
}

bool ChirraZoltoViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    // Blinking is the idle loop's filler and does not count as something happening.
    return animation != m_animBlink;
}

bool ChirraZoltoViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    // After an idle animation the parrot rests on its idle picture.
    return std::find(m_idleAnimations.begin(), m_idleAnimations.end(), animation) != m_idleAnimations.end();
}

void ChirraZoltoViewController::resumeCharacterAnimations()
{
    // Resuming restarts only the blink, and only when its animation has frames.
    if (m_animBlink && !m_animBlink->images().isEmpty())
        playAnimation(m_animBlink);
}

}
