#include "VoiceFixtures.h"

#include "animation/TalkAnimation.h"
#include "voice/SoundProcessing.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zolto;
using namespace zolto::test;

namespace {

constexpr int kRate = 22050;
constexpr int kBuffer = 2206; // what the recorder delivers every 0.1 s
constexpr int kCapacity = 15 * kRate;

std::unique_ptr<SoundProcessing> makeProcessor()
{
    auto sp = std::make_unique<SoundProcessing>(kCapacity, 2048);
    sp->setRandomSource([] { return 0u; }); // one repeat, the first tail
    return sp;
}

struct Feed {
    int startBuffer = -1;
    int lastLoudBuffer = -1; // last buffer that reset the silence count while speaking
    int doneBuffer = -1;
};

// Feeds samples the way the recorder does, in 0.1 s buffers, then silence, until the utterance ends.
Feed feed(SoundProcessing& sp, const std::vector<std::int16_t>& samples, int maxBuffers = 400)
{
    Feed f;
    std::vector<std::int16_t> chunk(kBuffer);
    for (int b = 0; b < maxBuffers; ++b) {
        for (int i = 0; i < kBuffer; ++i) {
            const std::size_t k = std::size_t(b) * kBuffer + std::size_t(i);
            chunk[std::size_t(i)] = k < samples.size() ? samples[k] : 0;
        }
        sp.Add16BitData(chunk.data(), kBuffer);
        if (f.startBuffer < 0 && sp.speechStarted())
            f.startBuffer = b;
        if (sp.speechStarted() && !sp.utteranceDone() && peer(sp).silentBufferCount() == 0)
            f.lastLoudBuffer = b;
        if (sp.utteranceDone()) {
            f.doneBuffer = b;
            break;
        }
    }
    return f;
}

std::vector<std::int16_t> answer(const SoundProcessing& sp)
{
    std::vector<std::int16_t> out(std::size_t(std::max(0, peer(const_cast<SoundProcessing&>(sp)).outputCount())));
    out.resize(sp.ReadFromBuffer(out.data(), 0, int(out.size())));
    return out;
}

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveSpeechTools())
            GTEST_SKIP() << "espeak-ng and sox are needed for the speech fixtures";
    }
    QTemporaryDir m_dir;
};

}

TEST_F(SpeechTest, DetectsSpokenSpeechAndEndsAfterFiveOrThirtySilentBuffers)
{
    struct Case {
        const char* name;
        double noise;
        bool longer;
    } cases[] = {
        { "quiet", 0, false },
        { "noisy", 0.03, false },
        { "quiet-longer", 0, true },
        { "noisy-longer", 0.03, true },
    };
    for (const auto& c : cases) {
        const QString path = makeSpeech(m_dir.path(), c.name, "hello there, how are you today", 1.0, 4.0, c.noise);
        ASSERT_FALSE(path.isEmpty()) << c.name;
        const auto samples = readMono(path);
        const auto speech = loudSpan(readMono(makeSpeech(m_dir.path(), QString(c.name) + "-clean",
                                         "hello there, how are you today", 1.0, 4.0)),
            500);
        auto sp = makeProcessor();
        sp->SetSilenceListeningTime(c.longer);
        const Feed f = feed(*sp, samples);
        const int limit = c.longer ? 30 : 5;
        // Speech starts in the buffer holding its onset, at 1.0 s.
        EXPECT_NEAR(f.startBuffer, int(speech.first / kBuffer), 1) << c.name;
        // The utterance ends exactly `limit` silent buffers after the last loud one, which is at the
        // end of the words.
        EXPECT_EQ(f.doneBuffer, f.lastLoudBuffer + limit) << c.name;
        EXPECT_NEAR(f.lastLoudBuffer, int(speech.second / kBuffer), 3) << c.name;
        // The trailing cut: half (or 0.9 of) the silent input, over the speed factor 1.25.
        const int basis = c.longer ? int(30 * kBuffer * 0.9) : int(5 * kBuffer * 0.5);
        EXPECT_EQ(peer(*sp).trailingCut(), int(basis / 1.25)) << c.name;
    }
}

