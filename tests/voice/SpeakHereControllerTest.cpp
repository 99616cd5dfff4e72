/*
 * Drives SpeakHereController and AQRecorder through a file-backed audio backend and a manual run
 * loop, so recording, playback, interruptions and route changes can be checked without hardware.
 * The fixture points the backend at a temporary output WAV. A test may reconfigure it with extra
 * options, such as an input file, no input or a failing input start, before it builds a
 * controller. Playback stops are caught through the notification centre. The fixture also acts as
 * the controller's delegate and records input-availability changes. The AQRecorder tests call
 * ProcessInputBuffer directly in place of the input thread, to pin down pausing, resuming, and how
 * a finished utterance is marked ready or dropped.
 */
#include "VoiceFixtures.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"
#include "voice/SpeakHereController.h"
#include "voice/UIDeviceHardware.h"

#include <QDir>
#include <QTemporaryDir>

#include <latch>
#include <thread>

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;
using platform::AudioSession;

namespace {

// Serves as both fixture and delegate: a test that calls setDelegate(this) gets its
// audioInputChanged reports here, and every test gets a fresh temporary directory, output path and
// observer.
class SpeakHereControllerTest : public ::testing::Test, public SpeakHereController::Delegate {
protected:
    // The output path is set before configure, which builds the backend option string from it.
    // Releasing the shared animation recording keeps an earlier test's recording from carrying
    // over. The sender of each playback-stopped notification is kept, so tests can check which
    // object stopped.
    void SetUp() override
    {
        m_out = QDir(m_dir.path()).filePath("out.wav");
        configure("");
        AnimRecording::releaseSharedRecording();
        platform::NotificationCenter::defaultCenter().addObserver(this,
            AQPlayer::kPlaybackQueueStoppedNotification, [this](const platform::Notification& n) {
                m_stopped.push_back(n.object);
            });
    }
    // The observer is removed first, so no stop that arrives late reaches a fixture being
    // destroyed. Configuring the backend without out= closes the output file.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        UIDeviceHardware::setPlatformOverride(std::nullopt);
        AudioSession::resetShared();
        platform::AudioBackend::configure("file:pace=untimed");
    }
    // The shared session is reset before each backend change, so it is rebuilt against the new
    // backend. Options are appended after the out= path, so they must start with a comma, as in
    // ",noinput". A failed ASSERT here ends only this helper, not the calling test.
    void configure(const QString& options)
    {
        AudioSession::resetShared();
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed,out=" + m_out + options));
    }
    // Stores each availability report and the session category at that moment, so a test can show
    // that the category had already switched when the delegate was told.
    void audioInputChanged(SpeakHereController& controller) override
    {
        m_inputChanges.push_back(controller.audioInputAvailable());
        m_categoryAtChange = AudioSession::shared().category();
    }

    TempHome m_home;
    ManualTime m_time;
    QTemporaryDir m_dir;
    QString m_out;
    // Holds the senders of playback-stopped notifications in arrival order; they are only
    // compared, never dereferenced.
    std::vector<const void*> m_stopped;
    std::vector<bool> m_inputChanges;
    // Starts at MediaPlayback, so if the callback never runs, the check for PlayAndRecord fails.
    AudioSession::Category m_categoryAtChange = AudioSession::Category::MediaPlayback;
};

}

// Runs the whole path. A synthesised speech file serves as the microphone. The recorder detects
// and post-processes an utterance. The processed answer is then played into the output WAV, which
// must match it sample for sample.
TEST_F(SpeakHereControllerTest, ListensToAFileAndSaysTheAnswerBackIntoAFile)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "espeak-ng and sox are needed for the speech fixture";
    const QString in = makeSpeech(m_dir.path(), "hello", "hello parrot, say something", 1.0, 1.5, 0.01);
    ASSERT_FALSE(in.isEmpty());
    // Because the speech file is configured as input, the session reports a microphone, which is
    // why the category is PlayAndRecord.
    configure(",in=" + in);

    SpeakHereController controller;
    EXPECT_TRUE(controller.audioInputAvailable());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
    controller.record();
    ASSERT_TRUE(controller.recorder().IsRunning());
    // The scene's poll: wait until the input thread has a post-processed utterance.
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return controller.recorder().utteranceReady(); }));
    controller.stopRecord();
    EXPECT_FALSE(controller.recorder().IsRunning());

    SoundProcessing& voice = controller.recorder().soundProcessing();
    // Reads the processed answer from offset 0 and trims the vector to what ReadFromBuffer
    // returned. More than 22050 / 2 = 11025 samples means over half a second at 22050 Hz.
    std::vector<std::int16_t> answer(std::size_t(peer(voice).outputCount()));
    answer.resize(voice.ReadFromBuffer(answer.data(), 0, int(answer.size())));
    ASSERT_GT(answer.size(), std::size_t(22050 / 2));

    // Hands the same processed buffer to the player, so the output file should hold exactly
    // answer.
    controller.setupPlayerWithRecordBuffer();
    controller.play();
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return !m_stopped.empty(); }));
    EXPECT_FALSE(controller.player().WasQueueStarted());

    platform::AudioBackend::configure("file:pace=untimed"); // closes the output
    EXPECT_EQ(readMono(m_out), answer);
}

