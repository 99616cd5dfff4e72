#pragma once

#include "voice/AQPlayerFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// A sound held in memory and mixed into the player's output like a sound file. It can be turned,
// on a background thread, into a second character's voice (much higher, a little faster). While
// that conversion runs the buffer mixes nothing but keeps the queue open with silence, so the
// voice starts once it is ready.
//
// Threads: the main thread creates it and starts, cancels or waits for the conversion; the
// conversion thread reads the samples and writes the converted ones back under m_bufferLock;
// readSamples runs on the output queue's thread under the player's mixing-list lock and takes
// m_bufferLock too, so a conversion started while the sound is being mixed never rewrites the
// samples under the mixer (the lock is held only for one copy either way).

namespace zolto {

class AQPlayerBuffer : public AQPlayerFile {
public:
    static constexpr double kPitchSemiTones = 8.0;
    static constexpr double kRateChange = 15.0;
    static constexpr std::uint32_t kChunk = 1024;

    // Copies count samples (16-bit mono at the recording rate).
    AQPlayerBuffer(const std::int16_t* samples, int count);
    ~AQPlayerBuffer() override;

    // Starts the conversion unless it runs or has been done.
    void convertAudioToMosksVoice();
    // Asks a running (or the next) conversion to stop; the samples then stay as they were.
    void cancelProcessing() { m_stopProcessing.store(true, std::memory_order_release); }
    // Waits until no conversion runs (main thread).
    void waitForProcessing();
    bool isReady() const { return !isProcessing() && !m_stopProcessing.load(std::memory_order_acquire); }
    bool isProcessing() const { return m_isProcessing.load(std::memory_order_acquire); }
    bool isProcessed() const { return m_isProcessed.load(std::memory_order_acquire); }

    // Valid while no conversion runs.
    const std::int16_t* audioBuffer() const { return m_audioBuffer.get(); }
    int audioBufferLen() const { return m_audioBufferLen.load(std::memory_order_acquire); }

    std::uint32_t readSamples(std::int16_t* destination, std::uint32_t n) override;

private:
    void convertAudioToMosksVoiceThread();

    std::mutex m_bufferLock; // guards writes of m_audioBuffer and m_audioBufferLen against the mixer
    std::unique_ptr<std::int16_t[]> m_audioBuffer;
    std::atomic<int> m_audioBufferLen { 0 };
    std::atomic<bool> m_isProcessing { false };
    std::atomic<bool> m_stopProcessing { false };
    std::atomic<bool> m_isProcessed { false };
    std::thread m_thread; // main thread only
};

}
