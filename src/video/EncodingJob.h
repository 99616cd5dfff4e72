#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One encoding of a stopped recording into a video, on a thread of its own, through the encoder's
// entry. The job belongs to whoever started it (the sharing screen): its progress and its end reach
// that owner on the main thread, and never once the job was cancelled or destroyed. Destroying the
// job lets the encoding finish unobserved (the recording then stays encoded for a later share);
// cancel() stops it between frames and leaves no output behind. At quit, cancelAndJoinAll() cancels
// every encoding still running and waits for its thread, so the process never exits in the middle of
// writing a file.
// Threads: every operation is main-thread only; the encoding runs on its own thread.

namespace zolto {

class AnimRecording;

class EncodingJob {
public:
    // 0 to 1.
    using Progress = std::function<void(float progress)>;
    // Whether a video was made; the encoder's last error when not.
    using Done = std::function<void(bool ok, const QString& error)>;

    // The recording must stay alive and unchanged until the encoding ends (the shared recording).
    EncodingJob(AnimRecording& recording, Progress progress, Done done);
    ~EncodingJob();
    EncodingJob(const EncodingJob&) = delete;
    EncodingJob& operator=(const EncodingJob&) = delete;

    // Stops the encoding at its next frame; nothing more is reported.
    void cancel();
    // Whether the encoding thread has ended (its end may not have been reported yet).
    bool isFinished() const;

    // Cancels every encoding still running and waits for their threads. Main thread, at quit.
    static void cancelAndJoinAll();
    // Encodings whose threads have not been joined yet.
    static int runningCount();

private:
    struct State;
    // Every job whose thread has not been joined yet.
    static std::vector<std::shared_ptr<State>>& jobs();
    // Joins a job whose thread ended and forgets it. Main thread.
    static void reap(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

}
