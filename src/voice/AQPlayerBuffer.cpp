/*
 * Holds a copy of a sound in memory and mixes it into the player like a file, with an optional
 * one-time voice conversion on a worker thread. convertAudioToMosksVoice starts the thread. The
 * thread runs the samples through SoundTouch, set to raise pitch and rate, and writes the result
 * over the original under m_bufferLock. readSamples mixes from the current position and returns
 * silence while the conversion runs. Cancelling leaves the samples unchanged, and the destructor
 * cancels and joins, so the thread never outlives the object.
 */
#include "voice/AQPlayerBuffer.h"

#include "timeline/RecordingFormat.h"
#include "voice/SoundProcessing.h"

#include <soundtouch/SoundTouch.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zolto {

namespace {

constexpr int kSequenceMs = 40;
constexpr int kSeekWindowMs = 15;
constexpr int kOverlapMs = 8;
// The conversion is background work: below the audio threads and the screen.
constexpr int kBackgroundNice = 10;

// A fresh mono instance at the recording rate with no tempo change. Quick seek and the anti-alias
// filter are off, and the sequence, seek-window and overlap lengths are fixed by the constants
// above.
std::unique_ptr<soundtouch::SoundTouch> getMosksSoundTouch()
{
    auto st = std::make_unique<soundtouch::SoundTouch>();
    st->setSampleRate(uint(s_APP_RECORD_SAMPLE_RATE));
    st->setChannels(1);
    st->setTempoChange(0.0);
    st->setPitchSemiTones(AQPlayerBuffer::kPitchSemiTones);
    st->setRateChange(AQPlayerBuffer::kRateChange);
    st->setSetting(SETTING_USE_QUICKSEEK, 0);
    st->setSetting(SETTING_USE_AA_FILTER, 0);
    st->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    st->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    st->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    return st;
}

}

AQPlayerBuffer::AQPlayerBuffer(const std::int16_t* samples, int count)
{
    // A zero or negative count, or null samples, allocates nothing; the length stays 0 and the
    // first readSamples marks the sound done.
    if (count > 0 && samples) {
        m_audioBuffer = std::make_unique<std::int16_t[]>(std::size_t(count));
        std::memcpy(m_audioBuffer.get(), samples, sizeof(std::int16_t) * std::size_t(count));
        m_audioBufferLen.store(count, std::memory_order_release);
    }
}

AQPlayerBuffer::~AQPlayerBuffer()
{
    cancelProcessing();
    waitForProcessing();
}

void AQPlayerBuffer::waitForProcessing()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AQPlayerBuffer::convertAudioToMosksVoice()
{
    if (isProcessing() || isProcessed())
        return;
    // A thread that has finished must still be joined before m_thread is assigned, because
    // assigning over a joinable std::thread calls std::terminate.
    waitForProcessing(); // a finished earlier run
    // Set before the thread exists, so readSamples gives silence from this moment on.
    m_isProcessing.store(true, std::memory_order_release);
    m_thread = std::thread([this] { convertAudioToMosksVoiceThread(); });
}

void AQPlayerBuffer::convertAudioToMosksVoiceThread()
{
    // Best effort: a thread's nice value is its own on Linux.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kBackgroundNice);
    m_isProcessed.store(false, std::memory_order_release);
    const std::uint32_t length = std::uint32_t(std::max(0, audioBufferLen()));
    std::vector<float> input(length);
    SoundProcessing::ConvertInt16ToFloat(m_audioBuffer.get(), input.data(), length);
    // Output is the same size as the input, and receive never writes past it. Example: length 2500
    // is fed as 1024, 1024 and 452 samples, with a flush after the last piece.
    std::vector<float> output(length);
    std::uint32_t produced = 0;
    float peak = 0;
    auto st = getMosksSoundTouch();
    bool stopped = m_stopProcessing.load(std::memory_order_acquire);
    auto receive = [&] {
        // Samples are received only while a whole kChunk still fits in output; anything SoundTouch
        // still holds after that is left unread.
        while (produced + kChunk <= length) {
            const uint got = st->receiveSamples(output.data() + produced, kChunk);
            if (got == 0)
                break;
            for (uint i = 0; i < got; ++i)
                peak = std::max(peak, std::fabs(output[produced + i]));
            produced += got;
        }
    };
    for (std::uint32_t at = 0; at < length && !stopped; at += kChunk) {
        const std::uint32_t n = std::min(kChunk, length - at);
        st->putSamples(input.data() + at, n);
        // The flush on the final piece pushes SoundTouch's remaining input through, so the tail
        // comes out.
        if (at + n >= length)
            st->flush();
        receive();
        stopped = m_stopProcessing.load(std::memory_order_acquire);
    }
    // SoundTouch is freed before the lock is taken, so the mixer waits only for the copy.
    st.reset();
    if (!stopped) {
        std::lock_guard lock(m_bufferLock);
        // The largest magnitude produced, peak, goes to the conversion together with the produced
        // count; the length shrinks to that count.
        SoundProcessing::ConvertFloatToInt16(output.data(), m_audioBuffer.get(), produced, peak);
        m_audioBufferLen.store(int(produced), std::memory_order_release);
    }
    // After a cancel, isProcessed stays false and the original samples and length are unchanged.
    m_isProcessed.store(!stopped, std::memory_order_release);
    m_isProcessing.store(false, std::memory_order_release);
}

std::uint32_t AQPlayerBuffer::readSamples(std::int16_t* destination, std::uint32_t n)
{
    // A finished buffer returns 0 without locking.
    if (isDone())
        return 0;
    std::lock_guard lock(m_bufferLock);
    // Still converting: silence that holds the queue open, and the place stays where it is.
    if (isProcessing())
        return n;
    // Example: length 5000, position 4500 and n 1024 give k = 500. The next call finds 0 left and
    // marks the buffer done.
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t(audioBufferLen()) - mCurrentPacket);
    const std::uint32_t k = std::uint32_t(std::min<std::int64_t>(n, left));
    if (k == 0) {
        mIsDone.store(true, std::memory_order_release);
        return 0;
    }
    mixTwoBuffers(destination, m_audioBuffer.get() + mCurrentPacket, k);
    mCurrentPacket += k;
    return k;
}

}
