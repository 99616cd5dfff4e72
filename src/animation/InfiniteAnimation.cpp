/*
 * Endless animation: play marks the start, so only later returns to frame 0 are sent to the
 * restart frame.
 */
#include "animation/InfiniteAnimation.h"

namespace zolto {

void InfiniteAnimation::play(platform::ImageView* view)
{
    m_didStart = true;
    setRepeatCount(0);
    SoundAnimation::play(view);
}

QString InfiniteAnimation::nextFramePath()
{
    if (currentFrame() == 0 && !m_didStart)
        setCurrentFrame(m_repeatFrameRestart);
    m_didStart = false;
    return baseFramePath();
}

}
