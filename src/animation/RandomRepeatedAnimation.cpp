/*
 * Plays a section a random number of times. play() draws the count, and the frame hook jumps back
 * to the section start after the end frame while repeats remain. The hook also starts the repeat
 * or end sound on its frame, and shouldPlayNextFrame keeps the animation going past its last frame
 * while repeats remain.
 */
#include "animation/RandomRepeatedAnimation.h"

#include "platform/core/Random.h"

#include <algorithm>

namespace zolto {

RandomRepeatedAnimation::RandomRepeatedAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
}

RandomRepeatedAnimation::RandomRepeatedAnimation(const QString& folder, const SoundList& startSounds,
    const SoundList& repeatSounds, const SoundList& endSounds)
    : SoundAnimation(folder, startSounds)
    , RepeatSoundSets(getSoundPathsFromNames(repeatSounds), getSoundPathsFromNames(endSounds))
{
    setSoundFrameStart(-1);
}

std::shared_ptr<RandomRepeatedAnimation> RandomRepeatedAnimation::animationWithFolder(const QString& folder,
    const SoundList& startSounds, const SoundList& repeatSounds, const SoundList& endSounds)
{
    return std::make_shared<RandomRepeatedAnimation>(folder, startSounds, repeatSounds, endSounds);
}

void RandomRepeatedAnimation::recalcRandomRepeats()
{
    // A range below 1 has no random part (the modulo needs at least 1).
    std::uint32_t range = std::uint32_t(std::max(m_variableRepeatCount, 1));
    // With min 3 and variable 2 this draws 2 or 3 jumps back, so the section plays 3 or 4 times in
    // all.
    m_randomRepeatCount = m_minRepeatCount + int(platform::Random::next() % range) - 1;
}

void RandomRepeatedAnimation::play(platform::ImageView* view)
{
    recalcRandomRepeats();
    SoundAnimation::play(view);
}

void RandomRepeatedAnimation::playSectionSounds()
{
    int frame = currentFrame();
    if (isRepeatSoundFrame(frame) && !soundStartedByFrameClock(frame))
        playSound();
}

QString RandomRepeatedAnimation::nextFramePath()
{
    // Only once the frame is past the end frame (end 10, frame 11) is one repeat spent and the
    // section begun again.
    if (currentFrame() > m_repeatEndFrame && m_randomRepeatCount >= 1) {
        m_randomRepeatCount -= 1;
        setCurrentFrame(m_repeatStartFrame);
    }
    playSectionSounds();
    return baseFramePath();
}

bool RandomRepeatedAnimation::shouldPlayNextFrame(const QString& path)
{
    if (path.isNull())
        return false;
    // A null path ends the animation. Otherwise it goes on before the last frame or while the
    // repeat count is not zero.
    return currentFrame() < frameCount() || m_randomRepeatCount != 0;
}

void RandomRepeatedAnimation::playSound()
{
    playSoundForCurrentFrame();
}

void RandomRepeatedAnimation::playSoundForCurrentFrame()
{
    if (const SoundEntry* sound = randomSoundForFrame(currentFrame(), soundFrameStart(), soundIDs()))
        audioQueuePlayFile(*sound);
}

}