// Covers two ways recording can fail to start. With no input, the controller stays in
// MediaPlayback and record() creates no queue. With a failing input start, no queue is kept and
// IsRunning stays false.
TEST_F(SpeakHereControllerTest, WithoutAMicrophoneNothingListensAndFailedStartsAreNotRunning)
{
    configure(",noinput");
    {
        // The first controller is scoped so that it is gone before the backend is reconfigured.
        SpeakHereController controller;
        EXPECT_FALSE(controller.audioInputAvailable());
        EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::MediaPlayback);
        controller.record();
        EXPECT_FALSE(controller.recorder().IsRunning());
        EXPECT_FALSE(controller.recorder().hasQueue());
    }
    configure(",failstart=input");
    SpeakHereController controller;
    controller.record();
    EXPECT_FALSE(controller.recorder().IsRunning());
    EXPECT_FALSE(controller.recorder().hasQueue());
}

// silenceLimit is 5 by default and 30 once kLongerSilenceListenKey is set in user defaults. The
// setting is written before the second controller is built, because the first one no longer
// reflects it.
TEST_F(SpeakHereControllerTest, TheLongerSilenceSettingGivesThirtyBuffers)
{
    {
        SpeakHereController controller;
        EXPECT_EQ(controller.recorder().soundProcessing().silenceLimit(), 5);
    }
    platform::UserDefaults::standard().setBool(SpeakHereController::kLongerSilenceListenKey, true);
    SpeakHereController controller;
    EXPECT_EQ(controller.recorder().soundProcessing().silenceLimit(), 30);
}

// Each case pairs a route with a device model string. overrides is how many times the session was
// sent to the speaker when the controller was built: 1 for both receiver cases and two of the
// headset models, and 0 for the other headset models and the speaker route.
TEST_F(SpeakHereControllerTest, SendsTheReceiverAndSmallPlayerHeadsetRoutesToTheSpeaker)
{
    struct Case {
        const char* route;
        const char* model;
        int overrides;
    } cases[] = {
        { "ReceiverAndMicrophone", "x86_64", 1 },
        { "ReceiverAndMicrophone", "iPod4,1", 1 },
        { "HeadsetInOut", "iPod1,1", 1 },
        { "HeadsetInOut", "iPod3,1", 1 },
        { "HeadsetInOut", "iPod4,1", 0 },
        { "HeadsetInOut", "iPhone3,1", 0 },
        { "SpeakerAndMicrophone", "iPod2,1", 0 },
    };
    for (const auto& c : cases) {
        // Resets the session and sets the platform override for each case, so counts start at zero
        // and the model is read fresh.
        AudioSession::resetShared();
        UIDeviceHardware::setPlatformOverride(QString::fromLatin1(c.model));
        AudioSession::shared().setRouteOverride(QString::fromLatin1(c.route));
        SpeakHereController controller;
        EXPECT_EQ(AudioSession::shared().speakerOverrideCount(), c.overrides) << c.route << " " << c.model;
        // A route change checks again.
        AudioSession::shared().setRouteOverride(QString::fromLatin1(c.route));
        // Setting the same route again triggers a second check, so the count doubles, or stays 0.
        EXPECT_EQ(AudioSession::shared().speakerOverrideCount(), 2 * c.overrides) << c.route << " " << c.model;
    }
    EXPECT_EQ(UIDeviceHardware::codeForPlatform("iPhone1,2"), 2);
    EXPECT_EQ(UIDeviceHardware::codeForPlatform("i386"), 9);
    EXPECT_EQ(UIDeviceHardware::codeForPlatform("iPad1,1"), 0);
}

