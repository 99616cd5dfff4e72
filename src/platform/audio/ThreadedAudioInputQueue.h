#pragma once

#include "platform/audio/AudioDriver.h"
#include "platform/audio/AudioInputQueue.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// The input queue of every backend: a thread of its own that fills the enqueued buffers from a
// driver, in order, and hands each full one to the app. The driver decides where the sound comes
// from (device or file) and how fast.

namespace platform {

class ThreadedAudioInputQueue final : public AudioInputQueue {
public:
    ThreadedAudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback,
        std::unique_ptr<AudioInputDriver> driver);
    ~ThreadedAudioInputQueue() override;

    OSStatus allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer) override;
    OSStatus enqueueBuffer(AudioQueueBufferRef buffer) override;
    OSStatus start() override;
    OSStatus stop(bool immediate) override;
    OSStatus dispose() override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    AudioStreamBasicDescription streamDescription() const override { return m_format; }
    std::uint32_t maximumOutputPacketSize() const override { return m_format.bytesPerPacket; }

private:
    void run(std::promise<OSStatus>* opened);
    void waitLocked(std::unique_lock<std::mutex>& lock);
    bool onOwnThread() const;
    void joinThread();

    const AudioStreamBasicDescription m_format;
    const InputCallback m_callback;
    std::unique_ptr<AudioInputDriver> m_driver; // used on the queue's thread while it runs

    mutable std::mutex m_mutex; // guards everything below except m_running
    std::condition_variable m_wake;
    AudioQueueBufferStore m_buffers;
    std::deque<AudioQueueBufferRef> m_enqueued;
    std::unique_ptr<QThread> m_thread;
    // The worker is between its start and its decision to end; a start() meanwhile only resumes.
    bool m_workerActive = false;
    bool m_stopNow = false;
    bool m_disposed = false;

    std::atomic<bool> m_running { false };
};

}
