/*
 * Drives the single output queue. replaceQueue and CreateQueueForFile dispose the old queue, set
 * the main source and format, then SetupNewQueue builds a fresh queue with its buffers. StartQueue
 * primes each buffer by calling the output callback directly before starting. The callback fills a
 * buffer from the main source, mixes every listed sound into it, appends the result to the shared
 * recording and re-enqueues it; when nothing at all comes back, it stops the queue. AddFile and
 * RemoveFile start and stop the queue as the mixing list fills and empties, and the running-state
 * listener posts notifications and gives listening back.
 */
#include "voice/AQPlayer.h"

#include "animation/SoundAnimation.h"
#include "platform/audio/CAXException.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayerFile.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QUrl>

#include <cstring>

namespace zolto {

namespace {
// Only the constructor's reserve uses this; the list can still grow past it.
constexpr std::size_t kMixListCapacity = 10;

// The scene's observers touch widgets: deliver on the main thread.
void postOnMainThread(const char* name, QVariantMap userInfo = {})
{
    const QString notification = QString::fromLatin1(name);
    // The name and userInfo are captured by value because the posted block runs later on the main
    // thread, after this call has returned.
    platform::RunLoop::main().post([notification, userInfo] {
        platform::NotificationCenter::defaultCenter().post(notification, nullptr, userInfo);
    });
}
}

bool AQPlayer::IsPlayableFileFormat(const platform::AudioStreamBasicDescription& format)
{
    // Example: a stereo file, or a mono one at any rate other than s_APP_RECORD_SAMPLE_RATE,
    // returns false here.
    return format.isMono16BitPCM() && format.sampleRate == s_APP_RECORD_SAMPLE_RATE;
}

AQPlayer::AQPlayer()
{
    mMixFiles.reserve(kMixListCapacity);
}

AQPlayer::~AQPlayer()
{
    // Closes the file too, so destruction leaves no queue, no buffer pointers and no open file.
    DisposeQueue(true);
}

void AQPlayer::CreateQueueForSoundProcessingBuffer(SoundProcessing* processor,
    const platform::AudioStreamBasicDescription& format)
{
    replaceQueue(processor, nullptr, format);
}

void AQPlayer::CreateQueueForAnimRecordingBuffer(AnimRecording* recording,
    const platform::AudioStreamBasicDescription& format)
{
    replaceQueue(nullptr, recording, format);
}

void AQPlayer::replaceQueue(SoundProcessing* voice, AnimRecording* replay, const platform::AudioStreamBasicDescription& format)
{
    // The old queue goes first, so no callback runs while the source changes.
    DisposeQueue(true);
    mVoiceSource = voice;
    mReplaySource = replay;
    mDataFormat = format;
    SetupNewQueue();
}

void AQPlayer::CreateQueueForFile(const QString& path)
{
    // The old queue and file go first. Any failure below leaves the player with no queue and no
    // main source until the next Create call.
    DisposeQueue(true);
    mVoiceSource = nullptr;
    mReplaySource = nullptr;
    try {
        // An empty path becomes a parameter error, so it reaches the same catch as a failed open.
        platform::throwIfError(path.isEmpty() ? platform::kAudioParamError : platform::kAudioNoErr,
            "can't parse file path");
        platform::OSStatus status = platform::kAudioNoErr;
        auto file = platform::AudioFile::open(path, &status);
        platform::throwIfError(file ? platform::kAudioNoErr : status, "can't open file");
        // Buffers hold 1024 16-bit mono samples at the recording rate and go to the recording as
        // such: nothing else fits, so the queue's format, kept for the queues after it, is always
        // the recording's.
        const auto& format = file->dataFormat();
        // Logs the file's real rate, channels and bits before the throw below refuses it.
        if (!IsPlayableFileFormat(format))
            platform::Log::print("%s: %g Hz, %u channel(s), %u-bit; the player plays %d Hz mono 16-bit\n",
                qPrintable(path), format.sampleRate, unsigned(format.channelsPerFrame), unsigned(format.bitsPerChannel),
                s_APP_RECORD_SAMPLE_RATE);
        platform::throwIfError(IsPlayableFileFormat(format) ? platform::kAudioNoErr : platform::kAudioFormatUnsupportedError,
            "couldn't get file's data format");
        // Assigned only after the check, so a refused file leaves the earlier format for later
        // queues.
        mDataFormat = format;
        mAudioFile = std::move(file);
        mFilePath = path;
        SetupNewQueue();
    } catch (const platform::CAXException& e) {
        e.print();
    }
}

void AQPlayer::SetupNewQueue()
{
    // mIsRunning is cleared before the dispose below, so that dispose does not resume listening.
    // The file is kept, so this can follow CreateQueueForFile.
    mIsRunning = 0;
    DisposeQueue(false);
    try {
        platform::OSStatus status = platform::kAudioNoErr;
        mQueue = platform::AudioOutputQueue::create(
            mDataFormat,
            [this](platform::AudioOutputQueue& q, platform::AudioQueueBufferRef b) { AQBufferCallback(q, b); },
            &status);
        platform::throwIfError(mQueue ? platform::kAudioNoErr : status, "AudioQueueNew failed");
        // The callback reads at most this many packets, further capped at capacity / 2 samples:
        // 2048 bytes hold exactly 1024 16-bit samples.
        mNumPacketsToRead = kPacketsPerBuffer;
        // WAV files carry neither a magic cookie nor a channel layout, so there is nothing to copy.
        platform::throwIfError(mQueue->setIsRunningListener([this](platform::AudioOutputQueue& q) { isRunningProc(q); }),
            "adding property listener");
        for (auto& buffer : mBuffers)
            platform::throwIfError(mQueue->allocateBuffer(kBufferBytes, &buffer), "AudioQueueAllocateBuffer failed");
        platform::throwIfError(mQueue->setVolume(1.0f), "set queue volume");
        // Set only after every step succeeded; StartQueue refuses to start without it.
        mIsInitialized = true;
    } catch (const platform::CAXException& e) {
        e.print();
        // On any failure, the partly built queue is disposed and every buffer pointer cleared, so
        // StartQueue later sees no queue.
        if (mQueue)
            mQueue->dispose();
        mQueue.reset();
        for (auto& buffer : mBuffers)
            buffer = nullptr;
    }
}

platform::OSStatus AQPlayer::StartQueue(bool resume)
{
    // Without a queue there is nothing to prime or start; listening goes on, and an animation
    // waiting for the sound to start goes on too.
    if (!mIsInitialized || !mQueue) {
        // Reported to waiting animations at once, because no listener report will ever come.
        SoundAnimation::soundStartFailed();
        return platform::kAudioParamError;
    }
    if (mRecorder)
        mRecorder->PauseListening();
    // Cleared so the callback fills again. Without resume, reading restarts at packet 0; with
    // resume, it continues where the last buffer ended.
    mIsDone = false;
    if (!resume)
        mCurrentPacket = 0;
    // Runs before priming, because each priming call below already appends its samples to the
    // shared recording.
    AnimRecording::sharedRecording().clearAudioBufferFromRecordingTime(false);
    // Priming fills and enqueues each buffer through the callback itself. If every source is
    // empty, the first call sets mIsDone and stops the queue, and the rest return at once.
    for (auto* buffer : mBuffers)
        AQBufferCallback(*mQueue, buffer);
    // Set before start, so WasQueueStarted is true between this call and the listener's first
    // report, which clears it.
    mStartRequested = true;
    const platform::OSStatus status = mQueue->start();
    if (status != platform::kAudioNoErr) {
        // No report will come: do not leave the scene waiting for one, nor the parrot deaf.
        mStartRequested = false;
        if (mRecorder)
            mRecorder->ResumeListening();
        SoundAnimation::soundStartFailed();
    }
    return status;
}

platform::OSStatus AQPlayer::StopQueue()
{
    platform::OSStatus status = platform::kAudioParamError;
    // Without a queue, the status stays kAudioParamError and is not logged. The mixing list is
    // emptied in every case.
    if (mQueue)
        status = mQueue->stop(true);
    if (status != platform::kAudioNoErr && status != platform::kAudioParamError)
        platform::Log::print("ERROR STOPPING QUEUE! %d\n", int(status));
    clearMixFiles();
    return status;
}

void AQPlayer::DisposeQueue(bool closeFile)
{
    if (mQueue) {
        mQueue->dispose();
        mQueue.reset();
    }
    for (auto& buffer : mBuffers)
        buffer = nullptr;
    if (closeFile) {
        mAudioFile.reset();
        mFilePath.clear();
    }
    clearMixFiles();
    // Listening is resumed here only when the listener last reported the queue running.
    if (mIsRunning.load() && mRecorder)
        mRecorder->ResumeListening();
    mIsRunning = 0;
    mIsInitialized = false;
    mStartRequested = false;
}

platform::OSStatus AQPlayer::PauseQueue()
{
    return mQueue ? mQueue->pause() : platform::kAudioParamError;
}

platform::OSStatus AQPlayer::SetQueueVolume(float volume)
{
    return mQueue ? mQueue->setVolume(volume) : platform::kAudioParamError;
}

void AQPlayer::clearMixFiles()
{
    // The files are moved out under the lock and released after it is dropped. A file freed here,
    // such as an AQPlayerBuffer that joins its conversion thread, is therefore destroyed outside
    // m_mixLock.
    std::vector<std::shared_ptr<AQPlayerFile>> dropped;
    {
        std::lock_guard lock(m_mixLock);
        dropped.swap(mMixFiles);
    }
}

int AQPlayer::MixFileCount() const
{
    std::lock_guard lock(m_mixLock);
    return int(mMixFiles.size());
}

void AQPlayer::AddFile(const std::shared_ptr<AQPlayerFile>& file)
{
    // A sound that did not open is dropped at once: it would only keep the queue open in silence.
    if (!file || file->isDone())
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mixLock);
        // Only a non-empty list takes the file directly. The first file instead waits until the
        // rebuilt queue exists, because rebuilding empties the list.
        wasEmpty = mMixFiles.empty();
        if (!wasEmpty)
            mMixFiles.push_back(file);
    }
    if (!wasEmpty)
        return;
    // The first sound gets a fresh queue with no main source. The queue is rebuilt and started
    // outside the list's lock, which its callback takes; only the main thread adds and removes.
    CreateQueueForSoundProcessingBuffer(nullptr, mDataFormat);
    {
        std::lock_guard lock(m_mixLock);
        mMixFiles.push_back(file);
    }
    // Priming runs with the new file already listed, so the first buffers hold its samples.
    StartQueue(false);
}