// The test starts with no microphone, so the controller begins in MediaPlayback. When input
// appears, the session must already be active and in PlayAndRecord by the time audioInputChanged
// runs.
TEST_F(SpeakHereControllerTest, AMicrophoneThatAppearsSwitchesToPlayAndRecordBeforeTellingTheDelegate)
{
    AudioSession::shared().setInputAvailableOverride(false);
    SpeakHereController controller;
    controller.setDelegate(this);
    EXPECT_FALSE(controller.audioInputAvailable());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::MediaPlayback);
    AudioSession::shared().setInputAvailableOverride(true);
    EXPECT_EQ(m_inputChanges, std::vector<bool> { true });
    EXPECT_EQ(m_categoryAtChange, AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(AudioSession::shared().isActive());
}

TEST_F(SpeakHereControllerTest, AnInterruptionStopsBothAndOnlyListeningComesBack)
{
    // 90000 samples of a constant 1000, about 4.1 s at 22050 Hz.
    std::vector<std::int16_t> hum(90000, 1000);
    const QString blender = QDir(m_dir.path()).filePath("blender.wav");
    ASSERT_TRUE(writeMono(blender, hum));
    SpeakHereController controller;
    controller.record();
    ASSERT_TRUE(controller.recorder().IsRunning());
    controller.player().AddFile(std::make_shared<AQPlayerFile>(blender)); // loops until stopped
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return controller.player().IsRunning(); }));

    // Recording and looping file playback are both running when the interruption begins; both
    // stop, both interrupted flags are set, and the stopped notification names the controller, not
    // the player, as sender.
    AudioSession::shared().simulateInterruption(true);
    EXPECT_FALSE(controller.recorder().IsRunning());
    EXPECT_TRUE(controller.recordingWasInterrupted());
    EXPECT_TRUE(controller.playbackWasInterrupted());
    EXPECT_FALSE(controller.player().IsInitialized());
    ASSERT_FALSE(m_stopped.empty());
    EXPECT_EQ(m_stopped.back(), &controller);

    // When the interruption ends, only recording restarts; the player's queue stays down.
    AudioSession::shared().simulateInterruption(false);
    EXPECT_TRUE(controller.recorder().IsRunning());
    EXPECT_FALSE(controller.recordingWasInterrupted());
    EXPECT_FALSE(controller.playbackWasInterrupted());
    EXPECT_FALSE(controller.player().WasQueueStarted());
    controller.stopRecord();
}

// Calling play() on a player that is already running acts as a stop: the queue ends, is
// uninitialised and drops its mixed files.
TEST_F(SpeakHereControllerTest, PlayWhileRunningStopsTheQueue)
{
    std::vector<std::int16_t> hum(90000, 1000);
    const QString blender = QDir(m_dir.path()).filePath("blender.wav");
    ASSERT_TRUE(writeMono(blender, hum));
    SpeakHereController controller;
    controller.player().AddFile(std::make_shared<AQPlayerFile>(blender));
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return controller.player().IsRunning(); }));
    controller.play();
    EXPECT_FALSE(controller.player().IsRunning());
    EXPECT_FALSE(controller.player().IsInitialized());
    EXPECT_EQ(controller.player().MixFileCount(), 0);
}

// The 0.1 s buffer is 4412 bytes, which is 2206 frames of 2 bytes, the buffer size the later tests
// feed. With 4-byte packets of 2 frames each, the same 2206 frames need 1103 packets, so 1103 * 4
// bytes.
TEST(AQRecorderTest, BuffersHoldATenthOfASecond)
{
    AQRecorder recorder;
    const auto format = AQRecorder::GetRecordingAudioFormat();
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.formatFlags, 12u);
    EXPECT_EQ(format.bytesPerFrame, 2u);
    EXPECT_EQ(recorder.ComputeRecordBufferSize(format, 0.1f), 4412);
    // A packet format without a frame size asks the queue, which does not exist yet.
    auto packets = format;
    // With neither a frame size nor a packet size, the size would come from the queue, which does
    // not exist, so the result is 0.
    packets.bytesPerFrame = 0;
    packets.bytesPerPacket = 0;
    EXPECT_EQ(recorder.ComputeRecordBufferSize(packets, 0.1f), 0);
    packets.bytesPerPacket = 4;
    packets.framesPerPacket = 2;
    EXPECT_EQ(recorder.ComputeRecordBufferSize(packets, 0.1f), 1103 * 4);
}

