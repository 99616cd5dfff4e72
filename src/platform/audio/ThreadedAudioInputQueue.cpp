#include "platform/audio/ThreadedAudioInputQueue.h"

#include <QCoreApplication>

#include <chrono>

namespace platform {

namespace {
constexpr auto kEventPumpInterval = std::chrono::milliseconds(5);
}

ThreadedAudioInputQueue::ThreadedAudioInputQueue(const AudioStreamBasicDescription& format, InputCallback callback,
    std::unique_ptr<AudioInputDriver> driver)
    : m_format(format)
    , m_callback(std::move(callback))
    , m_driver(std::move(driver))
{
}

ThreadedAudioInputQueue::~ThreadedAudioInputQueue()
{
    dispose();
}

bool ThreadedAudioInputQueue::onOwnThread() const
{
    return m_thread && QThread::currentThread() == m_thread.get();
}

OSStatus ThreadedAudioInputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer)
{
    std::lock_guard lock(m_mutex);
    if (m_disposed || !buffer || bytes == 0)
        return kAudioParamError;
    *buffer = m_buffers.allocate(bytes);
    return kAudioNoErr;
}

OSStatus ThreadedAudioInputQueue::enqueueBuffer(AudioQueueBufferRef buffer)
{
    std::lock_guard lock(m_mutex);
    if (m_disposed || !buffer || !m_buffers.owns(buffer))
        return kAudioParamError;
    buffer->audioDataByteSize = 0;
    m_enqueued.push_back(buffer);
    m_wake.notify_all();
    return kAudioNoErr;
}

OSStatus ThreadedAudioInputQueue::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        if (m_workerActive && !m_stopNow)
            return kAudioNoErr;
    }
    joinThread();
    {
        std::lock_guard lock(m_mutex);
        m_stopNow = false;
    }
    std::promise<OSStatus> opened;
    auto result = opened.get_future();
    m_thread.reset(QThread::create([this, &opened] { run(&opened); }));
    m_thread->setObjectName(QStringLiteral("AudioInputQueue"));
    m_thread->start(QThread::TimeCriticalPriority);
    const OSStatus status = result.get();
    if (status != kAudioNoErr)
        joinThread();
    return status;
}

void ThreadedAudioInputQueue::run(std::promise<OSStatus>* opened)
{
    const OSStatus status = m_driver->open(m_format);
    {
        std::lock_guard lock(m_mutex);
        m_workerActive = status == kAudioNoErr;
    }
    opened->set_value(status);
    if (status != kAudioNoErr)
        return;
    m_running.store(true, std::memory_order_release);

    const std::size_t frameBytes = std::max<std::uint32_t>(1, m_format.bytesPerFrame);
    std::vector<unsigned char> dropped;
    std::unique_lock lock(m_mutex);
    while (!m_stopNow) {
        if (m_enqueued.empty()) {
            if (m_driver->waitsForBuffers()) {
                waitLocked(lock);
                continue;
            }
            // Nobody is listening: the audio that arrives now is lost, as on a device.
            lock.unlock();
            dropped.resize(std::max<std::size_t>(dropped.size(), 2048));
            const std::size_t n = m_driver->read(dropped.data(), dropped.size());
            lock.lock();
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
        if (m_stopNow)
            break;
        buffer->audioDataByteSize += std::uint32_t(got);
        if (buffer->audioDataByteSize + frameBytes > buffer->audioDataBytesCapacity) {
            m_enqueued.pop_front();
            lock.unlock();
            const auto packets = std::uint32_t(buffer->audioDataByteSize / frameBytes);
            if (m_callback)
                m_callback(*this, buffer, packets);
            lock.lock();
        } else if (got == 0) {
            waitLocked(lock);
        }
    }
    m_workerActive = false;
    lock.unlock();
    m_driver->close();
    m_running.store(false, std::memory_order_release);
}

void ThreadedAudioInputQueue::waitLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_driver->pumpsEvents()) {
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
        m_wake.wait_for(lock, kEventPumpInterval);
    } else {
        m_wake.wait(lock);
    }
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
    Q_ASSERT_X(!onOwnThread(), "AudioInputQueue::stop", "stopped from the queue's own thread");
    joinThread();
    std::lock_guard lock(m_mutex);
    // Buffers that were waiting to be filled go back to the app's pool; a restart enqueues again.
    m_enqueued.clear();
    return kAudioNoErr;
}

OSStatus ThreadedAudioInputQueue::dispose()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        m_disposed = true;
        m_stopNow = true;
        m_wake.notify_all();
    }
    Q_ASSERT_X(!onOwnThread(), "AudioInputQueue::dispose", "disposed from the queue's own thread");
    joinThread();
    std::lock_guard lock(m_mutex);
    m_enqueued.clear();
    m_buffers.clear();
    return kAudioNoErr;
}

void ThreadedAudioInputQueue::joinThread()
{
    if (!m_thread || onOwnThread())
        return;
    m_thread->wait();
    m_thread.reset();
}

}
