#include "video/EncodingJob.h"

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zolto {

struct EncodingJob::State final : AnimRecording::Delegate {
    AnimRecording* recording = nullptr;
    Progress progress;                // main thread
    Done done;                        // main thread
    platform::RunLoop::Ticket ticket; // the owner's reports stop when it cancels or goes
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };
    std::thread thread;               // joined by reap() or cancelAndJoinAll(), on the main thread

    // The encoder reports on the main thread.
    void updateConvertProgress(float p) override
    {
        if (progress && !cancelled && platform::RunLoop::isLive(ticket))
            progress(p);
    }
};

namespace {
std::mutex g_jobsMutex; // guards EncodingJob::jobs()
}

std::vector<std::shared_ptr<EncodingJob::State>>& EncodingJob::jobs()
{
    static auto* list = new std::vector<std::shared_ptr<State>>; // outlives exit-time callers
    return *list;
}

void EncodingJob::reap(const std::shared_ptr<State>& state)
{
    {
        std::lock_guard lock(g_jobsMutex);
        auto& list = jobs();
        auto it = std::find(list.begin(), list.end(), state);
        if (it == list.end())
            return; // cancelAndJoinAll() got there first
        list.erase(it);
    }
    if (state->thread.joinable())
        state->thread.join();
    if (state->recording->delegate() == state.get())
        state->recording->setDelegate(nullptr);
}

EncodingJob::EncodingJob(AnimRecording& recording, Progress progress, Done done)
    : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    state->recording = &recording;
    state->progress = std::move(progress);
    state->done = std::move(done);
    state->ticket = platform::RunLoop::ticket(state.get());
    {
        std::lock_guard lock(g_jobsMutex);
        jobs().push_back(state);
    }
    state->thread = std::thread([state] {
        AnimRecordingEncoder encoder(*state->recording);
        encoder.setCancelFlag(&state->cancelled);
        const bool ok = encoder.writeFilesForVideoEncoding(state.get());
        const QString error = encoder.lastError();
        if (!ok)
            platform::Log::print("video encoding failed: %s\n", qPrintable(error));
        state->finished = true;
        // The owner hears of the end unless it cancelled or went since the start (the ticket was
        // taken then); the thread is joined either way.
        platform::RunLoop::main().post([state, ok, error] {
            if (state->done && !state->cancelled && platform::RunLoop::isLive(state->ticket))
                state->done(ok, error);
            reap(state);
        });
    });
}

EncodingJob::~EncodingJob()
{
    // The encoding goes on unobserved; its reports are dropped.
    platform::RunLoop::main().cancelAll(m_state.get());
}

void EncodingJob::cancel()
{
    m_state->cancelled = true;
    platform::RunLoop::main().cancelAll(m_state.get());
}

bool EncodingJob::isFinished() const
{
    return m_state->finished;
}

void EncodingJob::cancelAndJoinAll()
{
    std::vector<std::shared_ptr<State>> running;
    {
        std::lock_guard lock(g_jobsMutex);
        running.swap(jobs());
    }
    for (const auto& state : running) {
        state->cancelled = true;
        platform::RunLoop::main().cancelAll(state.get());
    }
    for (const auto& state : running) {
        if (state->thread.joinable())
            state->thread.join();
        if (state->recording->delegate() == state.get())
            state->recording->setDelegate(nullptr);
    }
}

int EncodingJob::runningCount()
{
    std::lock_guard lock(g_jobsMutex);
    return int(jobs().size());
}

}
