/*
 * Drives the real audio path against a sound server rather than the file backend. Each test
 * switches the backend to "device" and skips when Qt reports no default output, or no default
 * input where one is needed. Each test ends by configuring "file:pace=untimed". The first test
 * plays a tone through AQPlayer while AQRecorder listens, then checks the pitch it captured. The
 * second checks the shared AudioSession's initialization and route. The third checks that playback
 * posts a started and then a stopped notification, and no sooner than the sound could be heard.
 * Posted work is pumped by ManualTime's run loop until a condition holds or the time limit passes.
 */
#include "VoiceFixtures.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/NotificationCenter.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QAudioDevice>
#include <chrono>
#include <QDir>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

// Needs a sound server whose default source hears the default sink (scripts/start-pulseaudio.sh sets
// one up: a null sink and its monitor); without one the test is skipped.
TEST(AudioDeviceTest, ATonePlayedThroughThePlayerIsRecordedBackThroughTheRecorder)
{
    if (QMediaDevices::defaultAudioOutput().isNull() || QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "no sound server with an input and an output";
    // configure reports failure as false, so the test stops here instead of running against the
    // wrong backend.
    ASSERT_TRUE(platform::AudioBackend::configure("device"));
    ManualTime time;
    AnimRecording::releaseSharedRecording();
    QTemporaryDir dir;
    const QString tonePath = QDir(dir.path()).filePath("tone.wav");
    ASSERT_TRUE(writeMono(tonePath, sine(440, 3.0, 12000)));

    AQRecorder recorder;
    AQPlayer player; // not linked to the recorder: it must hear its own output
    recorder.StartRecord(QString());
    ASSERT_TRUE(recorder.IsRunning());
    player.CreateQueueForFile(tonePath);
    ASSERT_TRUE(player.IsInitialized());
    ASSERT_EQ(player.StartQueue(false), platform::kAudioNoErr);

    SoundProcessing& processor = recorder.soundProcessing();
    auto heardEnough = [&] {
        std::lock_guard lock(peer(processor).lock());
        // The counters are read under the processor's own lock, so the recording side cannot
        // change them mid-read. The test waits for detected speech and at least 22050 stored raw
        // samples.
        return processor.speechStarted() && peer(processor).rawCount() >= 22050;
    };
    // runPostedUntil returns false if the condition still fails after the 15.0 limit.
    const bool heard = time.loop.runPostedUntil(heardEnough, 15.0);
    // Recording and playback are stopped before the result is asserted, so a failed wait still
    // releases both queues.
    recorder.StopRecord();
    player.DisposeQueue(true);
    ASSERT_TRUE(heard) << "the recorder never heard the tone";

    // The samples are copied only after StopRecord, so the buffer no longer grows while it is
    // read.
    std::vector<std::int16_t> captured(peer(processor).rawSamples(), peer(processor).rawSamples() + peer(processor).rawCount());
    const auto span = loudSpan(captured, 2000);
    // The loud part must be longer than 8000 samples, which leaves room for the 4000-sample window
    // below.
    ASSERT_GT(span.second, span.first + 8000);
    // The analysis window is 4000 samples centred on the loud span: for a span of (1000, 21000)
    // the centre is 11000 and the window starts at 9000.
    const double f = fundamentalFrequency(captured, (span.first + span.second) / 2 - 2000, 4000);
    // A 3% tolerance allows about ±13.2 Hz around 440.
    EXPECT_NEAR(f, 440.0, 440.0 * 0.03);
    platform::AudioBackend::configure("file:pace=untimed");
}

TEST(AudioDeviceTest, TheSessionSeesTheServersMicrophone)
{
    if (QMediaDevices::defaultAudioOutput().isNull() || QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "no sound server with an input and an output";
    ASSERT_TRUE(platform::AudioBackend::configure("device"));
    // The shared session is reset before and after the test, so an earlier initialization cannot
    // make the first call below fail.
    platform::AudioSession::resetShared();
    auto& session = platform::AudioSession::shared();
    EXPECT_EQ(session.initialize([](std::uint32_t) {}), platform::kAudioNoErr);
    // A second initialize on the same session must be refused with its own status, not succeed
    // again.
    EXPECT_EQ(session.initialize([](std::uint32_t) {}), platform::kAudioSessionAlreadyInitialized);
    EXPECT_TRUE(session.inputAvailable());
    EXPECT_EQ(session.audioRoute().value_or(QString()), QStringLiteral("SpeakerAndMicrophone"));
    platform::AudioSession::resetShared();
    platform::AudioBackend::configure("file:pace=untimed");
}

TEST(AudioDeviceTest, APlayedSoundReportsStoppedWhenItHasBeenHeard)
{
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no sound server with an output";
    ASSERT_TRUE(platform::AudioBackend::configure("device"));
    ManualTime time;
    AnimRecording::releaseSharedRecording();
    QTemporaryDir dir;
    const QString tonePath = QDir(dir.path()).filePath("short.wav");
    ASSERT_TRUE(writeMono(tonePath, sine(660, 0.4, 8000)));
    std::vector<std::string> events;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&events, AQPlayer::kPlaybackQueueStartedNotification,
        [&](const platform::Notification&) { events.push_back("started"); });
    center.addObserver(&events, AQPlayer::kPlaybackQueueStoppedNotification,
        [&](const platform::Notification&) { events.push_back("stopped"); });

    AQPlayer player;
    player.CreateQueueForFile(tonePath);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(player.StartQueue(false), platform::kAudioNoErr);
    // The loop stops once both notifications have arrived, or after 10.0.
    const bool stopped = time.loop.runPostedUntil([&] { return events.size() >= 2; }, 10.0);
    const auto took = std::chrono::steady_clock::now() - begin;
    // Both observers were registered under &events, so removing that key detaches both lambdas
    // before the vector they capture goes away.
    center.removeObserver(&events);
    player.DisposeQueue(true);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(events, (std::vector<std::string> { "started", "stopped" }));
    // Not before the 0.4 s of sound could have been played out.
    EXPECT_GE(took, std::chrono::milliseconds(350));
    platform::AudioBackend::configure("file:pace=untimed");
}