TEST(SoundProcessingTest, RaisesThePitchBy3point6SemitonesAndShortensByTheRateFactor)
{
    auto input = silence(1.0);
    const double f0 = 150.0;
    append(input, sawtooth(f0, 2.0, 8000));
    auto sp = makeProcessor();
    const Feed f = feed(*sp, input);
    ASSERT_GE(f.doneBuffer, 0);
    sp->FlushProcessingBuffer();

    // Whole utterance, one repeat, no remembered tail: the answer is the transformed capture. The
    // pitch goes up by 3.6 semitones on top of the 25 % faster rate, which (played faster) raises it
    // by the same factor as it shortens it.
    const double expected = f0 * std::pow(2.0, 3.6 / 12.0) * 1.25;
    const auto out = answer(*sp);
    const auto span = loudSpan(out, 3000);
    ASSERT_LT(span.first, span.second);
    const std::size_t middle = (span.first + span.second) / 2;
    const double measured = fundamentalFrequency(out, middle - 2000, 4000);
    EXPECT_NEAR(measured, expected, expected * 0.03) << "measured " << measured << " Hz";

    // Everything captured (the quiet buffer before the onset included) comes out 1.25 times faster,
    // and so does the tone itself.
    EXPECT_NEAR(double(peer(*sp).outputCount()), peer(*sp).rawCount() / 1.25, peer(*sp).rawCount() / 1.25 * 0.05);
    const double toneOut = double(span.second - span.first) / kRate;
    EXPECT_NEAR(toneOut, 2.0 / 1.25, 2.0 / 1.25 * 0.05);
}

TEST(SoundProcessingTest, TheSlowedModeLowersTheRateAndRaisesThePitchLess)
{
    auto input = silence(1.0);
    append(input, sawtooth(150.0, 2.0, 8000));
    auto sp = makeProcessor();
    sp->SetSoundMode(SoundMode::Slowed);
    feed(*sp, input);
    sp->FlushProcessingBuffer();
    const auto out = answer(*sp);
    const auto span = loudSpan(out, 3000);
    const double expected = 150.0 * std::pow(2.0, 2.4 / 12.0) * 0.92;
    EXPECT_NEAR(fundamentalFrequency(out, (span.first + span.second) / 2 - 2000, 4000), expected, expected * 0.03);
    EXPECT_NEAR(double(span.second - span.first) / kRate, 2.0 / 0.92, 2.0 / 0.92 * 0.05);
}

TEST(SoundProcessingTest, MouthLevelsFollowLoudnessAndReachTheTalkAnimation)
{
    // The tone begins on a buffer boundary, so the background level stays 0 and the soft part is
    // not taken for silence.
    std::vector<std::int16_t> input(10 * kBuffer, 0);
    append(input, sine(300, 1.0, 20000));
    append(input, sine(300, 1.0, 5000));
    append(input, sine(300, 1.0, 20000));
    auto sp = makeProcessor();
    TalkAnimation talk;
    sp->setTalkAnimation(&talk);
    feed(*sp, input);
    {
        std::lock_guard lock(peer(*sp).lock());
        sp->FlushProcessingBuffer();
    }
    // Chunks of the output: loud (0..0.8 s), soft (0.8..1.6 s), loud (1.6..2.4 s), roughly.
    auto meanLevel = [&](double from, double to) {
        double sum = 0;
        int n = 0;
        for (int i = int(from * 10); i < int(to * 10); ++i, ++n)
            sum += peer(*sp).levelBins()[i];
        return sum / n;
    };
    const double loud1 = meanLevel(0.2, 0.7), soft = meanLevel(1.0, 1.5), loud2 = meanLevel(1.9, 2.3);
    EXPECT_GT(loud1, 3 * soft);
    EXPECT_GT(loud2, 3 * soft);
    EXPECT_GT(soft, 0);
    EXPECT_LE(loud1, 31 * 1024);
    // The talk animation gets every complete 0.1 s chunk but the last four.
    const int complete = peer(*sp).outputCount() / (kRate / 10);
    EXPECT_EQ(peer(*sp).nextLevelBin(), complete);
    auto chunks = talk.audioChunks();
    ASSERT_TRUE(chunks);
    EXPECT_EQ(int(chunks->size()), complete - 4);
    EXPECT_EQ((*chunks)[3], peer(*sp).levelBins()[3]);
}

