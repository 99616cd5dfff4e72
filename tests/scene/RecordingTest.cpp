// Video recording on the scene under a manual clock with the file audio backend: the record button,
// the countdown and the limit, the analytics of a recording, a recording stopped while the character
// listens, the in-app replay from the share menu (frames in the character's view, the recorded
// sound in the backend's output WAV) and saving the video to the Videos folder as a real MP4.
#include "support/TempHome.h"
#include "support/media/MediaProbe.h"
#include "SceneFixture.h"

#include "animation/TalkAnimation.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsMemorySink.h"
#include "platform/services/PhotoAlbum.h"
#include "scene/RecordButton.h"
#include "sharing/Preshare.h"
#include "platform/ui/AlertView.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/ShareLabel.h"
#include "scene/ShareMenuHost.h"
#include "sharing/ShareMainView.h"
#include "sharing/SharingSessionData.h"
#include "sharing/ShareMessage.h"
#include "sharing/VXProgressBar.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"
#include "video/ConvertAudioUtils.h"
#include "video/RecordingAnimation.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>

using namespace zolto;
using zolto::test::FixtureBundle;
using zolto::test::ManualTime;
using zolto::test::TempHome;
using zolto::test::TestCharacter;

namespace {

// Sample rate for the tone and the microphone input, and the divisor that turns sample counts into
// seconds: 22050 samples is one second.
constexpr int kRate = 22050;
constexpr double kToneFrequency = 440;
constexpr double kToneSeconds = 1.0;
// Layer number of the overlay image; AnimRecording::getLayerKey turns it into the key of the
// replay's layer views.
constexpr int kOverlayLayer = 500;

// Frame k of the scripted recording is filled with kBaseColours[k % 4], so consecutive frames
// always differ in colour.
const QColor kBaseColours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };

// Each channel may be off by up to 59, which absorbs JPEG loss at quality 95 and any scaling in
// the animated view.
bool closeColour(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) < 60 && std::abs(qGreen(a) - b.green()) < 60 && std::abs(qBlue(a) - b.blue()) < 60;
}

// Zero crossings of the loud part, as a frequency.
double toneFrequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to)
{
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    // A sine wave crosses zero twice per period, so crossings are halved and divided by the span's
    // length in seconds: 880 crossings over 22050 samples gives 440 Hz.
    return crossings / 2.0 / (double(to - from) / kRate);
}

// Returns the first and last index whose magnitude exceeds threshold; with no loud sample it
// returns {size, 0}, so callers test first < last before using the span.
std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int16_t>& s, int threshold)
{
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    return { first, last };
}

// Each test gets a temporary home, a manual clock, the fixture bundle, four base frames, an
// overlay and a one-second tone, and analytics events go to an in-memory sink.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = std::make_shared<platform::AnalyticsMemorySink>();
        // Every analytics event of the test lands in sink, where eventsNamed filters it by name.
        platform::AnalyticsClient::shared().setSink(sink);
        qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
        // The forced-no-AAC setting is cleared and the shared settings reset, so the setting is
        // read again without it.
        platform::Settings::resetShared();
        // As the app does at launch: the encoder query decides the limit and the MP4 path.
        AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
        // Releasing the shared recording lets the next sharedRecording call build a new one under
        // the current settings and encoder query.
        AnimRecording::releaseSharedRecording();
        configureAudio("file:pace=untimed");
        ASSERT_TRUE(dir.isValid());
        // Four 32x48 solid-colour JPEG frames, one per base colour, in the temporary directory.
        for (int i = 0; i < 4; ++i) {
            QImage frame(32, 48, QImage::Format_RGB32);
            frame.fill(kBaseColours[i]);
            bases << dir.filePath(QStringLiteral("base%1.jpg").arg(i));
            ASSERT_TRUE(frame.save(bases.last(), "JPG", 95));
        }
        // An 8x8 magenta PNG used as the overlay layer.
        overlay = zolto::test::writeTestPng(dir.filePath("overlay.png"), 8, 8, Qt::magenta);
        tone = dir.filePath("tone.wav");
        // kRate * kToneSeconds = 22050 samples of a 440 Hz sine, written as 16-bit WAV.
        auto samples = zolto::test::sineTone(int(kRate * kToneSeconds), kToneFrequency);
        ASSERT_TRUE(platform::AudioFile::write16Bit(tone, samples.data(), samples.size(), kRate));
    }
    void TearDown() override
    {
        // The sink is detached and every shared piece reset in turn, so no state carries into the
        // next test.
        platform::AnalyticsClient::shared().setSink(nullptr);
        qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
        zolto::test::resetUserFolders();
        platform::Settings::resetShared();
        AnimRecording::setAACEncoderAvailableQuery({});
        AnimRecording::releaseSharedRecording();
        platform::AudioSession::resetShared();
    }

    // The shared audio session is reset after every backend change; the replay test relies on this
    // to close its output WAV before reading it back.
    void configureAudio(const QString& setting)
    {
        ASSERT_TRUE(platform::AudioBackend::configure(setting));
        platform::AudioSession::resetShared();
    }

    std::unique_ptr<TestCharacter> makeScene()
    {
        auto scene = std::make_unique<TestCharacter>();
        // viewDidLoad runs before show, so the record button, countdown label and audio controller
        // exist before the view is visible.
        scene->viewDidLoad();
        scene->view()->show();
        return scene;
    }

    std::vector<platform::AnalyticsEvent> eventsNamed(const QString& name) const
    {
        std::vector<platform::AnalyticsEvent> found;
        for (const auto& e : sink->events())
            if (e.name == name)
                found.push_back(e);
        return found;
    }

    // Two seconds of known frames: a base frame every 0.1 s cycling through four colours, an overlay
    // on a second layer from the sixth to the fifteenth, and the tone played by the real player at
    // the start. Ends stopped, with the share menu up.
    void scriptRecording(TestCharacter& scene)
    {
        // Starting the recording before playing the tone puts the tone into the recorded audio
        // track.
        AnimRecording& recording = AnimRecording::sharedRecording();
        scene.toggleRecording();
        ASSERT_TRUE(recording.isRecording());
        scene.animationPlaySound(tone);
        AQPlayer& player = scene.audioController()->player();
        // runPostedUntil yields false when the condition is not met within its bound of 20, which
        // fails the assertion; the following runPosted drains whatever is still queued.
        ASSERT_TRUE(t.loop.runPostedUntil([&] { return !player.WasQueueStarted(); }, 20));
        t.loop.runPosted();
        // Twenty steps of 0.1 s make two seconds; an empty path on the overlay layer at k == 15
        // removes the overlay from later frames.
        for (int k = 0; k < 20; ++k) {
            t.loop.advance(0.1);
            recording.addImage(bases[k % 4]);
            if (k == 5)
                recording.addImage(overlay, kOverlayLayer, QPointF(3, 4), 1.0f);
            if (k == 15)
                recording.addImage(QString(), kOverlayLayer, QPointF(), 1.0f);
        }
        // The second toggle stops the recording and must leave the share menu showing.
        scene.toggleRecording();
        ASSERT_FALSE(recording.isRecording());
        ASSERT_NE(scene.preshare(), nullptr);
    }

    TempHome home;
    ManualTime t;
    FixtureBundle bundle;
    QTemporaryDir dir;
    std::shared_ptr<platform::AnalyticsMemorySink> sink;
    QStringList bases;
    QString overlay, tone;
};

}

