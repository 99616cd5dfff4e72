#pragma once

#include "platform/core/RunLoop.h"

#include <QObject>
#include <map>
#include <memory>

class QTimer;

// The run loop of the real app: one QTimer per scheduled call, all living on the main thread.

namespace platform {

class QtRunLoop final : public RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;

    TimerId schedule(const void* owner, double delay, std::function<void()> fn, bool repeats, double interval) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;
    using RunLoop::post;
    void post(std::function<void()> fn) override;

protected:
    void cancelTimers(const void* owner) override;

private:
    struct Entry {
        const void* owner;
        QTimer* timer;
        bool repeats;
        double interval;
        std::shared_ptr<std::function<void()>> fn;
    };
    void fire(TimerId id);

    std::unique_ptr<QObject> m_context;
    std::map<TimerId, Entry> m_entries;
    TimerId m_nextId = 1;
};

}
