/*
 * Runs the lifecycle both queues share. start() either resumes a live worker, or joins a finished
 * one, spawns a new thread and blocks until that thread has opened the driver. openAndRun() then
 * enters the subclass's run(). dispose() marks the queue, wakes and joins the worker, and only
 * then drops the waiting buffers and the pool. Flag changes happen under m_mutex, and waitLocked()
 * sleeps on m_wake until one of them is signalled or a timeout passes.
 */
#include "platform/audio/ThreadedAudioQueue.h"

#include <QCoreApplication>

#include <chrono>

namespace platform {

namespace {
// How often a thread whose driver needs Qt events wakes up to process them.
constexpr auto kEventPumpInterval = std::chrono::milliseconds(5);
// How often an input whose audio arrives without a wake-up is looked at again.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
}

template <class Interface, class Driver>
ThreadedAudioQueue<Interface, Driver>::ThreadedAudioQueue(const AudioStreamBasicDescription& format,
    std::unique_ptr<Driver> driver, const QString& threadName)
    : m_format(format)
    , m_driver(std::move(driver))
    , m_threadName(threadName)
{
}

template <class Interface, class Driver>
bool ThreadedAudioQueue<Interface, Driver>::onOwnThread() const
{
    return m_thread && QThread::currentThread() == m_thread.get();
}

template <class Interface, class Driver>
OSStatus ThreadedAudioQueue<Interface, Driver>::allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer)
{
    std::lock_guard lock(m_mutex);
    // A zero-byte request and a null out-pointer are refused, as is any request after dispose().
    if (m_disposed || !buffer || bytes == 0)
        return kAudioParamError;
    *buffer = m_buffers.allocate(bytes);
    return kAudioNoErr;
}

template <class Interface, class Driver>
OSStatus ThreadedAudioQueue<Interface, Driver>::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        // An active worker with no immediate stop pending is only resumed. One that is being
        // stopped is joined below and replaced.
        if (m_workerActive && !m_stopNow) {
            startingLocked();
            return kAudioNoErr;
        }
    }
    joinThread(); // a previous run that ended by itself
    {
        std::lock_guard lock(m_mutex);
        m_stopNow = false;
        startingLocked();
    }
    std::promise<OSStatus> opened;
    auto result = opened.get_future();
    // The lambda holds the local promise by reference. This holds because start() blocks on
    // result.get() until the worker has set it, and openAndRun() never touches it afterwards.
    m_thread.reset(QThread::create([this, &opened] { openAndRun(&opened); }));
    m_thread->setObjectName(m_threadName);
    m_thread->start(QThread::TimeCriticalPriority);
    const OSStatus status = result.get();
    if (status != kAudioNoErr)
        joinThread();
    return status;
}

template <class Interface, class Driver>
void ThreadedAudioQueue<Interface, Driver>::openAndRun(std::promise<OSStatus>* opened)
{
    const OSStatus status = m_driver->open(m_format);
    {
        std::lock_guard lock(m_mutex);
        // Runs whether or not open() succeeded. The worker counts as active only on success.
        driverOpenedLocked();
        m_workerActive = status == kAudioNoErr;
    }
    opened->set_value(status); // the starter's promise is gone after this
    if (status == kAudioNoErr)
        run();
}

template <class Interface, class Driver>
void ThreadedAudioQueue<Interface, Driver>::waitLocked(std::unique_lock<std::mutex>& lock)
{
    // A driver that pumps Qt events gets them processed, then waits at most 5 ms. A polling driver
    // waits at most 1 ms. Any other driver sleeps until notified. The caller loops, so a timeout
    // just means a fresh look.
    if (m_driver->pumpsEvents()) {
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
        m_wake.wait_for(lock, kEventPumpInterval);
    } else if (polls()) {
        m_wake.wait_for(lock, kPollInterval);
    } else {
        m_wake.wait(lock);
    }
}

template <class Interface, class Driver>
OSStatus ThreadedAudioQueue<Interface, Driver>::dispose()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_disposed)
            return kAudioParamError;
        // Later calls see m_disposed and fail, and a second dispose() returns an error.
        m_disposed = true;
        m_stopNow = true;
        disposingLocked();
        m_wake.notify_all();
    }
    Q_ASSERT_X(!onOwnThread(), "ThreadedAudioQueue::dispose", "disposed from the queue's own thread");
    joinThread();
    std::lock_guard lock(m_mutex);
    // Cleared only after the join, so the worker can no longer be reading the list or the pool.
    clearQueueLocked();
    m_buffers.clear();
    return kAudioNoErr;
}

template <class Interface, class Driver>
void ThreadedAudioQueue<Interface, Driver>::joinThread()
{
    // With no thread, or when called on the worker itself, there is nothing to wait for.
    if (!m_thread || onOwnThread())
        return;
    m_thread->wait();
    m_thread.reset();
}

// The member definitions live in this file; the header's extern declarations stop other files from
// instantiating them.
template class ThreadedAudioQueue<AudioInputQueue, AudioInputDriver>;
template class ThreadedAudioQueue<AudioOutputQueue, AudioOutputDriver>;

}
