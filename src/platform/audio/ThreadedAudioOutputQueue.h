#pragma once

#include "platform/audio/AudioDriver.h"
#include "platform/audio/AudioOutputQueue.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

// The output queue of every backend: a thread of its own that hands enqueued buffers to a driver in
// order, calls the app back for each consumed buffer, and reports its running state. The driver
// decides where the sound goes (device or file) and how fast.

namespace platform {

class ThreadedAudioOutputQueue final : public AudioOutputQueue {
public:
    ThreadedAudioOutputQueue(const AudioStreamBasicDescription& format, OutputCallback callback,
        std::unique_ptr<AudioOutputDriver> driver);
    ~ThreadedAudioOutputQueue() override;

    OSStatus allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer) override;
    OSStatus enqueueBuffer(AudioQueueBufferRef buffer) override;
    OSStatus start() override;
    OSStatus stop(bool immediate) override;
    OSStatus pause() override;
    OSStatus dispose() override;
    OSStatus setVolume(float volume) override;
    OSStatus setIsRunningListener(IsRunningListener listener) override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    AudioStreamBasicDescription streamDescription() const override { return m_format; }

private:
    void run(std::promise<OSStatus>* opened);
    void waitLocked(std::unique_lock<std::mutex>& lock);
    void reportRunning(bool running);
    bool onOwnThread() const;
    void joinThread();

    const AudioStreamBasicDescription m_format;
    const OutputCallback m_callback;
    std::unique_ptr<AudioOutputDriver> m_driver; // used on the queue's thread while it runs

    mutable std::mutex m_mutex; // guards everything below except m_running
    std::condition_variable m_wake;
    AudioQueueBufferStore m_buffers;
    std::deque<AudioQueueBufferRef> m_playList;
    IsRunningListener m_listener;
    std::unique_ptr<QThread> m_thread;
    // The worker is between its start and its decision to end; a start() meanwhile only resumes.
    bool m_workerActive = false;
    bool m_stopNow = false;
    bool m_stopWhenDrained = false;
    bool m_paused = false;
    bool m_disposed = false;
    float m_volume = 1.0f;

    std::atomic<bool> m_running { false };
};

}
