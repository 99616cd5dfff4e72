#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// Spins the Qt event loop (sockets need it) until the predicate holds; false after the time
// limit. A short timer wakes each wait, so nothing sleeps for a fixed time.

namespace zolto::test {

inline bool spinEventsUntil(const std::function<bool()>& predicate, int timeoutMs = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    tick.start(2);
    while (!predicate()) {
        if (elapsed.elapsed() > timeoutMs)
            return predicate();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}