TEST(SoundProcessingTest, AFullFifteenSecondBufferEndsTheUtterance)
{
    auto input = silence(0.5);
    append(input, sawtooth(200, 25.0, 12000));
    auto sp = makeProcessor();
    const Feed f = feed(*sp, input);
    ASSERT_GE(f.doneBuffer, 0);
    EXPECT_EQ(peer(*sp).silentBufferCount(), 0); // still loud: the buffer filled up
    EXPECT_GT(peer(*sp).outputCount(), kCapacity - 2048);
    EXPECT_LE(peer(*sp).outputCount(), kCapacity);
    EXPECT_NEAR(f.doneBuffer * 0.1, 0.5 + 15 * 1.25, 0.3);
    sp->FlushProcessingBuffer();
    EXPECT_LE(peer(*sp).outputCount(), kCapacity);
}

TEST(SoundProcessingTest, SpeechStartAndSilenceThresholds)
{
    auto sp = makeProcessor();
    std::vector<std::int16_t> loud(kBuffer, 12000), quiet(kBuffer, 0);
    // The first buffer after a clear never starts speech, however loud.
    sp->Add16BitData(loud.data(), kBuffer);
    EXPECT_FALSE(sp->speechStarted());
    EXPECT_EQ(peer(*sp).noiseAverage(), 12000 / 5);

    // With an average of 0: 21 samples above 2000 but a mean below 50 do not start speech.
    sp->requestClear();
    sp->Add16BitData(quiet.data(), kBuffer);
    for (int i = 0; i < 5; ++i)
        sp->Add16BitData(quiet.data(), kBuffer);
    ASSERT_EQ(peer(*sp).noiseAverage(), 0);
    std::vector<std::int16_t> sparse(kBuffer, 0);
    for (int i = 0; i < 21; ++i)
        sparse[std::size_t(i)] = 2001;
    EXPECT_FALSE(isSpeachStart(sparse.data(), kBuffer, 0));
    for (int i = 21; i < 60; ++i)
        sparse[std::size_t(i)] = 2001; // mean now above 50
    EXPECT_TRUE(isSpeachStart(sparse.data(), kBuffer, 0));
    std::vector<std::int16_t> twenty(kBuffer, 0);
    for (int i = 0; i < 20; ++i)
        twenty[std::size_t(i)] = 30000;
    EXPECT_FALSE(isSpeachStart(twenty.data(), kBuffer, 0)); // needs more than 20
    EXPECT_FALSE(isSilenceInBuffer(twenty.data(), kBuffer, 0)); // silent only below 20
    twenty[19] = 0;
    EXPECT_TRUE(isSilenceInBuffer(twenty.data(), kBuffer, 0));
    EXPECT_TRUE(isSilenceInBuffer(nullptr, 0, 0));
    EXPECT_FALSE(isSpeachStart(nullptr, 0, 0));
    // Thresholds: max(1.3a, a + 2000) to start, max(1.2a, a + 1000) to break the silence.
    std::vector<std::int16_t> level(kBuffer, 13001);
    EXPECT_TRUE(isSpeachStart(level.data(), kBuffer, 10000));
    std::fill(level.begin(), level.end(), 13000);
    EXPECT_FALSE(isSpeachStart(level.data(), kBuffer, 10000));
    std::fill(level.begin(), level.end(), 12001);
    EXPECT_FALSE(isSilenceInBuffer(level.data(), kBuffer, 10000));
    std::fill(level.begin(), level.end(), 12000);
    EXPECT_TRUE(isSilenceInBuffer(level.data(), kBuffer, 10000));

    // Four silent buffers and then a loud one: the utterance goes on.
    sp->Add16BitData(loud.data(), kBuffer);
    ASSERT_TRUE(sp->speechStarted());
    for (int i = 0; i < 4; ++i)
        sp->Add16BitData(quiet.data(), kBuffer);
    EXPECT_EQ(peer(*sp).silentBufferCount(), 4);
    sp->Add16BitData(loud.data(), kBuffer);
    EXPECT_EQ(peer(*sp).silentBufferCount(), 0);
    EXPECT_FALSE(sp->utteranceDone());
}