TEST_F(RecordingTest, TheButtonBlinksCountsDownTheLastTenSecondsAndStopsAtTheLimit)
{
    // forceNoAAC is the forced setting, limit the expected s_ANIM_RECORDING_MAX_DURATION, and
    // photosOffered whether the menu offers the Photos button.
    struct Case {
        bool forceNoAAC;
        int limit;
        bool photosOffered;
    };
    // With AAC the limit is 45 s and the video can go to the album; forcing no AAC gives 20 s and
    // no album button.
    for (Case c : { Case { false, 45, true }, Case { true, 20, false } }) {
        SCOPED_TRACE(c.limit);
        if (c.forceNoAAC)
            qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "true");
        else
            qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
        // Settings reread the environment variable and the recording is rebuilt, so the limit
        // follows the case.
        platform::Settings::resetShared();
        AnimRecording::releaseSharedRecording();
        sink->clear();
        // Whole seconds on the clock, so the half-second ticks land exactly on the limit.
        t.clock.set(std::ceil(t.clock.now()) + 1);
        auto scene = makeScene();
        AnimRecording& recording = AnimRecording::sharedRecording();
        // isFFmpegVideo is expected exactly when the AAC encoder is not forced off.
        EXPECT_EQ(recording.isFFmpegVideo(), !c.forceNoAAC);
        EXPECT_EQ(s_ANIM_RECORDING_MAX_DURATION, c.limit);
        t.loop.advance(0.5);

        RecordButton* button = scene->recordVideoButton();
        ASSERT_NE(button, nullptr);
        ASSERT_NE(scene->countDownLabel(), nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->geometry(), QRect(0, 0, 60, 60));
        EXPECT_EQ(scene->countDownLabel()->geometry(), QRect(0, 55, 60, 20));
        EXPECT_EQ(button->backgroundImageName(), "RecButton1.png");
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(recording.isRecording());
        EXPECT_EQ(button->backgroundImageName(), "RecButton0.png");
        EXPECT_TRUE(scene->recTimerRunning());

        std::vector<QString> labels, expectedLabels, images;
        // The 2 * limit + 4 bound only guards against a recording that never stops; the loop
        // normally ends when the recording stops itself.
        for (int tick = 1; tick <= 2 * c.limit + 4 && recording.isRecording(); ++tick) {
            t.loop.advance(0.5);
            labels.push_back(scene->countDownLabel()->text());
            images.push_back(button->backgroundImageName());
            // Expected label at tick n: empty before limit - 10 seconds and from the limit on,
            // otherwise floor(limit - 0.5n); for limit 45, tick 70 (35.0 s) gives "10", ticks 71
            // and 72 give "9", tick 73 gives "8".
            double time = 0.5 * tick;
            if (time < c.limit - 10 || time >= c.limit)
                expectedLabels.push_back(QString());
            else
                expectedLabels.push_back(QString::number(int(std::floor(c.limit - time))));
        }
        EXPECT_EQ(labels, expectedLabels);
        ASSERT_FALSE(recording.isRecording());
        // For limit 45 the 90th tick falls at exactly 45.0 s and stops the recording, so 90 labels
        // were collected.
        EXPECT_EQ(int(labels.size()), 2 * c.limit) << "stops at the first tick at or after the limit";
        EXPECT_NEAR(recording.recordingTime(), c.limit, 1e-6);
        EXPECT_FALSE(scene->recTimerRunning());
        // The countdown reads 10 at the first tick of the last ten seconds, then 9, 9, 8, ...
        EXPECT_EQ(labels[size_t(2 * (c.limit - 10) - 1)], "10");
        EXPECT_EQ(labels[size_t(2 * (c.limit - 10))], "9");
        // Blinking between the two recording pictures, idle again after the stop.
        EXPECT_EQ(images[0], "RecButton2.png");
        EXPECT_EQ(images[1], "RecButton0.png");
        EXPECT_EQ(images.back(), "RecButton1.png");

        ASSERT_NE(scene->preshare(), nullptr);
        EXPECT_TRUE(scene->preshare()->isVisible());
        EXPECT_NE(scene->preshare()->button(Preshare::PreshareButtonTag::Play), nullptr);
        EXPECT_NE(scene->preshare()->button(Preshare::PreshareButtonTag::Close), nullptr);
        // Only the MP4 path, chosen when AAC is available, offers saving to the album.
        EXPECT_EQ(scene->preshare()->button(Preshare::PreshareButtonTag::SharePhotos) != nullptr, c.photosOffered)
            << "an AVI recording cannot go to the album";
        EXPECT_EQ(scene->preshare()->label()->text(), Preshare::kTitle);
        EXPECT_TRUE(scene->animationsPaused());
        // Exactly one recording event is logged per recording, with the duration bucket that
        // contains the limit: 45 gives "45-50", 20 gives "20-25".
        auto logged = eventsNamed(ChirrixViewController::kVideoRecordingEvent);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].parameters.value(ChirrixViewController::kDurationKey).toString(),
            QStringLiteral("%1-%2").arg(c.limit).arg(c.limit + 5));
    }
}

