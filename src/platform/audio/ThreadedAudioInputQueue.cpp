/*
 * Runs capture on a worker thread: the app enqueues empty buffers, run() fills the front one from
 * the driver and passes it to the callback once no further whole frame fits, and the app enqueues
 * it again. m_mutex guards the enqueued list and the stop flag, and is released around every
 * driver read and callback so that enqueueBuffer() and stop() are not held up. With no buffer
 * waiting, drivers that do not wait for buffers are still read and the audio thrown away. stop()
 * sets m_stopNow, joins the thread and drops pending buffers.
 */
#include "platform/audio/ThreadedAudioInputQueue.h"

#include <algorithm>
#include <vector>

namespace platform {

ThreadedAudioInputQueue::ThreadedAudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback,
    std::unique_ptr<AudioInputDriver> driver)
    : ThreadedAudioQueue(format, std::move(driver), QStringLiteral("AudioInputQueue"))
    , m_callback(std::move(callback))
{
}

ThreadedAudioInputQueue::~ThreadedAudioInputQueue()
{
    dispose();
}

OSStatus ThreadedAudioInputQueue::enqueueBuffer(AudioQueueBufferRef buffer)
{
    std::lock_guard lock(m_mutex);
    // Only buffers from this queue's own pool are accepted, and none after dispose.
    if (m_disposed || !buffer || !m_buffers.owns(buffer))
        return kAudioParamError;
    // Each buffer is filled again from its start.
    buffer->audioDataByteSize = 0;
    m_enqueued.push_back(buffer);
    m_wake.notify_all();
    return kAudioNoErr;
}

void ThreadedAudioInputQueue::run()
{
    m_running.store(true, std::memory_order_release);

    const std::size_t frameBytes = std::max<std::uint32_t>(1, m_format.bytesPerFrame);
    std::vector<unsigned char> dropped;
    std::unique_lock lock(m_mutex);
    while (!m_stopNow) {
        if (m_enqueued.empty()) {
            // The untimed file driver produces nothing until a buffer arrives.
            if (m_driver->waitsForBuffers()) {
                waitLocked(lock);
                continue;
            }
            // Nobody is listening: the audio that arrives now is lost, as on a device.
            lock.unlock();
            // The scratch buffer grows to at least 2048 bytes and never shrinks.
            dropped.resize(std::max<std::size_t>(dropped.size(), 2048));
            const std::size_t n = m_driver->read(dropped.data(), dropped.size());
            lock.lock();
            // The driver had nothing, so the thread waits instead of spinning.
            if (n == 0)
                waitLocked(lock);
            continue;
        }
        AudioQueueBufferRef buffer = m_enqueued.front();
        lock.unlock();
        auto* data = static_cast<unsigned char*>(buffer->audioData);
        const std::size_t want = buffer->audioDataBytesCapacity - buffer->audioDataByteSize;
        const std::size_t got = m_driver->read(data + buffer->audioDataByteSize, want);
        lock.lock();
        // A stop during the read leaves this buffer partly filled and not passed to the callback.
        if (m_stopNow)
            break;
        buffer->audioDataByteSize += std::uint32_t(got);
        // Full once one more frame cannot fit: with capacity 4097 and 2-byte frames, 4096 bytes is
        // full and 1 byte stays unused.
        if (buffer->audioDataByteSize + frameBytes > buffer->audioDataBytesCapacity) {
            m_enqueued.pop_front();
            lock.unlock();
            const auto packets = std::uint32_t(buffer->audioDataByteSize / frameBytes);
            // Called without the lock, so the callback may call enqueueBuffer(), which locks.
            if (m_callback)
                m_callback(*this, buffer, packets);
            lock.lock();
        } else if (got == 0) {
            waitLocked(lock);
        }
    }
    m_workerActive = false;
    lock.unlock();
    // The driver is closed on the worker thread, after the mutex is released.
    m_driver->close();
    m_running.store(false, std::memory_order_release);
}

OSStatus ThreadedAudioInputQueue::stop(bool immediate)
{
    (void)immediate; // capture has nothing to drain: both kinds stop at once
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        m_stopNow = true;
        m_wake.notify_all();
    }
    // Joining from the worker itself could never return.
    Q_ASSERT_X(!onOwnThread(), "AudioInputQueue::stop", "stopped from the queue's own thread");
    joinThread();
    std::lock_guard lock(m_mutex);
    // Buffers that were waiting to be filled go back to the app's pool; a restart enqueues again.
    m_enqueued.clear();
    return kAudioNoErr;
}

}