TEST(SoundProcessingTest, AClearAlsoEmptiesSoundTouchSoTheNextUtteranceStartsClean)
{
    std::vector<std::int16_t> sequence = silence(0.2);
    append(sequence, sawtooth(220, 0.5, 20000));
    auto run = [&](SoundProcessing& sp) {
        std::vector<std::int16_t> chunk(kBuffer);
        for (std::size_t b = 0; (b + 1) * kBuffer <= sequence.size(); ++b) {
            std::copy_n(sequence.begin() + std::ptrdiff_t(b * kBuffer), kBuffer, chunk.begin());
            sp.Add16BitData(chunk.data(), kBuffer);
        }
    };
    auto fresh = makeProcessor();
    run(*fresh);

    auto used = makeProcessor();
    // Half an utterance, abandoned by a clear request (as a pause of listening does).
    auto first = silence(0.2);
    append(first, sawtooth(440, 0.3, 8000));
    feed(*used, first, 5);
    ASSERT_TRUE(used->speechStarted());
    used->requestClear();
    run(*used);

    ASSERT_EQ(peer(*used).outputCount(), peer(*fresh).outputCount());
    for (int i = 0; i < peer(*fresh).outputCount(); ++i)
        ASSERT_EQ(peer(*used).output()[i], peer(*fresh).output()[i]) << i;
}

TEST(SoundProcessingTest, PlaybackReadCutsTheTrailingSilenceAndScalesToTheFixedLevel)
{
    auto sp = makeProcessor();
    peer(*sp).outputCount() = 100;
    for (int i = 0; i < 100; ++i)
        peer(*sp).output()[i] = 0.5f * float(i % 3 - 1); // -0.5, 0, 0.5
    peer(*sp).peak() = 0.5f;
    peer(*sp).trailingCut() = 40;
    std::vector<std::int16_t> out(100, 7);
    EXPECT_EQ(sp->ReadFromBuffer(out.data(), 0, 100), 60u);
    EXPECT_EQ(out[0], -25000);
    EXPECT_EQ(out[2], 25000);
    EXPECT_EQ(sp->ReadFromBuffer(out.data(), 50, 100), 10u);
    EXPECT_EQ(sp->ReadFromBuffer(out.data(), 60, 100), 0u);
    peer(*sp).peak() = 0; // no peak: gain 25000, clamped
    peer(*sp).output()[0] = 0.00002f;
    peer(*sp).output()[2] = 3.0f;
    sp->ReadFromBuffer(out.data(), 0, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 25000);
    EXPECT_EQ(sp->copyBuffer(out.data(), 5), 5);
}