TEST_F(RecordingTest, RecordingDurationsAreLoggedInFiveSecondBucketsAndAnEmptyOneNotAtAll)
{
    struct Bucket {
        double seconds;
        const char* text;
    };
    // Buckets are five seconds wide with the lower end included: 4.99 falls in "0-5", 5.0 in
    // "5-10", 12.7 in "10-15".
    for (Bucket b : { Bucket { 0.3, "0-5" }, Bucket { 4.99, "0-5" }, Bucket { 5.0, "5-10" }, Bucket { 12.7, "10-15" },
             Bucket { 45.0, "45-50" } })
        EXPECT_EQ(ChirrixViewController::durationBucket(b.seconds), b.text) << b.seconds;

    auto scene = makeScene();
    t.loop.advance(0.5);
    // A 0.3 s recording, which logs "0-5".
    scene->toggleRecording();
    t.loop.advance(0.3);
    scene->toggleRecording();
    auto logged = eventsNamed(ChirrixViewController::kVideoRecordingEvent);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].parameters.value(ChirrixViewController::kDurationKey).toString(), "0-5");
    ASSERT_NE(scene->preshare(), nullptr);

    // Closing the menu: the recording's files go and the scene listens again.
    QDir().mkpath(AnimRecording::documentsPathAR());
    // The menu's buttons act on a press, so mousePress is enough.
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::Close), Qt::LeftButton);
    EXPECT_EQ(scene->preshare(), nullptr);
    EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());
    // The scene is still paused just after closing and resumes within 0.15 s of clock time.
    EXPECT_TRUE(scene->animationsPaused());
    t.loop.advance(0.15);
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning());

    // A recording stopped at the moment it started has no time and no event.
    sink->clear();
    // Two toggles with no clock advance between them give a recording of zero seconds.
    scene->toggleRecording();
    scene->toggleRecording();
    EXPECT_DOUBLE_EQ(AnimRecording::sharedRecording().recordingTime(), 0);
    EXPECT_TRUE(eventsNamed(ChirrixViewController::kVideoRecordingEvent).empty());
    // Even an empty recording brings up the menu, yet no recording event and no menu click are
    // logged.
    ASSERT_NE(scene->preshare(), nullptr);
    auto clicks = eventsNamed(ChirrixViewController::kShareMenuClickedEvent);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RecordingTest, ResigningActiveStopsTheRecordingWithoutTheMenu)
{
    auto scene = makeScene();
    t.loop.advance(0.5);
    scene->toggleRecording();
    t.loop.advance(2.0);
    // Losing the active state stops the recording and logs it once, but no menu appears.
    scene->processNotificationResignActive();
    EXPECT_FALSE(AnimRecording::sharedRecording().isRecording());
    EXPECT_EQ(scene->preshare(), nullptr);
    EXPECT_FALSE(scene->recTimerRunning());
    EXPECT_EQ(eventsNamed(ChirrixViewController::kVideoRecordingEvent).size(), 1u);
    // With no menu up, becoming active again resumes the animations.
    scene->processNotificationBecameActive();
    EXPECT_FALSE(scene->animationsPaused());
}

