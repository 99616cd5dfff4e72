#include "voice/SoundProcessing.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) && !defined(ZOLTO_TSAN)
// The vector variants of sin in glibc's libmvec give the same results as the scalar one on the
// tremolo's arguments and are several times faster; this declaration lets the compiler use them.
extern "C" {
#pragma omp declare simd notinbranch
double sin(double) noexcept;
}
#define ZOLTO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZOLTO_VECTOR_CLONES
#endif

namespace zolto {

const float mul16bit2Float = 1.0f / 32768.0f;

namespace {

SoundProcessing* g_shared = nullptr;

constexpr double kSpedUpPitchSemitones = 3.6;
constexpr double kSpedUpRateChange = 25.0;
constexpr double kSlowedPitchSemitones = 2.4;
constexpr double kSlowedRateChange = -8.0;
constexpr int kSequenceMs = 40;
constexpr int kSeekWindowMs = 15;
constexpr int kOverlapMs = 8;
constexpr int kLongSilenceLimit = 30;
constexpr int kShortSilenceLimit = 5;
constexpr int kHistogramEntries = 32;
constexpr float kPlaybackLevel = 25000.0f;

int magnitude(std::int16_t x) { return std::abs(int(x)); }

// Multiplies out[0..count) by the tremolo's gain 0.7 + 0.3 sin(j x step) (the phase in single
// precision, the sine in double) and answers the largest magnitude of the result. The gain is
// computed where it is used, four or eight samples at a time through the vector sine: a table of it
// would be megabytes of fresh pages, and faulting those in costs more than the sines.
ZOLTO_VECTOR_CLONES float applyTremolo(float* out, int count, float step)
{
    float peak = 0;
    // A maximum does not depend on the order of the comparisons, so the vector form is exact.
#pragma omp simd reduction(max : peak)
    for (int j = 0; j < count; ++j) {
        const float phase = float(j) * step;
        const double gain = 0.7 + 0.3 * sin(double(phase));
        const float y = float(out[j] * gain);
        out[j] = y;
        peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

// Makes the pages under [from, to) present and writable with one call. The long buffers are left
// untouched until an utterance needs them (pages cost memory only once written); faulting their
// pages in one by one then costs far more, on a virtual machine tens of microseconds a page. Where
// the kernel cannot do it, the pages fault in on first write as before.
void faultIn(const void* from, const void* to)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = std::uintptr_t(std::max(4096L, ::sysconf(_SC_PAGESIZE)));
    const std::uintptr_t begin = std::uintptr_t(from) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(to) + page - 1) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

// Faults in a buffer's front part ahead of writes that need its first `need` elements, a block at a
// time; `present` is how far it is present already.
template <typename T>
void faultInFront(T* buffer, int capacity, int need, int& present)
{
    constexpr int kBlockBytes = 256 * 1024;
    if (need <= present)
        return;
    const int to = std::min(capacity, need + int(kBlockBytes / sizeof(T)));
    faultIn(buffer + present, buffer + to);
    present = to;
}

// The mouth level of a piece of the answer: the samples are sorted by magnitude into 32 equal
// entries, and the level is the highest entry holding more than minCount of them (0 if none does).
// The entries are computed eight or sixteen at a time, then counted into four histograms in turn,
// so that consecutive samples in one entry do not wait on each other's increments.
ZOLTO_VECTOR_CLONES int loudestCrowdedEntry(const float* x, int count, int minCount)
{
    constexpr int kPiece = 512;
    std::uint8_t entries[kPiece];
    int histograms[4][kHistogramEntries] = {};
    for (int from = 0; from < count; from += kPiece) {
        const int n = std::min(kPiece, count - from);
#pragma omp simd
        for (int k = 0; k < n; ++k) {
            const float v = 32.0f * std::fabs(x[from + k]);
            entries[k] = std::uint8_t(int(v < 31.0f ? v : 31.0f));
        }
        int k = 0;
        for (; k + 4 <= n; k += 4) {
            ++histograms[0][entries[k]];
            ++histograms[1][entries[k + 1]];
            ++histograms[2][entries[k + 2]];
            ++histograms[3][entries[k + 3]];
        }
        for (; k < n; ++k)
            ++histograms[0][entries[k]];
    }
    for (int e = kHistogramEntries - 1; e >= 0; --e) {
        if (histograms[0][e] + histograms[1][e] + histograms[2][e] + histograms[3][e] > minCount)
            return e;
    }
    return 0;
}

// The loops over whole answers, in vector clones (see applyTremolo).
ZOLTO_VECTOR_CLONES void toPlayback(const float* from, std::int16_t* to, int count, float gain)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y = std::clamp(from[i] * gain, -kPlaybackLevel, kPlaybackLevel);
        to[i] = std::int16_t(y);
    }
}

ZOLTO_VECTOR_CLONES float largestMagnitude(const float* values, std::uint32_t count)
{
    float peak = 0;
    // A maximum does not depend on the order of the comparisons, so the vector form is exact.
#pragma omp simd reduction(max : peak)
    for (std::uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(values[i]));
    return peak;
}

ZOLTO_VECTOR_CLONES void scale(float* values, std::uint32_t count, float factor)
{
#pragma omp simd
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] *= factor;
}

