/*
 * Paper bag animation on the random-repeat base. It tells a delegate that supports jumping when
 * the jump frame comes up, plays bag sounds at chosen frames, and can restart at the jump frame.
 */
#include "animation/PaperBagAnimation.h"

namespace zolto {

QString PaperBagAnimation::nextFramePath()
{
    const QString path = RandomRepeatedAnimation::nextFramePath();
    if (currentFrame() == kJumpFrame)
        if (auto* jumper = dynamic_cast<Delegate*>(delegate()))
            jumper->moskWillJump();
    return path;
}

void PaperBagAnimation::playPath(const QString& path)
{
    if (!path.isEmpty())
        audioQueuePlayFile(path);
}

void PaperBagAnimation::doPaperBagRepeat()
{
    const int soundFrame = repeateSoundFrameStart();
    // At or past the sound frame, the repeats are drawn again and playback skips just past it with
    // a rustle. In the lead frames just before it, nothing plays.
    if (currentFrame() >= soundFrame) {
        recalcRandomRepeats();
        setCurrentFrame(soundFrame + 1);
        playPath(m_paperBagSound);
    } else if (currentFrame() < soundFrame - kRustleLeadFrames) {
        playPath(m_paperBagSound);
    }
}

void PaperBagAnimation::resetCurrentFrame()
{
    if (!m_jumpBackUpMode) {
        RandomRepeatedAnimation::resetCurrentFrame();
        return;
    }
    m_jumpBackUpMode = false;
    setCurrentFrame(kJumpFrame);
    playPath(m_paperBagSoundJumpBackUp);
}

}
