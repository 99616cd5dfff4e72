#pragma once

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioOutputQueue.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The app's one output queue. Each buffer is filled from one main source (a sound file, a recorded
// video's sound being replayed, or the processed voice) and then every sound file of the mixing list
// is mixed into it; every played buffer is also appended to the video recording's sound track.
// While the queue plays, listening is paused. "playbackQueueStarted" (with the start time under
// kDateKey) and "playbackQueueStopped" are posted on the main thread; a start that fails is told to
// the animations waiting for a sound start (SoundAnimation::soundStartFailed), as no report follows.
//
// Threads: the public operations are main-thread only. The output callback and the running-state
// listener run on the queue's thread. The mixing list is guarded by m_mixLock, which the callback
// takes; the queue is never stopped or disposed while that lock is held (that would wait for a
// callback that waits for the lock). The lock order is written in timeline/AnimRecording.h.

namespace zolto {

class AnimRecording;
class AQPlayerFile;
class AQRecorder;
class SoundProcessing;

class AQPlayer {
public:
    static constexpr const char* kPlaybackQueueStartedNotification = "playbackQueueStarted";
    static constexpr const char* kPlaybackQueueStoppedNotification = "playbackQueueStopped";
    static constexpr const char* kPlaybackQueueResumedNotification = "playbackQueueResumed";
    // userInfo key of "playbackQueueStarted": the moment the queue reported running (Clock seconds).
    static constexpr const char* kDateKey = "date";
    static constexpr int kNumberBuffers = 3;
    static constexpr std::uint32_t kBufferBytes = 2048;
    static constexpr std::uint32_t kPacketsPerBuffer = 1024;

    AQPlayer();
    ~AQPlayer();
    AQPlayer(const AQPlayer&) = delete;
    AQPlayer& operator=(const AQPlayer&) = delete;

    // Whether a sound file can be played or mixed: its samples go one for one into the player's
    // buffers and the recording, so only 16-bit mono at the recording rate.
    static bool IsPlayableFileFormat(const platform::AudioStreamBasicDescription& format);

    void SetDataFormat(const platform::AudioStreamBasicDescription& format) { mDataFormat = format; }
    void CreateQueueForSoundProcessingBuffer(SoundProcessing* processor,
        const platform::AudioStreamBasicDescription& format);
    void CreateQueueForAnimRecordingBuffer(AnimRecording* recording, const platform::AudioStreamBasicDescription& format);
    // A file in any other format is refused (nothing plays); the player's own format stays.
    void CreateQueueForFile(const QString& path);
    void SetupNewQueue();
    platform::OSStatus StartQueue(bool resume);
    platform::OSStatus StopQueue();
    void DisposeQueue(bool closeFile);
    platform::OSStatus PauseQueue();
    platform::OSStatus SetQueueVolume(float volume);
    bool WasQueueStarted() const { return mStartRequested.load() || mIsRunning.load(); }
    bool IsRunning() const { return mIsRunning.load() != 0; }
    bool IsDone() const { return mIsDone.load(); }
    bool IsInitialized() const { return mIsInitialized; }

    void AddFile(const std::shared_ptr<AQPlayerFile>& file);
    void RemoveFile(const std::shared_ptr<AQPlayerFile>& file);
    int MixFileCount() const;

    // The recorder whose listening the player pauses while it plays. Main thread, before any queue.
    void setRecorder(AQRecorder* recorder) { mRecorder = recorder; }

private:
    void replaceQueue(SoundProcessing* voice, AnimRecording* replay, const platform::AudioStreamBasicDescription& format);
    void AQBufferCallback(platform::AudioOutputQueue& queue, platform::AudioQueueBufferRef buffer);
    void isRunningProc(platform::AudioOutputQueue& queue);
    void clearMixFiles();

    std::vector<std::shared_ptr<AQPlayerFile>> mMixFiles; // guarded by m_mixLock
    mutable std::mutex m_mixLock; // a leaf: nothing else is locked or called back while it is held
    std::unique_ptr<platform::AudioOutputQueue> mQueue;
    platform::AudioQueueBufferRef mBuffers[kNumberBuffers] = {};
    std::unique_ptr<platform::AudioFile> mAudioFile;
    QString mFilePath;
    platform::AudioStreamBasicDescription mDataFormat;
    bool mIsInitialized = false;
    std::uint32_t mNumPacketsToRead = 0;
    // Written by the callback; the priming calls run before the queue starts, so never at once.
    std::int64_t mCurrentPacket = 0;
    std::atomic<std::uint32_t> mIsRunning { 0 };
    std::atomic<bool> mIsDone { false };
    std::atomic<bool> mStartRequested { false };
    // The main source. Written on the main thread only while no queue exists (after the old one was
    // disposed, so no callback runs), read by the callback: atomics all the same, so a late reader
    // sees either the old source or the new one, never a torn value.
    std::atomic<SoundProcessing*> mVoiceSource { nullptr }; // not owned
    std::atomic<AnimRecording*> mReplaySource { nullptr }; // not owned
    AQRecorder* mRecorder = nullptr; // not owned; main thread, set once by the audio controller
};

}
