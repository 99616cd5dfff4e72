#pragma once

#include "timeline/ProcessedVoiceSource.h"
#include "timeline/RecordingFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace soundtouch {
class SoundTouch;
}

// The voice processor: it takes every 0.1 s input buffer, tracks the background level, detects when
// speech starts and ends, pitches and speeds the speech up through SoundTouch into a 15 s utterance
// buffer, computes the mouth levels (10 per second) for the talk animation, and, when the utterance
// is over, post-processes it into what the parrot says back. The player reads the result as 16-bit
// samples. One instance per process (created by the recorder).
//
// Threads: the processing lock guards the utterance and every field below not marked otherwise. Each
// public operation that changes the utterance takes it itself (it is recursive, so the recorder may
// hold it around several); the input thread runs Add16BitData, the main thread the rest. The byte
// flags (speech started, utterance done, clear requested) are atomics shared without the lock.
// ReadFromBuffer takes no lock: it is called only while listening is paused (the player's thread),
// so nothing writes the utterance meanwhile. The lock order is written in timeline/AnimRecording.h.

namespace zolto {

class AQRecorder;
class TalkAnimation;

extern const float mul16bit2Float;

enum class SoundMode : int { Slowed = 0, SpedUp = 1 };

// Mixes two 16-bit sample values softly: a + b - a*b on the -1..1 scale, clipped.
int mixAudioSamples(int a, int b);

bool isSpeachStart(const std::int16_t* samples, std::uint32_t count, int average);
bool isSilenceInBuffer(const std::int16_t* samples, std::uint32_t count, int average);

class SoundProcessing final : public ProcessedVoiceSource {
public:
    static constexpr int kSavedWordSlots = 10;

    SoundProcessing(std::uint32_t capacity, std::uint32_t chunkSize);
    ~SoundProcessing() override;
    SoundProcessing(const SoundProcessing&) = delete;
    SoundProcessing& operator=(const SoundProcessing&) = delete;

    static SoundProcessing* SharedSoundProcessing();

    // The talk animation that receives the mouth levels and whose lock becomes the processing lock.
    // Main thread, while no input queue runs (the scene sets it before listening starts). Defined in
    // its own file, so that the processor links without the animation library (the benchmark tool
    // uses it alone).
    void setTalkAnimation(TalkAnimation* animation);
    TalkAnimation* talkAnimation() const { return mTalkAnimation; }

    // ---- the utterance; each takes the processing lock ----
    // Any thread.
    void SetSoundMode(SoundMode mode);
    // Main thread (the audio controller's settings); the input thread reads it under the lock.
    void SetSilenceListeningTime(int longer);
    // Forgets the utterance and the background level. Any thread.
    void ClearBuffer();
    // One input buffer. Input thread (or a test that feeds the processor itself).
    int Add16BitData(const std::int16_t* samples, std::uint32_t count);
    // Ends the utterance now and post-processes it. Input thread, or the main thread once the input
    // queue stopped.
    void FlushProcessingBuffer();
    void UpdateAnimationFrames();
    // Hands the utterance's mouth levels to the talk animation from the start.
    void SyncAnimationFrames();
    void doPostRecordProcessing();
    // The processed utterance from sample start on; no lock (see the class comment).
    std::uint32_t ReadFromBuffer(std::int16_t* destination, std::uint32_t start, int count) const;
    // The recording timeline's copy of a ready utterance. Main thread.
    int copyBuffer(std::int16_t* dst, int frames) override;

    // ---- the byte flags: any thread, no lock ----
    bool speechStarted() const { return mSpeechStarted.load(std::memory_order_acquire); }
    bool utteranceDone() const { return mUtteranceDone.load(std::memory_order_acquire); }
    bool clearRequested() const { return mClearRequested.load(std::memory_order_acquire); }
    // Asks the input thread to drop the utterance at its next buffer.
    void requestClear() { mClearRequested.store(true, std::memory_order_release); }
    // Takes back a finished utterance nobody will play (the scene drops it).
    void cancelUtteranceDone() { mUtteranceDone.store(false, std::memory_order_release); }

    // ---- remembered tails: any thread, under the lock ----
    // Puts a remembered tail (floats in -1..1 at the recording rate) into a slot; the parrot seeds
    // slot 0 with its laughter and then sets the count to 1.
    void setSavedWord(int slot, const float* samples, int count);
    int savedWordCount() const;
    void setSavedWordCount(int count);
    int savedWordLength(int slot) const;
    // The samples of a slot (savedWordLength() of them); valid until the slot is written again.
    const float* savedWord(int slot) const;

