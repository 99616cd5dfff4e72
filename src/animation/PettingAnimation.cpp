/*
 * Implements the stroke animation. The constructor passes the start sounds to the swipe loop and
 * the repeat and end sets to RepeatSoundSets, and play() clears smile mode. Each frame hook then
 * drops early loop requests, flips smile mode on a jump back, picks a smile or base frame, and
 * starts that frame's sound.
 */
#include "animation/PettingAnimation.h"

namespace zolto {

PettingAnimation::PettingAnimation(const QString& folder, const SoundList& startSounds, const SoundList& repeatSounds,
    const SoundList& endSounds)
    : SwipeLoopAnimation(folder, startSounds)
    , RepeatSoundSets(getSoundPathsFromNames(repeatSounds), getSoundPathsFromNames(endSounds))
{
    setSoundFrameStart(-1);
}

std::shared_ptr<PettingAnimation> PettingAnimation::animationWithFolder(const QString& folder,
    const SoundList& startSounds, const SoundList& repeatSounds, const SoundList& endSounds)
{
    return std::make_shared<PettingAnimation>(folder, startSounds, repeatSounds, endSounds);
}

void PettingAnimation::play(platform::ImageView* view)
{
    m_smileMode = false;
    SwipeLoopAnimation::play(view);
}

QString PettingAnimation::nextFramePath()
{
    int frame = currentFrame();
    // A loop request within 10 frames after the loop start is cancelled: with loop start 3,
    // requests at frames 4 to 12 are dropped.
    if (m_loopStartFrame < frame && frame < m_loopStartFrame + kLoopRequestGuardFrames)
        m_shouldLoop = false;
    if (jumpBackIfRequested())
        m_smileMode = !m_smileMode;
    // Read again, since the jump back may have moved the frame.
    frame = currentFrame();

    QString path;
    int smileIndex = frame - kSmileFramesStart;
    // Smile frames count from frame 25, so frame 27 takes the third entry; a frame outside the
    // list falls back to the base frame.
    if (m_smileMode && smileIndex >= 0 && smileIndex < m_imagesSimileRepeat.size())
        path = m_imagesSimileRepeat[smileIndex];
    else
        path = baseFramePath();

    bool soundFrame = frame == soundFrameStart() || isRepeatSoundFrame(frame);
    if (soundFrame && !soundStartedByFrameClock(frame))
        playSound();
    return path;
}

void PettingAnimation::playSound()
{
    if (const SoundEntry* sound = randomSoundForFrame(currentFrame(), soundFrameStart(), soundIDs()))
        audioQueuePlayFile(*sound);
}

}
