#pragma once

#include "platform/audio/ThreadedAudioQueue.h"

#include <deque>

// The output queue of every backend: a thread of its own that hands enqueued buffers to a driver in
// order, calls the app back for each consumed buffer, and reports its running state. The driver
// decides where the sound goes (device or file) and how fast.

namespace platform {

class ThreadedAudioOutputQueue final : public ThreadedAudioQueue<AudioOutputQueue, AudioOutputDriver> {
public:
    ThreadedAudioOutputQueue(const AudioStreamBasicDescription& format, OutputCallback callback,
        std::unique_ptr<AudioOutputDriver> driver);
    ~ThreadedAudioOutputQueue() override;

    OSStatus enqueueBuffer(AudioQueueBufferRef buffer) override;
    OSStatus stop(bool immediate) override;
    OSStatus pause() override;
    OSStatus setVolume(float volume) override;
    OSStatus setIsRunningListener(IsRunningListener listener) override;

private:
    void run() override;
    void driverOpenedLocked() override;
    void startingLocked() override;
    void disposingLocked() override { m_listener = nullptr; }
    void clearQueueLocked() override { m_playList.clear(); }
    void reportRunning(bool running);

    const OutputCallback m_callback;

    // Guarded by m_mutex.
    std::deque<AudioQueueBufferRef> m_playList;
    IsRunningListener m_listener;
    bool m_stopWhenDrained = false;
    bool m_paused = false;
    float m_volume = 1.0f;
};

}
