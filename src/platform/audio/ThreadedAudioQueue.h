#pragma once

#include "platform/audio/AudioDriver.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioOutputQueue.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

// What the input and the output queue share: the worker thread with its start, resume and join, the
// buffer pool, the driver and the flags that end a run. A queue adds its own list of buffers and
// the loop its thread runs; it must call dispose() in its own destructor, while its hooks still exist.
// start(), stop and dispose() are called from outside the worker; the hooks named ...Locked run
// with m_mutex held.

namespace platform {

template <class Interface, class Driver>
class ThreadedAudioQueue : public Interface {
public:
    OSStatus allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer) override;
    // Resumes a worker that is still running; otherwise starts a new one and returns once its
    // driver has opened (or failed to).
    OSStatus start() override;
    OSStatus dispose() override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    AudioStreamBasicDescription streamDescription() const override { return m_format; }

protected:
    ThreadedAudioQueue(const AudioStreamBasicDescription& format, std::unique_ptr<Driver> driver,
        const QString& threadName);
    ~ThreadedAudioQueue() override = default;

    // The worker's loop once the driver has opened; it ends the run itself (m_workerActive, close).
    virtual void run() = 0;
    // On the worker, right after the driver opened or failed to.
    virtual void driverOpenedLocked() { }
    // A start() that resumes the worker or is about to start a new one.
    virtual void startingLocked() { }
    // dispose() before it waits for the worker: nothing may call the app back from now on.
    virtual void disposingLocked() { }
    // dispose() once the worker has ended: drop the buffers that were waiting.
    virtual void clearQueueLocked() = 0;

    // Waits for a wake-up; a driver living on Qt objects gets its events processed meanwhile.
    void waitLocked(std::unique_lock<std::mutex>& lock);
    bool onOwnThread() const;
    bool polls() const
    {
        if constexpr (requires { m_driver->polls(); })
            return m_driver->polls();
        else
            return false;
    }
    void joinThread();

    const AudioStreamBasicDescription m_format;
    std::unique_ptr<Driver> m_driver; // used on the queue's thread while it runs

    mutable std::mutex m_mutex; // guards everything below except m_running, and what a queue adds under it
    std::condition_variable m_wake;
    AudioQueueBufferStore m_buffers;
    std::unique_ptr<QThread> m_thread;
    // The worker is between its start and its decision to end; a start() meanwhile only resumes.
    bool m_workerActive = false;
    bool m_stopNow = false;
    bool m_disposed = false;

    std::atomic<bool> m_running { false };

private:
    void openAndRun(std::promise<OSStatus>* opened);

    const QString m_threadName;
};

extern template class ThreadedAudioQueue<AudioInputQueue, AudioInputDriver>;
extern template class ThreadedAudioQueue<AudioOutputQueue, AudioOutputDriver>;

}