TEST(SoundProcessingTest, MixesSamplesSoftlyWithoutWrapping)
{
    struct Case {
        int a, b, mixed;
    } cases[] = {
        { 16384, 16384, 24576 },
        { -16384, -16384, -32768 },
        { 32767, 0, 32767 },
        { 0, -1234, -1234 },
        { 32767, 32767, 32767 }, // x reaches 1.0; 32768 would wrap to -32768 in a sample
        { -32768, -32768, -32768 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mixAudioSamples(c.a, c.b), c.mixed) << c.a << " + " << c.b;
}

TEST(SoundProcessingTest, AnEmptyFlushLeavesOneRememberedTailAndASecondFlushChangesNothing)
{
    auto sp = makeProcessor();
    std::vector<float> laugh(3000, 0.25f);
    sp->setSavedWord(0, laugh.data(), int(laugh.size()));
    peer(*sp).savedWordCount() = 1;
    peer(*sp).setUtteranceDone(true);
    sp->FlushProcessingBuffer();
    EXPECT_EQ(peer(*sp).outputCount(), 3000);
    EXPECT_FLOAT_EQ(peer(*sp).output()[0], 0.25f * 0.7f); // tremolo at phase 0
    const float peak = peer(*sp).peak();
    sp->FlushProcessingBuffer(); // post-processed already: no second repeat or saved tail
    EXPECT_EQ(peer(*sp).outputCount(), 3000);
    EXPECT_EQ(peer(*sp).savedWordCount(), 1);
    EXPECT_EQ(peer(*sp).peak(), peak);
}

TEST_F(SpeechTest, AnUtteranceWithAPauseIsSplitAndEndsWithTheSeededSound)
{
    const QString first = makeSpeech(m_dir.path(), "first", "good morning everybody", 1.0, 0.0);
    const QString second = makeSpeech(m_dir.path(), "second", "my dear friends", 0.0, 1.0);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    auto input = readMono(first);
    append(input, silence(0.35));
    append(input, readMono(second));

    auto sp = makeProcessor();
    std::vector<float> laugh(4410);
    for (std::size_t i = 0; i < laugh.size(); ++i)
        laugh[i] = 0.6f * float(std::sin(2 * M_PI * 500 * double(i) / kRate));
    sp->setSavedWord(0, laugh.data(), int(laugh.size()));
    peer(*sp).savedWordCount() = 1;
    const Feed f = feed(*sp, input);
    ASSERT_GE(f.doneBuffer, 0);
    const int captured = peer(*sp).outputCount();
    sp->FlushProcessingBuffer();

    // The tail after the pause was saved in slot 1; the answer is the head once, then slot 0.
    EXPECT_EQ(peer(*sp).savedWordCount(), 2);
    EXPECT_GT(peer(*sp).savedWordLengths()[1], kRate / 4);
    EXPECT_LT(peer(*sp).savedWordLengths()[1], captured);
    const int headLength = peer(*sp).outputCount() - int(laugh.size());
    EXPECT_GT(headLength, kRate / 3);
    // Head and saved tail together are the captured voice (plus what the flush released).
    EXPECT_NEAR(headLength + peer(*sp).savedWordLengths()[1], captured, 4000);
    // The laughter follows, under the tremolo.
    const float step = float(125.0 * M_PI / kRate);
    for (int k = 0; k < 4410; k += 97) {
        const int j = headLength + k;
        const float expected = float(laugh[std::size_t(k)] * (0.7 + 0.3 * std::sin(double(float(j) * step))));
        ASSERT_NEAR(peer(*sp).output()[j], expected, 1e-5) << k;
    }
}

TEST(SoundProcessingTest, TheLevelOfALongLoudUtteranceDoesNotOverflow)
{
    // 27 s of full-scale speech (a sum of magnitudes far beyond 32 bits) with one quiet stretch in
    // the middle: the level must come out right for the pause to be found and the utterance split.
    auto sp = makeProcessor();
    const int n = 600000;
    for (int k = 0; k < n; ++k)
        peer(*sp).rawSamples()[k] = std::int16_t(k % 2 ? 30000 : -30000);
    // Quiet only next to the level of the rest, not next to a wrapped-around one.
    for (int k = n / 2; k < n / 2 + 2000; ++k)
        peer(*sp).rawSamples()[k] = std::int16_t(k % 2 ? 10000 : -10000);
    peer(*sp).rawCount() = n;
    peer(*sp).outputCount() = 200000;
    for (int k = 0; k < peer(*sp).outputCount(); ++k)
        peer(*sp).output()[k] = 0.5f;
    sp->doPostRecordProcessing();
    EXPECT_EQ(peer(*sp).savedWordCount(), 1); // split: the part after the pause was remembered
    // The pause lies in the quiet stretch, so the tail is about the second half of the output.
    EXPECT_NEAR(peer(*sp).savedWordLengths()[0], 100000, 2000 * 200000 / n);
}

TEST(SoundProcessingTest, AnswersAndMouthLevelsStayBitForBitTheSame)
{
    // Four utterances on one processor: split ones with a pause inside, whole ones repeated, so the
    // remembered tails come into play. The digest covers every sample played and every mouth level
    // handed over; it was taken from the straightforward form of each step (a sine per sample, the
    // levels and peak measured while listening), which the faster forms must match exactly.
    auto word = [](double f, double seconds, int amplitude) {
        auto w = sawtooth(f, seconds, amplitude);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const double t = double(i) / kRate;
            w[i] = std::int16_t(w[i] * (0.55 + 0.45 * std::sin(2 * M_PI * 3.0 * t)));
        }
        return w;
    };
    std::vector<std::vector<std::int16_t>> utterances;
    for (int u = 0; u < 4; ++u) {
        auto input = silence(0.3);
        append(input, word(140 + 37 * u, 0.9 + 0.2 * u, 9000 + 1500 * u));
        if (u % 2 == 0) {
            append(input, silence(0.4));
            append(input, word(210 + 11 * u, 0.8, 12000));
        }
        utterances.push_back(std::move(input));
    }

    auto sp = std::make_unique<SoundProcessing>(kCapacity, 2048);
    std::uint32_t seed = 12345;
    sp->setRandomSource([&seed] { return seed = seed * 1103515245u + 12345u; });
    TalkAnimation talk;
    sp->setTalkAnimation(&talk);
    std::uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](std::uint32_t v) {
        for (int b = 0; b < 4; ++b) {
            digest ^= (v >> (8 * b)) & 0xff;
            digest *= 1099511628211ull;
        }
    };
    std::size_t samples = 0;
    for (const auto& input : utterances) {
        sp->requestClear();
        const Feed f = feed(*sp, input);
        ASSERT_GE(f.doneBuffer, 0);
        {
            std::lock_guard lock(peer(*sp).lock());
            sp->FlushProcessingBuffer();
        }
        for (std::int16_t s : answer(*sp))
            mix(std::uint16_t(s));
        samples += answer(*sp).size();
        auto chunks = talk.audioChunks();
        ASSERT_TRUE(chunks);
        for (int level : *chunks)
            mix(std::uint32_t(level));
    }
    EXPECT_EQ(samples, 247008u);
    EXPECT_EQ(digest, 18059633839853971815ull);
}