TEST_F(RecordingTest, StoppingWhileTheCharacterListensRecordsThePartialUtteranceWithItsMouthFrames)
{
    // A loud tone after a short silence is an utterance that is still going on when the recording
    // stops; the input is paced like a microphone, by the test's clock.
    std::vector<std::int16_t> input(std::size_t(kRate * 0.3), 0);
    // 8 s of 300 Hz at amplitude 12000 after 0.3 s (6615 samples) of silence; the loud tone must
    // be heard as speech.
    auto voice = zolto::test::sineTone(kRate * 8, 300, kRate, 12000);
    input.insert(input.end(), voice.begin(), voice.end());
    QString inputPath = dir.filePath("speech.wav");
    ASSERT_TRUE(platform::AudioFile::write16Bit(inputPath, input.data(), input.size(), kRate));
    // With pace=clock the file device delivers input only as fast as the manual clock advances.
    configureAudio(QStringLiteral("file:in=%1,pace=clock").arg(inputPath));

    auto scene = makeScene();
    AnimRecording& recording = AnimRecording::sharedRecording();
    // An idle animation first, so the scene's current animation is neither listening nor talking.
    scene->playAnimation(scene->idle);
    t.loop.advance(0.5);
    scene->toggleRecording();
    ASSERT_TRUE(recording.isRecording());

    // Each step lets the microphone deliver what the clock allows and its callback deal with it.
    auto pumpFor = [&](double seconds, const std::function<bool()>& until) {
        // Steps of 0.02 s until seconds are used up or until returns true; after each step, posted
        // work runs until the device's input has caught up with the new time.
        for (double elapsed = 0; elapsed < seconds && !(until && until()); elapsed += 0.02) {
            t.loop.advance(0.02);
            const double now = platform::Clock::shared().now();
            if (!t.loop.runPostedUntil([&] { return platform::FileAudioDevice::shared().inputCaughtUp(now); })) {
                ADD_FAILURE() << "the microphone did not catch up with the clock";
                return;
            }
        }
    };
    // Up to 5 s of input for the scene to switch to the listening animation.
    pumpFor(5.0, [&] { return scene->currAnimation() == scene->listeningAnim(); });
    ASSERT_EQ(scene->currAnimation(), scene->listeningAnim()) << "the tone was not heard as speech";
    // 0.8 s more while the tone is still going, so the stop below lands in the middle of the
    // utterance.
    pumpFor(0.8, {});
    ASSERT_EQ(scene->currAnimation(), scene->listeningAnim()) << "the utterance must still be going on";

    scene->toggleRecording();
    ASSERT_FALSE(recording.isRecording());
    // The processed voice is in the track at the listening mark.
    ASSERT_GT(recording.currentAudioFrame(), 0);
    // Only the first currentAudioFrame samples of audioBuffer hold recorded audio.
    std::vector<std::int16_t> track(recording.audioBuffer(), recording.audioBuffer() + recording.currentAudioFrame());
    // A threshold of 2000 against an input amplitude of 12000 leaves room for level changes in
    // processing.
    auto [first, last] = loudSpan(track, 2000);
    ASSERT_LT(first, last) << "no voice in the recording";
    // More than 0.5 s of voice means a loud span of over 11025 samples.
    EXPECT_GT(double(last - first) / kRate, 0.5);
    // And the mouth frames follow, ending with the closed mouth.
    const QString talkFolder = "zolto_talk";
    int talkFrames = 0;
    // Frames whose base image comes from the talk folder are the mouth frames added for the
    // utterance.
    for (const auto& frame : recording.imagePaths())
        if (frame.baseImagePath().contains(talkFolder))
            ++talkFrames;
    EXPECT_GT(talkFrames, 5);
    ASSERT_FALSE(recording.imagePaths().empty());
    // The last recorded frame must be the talk animation's first image.
    EXPECT_EQ(recording.imagePaths().back().baseImagePath(), scene->talkAnimation()->images().first());
}

