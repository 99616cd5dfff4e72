/*
 * Tests the shared AnimRecording against a manual clock: each test sets the time with at(), then
 * starts, stops or feeds images and audio, and checks the resolved per-frame paths, layer times
 * and audio track. The fixture releases the shared recording before and after each test and clears
 * the idle image, so each test works on a fresh instance. The cases cover the frame count rule,
 * how image events map to tenth-of-a-second frames, listening and paused time, audio placement
 * relative to the clock, track capacity, the encoder fallback and concurrent audio writes.
 */
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

using namespace zolto;
using namespace zolto::test;

namespace {

class AnimRecordingTest : public ::testing::Test {
protected:
    // Drops any instance an earlier test left, so sharedRecording builds a new one.
    void SetUp() override { AnimRecording::releaseSharedRecording(); }
    void TearDown() override
    {
        AnimRecording::releaseSharedRecording();
        // The idle image is set on the class, not the instance, so it is reset here as well.
        AnimRecording::setIdleImagePath({});
    }

    AnimRecording& recording() { return AnimRecording::sharedRecording(); }
    // The recording reads its time from this clock; nothing advances it but these calls.
    void at(double t) { time.clock.set(t); }

    // Base frames every 0.1 s from..to (seconds on the clock), named prefix + index.
    void addBaseFrames(double from, double to, const QString& prefix)
    {
        // The 1e-9 stops rounding from adding a frame at `to`: 0.0 to 3.0 gives frames 0..29.
        for (int i = 0; from + i * 0.1 < to - 1e-9; ++i) {
            at(from + i * 0.1);
            recording().addImage(prefix + QString::number(i));
        }
    }