ZOLTO_VECTOR_CLONES void toFloat(const std::int16_t* in, float* out, std::uint32_t count)
{
#pragma omp simd
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = float(in[i]) * mul16bit2Float;
}

// Repeats of a head (or of a whole utterance) of len output samples.
int repeatsFor(int len, std::uint32_t r, int rate)
{
    if (len < rate)
        return 1 + int(r % 3);
    if (len < 2 * rate)
        return 1 + int(r % 2);
    return 1;
}

}

void SoundProcessing::Mapping::map(std::size_t bytes)
{
    // Aligned to 2 MiB and offered for huge pages: a long utterance then faults its buffers in with a
    // few faults instead of hundreds, which on a virtual machine each cost tens of microseconds.
    // Nothing is committed before an utterance writes, and where the kernel has no huge page to
    // give, ordinary pages are used.
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    size = (std::max<std::size_t>(bytes, 1) + kHugePage - 1) & ~(kHugePage - 1);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        size = 0;
        throw std::bad_alloc();
    }
    const std::uintptr_t begin = std::uintptr_t(mapped);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > begin)
        ::munmap(mapped, aligned - begin);
    if (begin + kHugePage > aligned)
        ::munmap(reinterpret_cast<void*>(aligned + size), begin + kHugePage - aligned);
    address = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(address, size, MADV_HUGEPAGE);
#endif
}

SoundProcessing::Mapping::~Mapping()
{
    if (address)
        ::munmap(address, size);
}

int mixAudioSamples(int a, int b)
{
    const float fa = float(a) * mul16bit2Float;
    const float fb = float(b) * mul16bit2Float;
    float x = fa + fb - fa * fb;
    if (x > 1.0f)
        x = 1.0f;
    if (x < -1.0f)
        return -32768;
    // 1.0 would give 32768, which a 16-bit sample cannot hold.
    return std::min(int(x * 32768.0f), 32767);
}

namespace {

// How many magnitudes of the buffer exceed threshold, and their sum. A threshold beyond any 16-bit
// magnitude is cut to one, so the comparisons are in 32 bits and vectorise.
ZOLTO_VECTOR_CLONES int countLouder(const std::int16_t* samples, std::uint32_t count, std::int64_t threshold,
    std::int64_t* sum)
{
    const int limit = int(std::min<std::int64_t>(threshold, 32768));
    int loud = 0;
    int total = 0; // a piece of 32768 magnitudes sums to at most 2^30
    std::int64_t wide = 0;
    for (std::uint32_t from = 0; from < count; from += 32768) {
        const std::uint32_t to = std::min<std::uint32_t>(count, from + 32768);
        total = 0;
#pragma omp simd reduction(+ : loud, total)
        for (std::uint32_t i = from; i < to; ++i) {
            const int m = magnitude(samples[i]);
            loud += m > limit;
            total += m;
        }
        wide += total;
    }
    if (sum)
        *sum = wide;
    return loud;
}

}

