/*
 * Endless listen loop: a countdown pins frame 0, and reaching the last frame starts the 50-frame
 * pause again.
 */
#include "animation/NasalSignalListenAnimation.h"

namespace zolto {

void NasalSignalListenAnimation::play(platform::ImageView* view)
{
    setRepeatCount(0);
    if (m_longerPauseBeforeSignalOnStart) {
        m_startFrameCounter = kLongPauseFrames;
        m_longerPauseBeforeSignalOnStart = false;
    } else {
        m_startFrameCounter = kStartPauseFrames;
    }
    SoundAnimation::play(view);
}

QString NasalSignalListenAnimation::nextFramePath()
{
    // Each call during the pause sets frame 0 again, so the step forward never gets past it.
    if (m_startFrameCounter != 0) {
        setCurrentFrame(0);
        m_startFrameCounter -= 1;
    } else if (currentFrame() == frameCount() - 1) {
        m_startFrameCounter = kLongPauseFrames;
    }
    return baseFramePath();
}

}
