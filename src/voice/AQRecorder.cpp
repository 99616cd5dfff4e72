/*
 * Feeds microphone buffers to the voice processor and hands a finished utterance to the scene.
 * StartRecord creates an input queue, enqueues its buffers and starts it. Each filled buffer goes
 * through ProcessInputBuffer under the processor's lock, which analyses it, counts down a pending
 * resume, or post-processes a finished utterance once and marks it ready. m_utteranceState packs
 * that ready bit with a generation that every drop advances.
 */
#include "voice/AQRecorder.h"

#include "platform/audio/CAXException.h"
#include "platform/core/Log.h"
#include "voice/SoundProcessing.h"

#include <cmath>

namespace zolto {

namespace {
constexpr int kProcessorSeconds = 15;
constexpr std::uint32_t kProcessorChunkSize = 2048;
}

AQRecorder::AQRecorder()
    : mSoundProcessing(std::make_unique<SoundProcessing>(
        std::uint32_t(kProcessorSeconds * s_APP_RECORD_SAMPLE_RATE), kProcessorChunkSize))
    , mRecordFormat(GetRecordingAudioFormat())
{
}

AQRecorder::~AQRecorder()
{
    disposeQueue();
}

platform::AudioStreamBasicDescription AQRecorder::GetRecordingAudioFormat()
{
    return platform::AudioStreamBasicDescription::linearPCM(s_APP_RECORD_SAMPLE_RATE, 1, 16);
}

// Counts whole frames when the format has a fixed frame size, otherwise packets, asking the queue
// for its largest packet when the format gives none. The 2206 frames of 0.1 s at 22050 Hz, 16-bit
// mono, take 2206 * 2 = 4412 bytes. Returns 0 when that query needs a queue that does not exist.
int AQRecorder::ComputeRecordBufferSize(const platform::AudioStreamBasicDescription& format, float seconds) const
{
    try {
        // The float is widened before the product: 0.1f gives 2206 frames at 22050 Hz.
        const int frames = int(std::ceil(double(seconds) * format.sampleRate));
        if (format.bytesPerFrame > 0)
            return frames * int(format.bytesPerFrame);
        std::uint32_t packetSize = format.bytesPerPacket;
        if (packetSize == 0) {
            platform::throwIfError(mQueue ? platform::kAudioNoErr : platform::kAudioParamError,
                "couldn't get queue's maximum output packet size");
            packetSize = mQueue->maximumOutputPacketSize();
        }
        int packets = format.framesPerPacket > 0 ? frames / int(format.framesPerPacket) : frames;
        packets = std::max(packets, 1);
        return packets * int(packetSize);
    } catch (const platform::CAXException& e) {
        e.print();
        return 0;
    }
}

void AQRecorder::StartRecord(const QString& name)
{
    (void)name;
    // A queue left running would go on calling back into the processor: stop it first.
    if (mQueue)
        StopRecord();
    mSoundProcessing->ClearBuffer();
    newUtteranceGeneration();
    try {
        platform::OSStatus status = platform::kAudioNoErr;
        // The callback captures this, so the queue must be disposed before the recorder is
        // destroyed.
        mQueue = platform::AudioInputQueue::create(
            mRecordFormat,
            [this](platform::AudioInputQueue& q, platform::AudioQueueBufferRef b, std::uint32_t n) {
                MyInputBufferHandler(q, b, n);
            },
            &status);
        platform::throwIfError(mQueue ? platform::kAudioNoErr : status, "AudioQueueNewInput failed");
        mRecordFormat = mQueue->streamDescription();
        const int bufferBytes = ComputeRecordBufferSize(mRecordFormat, kBufferDurationSeconds);
        for (auto& buffer : mBuffers) {
            platform::throwIfError(mQueue->allocateBuffer(std::uint32_t(bufferBytes), &buffer),
                "AudioQueueAllocateBuffer failed");
            platform::throwIfError(mQueue->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
        }
        // Set before start because MyInputBufferHandler re-enqueues a buffer only while this is
        // true; an early callback would otherwise drop its buffer from the rotation.
        mIsRunning = true;
        platform::throwIfError(mQueue->start(), "AudioQueueStart failed");
    } catch (const platform::CAXException& e) {
        e.print();
        // A recorder that did not start must not claim to listen.
        mIsRunning = false;
        disposeQueue();
    } catch (...) {
        platform::Log::print("An unknown error occurred\n");
        mIsRunning = false;
        disposeQueue();
    }
}

void AQRecorder::StopRecord()
{
    // Cleared first so that callbacks still running stop re-enqueueing buffers.
    mIsRunning = false;
    if (!mQueue)
        return;
    const platform::OSStatus status = mQueue->stop(true);
    if (status != platform::kAudioNoErr)
        platform::CAXException("AudioQueueStop failed", status).print();
    disposeQueue();
}

void AQRecorder::disposeQueue()
{
    if (mQueue)
        mQueue->dispose();
    mQueue.reset();
    for (auto& buffer : mBuffers)
        buffer = nullptr;
}

void AQRecorder::PauseListening()
{
    // Zeroing the countdown cancels a pending resume, so the input thread cannot reach 1 and
    // unpause.
    mSoundProcessing->requestClear();
    mResumeCountdown = 0;
    mListeningPaused = true;
}

void AQRecorder::ResumeListening()
{
    // With 5, the input thread skips the next four buffers and analyses the fifth, which is the
    // one that takes the countdown from 1 to 0.
    mResumeCountdown = kResumeAfterBuffers;
}

void AQRecorder::dropUtterance()
{
    mSoundProcessing->requestClear();
    mSoundProcessing->cancelUtteranceDone();
    // Last, so that an input thread that reads the new generation also sees the utterance undone.
    newUtteranceGeneration();
}

void AQRecorder::newUtteranceGeneration()
{
    // Clears the ready bit and adds one to the generation above it, so state 5 (generation 2,
    // ready) becomes 6 (generation 3). The loop retries if the input thread set the bit in the
    // meantime.
    std::uint64_t state = m_utteranceState.load(std::memory_order_relaxed);
    while (!m_utteranceState.compare_exchange_weak(state, ((state >> 1) + 1) << 1, std::memory_order_acq_rel)) {
    }
}

void AQRecorder::MyInputBufferHandler(platform::AudioInputQueue& queue, platform::AudioQueueBufferRef buffer,
    std::uint32_t numPackets)
{
    ProcessInputBuffer(static_cast<const std::int16_t*>(buffer->audioData), numPackets);
    if (mIsRunning) {
        const platform::OSStatus status = queue.enqueueBuffer(buffer);
        if (status != platform::kAudioNoErr)
            platform::CAXException("AudioQueueEnqueueBuffer failed", status).print();
    }
}

void AQRecorder::ProcessInputBuffer(const std::int16_t* samples, std::uint32_t numPackets)
{
    if (numPackets == 0 || !samples)
        return;
    SoundProcessing& processor = *mSoundProcessing;
    std::lock_guard lock(processor.processingLock());
    // Read before the utterance's state: a drop that this read misses comes after it, and then the
    // mark below fails (or is taken back by the drop).
    const std::uint64_t generation = m_utteranceState.load(std::memory_order_acquire);
    // Every buffer is discarded while an utterance is done, until dropUtterance cancels it.
    if (processor.utteranceDone()) {
        // Post-processing runs once; the scene sees the utterance only when it is complete.
        if (!(generation & kReadyBit)) {
            processor.FlushProcessingBuffer();
            if (onPostProcessed)
                onPostProcessed();
            std::uint64_t expected = generation;
            // This fails, and the utterance stays not ready, if a drop changed the generation
            // after it was read above.
            m_utteranceState.compare_exchange_strong(expected, generation | kReadyBit, std::memory_order_acq_rel);
        }
        return;
    }
    // Decrements only from 1 upward, so the countdown never goes below 0. If PauseListening stores
    // 0 in the meantime, the swap reloads 0 and the loop stops.
    int countdown = mResumeCountdown.load();
    while (countdown >= 1 && !mResumeCountdown.compare_exchange_weak(countdown, countdown - 1)) {
    }
    if (countdown == 1)
        mListeningPaused = false;
    if (!mListeningPaused)
        processor.Add16BitData(samples, numPackets);
}

}