bool isSpeachStart(const std::int16_t* samples, std::uint32_t count, int average)
{
    if (count == 0 || !samples)
        return false;
    const std::int64_t threshold = std::max<std::int64_t>(std::int64_t(1.3 * average), std::int64_t(average) + 2000);
    std::int64_t sum = 0;
    const int loud = countLouder(samples, count, threshold, &sum);
    return loud > 20 && sum >= 50 * std::int64_t(count);
}

bool isSilenceInBuffer(const std::int16_t* samples, std::uint32_t count, int average)
{
    if (count == 0 || !samples)
        return true;
    const std::int64_t threshold = std::max<std::int64_t>(std::int64_t(1.2 * average), std::int64_t(average) + 1000);
    return countLouder(samples, count, threshold, nullptr) < 20;
}

SoundProcessing::SoundProcessing(std::uint32_t capacity, std::uint32_t chunkSize)
    : m_random([] { return platform::Random::next(); })
{
    const int rate = s_APP_RECORD_SAMPLE_RATE > 0 ? s_APP_RECORD_SAMPLE_RATE : 22050;
    mCapacity = int(capacity);
    mChunkSize = int(chunkSize);
    // The answer, the captured voice and a ring of remembered tails share one mapping, with at least
    // 2 MiB for the ring. Left uninitialised: only the part an utterance writes is ever read, and
    // untouched pages of these 15 s buffers cost no memory.
    const std::size_t outputBytes = (sizeof(float) * std::size_t(capacity) + 63) & ~std::size_t(63);
    const std::size_t rawBytes = (sizeof(std::int16_t) * 2 * std::size_t(capacity) + 63) & ~std::size_t(63);
    m_buffers.map(outputBytes + rawBytes + (std::size_t(2) << 20));
    char* base = static_cast<char*>(m_buffers.address);
    mOutput = reinterpret_cast<float*>(base);
    mRawSamples = reinterpret_cast<std::int16_t*>(base + outputBytes);
    m_ring = reinterpret_cast<float*>(base + outputBytes + rawBytes);
    m_ringSize = int(std::min<std::size_t>((m_buffers.size - outputBytes - rawBytes) / sizeof(float),
        std::size_t(std::numeric_limits<int>::max())));
    std::fill(std::begin(m_ringOffsets), std::end(m_ringOffsets), -1);
    m_scratchCapacity = rate;
    // Scratch for one input buffer, written before it is read: the recorder's use only the first
    // tenth.
    mFloatScratch = std::make_unique_for_overwrite<float[]>(std::size_t(rate));
    mPreSpeech = std::make_unique_for_overwrite<std::int16_t[]>(std::size_t(rate));
    mLevelBinCount = int(std::int64_t(capacity) * 10 / rate);
    mLevelBins = std::make_unique<int[]>(std::size_t(std::max(1, mLevelBinCount)));
    initSoundTouch();
    mSilenceLimit = kShortSilenceLimit;
    ClearBuffer();
    std::fill(std::begin(mPeakHistory), std::end(mPeakHistory), 0);
    mSavedWordCount = 0;
    SetSoundMode(SoundMode::Slowed);
    SetSoundMode(SoundMode::SpedUp);
    g_shared = this;
}

SoundProcessing::~SoundProcessing()
{
    if (g_shared == this)
        g_shared = nullptr;
}

SoundProcessing* SoundProcessing::SharedSoundProcessing()
{
    return g_shared;
}

std::recursive_mutex& SoundProcessing::processingLock() const
{
    // The scene sets the talk animation once, before listening starts.
    return m_talkLock ? *m_talkLock : m_ownLock;
}