TEST_F(RecordingTest, TheReplayPlaysTheFramesAndTheSoundThenTheMenuReturnsAndClosingResumesListening)
{
    auto scene = makeScene();
    t.loop.advance(0.5);
    scriptRecording(*scene);
    AnimRecording& recording = AnimRecording::sharedRecording();
    const auto& frames = recording.imagePaths();
    // The frame count follows from the two scripted seconds through frameCountForRecordingTime.
    ASSERT_EQ(int(frames.size()), AnimRecording::frameCountForRecordingTime(2.0));
    // dynamic_cast gives null unless the scene's replay animation is a RecordingAnimation.
    auto* replay = dynamic_cast<RecordingAnimation*>(scene->recAnimation());
    ASSERT_NE(replay, nullptr);

    // The replay's sound goes to a fresh output file.
    QString output = dir.filePath("replay.wav");
    // A new output file for the replay, with untimed pacing.
    configureAudio(QStringLiteral("file:out=%1,pace=untimed").arg(output));
    // Play removes the menu and starts the replay as the current animation, with the idle timer
    // disabled and the button on RecButton3.png.
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::Play), Qt::LeftButton);
    EXPECT_EQ(scene->preshare(), nullptr);
    EXPECT_TRUE(scene->isAnimationsReplayInProgress());
    EXPECT_TRUE(scene->idleTimerDisabled());
    EXPECT_EQ(scene->currAnimation(), replay);
    EXPECT_EQ(scene->recordVideoButton()->backgroundImageName(), "RecButton3.png");
    EXPECT_TRUE(scene->recordVideoButton()->isVisible());
    // The frames after the first wait until the player reports that the sound started.
    EXPECT_TRUE(replay->waitingForSoundSync());
    EXPECT_LE(replay->totalFramesPlayed(), 1);
    // Frames advance only after the player has reported the start of the sound.
    ASSERT_TRUE(t.loop.runPostedUntil([&] { return !replay->waitingForSoundSync(); }, 20));

    int overlayFrames = 0, checked = 0, firstOverlay = -1;
    // At most 60 steps of 0.1 s; the loop ends as soon as the replay does.
    for (int step = 0; step < 60 && scene->isAnimationsReplayInProgress(); ++step) {
        // totalFramesPlayed - 1 is the index of the frame now on screen; -1 means nothing has been
        // shown yet.
        int shown = replay->totalFramesPlayed() - 1;
        if (shown >= 0 && shown < int(frames.size())) {
            QImage expected(frames[size_t(shown)].baseImagePath());
            QImage actual = scene->myAnimatedView()->image();
            ASSERT_FALSE(actual.isNull());
            // The centre pixel of the view is compared with the centre of the recorded frame that
            // should be showing.
            EXPECT_TRUE(closeColour(actual.pixel(actual.width() / 2, actual.height() / 2),
                expected.pixelColor(expected.width() / 2, expected.height() / 2)))
                << "frame " << shown;
            ++checked;
            // The overlay counts only while its layer view exists and is visible within the
            // animated view.
            auto it = replay->layerViews().find(AnimRecording::getLayerKey(kOverlayLayer));
            if (it != replay->layerViews().end() && it->second && it->second->isVisibleTo(scene->myAnimatedView())) {
                ++overlayFrames;
                if (firstOverlay < 0)
                    firstOverlay = shown;
            }
        }
        t.loop.advance(0.1);
    }
    EXPECT_FALSE(scene->isAnimationsReplayInProgress());
    EXPECT_EQ(replay->totalFramesPlayed(), int(frames.size()));
    // Up to two frames may go unsampled by the 0.1 s steps.
    EXPECT_GE(checked, int(frames.size()) - 2);
    // About ten overlay frames, starting near index 6, each within one frame of what
    // scriptRecording laid out.
    EXPECT_NEAR(overlayFrames, 10, 1);
    EXPECT_NEAR(firstOverlay, 6, 1);
    // The replay's layer views are cleared when it ends.
    EXPECT_TRUE(replay->layerViews().empty());
    // Back in the share menu.
    ASSERT_NE(scene->preshare(), nullptr);
    EXPECT_FALSE(scene->idleTimerDisabled());
    EXPECT_EQ(scene->recordVideoButton()->backgroundImageName(), "RecButton1.png");

    // The output received the recorded tone. Its thread may still be writing the end of it out
    // when the frames are done: wait for that (bounded; what was written is checked below) before
    // closing the file.
    (void)QTest::qWaitFor([&] {
        auto partial = platform::AudioFile::read16Bit(output);
        if (!partial)
            return false;
        auto [a, b] = loudSpan(partial->samples, 2000);
        return a < b && double(b - a) / kRate >= kToneSeconds - 0.05;
    }, 10000);
    configureAudio("file:pace=untimed"); // closes the output file
    auto played = platform::AudioFile::read16Bit(output);
    ASSERT_TRUE(played.has_value());
    auto [first, last] = loudSpan(played->samples, 2000);
    ASSERT_LT(first, last);
    // The played tone must last 1 s within 0.05 s and measure 440 Hz within 10 Hz.
    EXPECT_NEAR(double(last - first) / kRate, kToneSeconds, 0.05);
    EXPECT_NEAR(toneFrequency(played->samples, first, last), kToneFrequency, 10);

    // Closing the menu returns to the scene, listening.
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::Close), Qt::LeftButton);
    // 0.15 s after closing, the scene is running and the recorder is on; 0.35 s later the status
    // reads listening.
    t.loop.advance(0.15);
    EXPECT_EQ(scene->preshare(), nullptr);
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning());
    t.loop.advance(0.35);
    EXPECT_EQ(scene->statusText(), ChirrixViewController::kStatusListening);
    QStringList clicked;
    for (const auto& e : eventsNamed(ChirrixViewController::kShareMenuClickedEvent))
        clicked << e.parameters.value(ChirrixViewController::kShareVideoKey).toString();
    // Exactly two menu clicks were logged, Play then Close.
    EXPECT_EQ(clicked, QStringList({ "play", "close" }));
}