void AQPlayer::RemoveFile(const std::shared_ptr<AQPlayerFile>& file)
{
    bool becameEmpty = false;
    {
        std::lock_guard lock(m_mixLock);
        const std::size_t before = mMixFiles.size();
        std::erase(mMixFiles, file);
        // True only if this call removed the file and left the list empty. Example: with list {a},
        // removing b leaves the size 1 → 1, so no stop; removing a takes it 1 → 0 and stops the
        // queue.
        becameEmpty = mMixFiles.size() < before && mMixFiles.empty();
    }
    if (becameEmpty)
        StopQueue();
}

void AQPlayer::AQBufferCallback(platform::AudioOutputQueue& queue, platform::AudioQueueBufferRef buffer)
{
    // Once the end is reached, every later callback returns here until StartQueue clears mIsDone.
    if (mIsDone || !buffer)
        return;
    // Zeroed first, so the mixing below adds onto silence and a short read leaves silence in the
    // tail.
    std::memset(buffer->audioData, 0, buffer->audioDataBytesCapacity);
    auto* samples = static_cast<std::int16_t*>(buffer->audioData);
    // Example: capacity 2048 bytes with mNumPacketsToRead 1024 gives min(1024, 1024) = 1024
    // samples.
    const std::uint32_t packets = std::min<std::uint32_t>(mNumPacketsToRead, buffer->audioDataBytesCapacity / 2);
    std::uint32_t n = 0;
    // Only one main source is read per buffer, in this order: file, replayed recording, voice.
    if (mAudioFile) {
        n = packets;
        const platform::OSStatus status = mAudioFile->readPackets(mCurrentPacket, &n, samples);
        if (status != platform::kAudioNoErr)
            platform::Log::print("AudioFileReadPackets failed: %d", int(status));
    } else if (AnimRecording* replay = mReplaySource.load()) {
        // A negative count from the recording is taken as nothing read.
        n = std::uint32_t(std::max(0, replay->readAudioFromBuffer(samples, int(mCurrentPacket), int(packets))));
    } else if (SoundProcessing* voice = mVoiceSource.load()) {
        n = voice->ReadFromBuffer(samples, std::uint32_t(mCurrentPacket), int(packets));
    }
    {
        std::lock_guard lock(m_mixLock);
        for (const auto& file : mMixFiles)
            n = std::max(n, file->readSamples(samples, packets));
        // Finished files are pruned only when no source produced anything. The walk goes
        // backwards, so each erase leaves the remaining indices valid.
        if (n == 0) {
            for (auto it = mMixFiles.size(); it-- > 0;)
                if (mMixFiles[it]->isDone())
                    mMixFiles.erase(mMixFiles.begin() + std::ptrdiff_t(it));
        }
    }
    if (n > 0) {
        AnimRecording::sharedRecording().addAudio(samples, int(n));
        // Two bytes per 16-bit mono sample.
        buffer->audioDataByteSize = n * 2;
        const platform::OSStatus status = queue.enqueueBuffer(buffer);
        // -50: the queue is being disposed while this buffer was filled.
        if (status != platform::kAudioNoErr && status != platform::kAudioParamError)
            platform::Log::print("AudioQueueEnqueueBuffer failed: %d\n", int(status));
        mCurrentPacket += n;
    } else {
        mIsDone = true;
        // With nothing left from any source, the queue is asked to stop; its next running-state
        // report posts the stopped notification.
        queue.stop(false);
    }
}

void AQPlayer::isRunningProc(platform::AudioOutputQueue& queue)
{
    const bool running = queue.isRunning();
    mIsRunning = running ? 1u : 0u;
    // Any report, running or not, ends the wait that StartQueue began.
    mStartRequested = false;
    if (!running) {
        if (mRecorder)
            mRecorder->ResumeListening();
        postOnMainThread(kPlaybackQueueStoppedNotification);
    } else {
        // The start time goes out under kDateKey, read from the shared clock at the moment of the
        // report.
        postOnMainThread(kPlaybackQueueStartedNotification,
            QVariantMap { { QString::fromLatin1(kDateKey), platform::Clock::shared().now() } });
    }
}

}