void SoundProcessing::initSoundTouch()
{
    mSoundTouch = std::make_unique<soundtouch::SoundTouch>();
    mSoundTouch->setSampleRate(uint(s_APP_RECORD_SAMPLE_RATE));
    mSoundTouch->setChannels(1);
    mSoundTouch->setTempoChange(0.0);
    mSoundTouch->setPitchSemiTones(kSpedUpPitchSemitones);
    mSoundTouch->setRateChange(kSpedUpRateChange);
    mSoundTouch->setSetting(SETTING_USE_QUICKSEEK, 0);
    mSoundTouch->setSetting(SETTING_USE_AA_FILTER, 0);
    mSoundTouch->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    mSoundTouch->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    mSoundTouch->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    m_tempoChange = 0.0;
    m_rateChange = kSpedUpRateChange;
}

void SoundProcessing::SetSoundMode(SoundMode mode)
{
    std::lock_guard lock(processingLock());
    if (int(mode) == mSoundMode)
        return;
    mSoundMode = int(mode);
    m_tempoChange = 0.0;
    mSoundTouch->setTempoChange(m_tempoChange);
    if (mode == SoundMode::Slowed) {
        mSoundTouch->setPitchSemiTones(kSlowedPitchSemitones);
        m_rateChange = kSlowedRateChange;
    } else {
        mSoundTouch->setPitchSemiTones(kSpedUpPitchSemitones);
        m_rateChange = kSpedUpRateChange;
    }
    mSoundTouch->setRateChange(m_rateChange);
}

double SoundProcessing::speedFactor() const
{
    if (!mSoundTouch)
        return 1.0;
    return (1.0 + m_rateChange / 100.0) * (1.0 + m_tempoChange / 100.0);
}

void SoundProcessing::SetSilenceListeningTime(int longer)
{
    std::lock_guard lock(processingLock());
    mSilenceLimit = longer ? kLongSilenceLimit : kShortSilenceLimit;
}

void SoundProcessing::ClearBuffer()
{
    std::lock_guard lock(processingLock());
    mPeak = 0;
    mSilentSampleCount = 0;
    mTrailingCut = 0;
    mOutputCount = 0;
    mPreSpeechCount = 0;
    mSilentBufferCount = 0;
    mBufferCount = 0;
    mRawCount = 0;
    mNoiseAverage = 0;
    mNextLevelBin = 0;
    mSpeechStarted = false;
    mUtteranceDone = false;
    mClearRequested = false;
    m_postProcessed = false;
    std::fill(mLevelBins.get(), mLevelBins.get() + mLevelBinCount, -1);
    // Samples SoundTouch still holds belong to the abandoned utterance; without this they would open
    // the next one.
    if (mSoundTouch)
        mSoundTouch->clear();
}

void SoundProcessing::pushPeak(int peak)
{
    std::memmove(mPeakHistory, mPeakHistory + 1, sizeof(int) * 4);
    mPeakHistory[4] = peak;
}

void SoundProcessing::UpdateSilenceAvg(const std::int16_t* samples, std::uint32_t count)
{
    int peak = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, magnitude(samples[i]));
    pushPeak(peak);
    int sum = 0;
    for (int p : mPeakHistory)
        sum += p;
    mNoiseAverage = sum / 5;
}

void SoundProcessing::appendRaw(const std::int16_t* samples, std::uint32_t n)
{
    const int room = 2 * mCapacity - mRawCount;
    const int k = std::min<int>(int(n), std::max(0, room));
    if (k > 0) {
        faultInFront(mRawSamples, 2 * mCapacity, mRawCount + k, m_rawPresent);
        std::memcpy(mRawSamples + mRawCount, samples, sizeof(std::int16_t) * std::size_t(k));
        mRawCount += k;
    }
}

