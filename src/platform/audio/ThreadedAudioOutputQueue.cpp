/*
 * Plays sound on the worker thread. enqueueBuffer() appends to the play list under m_mutex and
 * wakes the worker. run() takes buffers one at a time, writes them to the driver and calls the app
 * back once a buffer has been written whole. start(), pause() and stop() only set flags under the
 * mutex; run() checks them on each pass, in the order stop-now, first report, pause, next buffer.
 * The running state reaches the listener outside the lock: true once the driver has started, false
 * when the run ends.
 */
#include "platform/audio/ThreadedAudioOutputQueue.h"

#include <algorithm>

namespace platform {

ThreadedAudioOutputQueue::ThreadedAudioOutputQueue(const AudioStreamBasicDescription& format,
    OutputCallback callback, std::unique_ptr<AudioOutputDriver> driver)
    : ThreadedAudioQueue(format, std::move(driver), QStringLiteral("AudioOutputQueue"))
    , m_callback(std::move(callback))
{
}

ThreadedAudioOutputQueue::~ThreadedAudioOutputQueue()
{
    dispose();
}

OSStatus ThreadedAudioOutputQueue::enqueueBuffer(AudioQueueBufferRef buffer)
{
    std::lock_guard lock(m_mutex);
    // A buffer must come from this queue's own store and hold no more bytes than its capacity. A
    // rejected buffer is never queued, so it is never called back.
    if (m_disposed || !buffer || !m_buffers.owns(buffer) || buffer->audioDataByteSize > buffer->audioDataBytesCapacity)
        return kAudioParamError;
    m_playList.push_back(buffer);
    m_wake.notify_all();
    return kAudioNoErr;
}

void ThreadedAudioOutputQueue::startingLocked()
{
    // Resumes a paused worker. An asynchronous stop asked for before a new start stays pending: the
    // queue then reports running and stopped right away.
    m_paused = false;
    m_wake.notify_all();
}

void ThreadedAudioOutputQueue::driverOpenedLocked()
{
    m_driver->setVolume(m_volume);
}

void ThreadedAudioOutputQueue::run()
{
    // Running is reported when the sound begins to come out, so that what is synchronised with the
    // report (the mouth) starts with the sound.
    bool reported = false;
    std::unique_lock lock(m_mutex);
    AudioQueueBufferRef current = nullptr;
    std::size_t offset = 0;
    for (;;) {
        // Checked first, so an immediate stop wins over queued buffers and over a pause.
        if (m_stopNow)
            break;
        // The lock is dropped for the report because reportRunning() takes m_mutex itself to copy
        // the listener.
        if (!reported && m_driver->hasStarted()) {
            reported = true;
            lock.unlock();
            reportRunning(true);
            lock.lock();
            continue;
        }
        if (m_paused) {
            waitLocked(lock);
            continue;
        }
        if (!current && !m_playList.empty()) {
            current = m_playList.front();
            m_playList.pop_front();
            offset = 0;
        }
        // With nothing left to play, a drain stop ends the run only once the driver reports
        // drained. Otherwise the worker sleeps until an enqueue, a stop or a start wakes it.
        if (!current) {
            if (m_stopWhenDrained && m_driver->drained())
                break;
            waitLocked(lock);
            continue;
        }
        // The write and the callback run without the lock, so the app may enqueue from its
        // callback. Example: a 4096-byte buffer accepted 1024 bytes at a time takes four passes;
        // offset carries across them, and the callback follows the fourth.
        lock.unlock();
        const auto* bytes = static_cast<const unsigned char*>(current->audioData);
        const std::size_t size = current->audioDataByteSize;
        offset += m_driver->write(bytes + offset, size - offset);
        const bool consumed = offset >= size;
        if (consumed) {
            AudioQueueBufferRef done = current;
            current = nullptr;
            if (m_callback)
                m_callback(*this, done);
        }
        lock.lock();
        if (!consumed)
            waitLocked(lock); // the device is full
    }
    // Read before the flags are reset: close() is told whether the run ended by an immediate stop.
    const bool discard = m_stopNow;
    m_workerActive = false;
    m_playList.clear();
    m_stopWhenDrained = false;
    m_paused = false;
    // Once disposed, the listener is not called and only m_running is cleared.
    const bool report = !m_disposed;
    lock.unlock();
    m_driver->close(discard);
    if (report && !reported)
        reportRunning(true); // a stop before any sound: still running, then stopped
    if (report)
        reportRunning(false);
    else
        m_running.store(false, std::memory_order_release);
}

void ThreadedAudioOutputQueue::reportRunning(bool running)
{
    // The store comes before the listener is called, so a listener that reads isRunning() sees the
    // new state.
    m_running.store(running, std::memory_order_release);
    IsRunningListener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(*this);
}

OSStatus ThreadedAudioOutputQueue::stop(bool immediate)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        // A drain stop returns at once; run() ends by itself when the play list is empty and the
        // driver is drained.
        if (!immediate) {
            m_stopWhenDrained = true;
            m_wake.notify_all();
            return kAudioNoErr;
        }
        m_stopNow = true;
        m_wake.notify_all();
    }
    // An immediate stop waits for the worker to finish. On the worker itself the join is skipped,
    // because a thread cannot wait for itself.
    Q_ASSERT_X(!onOwnThread(), "AudioOutputQueue::stop", "an immediate stop from the queue's own thread");
    if (!onOwnThread())
        joinThread();
    return kAudioNoErr;
}

OSStatus ThreadedAudioOutputQueue::pause()
{
    std::lock_guard lock(m_mutex);
    if (m_disposed)
        return kAudioParamError;
    // No wake-up is sent: a write in progress completes, and the worker sleeps at its next pass.
    m_paused = true;
    return kAudioNoErr;
}

OSStatus ThreadedAudioOutputQueue::setVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    if (m_disposed)
        return kAudioParamError;
    // For example, 1.5 becomes 1.0. The value is kept so that driverOpenedLocked() applies it
    // again when a later run reopens the driver.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    m_driver->setVolume(m_volume);
    return kAudioNoErr;
}

OSStatus ThreadedAudioOutputQueue::setIsRunningListener(IsRunningListener listener)
{
    std::lock_guard lock(m_mutex);
    if (m_disposed)
        return kAudioParamError;
    m_listener = std::move(listener);
    return kAudioNoErr;
}

}