    ManualTime time;
};

TEST(AnimRecordingFrameCount, WholeSecondsWithATailOfMoreThan06AndAtMost16)
{
    struct Case {
        double seconds;
        int frames;
    };
    // Frames are whole tenths plus a tail in (0.6, 1.6]: 12.3 s is 123 tenths, and 130 frames
    // leave 0.7. At 12.4 s, 130 would leave only 0.6, so it is 140.
    const Case cases[] = { { 12.0, 130 }, { 12.3, 130 }, { 12.35, 130 }, { 12.4, 140 }, { 12.9, 140 }, { 0.05, 10 },
        { 0.0, 10 }, { 0.39, 10 }, { 0.4, 20 }, { 45.0, 460 }, { 44.99, 460 } };
    for (const Case& c : cases)
        EXPECT_EQ(AnimRecording::frameCountForRecordingTime(c.seconds), c.frames) << c.seconds << " s";

    // Sweeps every 7 ms to 60 s and checks the rule on each value, not just the listed cases.
    for (int ms = 0; ms <= 60000; ms += 7) {
        double t = ms / 1000.0;
        int frames = AnimRecording::frameCountForRecordingTime(t);
        ASSERT_EQ(frames % 10, 0) << t;
        // The 1e-6 keeps a product such as 0.3 × 10 from falling just below 3 before floor.
        double tail = frames / 10.0 - std::floor(t * 10 + 1e-6) / 10.0;
        ASSERT_GT(tail, 0.6 - 1e-9) << t;
        ASSERT_LE(tail, 1.6 + 1e-9) << t;
    }
}

TEST_F(AnimRecordingTest, StopResolvesOneFramePerTenthOfTheRecordingPlusTail)
{
    const double stops[] = { 12.0, 12.3, 12.4, 12.9 };
    const int frames[] = { 130, 130, 140, 140 };
    for (int i = 0; i < 4; ++i) {
        AnimRecording::releaseSharedRecording();
        at(100.0);
        recording().startRecording();
        recording().addImage("base");
        at(100.0 + stops[i]);
        recording().stopRecording();
        EXPECT_EQ(int(recording().imagePaths().size()), frames[i]) << stops[i];
        // The audio frame at the end covers all the video: 130 frames are 13 s of samples.
        EXPECT_EQ(recording().currentAudioFrame(), frames[i] * s_APP_RECORD_SAMPLE_RATE / 10);
        EXPECT_TRUE(recording().isAnimationReplay());
        EXPECT_FALSE(recording().isRecording());
    }
}

TEST_F(AnimRecordingTest, ListeningTimeIsLeftOut)
{
    recording().startRecording();
    addBaseFrames(0.0, 3.0, "talk");
    at(3.0);
    recording().markListeningStart();
    // The listening mark at 3 s is 3 s of samples into the track.
    EXPECT_EQ(recording().startListeningAudioFrame(), 3 * s_APP_RECORD_SAMPLE_RATE);
    addBaseFrames(3.0, 8.0, "listen");
    at(8.0);
    recording().markListeningStop();
    // During listening the recording time stays where listening began.
    EXPECT_NEAR(recording().recordingTime(), 3.0, 1e-9);
    addBaseFrames(8.0, 10.0, "after");
    at(10.0);
    recording().stopRecording();

    // 3 s of talk plus 2 s after it; 5.0 s gives 60 frames.
    EXPECT_NEAR(recording().recordingTime(), 5.0, 1e-9);
    const auto& frames = recording().imagePaths();
    ASSERT_EQ(frames.size(), 60u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_FALSE(frames[i].baseImagePath().startsWith("listen")) << "frame " << i;
    // Talk ends at frame 29, and frame 30 opens the part after listening, with no gap between.
    EXPECT_EQ(frames[29].baseImagePath(), "talk29");
    EXPECT_EQ(frames[30].baseImagePath(), "after0");
    EXPECT_EQ(frames[49].baseImagePath(), "after19");
    EXPECT_EQ(frames[59].baseImagePath(), "after19"); // the tail holds the last frame
}

TEST_F(AnimRecordingTest, BaseFrameCorrectionMovesItOntoItsGridFrame)
{
    recording().startRecording();
    recording().addImage("first");
    at(1.27);
    // The correction stamps the event at 1.27 - 0.05 = 1.22, which falls in frame 12.
    recording().addImage("late", -0.05);
    at(2.0);
    recording().stopRecording();
    auto* base = recording().getAnimationLayer(0, false);
    ASSERT_NE(base, nullptr);
    EXPECT_NEAR(base->back().time(), 1.22, 1e-9);
    const auto& frames = recording().imagePaths();
    EXPECT_EQ(frames[11].baseImagePath(), "first");
    EXPECT_EQ(frames[12].baseImagePath(), "late");
}

TEST_F(AnimRecordingTest, HiddenSpriteIsAbsentBeforeItsFirstEventAndAfterItsHideEvent)
{
    recording().startRecording();
    recording().addImage("base");
    at(1.0);
    recording().addImage("sprite", 1500, QPointF(12, 34), 0.5f);
    at(2.0);
    // A null path on the layer hides its sprite from 2.0 on.
    recording().addImage(QString(), 1500, QPointF(12, 34), 1.0f);
    at(3.0);
    recording().stopRecording();

    const auto& frames = recording().imagePaths();
    // 3.0 s is 30 tenths and a 1.0 tail: 40 frames.
    ASSERT_EQ(frames.size(), 40u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(frames[std::size_t(i)].layeredImages().empty()) << i;
        EXPECT_FALSE(frames[std::size_t(i)].hasLayers());
    }
    for (int i = 10; i < 20; ++i) {
        ASSERT_EQ(frames[std::size_t(i)].layeredImages().size(), 1u);
        const AnimRecordingImage& e = frames[std::size_t(i)].layeredImages()[0];
        EXPECT_EQ(e.imagePath(), "sprite");
        EXPECT_EQ(e.imagePosition(), QPointF(12, 34));
        EXPECT_FLOAT_EQ(e.imageOpacity(), 0.5f);
        EXPECT_EQ(e.layerIndexKey(), "1500");
        EXPECT_TRUE(frames[std::size_t(i)].hasLayers());
    }
    // After the hide, frames hold a null image for the layer, not an empty list, and hasLayers is
    // false.
    for (int i = 20; i < 40; ++i) {
        ASSERT_EQ(frames[std::size_t(i)].layeredImages().size(), 1u);
        EXPECT_TRUE(frames[std::size_t(i)].layeredImages()[0].isNullImage());
        EXPECT_FALSE(frames[std::size_t(i)].hasLayers());
    }
}

TEST_F(AnimRecordingTest, NewestEventWinsPerLayerAndOverlaysStackByLayerNumber)
{
    recording().startRecording();
    recording().addImage("a");
    at(1.0);
    recording().addImage("b");
    recording().addImage("c"); // same frame, added later
    at(1.5);
    // A correction of -1.0 at 1.5 s stamps the event at 0.5 s.
    recording().addImage("early", -1.0); // stamped 0.5 s but newest: it wins from frame 5 on
    recording().addImage("over4000", 4000, {}, 1.0f, -1.0);
    recording().addImage("over500", 500, {}, 1.0f, -1.0);
    at(2.0);
    recording().stopRecording();

    // Keys sort by layer number: "500" comes before "4000", though "4000" sorts first as text.
    EXPECT_EQ(recording().getLayersKeys(), (QStringList { "0", "500", "4000" }));
    const auto& frames = recording().imagePaths();
    EXPECT_EQ(frames[4].baseImagePath(), "a");
    EXPECT_EQ(frames[5].baseImagePath(), "early");
    EXPECT_EQ(frames[10].baseImagePath(), "early");
    ASSERT_EQ(frames[5].layeredImages().size(), 2u);
    // Overlays are listed in layer-number order, 500 under 4000.
    EXPECT_EQ(frames[5].layeredImages()[0].imagePath(), "over500");
    EXPECT_EQ(frames[5].layeredImages()[1].imagePath(), "over4000");

    // Without the back-dated event, the later of two events on one frame wins.
    AnimRecording::releaseSharedRecording();
    at(10.0);
    recording().startRecording();
    recording().addImage("a");
    at(11.0);
    recording().addImage("b");
    recording().addImage("c");
    at(12.0);
    recording().stopRecording();
    // Frame 10 is at 11.0, where b and c were both added; the later one, c, is shown.
    EXPECT_EQ(recording().imagePaths()[10].baseImagePath(), "c");
}

TEST_F(AnimRecordingTest, OverlayWithoutCorrectionTakesTheLastBaseFramesTime)
{
    recording().startRecording();
    at(0.73);
    // The base frame is stamped at 0.73 - 0.03 = 0.70.
    recording().addImage("base", -0.03);
    at(0.79);
    // A NaN correction gives the overlay the last base frame's time, 0.70, not the clock's 0.79.
    recording().addImage("sprite", 1501, {}, 1.0f, std::nan(""));
    auto* layer = recording().getAnimationLayer(1501, false);
    ASSERT_NE(layer, nullptr);
    EXPECT_NEAR(layer->front().time(), 0.70, 1e-9);
}

TEST_F(AnimRecordingTest, NullBaseFrameIsIgnored)
{
    recording().startRecording();
    recording().addImage(QString());
    EXPECT_EQ(recording().getAnimationLayer(0, false), nullptr);
}

TEST_F(AnimRecordingTest, NoBaseEventGivesAVideoOfTheIdleImage)
{
    // With no base event the idle image fills each frame: 2.5 s gives 40 frames.
    AnimRecording::setIdleImagePath("idle.jpg");
    recording().startRecording();
    at(2.5);
    recording().stopRecording();
    const auto& frames = recording().imagePaths();
    ASSERT_EQ(frames.size(), 40u);
    for (const auto& f : frames)
        EXPECT_EQ(f.baseImagePath(), "idle.jpg");
}

TEST_F(AnimRecordingTest, LastBaseFrameBeforeTheStartOpensTheRecording)
{
    // Added before the start; at the start the last such base frame is placed at time 0.
    recording().addImage("shown before");
    recording().addImage("sprite", 500, {}, 1.0f); // overlays are not remembered
    at(1.0);
    recording().startRecording();
    auto* base = recording().getAnimationLayer(0, false);
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->size(), 1u);
    EXPECT_EQ(base->front().imagePath(), "shown before");
    EXPECT_NEAR(base->front().time(), 0.0, 1e-9);
    EXPECT_EQ(recording().getAnimationLayer(500, false), nullptr);
}

TEST_F(AnimRecordingTest, SoundPlayedBeforeTheStartKeepsOnlyWhatIsHeardAfterIt)
{
    // Each sample holds its own index modulo 30000, so what is read back shows where in the sound
    // it came from.
    std::vector<int16_t> samples(40000);
    for (int i = 0; i < 40000; ++i)
        samples[std::size_t(i)] = int16_t(i % 30000);
    at(10.0);
    EXPECT_EQ(recording().addAudio(samples.data(), 40000), 40000);
    at(11.5);
    recording().startRecording();
    // By the start 1.5 s × 22050 = 33075 samples have been heard, leaving 40000 - 33075 = 6925.
    EXPECT_EQ(recording().currentAudioFrame(), 6925);
    std::vector<int16_t> head(3);
    EXPECT_EQ(recording().readAudioFromBuffer(head.data(), 0, 3), 3);
    EXPECT_EQ(head, (std::vector<int16_t> { 3075, 3076, 3077 })); // samples 33075.. of the sound
    // The rest of the track is silence.
    EXPECT_EQ(recording().audioBuffer()[6925], 0);
    EXPECT_EQ(recording().audioBuffer()[recording().numberOfFramesMax() - 1], 0);
}

TEST_F(AnimRecordingTest, ClearDropsSoundQueuedAheadOfThePresent)
{
    recording().startRecording();
    std::vector<int16_t> ones(70000, 1);
    recording().addAudio(ones.data(), 70000);
    at(3.0);
    recording().clearAudioBufferFromRecordingTime(false);
    // Clearing at 3.0 s keeps 3 × 22050 = 66150 samples and zeroes the rest.
    EXPECT_EQ(recording().currentAudioFrame(), 66150);
    EXPECT_EQ(recording().audioBuffer()[66149], 1);
    for (int i = 66150; i < 70000; ++i)
        ASSERT_EQ(recording().audioBuffer()[i], 0) << i;
}

TEST_F(AnimRecordingTest, ClearWhileNotRecordingStartsANewPreRecordingSound)
{
    std::vector<int16_t> ones(20000, 1);
    recording().addAudio(ones.data(), 1000);
    at(5.0);
    // Not recording, the clear resets the track to empty, whatever was queued before.
    recording().clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(recording().currentAudioFrame(), 0);
    recording().addAudio(ones.data(), 20000); // a new sound starts at 5.0
    at(5.5);
    recording().startRecording();
    // Of the 20000 samples started at 5.0, 0.5 s = 11025 are heard before the start, leaving 8975.
    EXPECT_EQ(recording().currentAudioFrame(), 20000 - s_APP_RECORD_SAMPLE_RATE / 2);
}

TEST_F(AnimRecordingTest, SoundIsRefusedAfterTheStop)
{
    recording().startRecording();
    at(1.0);
    recording().stopRecording();
    int16_t s[4] = { 1, 2, 3, 4 };
    EXPECT_EQ(recording().addAudio(s, 4), 0);
    recording().clearAudioBufferFromRecordingTime(false);
    // Stopping at 1.0 gives 20 frames, so the audio frame is held at 2 s of samples.
    EXPECT_EQ(recording().currentAudioFrame(), 2 * s_APP_RECORD_SAMPLE_RATE);
    // Collecting starts again once the scene resumes.
    recording().reInitForNewRecording();
    EXPECT_EQ(recording().addAudio(s, 4), 4);
}

TEST_F(AnimRecordingTest, TrackNeverGrowsPastItsCapacity)
{
    const int capacity = recording().numberOfFramesMax();
    // Capacity is 45 s plus 8 s: 53 × 22050 = 1168650 samples.
    EXPECT_EQ(capacity, s_APP_RECORD_SAMPLE_RATE * (45 + 8));
    recording().startRecording();
    std::vector<int16_t> buffer(100000, 7);
    long long stored = 0;
    // 15 × 100000 samples exceed the capacity, so the later calls store only what fits.
    for (int i = 0; i < 15; ++i)
        stored += recording().addAudio(buffer.data(), int(buffer.size()));
    EXPECT_EQ(stored, capacity);
    EXPECT_EQ(recording().addAudio(buffer.data(), 10), 0);

    // A stop long past the limit (talk frames laid in after the stop mark move the clock on).
    at(58.0);
    recording().markRecordingStop();
    // If each step adds one tenth, the clock ends at 62.0 s, which gives 630 frames.
    for (int i = 0; i < 40; ++i)
        recording().seekRecordingOneFrameForward();
    recording().updateAudioBufferFromRecordingTime(true);
    // The audio frame stops at capacity, however far the time runs.
    EXPECT_EQ(recording().currentAudioFrame(), capacity);
    recording().stopRecording();
    EXPECT_EQ(recording().imagePaths().size(), 630u);
    EXPECT_EQ(recording().currentAudioFrame(), capacity);
    std::vector<int16_t> out(10);
    // Reads are cut at capacity: 4 samples fit; a start at capacity or below zero reads nothing.
    EXPECT_EQ(recording().readAudioFromBuffer(out.data(), capacity - 4, 10), 4);
    EXPECT_EQ(recording().readAudioFromBuffer(out.data(), capacity, 10), 0);
    EXPECT_EQ(recording().readAudioFromBuffer(out.data(), -5, 10), 0);
}

class FixedVoice : public ProcessedVoiceSource {
public:
    int copyBuffer(int16_t* dst, int frames) override
    {
        // Records the room offered and fills at most 500 samples with 9.
        room = frames;
        int n = std::min(frames, 500);
        std::fill(dst, dst + n, int16_t(9));
        return n;
    }
    int room = -1;
};

TEST_F(AnimRecordingTest, ReadyVoiceIsLaidInWhereListeningBegan)
{
    FixedVoice voice;
    EXPECT_EQ(recording().addAudioFromSoundProcessingBufferToSoundStartMark(voice), 0);
    // Before recording, nothing is copied and the source is not asked.
    EXPECT_EQ(voice.room, -1);

    recording().startRecording();
    at(2.0);
    recording().markListeningStart();
    EXPECT_EQ(recording().addAudioFromSoundProcessingBufferToSoundStartMark(voice), 500);
    // The room offered is the capacity left after the mark at 2 s.
    EXPECT_EQ(voice.room, recording().numberOfFramesMax() - 2 * s_APP_RECORD_SAMPLE_RATE);
    EXPECT_EQ(recording().audioBuffer()[2 * s_APP_RECORD_SAMPLE_RATE], 9);
    // The 500 samples end just before mark + 500.
    EXPECT_EQ(recording().audioBuffer()[2 * s_APP_RECORD_SAMPLE_RATE + 500], 0);
}

TEST_F(AnimRecordingTest, PausedTimeIsLeftOutLikeListening)
{
    recording().startRecording();
    at(1.0);
    recording().setRecordingPaused(true);
    // While paused, neither the image nor the clock's time is recorded.
    recording().addImage("while paused");
    at(4.0);
    recording().setRecordingPaused(false);
    EXPECT_NEAR(recording().recordingTime(), 1.0, 1e-9);
    EXPECT_EQ(recording().getAnimationLayer(0, false), nullptr);
}

TEST_F(AnimRecordingTest, WithoutAnAACEncoderTheLimitIs20Seconds)
{
    // The query is read when the recording is built, so it is released right after.
    AnimRecording::setAACEncoderAvailableQuery([] { return false; });
    AnimRecording::releaseSharedRecording();
    EXPECT_FALSE(recording().isFFmpegVideo());
    EXPECT_EQ(s_ANIM_RECORDING_MAX_DURATION, 20);
    EXPECT_EQ(s_ANIM_RECORDING_COUNTDOWN_AFTER, 10);
    // Without AAC the limit is 20 s, and the capacity is 20 + 8 s of samples.
    EXPECT_EQ(recording().numberOfFramesMax(), s_APP_RECORD_SAMPLE_RATE * 28);
    EXPECT_TRUE(recording().videoRecordingPath().endsWith("vxarc/AR_Video.avi"));

    // An empty query restores the default, with the 45 s limit and MP4 output.
    AnimRecording::setAACEncoderAvailableQuery({});
    AnimRecording::releaseSharedRecording();
    EXPECT_TRUE(recording().isFFmpegVideo());
    EXPECT_EQ(s_ANIM_RECORDING_MAX_DURATION, 45);
    EXPECT_EQ(s_ANIM_RECORDING_COUNTDOWN_AFTER, 35);
    EXPECT_TRUE(recording().videoRecordingPath().endsWith("vxarc/AR_Video.mp4"));
}

TEST_F(AnimRecordingTest, CreatingTheRecordingRemovesLeftOverComposedFrames)
{
    QDir().mkpath(AnimRecording::layersPathAR());
    // A frame file left in the layers folder.
    QFile stale(AnimRecording::layersPathAR("VideoFrame001.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    AnimRecording::releaseSharedRecording();
    // Called only to build the recording; building it removes the whole folder.
    recording();
    EXPECT_FALSE(QFileInfo::exists(AnimRecording::layersPathAR()));
}

TEST_F(AnimRecordingTest, PlayerThreadAppendsWhileTheMainThreadClears)
{
    recording().startRecording();
    std::atomic<bool> stop { false };
    std::thread player([&] {
        // 2205 samples per call, a tenth of a second at 22050 Hz, written as fast as the loop
        // runs.
        std::vector<int16_t> buffer(2205, 3);
        while (!stop)
            recording().addAudio(buffer.data(), int(buffer.size()));
    });
    for (int i = 0; i < 2000; ++i) {
        // The clock moves 10 ms per step while the other thread keeps adding audio.
        at(i * 0.01);
        recording().clearAudioBufferFromRecordingTime(false);
        ASSERT_LE(recording().currentAudioFrame(), recording().numberOfFramesMax());
    }
    stop = true;
    player.join();
}

}