TEST_F(RecordingTest, PressingRecordDuringTheReplayStopsItAndShowsTheMenu)
{
    auto scene = makeScene();
    t.loop.advance(0.5);
    scriptRecording(*scene);
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::Play), Qt::LeftButton);
    // Waits for the sound sync, then plays half a second of the replay.
    ASSERT_TRUE(t.loop.runPostedUntil([&] { return !scene->recAnimation()->waitingForSoundSync(); }, 20));
    t.loop.advance(0.5);
    ASSERT_TRUE(scene->isAnimationsReplayInProgress());
    // Clicking record during a replay ends the replay and shows the menu rather than recording.
    QTest::mouseClick(scene->recordVideoButton(), Qt::LeftButton);
    EXPECT_FALSE(scene->isAnimationsReplayInProgress());
    EXPECT_FALSE(AnimRecording::sharedRecording().isRecording()) << "no new recording starts";
    ASSERT_NE(scene->preshare(), nullptr);
    // The replay animation is left paused with its layer views cleared.
    EXPECT_TRUE(scene->recAnimation()->animationPaused());
    EXPECT_TRUE(dynamic_cast<RecordingAnimation*>(scene->recAnimation())->layerViews().empty());

    // Leaving the app during a second replay also ends it in the menu, and coming back keeps the
    // scene paused under the menu.
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::Play), Qt::LeftButton);
    ASSERT_TRUE(scene->isAnimationsReplayInProgress());
    t.loop.advance(0.3);
    scene->processNotificationResignActive();
    EXPECT_FALSE(scene->isAnimationsReplayInProgress());
    ASSERT_NE(scene->preshare(), nullptr);
    scene->processNotificationBecameActive();
    // Under the menu the scene stays paused and the recorder off, even after becoming active
    // again.
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
}

TEST_F(RecordingTest, TheMenuTurnsEachButtonIntoItsShareAndChecksTheInternetBeforeUploads)
{
    // imageMode chooses the menu's mode, button the press, internet the stubbed reachability; the
    // rest is what must follow.
    struct Case {
        bool imageMode;
        Preshare::PreshareButtonTag button;
        bool internet;
        QString logged; // empty: nothing logged
        ShareType shareType; // None: no sharing screen
        bool noInternetAlert;
    };
    // In video mode only Facebook and YouTube need the internet, while mail goes ahead without it;
    // in image mode Play and YouTube do nothing and log nothing.
    const Case cases[] = {
        { false, Preshare::PreshareButtonTag::SharePhotos, true, "library", ShareType::PhotoAlbum, false },
        { false, Preshare::PreshareButtonTag::ShareMail, false, "email", ShareType::Email, false },
        { false, Preshare::PreshareButtonTag::ShareFacebook, true, "facebook", ShareType::Facebook, false },
        { false, Preshare::PreshareButtonTag::ShareFacebook, false, "facebook", ShareType::None, true },
        { false, Preshare::PreshareButtonTag::ShareYoutube, true, "youtube", ShareType::YouTube, false },
        { false, Preshare::PreshareButtonTag::ShareYoutube, false, "youtube", ShareType::None, true },
        { true, Preshare::PreshareButtonTag::Play, true, "", ShareType::None, false },
        { true, Preshare::PreshareButtonTag::ShareYoutube, true, "", ShareType::None, false },
        { true, Preshare::PreshareButtonTag::SharePhotos, true, "library", ShareType::PhotoAlbumImage, false },
        { true, Preshare::PreshareButtonTag::ShareMail, true, "email", ShareType::EmailImage, false },
        { true, Preshare::PreshareButtonTag::ShareFacebook, true, "facebook", ShareType::FacebookImage, false },
        { true, Preshare::PreshareButtonTag::ShareFacebook, false, "facebook", ShareType::None, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image " << c.imageMode << " button " << int(c.button) << " internet " << c.internet);
        sink->clear();
        auto scene = makeScene();
        bool internet = c.internet;
        // The reachability check is replaced by a lambda that returns the case's value.
        scene->hasInternetReachability = [&internet] { return internet; };
        SharingSessionData record;
        // Sharing screens write into record, so the share type they start with can be read
        // afterwards.
        scene->sharingSessionData = [&record] { return &record; };
        scene->setActionSheetImageMode(c.imageMode);
        scene->showActionSheet();
        ASSERT_NE(scene->preshare(), nullptr);
        // The menu itself leaves out what image mode does not offer; the host ignores them too.
        scene->preshareSelectedButton(c.button);
        auto clicks = eventsNamed(ChirrixViewController::kShareMenuClickedEvent);
        // Each press that does something logs exactly one click; ignored presses log none.
        ASSERT_EQ(clicks.size(), c.logged.isEmpty() ? 0u : 1u);
        if (!c.logged.isEmpty()) {
            // The click is logged under "image" or "video", following the menu's mode.
            EXPECT_EQ(clicks[0].parameters.value(c.imageMode ? "image" : "video").toString(), c.logged);
        }
        // A sharing screen writes its type into the sharing record when it starts.
        EXPECT_EQ(record.shareType(), c.shareType);
        EXPECT_TRUE(scene->animationsPaused());
        QList<platform::AlertView*> alerts = platform::AlertView::visibleAlerts();
        // Without internet an upload shows the no-internet alert with the mode's message and
        // closes the menu; its first button brings the menu back within 0.02 s.
        if (c.noInternetAlert) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0]->tag(), ShareMenuHost::kNoInternetAlertTag);
            EXPECT_EQ(alerts[0]->title(), ShareMenuHost::kNoInternetTitle);
            EXPECT_EQ(alerts[0]->message(), c.imageMode ? ShareMenuHost::kNoInternetImageMessage : ShareMenuHost::kNoInternetVideoMessage);
            EXPECT_EQ(scene->preshare(), nullptr);
            QTest::mouseClick(alerts[0]->buttonAt(0), Qt::LeftButton);
            t.loop.advance(0.02);
            EXPECT_NE(scene->preshare(), nullptr) << "the menu comes back";
        }
        // Let an encoding of the empty recording end before the next case.
        ASSERT_TRUE(t.loop.runPostedUntil([] { return ShareMainView::runningConversions() == 0; }, 60));
        t.loop.runPosted();
        // Alerts still showing are dismissed and deferred deletions run, so the next case finds no
        // widgets from this one.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecordingTest, OnATabletTwoLateTouchesBesideTheMenuAbandonIt)
{
    // The profile is set before the scene is made; the block ends the scene before the phone
    // profile is restored.
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    {
        auto scene = makeScene();
        ShareMenuHost& host = scene->shareMenuHost();
        scene->showActionSheet();
        t.loop.advance(0.5);
        // A missed click within a second of showing the menu only shows it again and is not
        // counted.
        host.handleMissedActionSheetClick(); // within a second: the menu only shows again
        EXPECT_EQ(host.actionSheetOutsideClicks(), 0);
        t.loop.advance(2.0);
        // Two seconds later the missed click counts once and the menu stays up; the next missed
        // click closes it and resumes the scene.
        host.handleMissedActionSheetClick();
        EXPECT_EQ(host.actionSheetOutsideClicks(), 1);
        t.loop.advance(0.02);
        EXPECT_NE(scene->preshare(), nullptr);
        EXPECT_TRUE(scene->animationsPaused());
        host.handleMissedActionSheetClick();
        EXPECT_EQ(scene->preshare(), nullptr);
        EXPECT_FALSE(scene->animationsPaused());
        host.setActionSheetImageMode(true);
        // Closing the delete-video view with a null view still turns image mode off.
        host.closeDeleteVideoView(nullptr);
        EXPECT_FALSE(host.actionSheetImageMode());
    }
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    auto phone = makeScene();
    phone->showActionSheet();
    t.loop.advance(3.0);
    // On a phone, missed clicks are never counted, even three seconds later.
    phone->shareMenuHost().handleMissedActionSheetClick();
    EXPECT_EQ(phone->shareMenuHost().actionSheetOutsideClicks(), 0);
}

