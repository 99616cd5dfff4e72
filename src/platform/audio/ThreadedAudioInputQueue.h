#pragma once

#include "platform/audio/ThreadedAudioQueue.h"

#include <deque>

// The input queue of every backend: a thread of its own that fills the enqueued buffers from a
// driver, in order, and hands each full one to the app. The driver decides where the sound comes
// from (device or file) and how fast.

namespace platform {

class ThreadedAudioInputQueue final : public ThreadedAudioQueue<AudioInputQueue, AudioInputDriver> {
public:
    ThreadedAudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback,
        std::unique_ptr<AudioInputDriver> driver);
    ~ThreadedAudioInputQueue() override;

    OSStatus enqueueBuffer(AudioQueueBufferRef buffer) override;
    OSStatus stop(bool immediate) override;
    std::uint32_t maximumOutputPacketSize() const override { return m_format.bytesPerPacket; }

private:
    void run() override;
    void clearQueueLocked() override { m_enqueued.clear(); }

    const InputCallback m_callback;

    std::deque<AudioQueueBufferRef> m_enqueued; // guarded by m_mutex
};

}
