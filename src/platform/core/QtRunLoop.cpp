/*
 * Implements RunLoop with one single-shot precise QTimer per scheduled call, each a child of a
 * private context object and kept by id in an ordered map. A timeout calls fire, which either
 * re-arms a repeating entry or removes a finished one before running the callable. cancel and
 * cancelTimers stop the matching timers, queue their deletion and forget them; post queues a call
 * on the context's thread.
 */
#include "platform/core/QtRunLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <cmath>

namespace platform {

QtRunLoop::QtRunLoop()
    : m_context(std::make_unique<QObject>())
{
}

QtRunLoop::~QtRunLoop()
{
    for (auto& [id, entry] : m_entries)
        delete entry.timer;
}

static int toMs(double seconds)
{
    // Zero or negative delays fire at the next chance; others round to the nearest millisecond,
    // e.g. 0.0015 s gives lround(1.5) = 2 ms.
    return seconds <= 0 ? 0 : int(std::lround(seconds * 1000.0));
}

TimerId QtRunLoop::schedule(const void* owner, double delay, std::function<void()> fn, bool repeats, double interval)
{
    TimerId id = m_nextId++;
    auto* timer = new QTimer(m_context.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, m_context.get(), [this, id] { fire(id); });
    m_entries.emplace(id, Entry { owner, timer, repeats, interval, std::make_shared<std::function<void()>>(std::move(fn)) });
    timer->start(toMs(delay));
    return id;
}

void QtRunLoop::fire(TimerId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // Keep the callable alive even if the call cancels itself.
    auto fn = it->second.fn;
    // A repeating entry without a positive interval ends like a one-shot.
    if (it->second.repeats && it->second.interval > 0) {
        it->second.timer->start(toMs(it->second.interval));
    } else {
        // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
        it->second.timer->deleteLater();
        m_entries.erase(it);
    }
    (*fn)();
}

void QtRunLoop::cancel(TimerId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.timer->stop();
    it->second.timer->deleteLater();
    m_entries.erase(it);
}

void QtRunLoop::cancelTimers(const void* owner)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.owner == owner) {
            it->second.timer->stop();
            it->second.timer->deleteLater();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool QtRunLoop::isScheduled(TimerId id) const
{
    return m_entries.count(id) != 0;
}

void QtRunLoop::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(fn), Qt::QueuedConnection);
}

}