TEST(SoundProcessingTest, RememberedTailsKeepTheirSamplesWhileLaterOnesAreSaved)
{
    // Fourteen split utterances of different lengths, so that the ten slots are reused and the
    // tails' shared room fills, wraps and overflows; slot 0 starts with a tail given from outside.
    // Every slot must still hold exactly what was saved in it last.
    auto sp = makeProcessor();
    std::vector<std::vector<float>> expected(SoundProcessing::kSavedWordSlots);
    expected[0].assign(3000, 0.25f);
    sp->setSavedWord(0, expected[0].data(), int(expected[0].size()));
    peer(*sp).savedWordCount() = 1;
    int inRoom = 0, atRoomStart = 0, ownBuffer = 0;
    for (int u = 0; u < 14; ++u) {
        sp->ClearBuffer();
        const int n = 200000 + 90000 * (u % 5);
        for (int k = 0; k < n; ++k)
            peer(*sp).rawSamples()[k] = std::int16_t(k % 2 ? 30000 : -30000);
        for (int k = n / 2; k < n / 2 + 2000; ++k)
            peer(*sp).rawSamples()[k] = std::int16_t(k % 2 ? 10000 : -10000);
        peer(*sp).rawCount() = n;
        peer(*sp).outputCount() = std::min(kCapacity, n * 4 / 5);
        for (int k = 0; k < peer(*sp).outputCount(); ++k)
            peer(*sp).output()[k] = float((k * 7 + u * 131) % 1000 + 1) / 1000.0f;
        const int slot = peer(*sp).savedWordCount() % SoundProcessing::kSavedWordSlots;
        sp->doPostRecordProcessing();
        ASSERT_EQ(peer(*sp).savedWordCount(), u + 2) << u; // split every time
        const int length = sp->savedWordLength(slot);
        ASSERT_GT(length, 50000) << u;
        const float* saved = sp->savedWord(slot);
        expected[std::size_t(slot)].assign(saved, saved + length);
        const int offset = peer(*sp).ringOffsets()[slot];
        inRoom += offset >= 0;
        atRoomStart += offset == 0;
        ownBuffer += offset < 0;
        for (int s = 0; s < SoundProcessing::kSavedWordSlots; ++s) {
            const auto& e = expected[std::size_t(s)];
            if (e.empty())
                continue;
            ASSERT_EQ(sp->savedWordLength(s), int(e.size())) << u << " slot " << s;
            ASSERT_EQ(std::memcmp(sp->savedWord(s), e.data(), e.size() * sizeof(float)), 0)
                << "after utterance " << u << ", slot " << s << " lost its samples";
        }
    }
    // Every way of placing a tail was taken.
    EXPECT_GT(inRoom, 0);
    EXPECT_GT(atRoomStart, 1); // the first tail and at least one after wrapping round
    EXPECT_GT(ownBuffer, 0);

    // A slot given its own samples back keeps them, wherever they were.
    for (int s = 0; s < SoundProcessing::kSavedWordSlots; ++s) {
        const auto& e = expected[std::size_t(s)];
        sp->setSavedWord(s, sp->savedWord(s), sp->savedWordLength(s));
        ASSERT_EQ(sp->savedWordLength(s), int(e.size())) << s;
        EXPECT_EQ(std::memcmp(sp->savedWord(s), e.data(), e.size() * sizeof(float)), 0) << "slot " << s;
    }
}