TEST_F(RecordingTest, ClosingTheMenuDeletesTheVideosFilesOnlyInVideoMode)
{
    for (bool imageMode : { false, true }) {
        SCOPED_TRACE(imageMode);
        auto scene = makeScene();
        QDir().mkpath(AnimRecording::documentsPathAR());
        // An empty AR_Audio.wav marks the recording's files, so their deletion can be checked.
        QFile marker(AnimRecording::documentsPathAR("AR_Audio.wav"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        scene->setActionSheetImageMode(imageMode);
        scene->showActionSheet();
        scene->preshareSelectedButton(Preshare::PreshareButtonTag::Close);
        // Close deletes the marker in video mode and keeps it in image mode.
        EXPECT_EQ(QFile::exists(AnimRecording::documentsPathAR("AR_Audio.wav")), imageMode);
        // In either mode the scene resumes within 0.2 s and image mode is turned off.
        t.loop.advance(0.2);
        EXPECT_FALSE(scene->animationsPaused());
        EXPECT_FALSE(scene->actionSheetImageMode());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecordingTest, SaveVideoEncodesARealMP4IntoTheVideosFolderAndReturnsToTheMenu)
{
    QTemporaryDir videos;
    // XDG_VIDEOS_DIR points the Videos folder at a temporary directory, so the saved file can be
    // found and probed.
    qputenv("XDG_VIDEOS_DIR", videos.path().toUtf8());
    auto scene = makeScene();
    t.loop.advance(0.5);
    scriptRecording(*scene);
    AnimRecording& recording = AnimRecording::sharedRecording();
    const int frameCount = int(recording.imagePaths().size());

    QAbstractButton* photos = scene->preshare()->button(Preshare::PreshareButtonTag::SharePhotos);
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->text(), Preshare::kPhotosTitle);
    QTest::mousePress(photos, Qt::LeftButton);
    ShareMainView* screen = scene->shareMainView();
    ASSERT_NE(screen, nullptr);
    // The Photos press opens the sharing screen, converting, with the scene paused.
    EXPECT_TRUE(screen->isConverting());
    EXPECT_TRUE(scene->animationsPaused());

    std::vector<float> progress;
    VXProgressBar* bar = screen->convertingVideoView()->progressViewConvert();
    // Each distinct progress value is recorded while waiting, within a bound of 120, for every
    // conversion to end.
    ASSERT_TRUE(t.loop.runPostedUntil(
        [&] {
            if (progress.empty() || progress.back() != bar->progress())
                progress.push_back(bar->progress());
            return ShareMainView::runningConversions() == 0;
        },
        120));
    ASSERT_TRUE(t.loop.runPostedUntil([&] { return screen->shareMessage() != nullptr; }, 10));
    EXPECT_TRUE(screen->shareMessage()->label()->text().startsWith(ShareMainView::kVideoSaved));
    // Progress must only rise, take more than two distinct values and end at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.size(), 2u);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);

    const QStringList savedFiles = QDir(videos.path()).entryList(QDir::Files);
    ASSERT_EQ(savedFiles.size(), 1);
    QString saved = QDir(videos.path()).filePath(savedFiles[0]);
    EXPECT_EQ(QFileInfo(saved).suffix(), "mp4");
    // The probe must find an MP4 container with an MPEG-4 video stream of one packet per recorded
    // frame at 320x480 and an AAC audio stream.
    auto probed = zolto::test::probeMedia(saved);
    ASSERT_TRUE(probed.ok) << qPrintable(probed.error);
    EXPECT_TRUE(probed.format.contains("mp4"));
    const auto* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, "mpeg4");
    EXPECT_EQ(video->packets, frameCount);
    EXPECT_EQ(QSize(video->width, video->height), QSize(320, 480));
    const auto* audio = probed.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, "aac");
    // A single completion event is logged, for the library.
    auto completed = eventsNamed(ShareMainView::kShareMenuCompletedEvent);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].parameters.value(ShareMainView::kVideoKey).toString(), "library");

    // Closing the message brings the menu back; saving again copies the same video under a new
    // name without encoding it again.
    QTest::mouseClick(screen->shareMessage()->closeButton(), Qt::LeftButton);
    // No review page is set up, so nobody is asked for a rating: the menu is back at once.
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    ASSERT_NE(scene->preshare(), nullptr);
    EXPECT_EQ(scene->shareMainView(), nullptr);
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::SharePhotos), Qt::LeftButton);
    screen = scene->shareMainView();
    ASSERT_NE(screen, nullptr);
    // The encoded video is reused: the short encoding step shows no conversion panel.
    EXPECT_FALSE(screen->convertingViewShown());
    ASSERT_TRUE(t.loop.runPostedUntil([&] { return screen->shareMessage() != nullptr; }, 10));
    // The second save adds a second file of the same size as the first.
    EXPECT_EQ(QDir(videos.path()).entryList(QDir::Files).size(), 2);
    for (const QString& file : QDir(videos.path()).entryList(QDir::Files))
        EXPECT_EQ(QFileInfo(QDir(videos.path()).filePath(file)).size(), QFileInfo(saved).size());
}