    // ---- read-outs (for the engine and its tests); under the lock ----
    int capacity() const { return mCapacity; } // fixed at creation
    int silenceLimit() const;
    SoundMode soundMode() const;
    int rawCount() const;
    int silentBufferCount() const;

    void UpdateSilenceAvg(const std::int16_t* samples, std::uint32_t count);
    static void ConvertInt16ToFloat(const std::int16_t* in, float* out, std::uint32_t count);
    static float FindMaxForNormalization(const float* values, std::uint32_t count, float* runningMax = nullptr);
    static void NormalizeSoundBuffer(float* values, std::uint32_t count, float peak);
    static void ConvertFloatToInt16(float* in, std::int16_t* out, std::uint32_t count, float peak);

    // The random source of the repeat counts and tail choice (tests replace it). Before use.
    void setRandomSource(std::function<std::uint32_t()> random) { m_random = std::move(random); }
    // The speed factor of the voice change: 1.25 sped up, 0.92 slowed.
    double speedFactor() const;

private:
    friend class AQRecorder; // holds the lock around its check-and-flush of a finished utterance
    friend struct SoundProcessingPeer; // the processor's own tests set up and read an utterance
    using LevelSink = std::function<void(const int* chunks, int count, int chunksToRepeatAtEnd)>;

    // Guards every change of the utterance: the talk animation's lock once the scene has set one,
    // else the processor's own.
    std::recursive_mutex& processingLock() const;

    void initSoundTouch();
    int addBuffer(const std::int16_t* samples, std::uint32_t n);
    void pushPeak(int peak);
    void appendRaw(const std::int16_t* samples, std::uint32_t n);
    // Room for count samples of a remembered tail in a slot, which lets go of its old ones.
    float* placeSavedWord(int slot, int count);
    // Appends count floats to mOutput, cut at the capacity.
    void appendOutput(const float* values, int count);
    std::uint32_t nextRandom() { return m_random(); }

    int mSoundMode = -1; // a SoundMode; none before the first SetSoundMode
    // A slot's samples are in the ring (at its offset) or, for a tail given from outside or one the
    // ring has no room for, in its own buffer.
    std::unique_ptr<float[]> mSavedWords[kSavedWordSlots];
    float* m_savedWordData[kSavedWordSlots] = {};
    int m_ringOffsets[kSavedWordSlots] = {}; // -1: not in the ring
    float* m_ring = nullptr; // in m_buffers
    int m_ringSize = 0;
    int m_ringNext = 0; // where the next tail goes
    int mSavedWordLengths[kSavedWordSlots] = {};
    int mSavedWordCount = 0;
    // Owns the memory of mOutput, mRawSamples and the ring of remembered tails.
    struct Mapping {
        Mapping() = default;
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;
        ~Mapping();
        void map(std::size_t bytes);
        void* address = nullptr;
        std::size_t size = 0;
    };
    Mapping m_buffers;
    std::int16_t* mRawSamples = nullptr; // 2 x capacity samples

    int mRawCount = 0;
    float* mOutput = nullptr; // capacity samples
    int mPreSpeechCount = 0;
    int mOutputCount = 0;
    int mSilentSampleCount = 0;
    int mTrailingCut = 0;
    float mPeak = 0;
    int mNoiseAverage = 0;
    std::atomic<bool> mUtteranceDone { false };  // any thread
    std::atomic<bool> mSpeechStarted { false };  // any thread
    int mSilentBufferCount = 0;
    int mBufferCount = 0;
    std::atomic<bool> mClearRequested { false }; // any thread
    int mPeakHistory[5] = {};
    std::unique_ptr<float[]> mFloatScratch;
    std::unique_ptr<std::int16_t[]> mPreSpeech;
    std::unique_ptr<int[]> mLevelBins;
    int mLevelBinCount = 0;
    int mNextLevelBin = 0;
    int mCapacity = 0;  // fixed at creation
    int mChunkSize = 0; // fixed at creation
    int mSilenceLimit = 5;

    std::unique_ptr<soundtouch::SoundTouch> mSoundTouch;
    double m_rateChange = 0;
    double m_tempoChange = 0;
    // Set once the utterance was post-processed; a second flush would repeat and save it again.
    bool m_postProcessed = false;
    int m_scratchCapacity = 0;
    // How far from their starts the pages of mOutput and mRawSamples are present (in elements).
    int m_outputPresent = 0;
    int m_rawPresent = 0;
    TalkAnimation* mTalkAnimation = nullptr; // not owned; main thread, set before listening
    std::recursive_mutex* m_talkLock = nullptr; // the talk animation's; set with it
    LevelSink m_levelSink; // hands the levels to the talk animation
    mutable std::recursive_mutex m_ownLock;
    std::function<std::uint32_t()> m_random;
};

}