int SoundProcessing::Add16BitData(const std::int16_t* samples, std::uint32_t count)
{
    std::lock_guard lock(processingLock());
    if (count == 0 || !samples)
        return addBuffer(nullptr, 0);
    // Buffers longer than the scratch arrays are taken in pieces; the recorder's never are.
    int received = 0;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min<std::uint32_t>(count - done, std::uint32_t(m_scratchCapacity));
        received += addBuffer(samples + done, n);
        done += n;
    }
    return received;
}

int SoundProcessing::addBuffer(const std::int16_t* samples, std::uint32_t n)
{
    if (mClearRequested)
        ClearBuffer();
    ++mBufferCount;

    if (!mSpeechStarted) {
        if (mBufferCount == 1) {
            UpdateSilenceAvg(samples, n);
        } else if (isSpeachStart(samples, n, mNoiseAverage)) {
            mSpeechStarted = true;
            if (mPreSpeechCount > 0) {
                ConvertInt16ToFloat(mPreSpeech.get(), mFloatScratch.get(), std::uint32_t(mPreSpeechCount));
                appendRaw(mPreSpeech.get(), std::uint32_t(mPreSpeechCount));
                mSoundTouch->putSamples(mFloatScratch.get(), uint(mPreSpeechCount));
            }
        } else {
            if (n > 0)
                std::memcpy(mPreSpeech.get(), samples, sizeof(std::int16_t) * n);
            mPreSpeechCount = int(n);
            UpdateSilenceAvg(samples, n);
        }
    } else if (!mUtteranceDone) {
        if (isSilenceInBuffer(samples, n, mNoiseAverage)) {
            const int before = mSilentBufferCount;
            ++mSilentBufferCount;
            mSilentSampleCount += int(n);
            if (mSilentBufferCount >= mSilenceLimit) {
                mUtteranceDone = true;
                mSilentSampleCount = int(mSilentSampleCount * (mSilenceLimit == kLongSilenceLimit ? 0.9 : 0.5));
                const double f = std::clamp(speedFactor(), 0.2, 2.0);
                mSilentSampleCount = int(mSilentSampleCount / f);
                mTrailingCut = mSilentSampleCount;
            }
            if (before >= 1) {
                int peak = 0;
                for (std::uint32_t i = 0; i < n; ++i)
                    peak = std::max(peak, magnitude(samples[i]));
                pushPeak(peak);
            }
        } else {
            mSilentBufferCount = 0;
            mSilentSampleCount = 0;
        }
    }

    if (!mSpeechStarted)
        return 0;

    if (n > 0) {
        ConvertInt16ToFloat(samples, mFloatScratch.get(), n);
        mSoundTouch->putSamples(mFloatScratch.get(), n);
        appendRaw(samples, n);
    }

    int received = 0;
    for (;;) {
        if (mOutputCount + mChunkSize > mCapacity) {
            mUtteranceDone = true;
            break;
        }
        faultInFront(mOutput, mCapacity, mOutputCount + mChunkSize, m_outputPresent);
        float* dst = mOutput + mOutputCount;
        // The peak is measured after post-processing, which every playback waits for.
        const int got = int(mSoundTouch->receiveSamples(dst, uint(mChunkSize)));
        mOutputCount += got;
        received += got;
        if (got == 0)
            break;
    }

    UpdateAnimationFrames();
    if (mClearRequested)
        mUtteranceDone = false;
    return received;
}

void SoundProcessing::UpdateAnimationFrames()
{
    const int rate = s_APP_RECORD_SAMPLE_RATE;
    if (!m_postProcessed) {
        // Post-processing measures every bin again from scratch, and nothing reads them before it:
        // bins of the voice still being captured would be thrown away.
    } else if (mNextLevelBin >= mLevelBinCount) {
        platform::Log::print("Warning: Audio Bins full\n");
    } else {
        const int chunk = rate / 10;
        const int complete = std::min(mOutputCount / chunk, mLevelBinCount);
        const int minCount = rate / 500;
        for (int i = mNextLevelBin; i < complete; ++i) {
            if (mLevelBins[i] != -1)
                continue;
            const int level = loudestCrowdedEntry(mOutput + std::size_t(i) * std::size_t(chunk), chunk, minCount);
            mLevelBins[i] = level * 1024;
            mNextLevelBin = i + 1;
        }
    }
    if (mUtteranceDone)
        SyncAnimationFrames();
}

