/*
 * Drives a talk animation from an in-memory player buffer: levels come from the buffer once ready,
 * and the buffer goes to the delegate's mixer when sound starts.
 */
#include "voice/TalkAnimationFromBuffer.h"

namespace zolto {

void TalkAnimationFromBuffer::calcAudioChunks()
{
    if (m_playerBuffer && m_playerBuffer->isReady())
        calcAudioChunksFromBuffer(m_playerBuffer->audioBuffer(), m_playerBuffer->audioBufferLen());
    else
        calcAudioChunksFromBuffer(nullptr, 0);
}

void TalkAnimationFromBuffer::playSound()
{
    if (m_playerBuffer)
        audioQueuePlayAQPlayerFile(m_playerBuffer);
}

void TalkAnimationFromBuffer::audioQueuePlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file)
{
    auto* mixer = dynamic_cast<Delegate*>(delegate());
    // Without a delegate implementing Delegate nothing plays and the sync flags stay as they were.
    if (!mixer)
        return;
    // A pending sync request becomes waiting-for-sync just before the buffer is handed over.
    if (waitForSoundSync()) {
        setWaitForSoundSync(false);
        setWaitingForSoundSync(true);
    }
    mixer->animationPlayAQPlayerFile(file);
}

}
