#pragma once

#include "platform/audio/AudioInputQueue.h"

#include <QString>

#include <atomic>
#include <memory>

// Owns the microphone: an input queue that delivers 0.1 s buffers of 16-bit mono samples, each
// handed to the voice processor on the queue's thread under the processing lock. It also holds the
// flags by which the scene and the player pause and resume listening and learn that an utterance
// is ready. Nothing is written to disk.
//
// Threads: StartRecord/StopRecord on the main thread (never while holding the processing lock);
// the input callback on the queue's thread; the byte flags are atomics shared by both.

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

    // The name is not used: audio stays in memory.
    void StartRecord(const QString& name);
    void StopRecord();
    void PauseListening();
    void ResumeListening();

    bool IsRunning() const { return mIsRunning.load(std::memory_order_acquire); }
    // The input callback's work on one buffer of numPackets samples, without the queue: flush a
    // finished utterance, count down a pending resume, or analyse the buffer. Input thread.
    void ProcessInputBuffer(const std::int16_t* samples, std::uint32_t numPackets);

    std::atomic<bool> mUtteranceReady { false };
    std::unique_ptr<SoundProcessing> mSoundProcessing;
    std::atomic<bool> mListeningPaused { false };
    std::atomic<int> mResumeCountdown { 0 };
    std::unique_ptr<platform::AudioInputQueue> mQueue; // main thread
    platform::AudioQueueBufferRef mBuffers[kNumberRecordBuffers] = {};
    platform::AudioStreamBasicDescription mRecordFormat;
    std::atomic<bool> mIsRunning { false };

private:
    void MyInputBufferHandler(platform::AudioInputQueue& queue, platform::AudioQueueBufferRef buffer,
        std::uint32_t numPackets);
    void disposeQueue();
};

}