void SoundProcessing::SyncAnimationFrames()
{
    std::lock_guard lock(processingLock());
    if (!m_levelSink)
        return;
    const int count = mNextLevelBin - (mSilenceLimit == kLongSilenceLimit ? 23 : 4);
    m_levelSink(mLevelBins.get(), std::max(0, count), 0);
}

void SoundProcessing::FlushProcessingBuffer()
{
    std::lock_guard lock(processingLock());
    if (m_postProcessed)
        return;
    mSoundTouch->flush();
    Add16BitData(nullptr, 0);
    doPostRecordProcessing();
}

void SoundProcessing::appendOutput(const float* values, int count)
{
    const int k = std::min(count, mCapacity - mOutputCount);
    if (k <= 0 || !values)
        return;
    faultInFront(mOutput, mCapacity, mOutputCount + k, m_outputPresent);
    std::memmove(mOutput + mOutputCount, values, sizeof(float) * std::size_t(k));
    mOutputCount += k;
}

void SoundProcessing::doPostRecordProcessing()
{
    const int rate = s_APP_RECORD_SAMPLE_RATE;
    const int N = mRawCount;
    const int M = mOutputCount;
    const std::int16_t* x = mRawSamples;
    auto xs = [&](std::int64_t k) -> std::int64_t { return (k >= 0 && k < N) ? magnitude(x[k]) : 0; };

    // 1. Level of the middle half.
    const int q1 = N / 4;
    const int q3 = 3 * N / 4;
    std::int64_t levelSum = 0;
    for (int k = q1; k < q3; ++k)
        levelSum += magnitude(x[k]);
    const std::int64_t A = q3 - q1 > 0 ? levelSum / (q3 - q1) : 0;

    // 2, 3. Where the speech starts and ends (signed comparison, as the level is positive).
    int S = q1;
    for (int k = 0; k < q3; ++k) {
        if (x[k] > A) {
            S = k;
            break;
        }
    }
    int E = q3;
    for (int k = N - 1; k > S; --k) {
        if (x[k] > A) {
            E = k;
            break;
        }
    }
    const int D = E - S;

    // 4. The deepest quiet run in the middle of the span (indices counted from the raw start).
    bool open = false;
    int runStart = 0, runLength = 0;
    std::int64_t runDepth = 0;
    int bestStart = 0, bestLength = 0;
    std::int64_t bestDepth = 0;
    bool haveBest = false;
    for (int k = D / 4; k < 3 * D / 4; ++k) {
        const int m = magnitude(x[k]);
        if (m < A) {
            if (!open) {
                open = true;
                runStart = k;
                runLength = 1;
                runDepth = A - m;
            } else {
                ++runLength;
                runDepth += A - m;
            }
        } else if (open) {
            open = false;
            if (runDepth > bestDepth && runLength > 100) {
                bestDepth = runDepth;
                bestStart = runStart;
                bestLength = runLength;
                haveBest = true;
            }
        }
    }
    const int P0 = haveBest ? bestStart : 0;

    // 5. The quietest 40 ms window inside that run.
    int P = P0;
    if (P0 >= 1) {
        const int W = rate / 50;
        std::int64_t s = 0;
        for (std::int64_t k = std::max(S, P0 - W); k < std::min(P0 + W - 1, E); ++k)
            s += xs(k);
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (int p = P0; p < P0 + std::max(1, bestLength); ++p) {
            const std::int64_t c = s + xs(std::int64_t(p) + W);
            if (c < best) {
                best = c;
                P = p;
            }
            s = c - xs(std::int64_t(p) - W);
        }
    }

    if (P - S > rate / 2 && E - P > rate / 2) {
        // 7. Split: the head repeated, then a remembered tail.
        const int T = int(std::int64_t(N - P) * M / N);
        const int H = int(std::int64_t(P) * M / N);
        const int slot = mSavedWordCount % kSavedWordSlots;
        float* saved = placeSavedWord(slot, T);
        mSavedWordLengths[slot] = T;
        ++mSavedWordCount;
        std::memcpy(saved, mOutput + (M - T), sizeof(float) * std::size_t(T));
        // The head stays where it is: it is normalised in place and its repeats follow it, over the
        // tail that was saved above (the same result as working on a copy, without 15 s of memory).
        float* head = mOutput;
        float peak = FindMaxForNormalization(head, std::uint32_t(H));
        NormalizeSoundBuffer(head, std::uint32_t(H), peak);
        peak = std::max(peak, FindMaxForNormalization(saved, std::uint32_t(T)));
        NormalizeSoundBuffer(saved, std::uint32_t(T), peak);

        const int reps = repeatsFor(H, nextRandom(), rate);
        mOutputCount = std::min(H, mCapacity);
        for (int r = 1; r < reps; ++r)
            appendOutput(head, H);

        int tail = slot;
        if (mSavedWordCount > 1) {
            const std::uint32_t r = nextRandom();
            tail = mSavedWordCount <= kSavedWordSlots ? int(r % std::uint32_t(mSavedWordCount - 1))
                                                      : int(r % kSavedWordSlots);
            if (tail == slot)
                tail = (tail + 1) % kSavedWordSlots;
        }
        if (m_savedWordData[tail])
            appendOutput(m_savedWordData[tail], mSavedWordLengths[tail]);
    } else if (D < 10 * rate) {
        // 8. Whole: the utterance repeated, then a remembered tail.
        const int reps = repeatsFor(M, nextRandom(), rate);
        NormalizeSoundBuffer(mOutput, std::uint32_t(M), FindMaxForNormalization(mOutput, std::uint32_t(M)));
        for (int r = 1; r < reps; ++r)
            appendOutput(mOutput, M);
        if (mSavedWordCount >= 1) {
            const int tail = int(nextRandom() % std::uint32_t(std::min(mSavedWordCount, kSavedWordSlots)));
            if (m_savedWordData[tail])
                appendOutput(m_savedWordData[tail], mSavedWordLengths[tail]);
        }
    }

    // 9, 10. Tremolo at 62.5 Hz, and the new peak in the same pass.
    mPeak = applyTremolo(mOutput, mOutputCount, float(125.0 * M_PI / rate));

    // 11. Mouth levels.
    std::fill(mLevelBins.get(), mLevelBins.get() + mLevelBinCount, -1);
    mNextLevelBin = 0;
    m_postProcessed = true;
    UpdateAnimationFrames();
}