TEST_F(RecordingTest, AnAlbumThatCannotTakeTheVideoShowsWhyAndReturnsToTheMenu)
{
    // The Videos folder's place is taken by a file.
    QString blocker = dir.filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The Videos path lies under a plain file, so the folder cannot be created there.
    qputenv("XDG_VIDEOS_DIR", (blocker + "/Videos").toUtf8());
    auto scene = makeScene();
    t.loop.advance(0.5);
    scriptRecording(*scene);
    QTest::mousePress(scene->preshare()->button(Preshare::PreshareButtonTag::SharePhotos), Qt::LeftButton);
    ShareMainView* screen = scene->shareMainView();
    ASSERT_NE(screen, nullptr);
    // Waits, within a bound of 120, for the alert that explains why saving failed.
    ASSERT_TRUE(t.loop.runPostedUntil([&] { return !platform::AlertView::visibleAlerts().isEmpty(); }, 120));
    platform::AlertView* alert = platform::AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->tag(), ShareMainView::kTagCannotSaveToPhotos);
    EXPECT_EQ(alert->title(), ShareMainView::kCannotSaveToPhotos);
    EXPECT_FALSE(alert->message().isEmpty());
    // A failed save logs no completion event.
    EXPECT_TRUE(eventsNamed(ShareMainView::kShareMenuCompletedEvent).empty());
    // Dismissing the alert brings the menu back.
    QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
    EXPECT_NE(scene->preshare(), nullptr);
}

TEST_F(RecordingTest, OnATabletTheButtonIsLargerAndUsesTheTabletPictures)
{
    // The block ends the scene before the phone profile is restored for later tests.
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    {
        auto scene = makeScene();
        RecordButton* button = scene->recordVideoButton();
        ASSERT_NE(button, nullptr);
        // On a tablet the button is 120x120 with a 24-high countdown label, and it uses the -120
        // pictures at rest and while blinking.
        EXPECT_EQ(button->geometry(), QRect(0, 0, 120, 120));
        EXPECT_EQ(scene->countDownLabel()->geometry(), QRect(0, 100, 120, 24));
        EXPECT_EQ(button->backgroundImageName(), "RecButton1-120.png");
        EXPECT_EQ(scene->recButtonAnimImages(), QStringList({ "RecButton0-120.png", "RecButton2-120.png" }));
        t.loop.advance(0.5);
        scene->toggleRecording();
        t.loop.advance(1.0);
        scene->toggleRecording();
        ASSERT_NE(scene->preshare(), nullptr);
        // The tablet menu has its own size and is centred in the scene's view.
        EXPECT_EQ(scene->preshare()->size(), Preshare::tabletSize());
        EXPECT_EQ(scene->preshare()->geometry().center(), scene->view()->rect().center());
    }
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}
