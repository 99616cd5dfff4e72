#pragma once

#include "platform/audio/AudioInputQueue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Owns the microphone: an input queue that delivers 0.1 s buffers of 16-bit mono samples, each
// handed to the voice processor on the queue's thread under the processing lock. It also holds the
// flags by which the scene and the player pause and resume listening and learn that an utterance
// is ready. Nothing is written to disk.
//
// Threads: StartRecord/StopRecord on the main thread (never while holding the processing lock);
// the input callback on the queue's thread. The flags are atomics: every operation on them may be
// called from any thread, each says who calls it. The lock order is written in
// timeline/AnimRecording.h.

namespace zolto {

class SoundProcessing;

class AQRecorder {
public:
    static constexpr int kNumberRecordBuffers = 3;
    static constexpr float kBufferDurationSeconds = 0.1f;
    static constexpr int kResumeAfterBuffers = 5;

    AQRecorder();
    ~AQRecorder();
    AQRecorder(const AQRecorder&) = delete;
    AQRecorder& operator=(const AQRecorder&) = delete;

    static platform::AudioStreamBasicDescription GetRecordingAudioFormat();
    int ComputeRecordBufferSize(const platform::AudioStreamBasicDescription& format, float seconds) const;

    // The name is not used: audio stays in memory. Main thread.
    void StartRecord(const QString& name);
    // Main thread; no input callback runs once it returns.
    void StopRecord();
    // Listening stops at once and the utterance in progress is dropped. The player's thread, when
    // it starts playing.
    void PauseListening();
    // Listening resumes after kResumeAfterBuffers more buffers (the room's echo of the answer
    // fades). The player's thread, when it stops.
    void ResumeListening();

    bool IsRunning() const { return mIsRunning.load(std::memory_order_acquire); }
    // The input callback's work on one buffer of numPackets samples, without the queue: flush a
    // finished utterance, count down a pending resume, or analyse the buffer. Input thread.
    void ProcessInputBuffer(const std::int16_t* samples, std::uint32_t numPackets);

    // ---- the scene's handshake; main thread unless said otherwise ----
    // Whether a finished, post-processed utterance waits to be played. Any thread.
    bool utteranceReady() const { return (m_utteranceState.load(std::memory_order_acquire) & kReadyBit) != 0; }
    // Drops the utterance: the input thread forgets it at its next buffer, and a ready one is no
    // longer ready. An utterance being post-processed meanwhile never becomes ready.
    void dropUtterance();
    // Tests: runs on the input thread after an utterance was post-processed, before it is marked
    // ready. Set while no input queue runs.
    std::function<void()> onPostProcessed;
    // Pauses or resumes listening now (no countdown). Any thread.
    void setListeningPaused(bool paused) { mListeningPaused.store(paused, std::memory_order_release); }
    bool listeningPaused() const { return mListeningPaused.load(std::memory_order_acquire); }
    // Buffers left before a pending resume; 0 when none is pending. Any thread.
    int resumeCountdown() const { return mResumeCountdown.load(std::memory_order_acquire); }

    // The voice processor; lives as long as the recorder.
    SoundProcessing& soundProcessing() const { return *mSoundProcessing; }
    // The format of the input buffers (the queue's own once it started). Main thread.
    const platform::AudioStreamBasicDescription& recordFormat() const { return mRecordFormat; }
    // Whether an input queue exists (it does from a start until the stop). Main thread.
    bool hasQueue() const { return mQueue != nullptr; }

private:
    void MyInputBufferHandler(platform::AudioInputQueue& queue, platform::AudioQueueBufferRef buffer,
        std::uint32_t numPackets);
    void disposeQueue();
    // Forgets a ready utterance and starts a new generation: a post-processing pass that began
    // before does not mark its utterance ready.
    void newUtteranceGeneration();

    static constexpr std::uint64_t kReadyBit = 1;
    // The ready flag (kReadyBit) and above it a generation that every drop advances, in one word:
    // the input thread marks an utterance ready only if no drop came since it began to process it,
    // and a drop takes back a mark set before it. Any thread.
    std::atomic<std::uint64_t> m_utteranceState { 0 };
    std::unique_ptr<SoundProcessing> mSoundProcessing; // fixed at creation
    std::atomic<bool> mListeningPaused { false };
    std::atomic<int> mResumeCountdown { 0 };
    std::unique_ptr<platform::AudioInputQueue> mQueue; // main thread
    platform::AudioQueueBufferRef mBuffers[kNumberRecordBuffers] = {}; // main thread
    platform::AudioStreamBasicDescription mRecordFormat; // main thread
    std::atomic<bool> mIsRunning { false };
};

}