std::uint32_t SoundProcessing::ReadFromBuffer(std::int16_t* destination, std::uint32_t start, int count) const
{
    const int playable = std::max(0, mOutputCount - mTrailingCut);
    if (std::int64_t(start) >= playable || count <= 0 || !destination)
        return 0;
    const float gain = mPeak != 0 ? kPlaybackLevel / mPeak : kPlaybackLevel;
    const int k = std::min(playable - int(start), count);
    toPlayback(mOutput + start, destination, k, gain);
    return std::uint32_t(k);
}

int SoundProcessing::copyBuffer(std::int16_t* dst, int frames)
{
    std::lock_guard lock(processingLock());
    return int(ReadFromBuffer(dst, 0, frames));
}

void SoundProcessing::ConvertInt16ToFloat(const std::int16_t* in, float* out, std::uint32_t count)
{
    toFloat(in, out, count);
}

float SoundProcessing::FindMaxForNormalization(const float* values, std::uint32_t count, float* runningMax)
{
    const float peak = largestMagnitude(values, count);
    if (runningMax && peak > *runningMax)
        *runningMax = peak;
    return peak;
}

void SoundProcessing::NormalizeSoundBuffer(float* values, std::uint32_t count, float peak)
{
    if (peak == 0)
        return;
    scale(values, count, 1.0f / peak);
}