// PauseListening requests a clear and skips incoming buffers. ResumeListening starts a countdown
// of five buffers: the first four still count as paused, and the fifth carries out the pending
// clear and is analysed.
TEST(AQRecorderTest, AResumeWaitsFiveBuffersAndAReadyUtteranceDropsTheRest)
{
    AQRecorder recorder;
    SoundProcessing& processor = recorder.soundProcessing();
    std::vector<std::int16_t> quiet(2206, 0);

    recorder.PauseListening();
    EXPECT_TRUE(processor.clearRequested());
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_EQ(peer(processor).bufferCount(), 0); // paused: not analysed
    recorder.ResumeListening();
    for (int i = 0; i < 4; ++i) {
        recorder.ProcessInputBuffer(quiet.data(), 2206);
        EXPECT_TRUE(recorder.listeningPaused()) << i;
    }
    EXPECT_EQ(peer(processor).bufferCount(), 0);
    recorder.ProcessInputBuffer(quiet.data(), 2206); // the fifth is analysed (after the pending clear)
    EXPECT_FALSE(recorder.listeningPaused());
    EXPECT_FALSE(processor.clearRequested());
    EXPECT_EQ(peer(processor).bufferCount(), 1);
    recorder.ProcessInputBuffer(nullptr, 0); // an empty buffer is only handed back
    EXPECT_EQ(peer(processor).bufferCount(), 1);

    // A finished utterance: the next buffer post-processes it and marks it ready; later buffers,
    // including those that would count a resume down, are dropped.
    peer(processor).setUtteranceDone(true);
    // The countdown is restarted but never runs: once the utterance is ready, each later buffer is
    // dropped before it counts, so resumeCountdown stays 5.
    recorder.ResumeListening();
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_TRUE(recorder.utteranceReady());
    for (int i = 0; i < 3; ++i)
        recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_EQ(recorder.resumeCountdown(), 5);
    EXPECT_EQ(peer(processor).bufferCount(), 2); // the flush's own empty buffer only
}

// onPostProcessed runs inside post-processing, before the ready mark. A drop made there must
// cancel the mark, and the same utterance must not be post-processed a second time.
TEST(AQRecorderTest, AnUtteranceDroppedWhileItIsPostProcessedNeverBecomesReady)
{
    // The scene drops the answer (a touch, a pause) while the input thread is still post-processing
    // it: the next poll must not play the discarded answer.
    AQRecorder recorder;
    SoundProcessing& processor = recorder.soundProcessing();
    std::vector<std::int16_t> quiet(2206, 0);
    recorder.onPostProcessed = [&] { recorder.dropUtterance(); };
    peer(processor).setUtteranceDone(true);
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_FALSE(recorder.utteranceReady());
    // The next buffer starts afresh: nothing left to post-process, nothing ready.
    recorder.onPostProcessed = [] { ADD_FAILURE() << "post-processed again"; };
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_FALSE(recorder.utteranceReady());
    EXPECT_FALSE(processor.clearRequested());
    // The one analysed buffer is the one that followed the drop.
    EXPECT_EQ(peer(processor).bufferCount(), 1);

    // A drop after the mark takes it back; one before the next utterance leaves that one alone.
    recorder.onPostProcessed = nullptr;
    peer(processor).setUtteranceDone(true);
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_TRUE(recorder.utteranceReady());
    // A drop after the ready mark clears it. After one plain buffer, a new finished utterance
    // still becomes ready.
    recorder.dropUtterance();
    EXPECT_FALSE(recorder.utteranceReady());
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    peer(processor).setUtteranceDone(true);
    recorder.ProcessInputBuffer(quiet.data(), 2206);
    EXPECT_TRUE(recorder.utteranceReady());
}

// The latches fix the order. The input thread signals that it is inside post-processing and then
// blocks. The main thread drops and then releases it. If dropUtterance waited on a lock held by
// the input thread, the test would hang instead of finishing.
TEST(AQRecorderTest, ADropFromTheMainThreadDuringPostProcessingWins)
{
    // The same on two threads, as the app runs it: the input thread is held inside post-processing
    // until the main thread's drop has returned.
    AQRecorder recorder;
    std::vector<std::int16_t> quiet(2206, 0);
    std::latch inPostProcessing(1);
    std::latch dropped(1);
    recorder.onPostProcessed = [&] {
        inPostProcessing.count_down();
        dropped.wait();
    };
    peer(recorder.soundProcessing()).setUtteranceDone(true);
    std::thread input([&] { recorder.ProcessInputBuffer(quiet.data(), 2206); });
    inPostProcessing.wait();
    recorder.dropUtterance(); // takes no lock the input thread holds: it returns at once
    dropped.count_down();
    input.join();
    EXPECT_FALSE(recorder.utteranceReady());
}
