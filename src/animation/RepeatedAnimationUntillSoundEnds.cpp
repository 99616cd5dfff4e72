/*
 * Loops a section while a sound plays, asking the delegate each frame. The first sound comes from
 * the own set at soundFrameStart. Once the delegate stops reporting playback, the animation ends
 * with a null path or, when asked to continue, plays on and tries the end sound.
 */
#include "animation/RepeatedAnimationUntillSoundEnds.h"

#include "platform/core/Random.h"

namespace zolto {

RepeatedAnimationUntillSoundEnds::RepeatedAnimationUntillSoundEnds(const QString& folder, const SoundList& sounds,
    const SoundList& endSounds)
    : SoundAnimation(folder, sounds)
    , m_afterRepeatSounds(getSoundPathsFromNames(endSounds))
{
}

std::shared_ptr<RepeatedAnimationUntillSoundEnds> RepeatedAnimationUntillSoundEnds::animationWithFolder(
    const QString& folder, const SoundList& sounds, const SoundList& endSounds)
{
    return std::make_shared<RepeatedAnimationUntillSoundEnds>(folder, sounds, endSounds);
}

std::shared_ptr<RepeatedAnimationUntillSoundEnds> RepeatedAnimationUntillSoundEnds::animationWithFolder(
    const QString& folder, const SoundList& sounds)
{
    return animationWithFolder(folder, sounds, SoundList {});
}

void RepeatedAnimationUntillSoundEnds::play(platform::ImageView* view)
{
    // Started again mid-run, past the repeat start and before the end, it resumes at
    // repeatStartFrame on the next frame hook.
    m_isRepeatedAnimation = currentFrame() > m_repeatStartFrame && currentFrame() < frameCount();
    m_didStartPlayingAudio = false;
    // The repeat count stays 0 while looping and is set to 1 once the sound is over.
    setRepeatCount(0);
    SoundAnimation::play(view);
}

QString RepeatedAnimationUntillSoundEnds::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        setCurrentFrame(m_repeatStartFrame);
        m_isRepeatedAnimation = false;
    }
    auto* output = dynamic_cast<Delegate*>(delegate());
    // No delegate, or one without this interface, reads as not playing.
    const bool playing = output && output->animationIsAudioPlaying();
    if (playing)
        m_didStartPlayingAudio = true;
    // The frame clock has already started the sound when this frame is its sound frame.
    if (!m_didStartPlayingAudio && currentFrame() == soundFrameStart() && !soundStartedByFrameClock(currentFrame()))
        playSound();
    // Loops while playing or before any sound was heard: with loop 5..12, frame 12 jumps back to
    // 5.
    if (playing || !m_didStartPlayingAudio) {
        if (currentFrame() == m_loopEndFrame)
            setCurrentFrame(m_loopStartFrame);
        return baseFramePath();
    }
    // The sound is over.
    if (output)
        output->animationIsAudioFinishingStage();
    setRepeatCount(1);
    // Continuing starts the end set only when the current frame is loopEndFrame; on other frames
    // playSound plays nothing.
    if (m_continueAnimationWhenSoundEnds) {
        playSound();
        return baseFramePath();
    }
    return QString();
}

void RepeatedAnimationUntillSoundEnds::playRandomEntry(const SoundList& sounds)
{
    // An empty set plays nothing, which also avoids a modulo by zero.
    if (!sounds.empty())
        audioQueuePlayFile(sounds[platform::Random::next() % std::uint32_t(sounds.size())]);
}

void RepeatedAnimationUntillSoundEnds::playSound()
{
    if (currentFrame() == soundFrameStart())
        playRandomEntry(soundIDs());
    else if (currentFrame() == m_loopEndFrame)
        playRandomEntry(m_afterRepeatSounds);
}

void RepeatedAnimationUntillSoundEnds::checkIfBetweenOtherAnimation(const SoundAnimation* animation)
{
    if (animation && animation != this)
        resetCurrentFrame();
}

}