void SoundProcessing::ConvertFloatToInt16(float* in, std::int16_t* out, std::uint32_t count, float peak)
{
    const float scale = peak != 0 ? 25000.0f / peak : 25000.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        in[i] *= scale;
        // Values beyond the 16-bit range (a peak below the real one) are clipped, not wrapped.
        out[i] = std::int16_t(std::clamp(in[i], -32768.0f, 32767.0f));
    }
}

void SoundProcessing::setSavedWord(int slot, const float* samples, int count)
{
    std::lock_guard lock(processingLock());
    if (slot < 0 || slot >= kSavedWordSlots || count < 0)
        return;
    // Copied before the slot lets go of its old samples, which may be what is given.
    auto copy = std::make_unique<float[]>(std::size_t(std::max(1, count)));
    if (count > 0 && samples)
        std::memcpy(copy.get(), samples, sizeof(float) * std::size_t(count));
    mSavedWords[slot] = std::move(copy);
    m_savedWordData[slot] = mSavedWords[slot].get();
    m_ringOffsets[slot] = -1;
    mSavedWordLengths[slot] = count;
}

float* SoundProcessing::placeSavedWord(int slot, int count)
{
    // The slot's old samples are let go first: their room may take the new ones.
    mSavedWords[slot].reset();
    m_savedWordData[slot] = nullptr;
    m_ringOffsets[slot] = -1;
    // Tails are remembered in turn, so the ring's oldest ones are mostly the ones replaced: a new tail
    // goes after the last one placed, or at the ring's start, where no remembered tail lies.
    auto fits = [&](int at) {
        if (at + count > m_ringSize)
            return false;
        for (int s = 0; s < kSavedWordSlots; ++s) {
            const int o = m_ringOffsets[s];
            if (o >= 0 && o < at + count && at < o + mSavedWordLengths[s])
                return false;
        }
        return true;
    };
    float* data = nullptr;
    if (const int at = fits(m_ringNext) ? m_ringNext : fits(0) ? 0 : -1; at >= 0) {
        m_ringOffsets[slot] = at;
        m_ringNext = at + count;
        data = m_ring + at;
    } else {
        // Not zero-filled: the tail is copied over it at once.
        mSavedWords[slot] = std::make_unique_for_overwrite<float[]>(std::size_t(std::max(1, count)));
        data = mSavedWords[slot].get();
    }
    faultIn(data, data + count);
    m_savedWordData[slot] = data;
    return data;
}

int SoundProcessing::savedWordCount() const
{
    std::lock_guard lock(processingLock());
    return mSavedWordCount;
}

void SoundProcessing::setSavedWordCount(int count)
{
    std::lock_guard lock(processingLock());
    mSavedWordCount = std::max(0, count);
}

int SoundProcessing::savedWordLength(int slot) const
{
    std::lock_guard lock(processingLock());
    return slot >= 0 && slot < kSavedWordSlots ? mSavedWordLengths[slot] : 0;
}

const float* SoundProcessing::savedWord(int slot) const
{
    std::lock_guard lock(processingLock());
    return slot >= 0 && slot < kSavedWordSlots ? m_savedWordData[slot] : nullptr;
}

int SoundProcessing::silenceLimit() const
{
    std::lock_guard lock(processingLock());
    return mSilenceLimit;
}

int SoundProcessing::rawCount() const
{
    std::lock_guard lock(processingLock());
    return mRawCount;
}

int SoundProcessing::silentBufferCount() const
{
    std::lock_guard lock(processingLock());
    return mSilentBufferCount;
}

SoundMode SoundProcessing::soundMode() const
{
    std::lock_guard lock(processingLock());
    return SoundMode(mSoundMode);
}

}
