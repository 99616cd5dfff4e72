// SoundProcessing::setTalkAnimation lives apart from the rest of the class: only programs that have a
// talk animation link the animation library through it.
#include "animation/TalkAnimation.h"
#include "voice/SoundProcessing.h"

namespace zolto {

void SoundProcessing::setTalkAnimation(TalkAnimation* animation)
{
    mTalkAnimation = animation;
    m_talkLock = animation ? &animation->lock() : nullptr;
    if (animation)
        m_levelSink = [animation](const int* chunks, int count, int repeat) {
            animation->setAudioChunks(chunks, count, repeat);
        };
    else
        m_levelSink = nullptr;
}

}
