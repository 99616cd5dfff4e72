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
// Threads: Add16BitData, FlushProcessingBuffer, SetSoundMode and SyncAnimationFrames run with
// processingLock() held (the input thread, or the main thread when it flushes itself). The byte
// flags below are shared with the main thread without the lock. ReadFromBuffer takes no lock: it is
// called only while listening is paused, so nothing writes the utterance meanwhile.

namespace zolto {

class TalkAnimation;

extern const float mul16bit2Float;

enum SoundMode : int { SoundModeSlowed = 0, SoundModeSpedUp = 1 };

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

    // Guards every change of the utterance: the talk animation's lock once the scene has set one,
    // else the processor's own.
    std::recursive_mutex& processingLock();

    // The talk animation that receives the mouth levels and whose lock guards the processing. Set by
    // the scene once, before listening starts. Defined in its own file, so that the processor links
    // without the animation library (the benchmark tool uses it alone).
    void setTalkAnimation(TalkAnimation* animation);
    TalkAnimation* talkAnimation() const { return mTalkAnimation; }

    void SetSoundMode(int mode);
    void SetSilenceListeningTime(int longer);
    void ClearBuffer();
    int Add16BitData(const std::int16_t* samples, std::uint32_t count);
    void FlushProcessingBuffer();
    void UpdateAnimationFrames();
    void SyncAnimationFrames();
    void doPostRecordProcessing();
    std::uint32_t ReadFromBuffer(std::int16_t* destination, std::uint32_t start, int count) const;
    int CopyBuffer(std::int16_t* destination, int frames) const;
    // The recording timeline's copy of a ready utterance; takes the processing lock.
    int copyBuffer(std::int16_t* dst, int frames) override;

    void UpdateSilenceAvg(const std::int16_t* samples, std::uint32_t count);
    static void ConvertInt16ToFloat(const std::int16_t* in, float* out, std::uint32_t count);
    static float FindMaxForNormalization(const float* values, std::uint32_t count, float* runningMax = nullptr);
    static void NormalizeSoundBuffer(float* values, std::uint32_t count, float peak);
    static void ConvertFloatToInt16(float* in, std::int16_t* out, std::uint32_t count, float peak);

    // Puts a remembered tail (floats in -1..1 at the recording rate) into a slot; the parrot seeds
    // slot 0 with its laughter and then sets mSavedWordCount to 1.
    void setSavedWord(int slot, const float* samples, int count);
    // The random source of the repeat counts and tail choice (tests replace it).
    void setRandomSource(std::function<std::uint32_t()> random) { m_random = std::move(random); }
    // The speed factor of the voice change: 1.25 sped up, 0.92 slowed.
    double speedFactor() const;

    // Shared with the scene and the recorder (see the class comment for who writes what).
    int mSoundMode = -1;
    std::unique_ptr<float[]> mSavedWords[kSavedWordSlots];
    int mSavedWordLengths[kSavedWordSlots] = {};
    int mSavedWordCount = 0;
    std::unique_ptr<std::int16_t[]> mRawSamples;
    int mRawCount = 0;
    std::unique_ptr<float[]> mOutput;
    int mPreSpeechCount = 0;
    int mOutputCount = 0;
    int mSilentSampleCount = 0;
    int mTrailingCut = 0;
    float mPeak = 0;
    int mNoiseAverage = 0;
    std::atomic<bool> mUtteranceDone { false };
    std::atomic<bool> mSpeechStarted { false };
    int mSilentBufferCount = 0;
    int mBufferCount = 0;
    std::atomic<bool> mClearRequested { false };
    int mPeakHistory[5] = {};
    std::unique_ptr<float[]> mFloatScratch;
    std::unique_ptr<std::int16_t[]> mPreSpeech;
    std::unique_ptr<int[]> mLevelBins;
    int mLevelBinCount = 0;
    int mNextLevelBin = 0;
    int mCapacity = 0;
    int mChunkSize = 0;
    int mSilenceLimit = 5;

private:
    using LevelSink = std::function<void(const int* chunks, int count, int chunksToRepeatAtEnd)>;

    void initSoundTouch();
    int addBuffer(const std::int16_t* samples, std::uint32_t n);
    void pushPeak(int peak);
    void appendRaw(const std::int16_t* samples, std::uint32_t n);
    // Appends count floats to mOutput, cut at the capacity.
    void appendOutput(const float* values, int count);
    std::uint32_t nextRandom() { return m_random(); }

    std::unique_ptr<soundtouch::SoundTouch> mSoundTouch;
    double m_rateChange = 0;
    double m_tempoChange = 0;
    // Set once the utterance was post-processed; a second flush would repeat and save it again.
    bool m_postProcessed = false;
    int m_scratchCapacity = 0;
    TalkAnimation* mTalkAnimation = nullptr; // not owned
    std::recursive_mutex* m_talkLock = nullptr; // the talk animation's
    LevelSink m_levelSink; // hands the levels to the talk animation
    std::recursive_mutex m_ownLock;
    std::function<std::uint32_t()> m_random;
};

}
