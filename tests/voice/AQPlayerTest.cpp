#include "VoiceFixtures.h"

#include "animation/SoundAnimation.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/NotificationCenter.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {


class AQPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_out = QDir(m_dir.path()).filePath("out.wav");
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed,out=" + m_out));
        AnimRecording::releaseSharedRecording();
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, AQPlayer::kPlaybackQueueStartedNotification, [this](const platform::Notification& n) {
            m_events.push_back("started");
            m_startDate = n.userInfo.value(AQPlayer::kDateKey);
        });
        center.addObserver(this, AQPlayer::kPlaybackQueueStoppedNotification,
            [this](const platform::Notification&) { m_events.push_back("stopped"); });
        m_player.setRecorder(&m_recorder);
        m_player.SetDataFormat(AQRecorder::GetRecordingAudioFormat());
    }
    void TearDown() override
    {
        m_player.DisposeQueue(true);
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::AudioBackend::configure("file:pace=untimed");
    }
    bool waitForEvents(std::size_t count)
    {
        return m_time.loop.runPostedUntil([&] { return m_events.size() >= count; });
    }
    QString ramp(const QString& name, int length)
    {
        const QString path = writeRamp(m_dir.path(), name, length);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    std::vector<std::int16_t> played()
    {
        // Reopen: the backend keeps its output file open across queues.
        platform::AudioBackend::configure("file:pace=untimed");
        return readMono(m_out);
    }

    ManualTime m_time;
    QTemporaryDir m_dir;
    QString m_out;
    AQRecorder m_recorder;
    AQPlayer m_player;
    std::vector<std::string> m_events;
    QVariant m_startDate;
};

}

TEST_F(AQPlayerTest, PlaysTheVoiceInBuffersThenStopsAndResumesListening)
{
    SoundProcessing& voice = m_recorder.soundProcessing();
    peer(voice).outputCount() = 5300;
    peer(voice).trailingCut() = 300; // 5000 playable samples
    for (int i = 0; i < peer(voice).outputCount(); ++i)
        peer(voice).output()[i] = float(i % 100) / 100.0f;
    peer(voice).peak() = 1.0f;
    std::vector<std::int16_t> expected(5000);
    ASSERT_EQ(voice.ReadFromBuffer(expected.data(), 0, 5000), 5000u);

    m_time.clock.set(42.0);
    m_player.CreateQueueForSoundProcessingBuffer(&voice, m_recorder.recordFormat());
    ASSERT_EQ(m_player.StartQueue(false), platform::kAudioNoErr);
    EXPECT_TRUE(m_recorder.listeningPaused());
    EXPECT_TRUE(voice.clearRequested()); // listening after the answer starts a new utterance
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(m_events, (std::vector<std::string> { "started", "stopped" }));
    EXPECT_DOUBLE_EQ(m_startDate.toDouble(), 42.0);
    EXPECT_FALSE(m_player.WasQueueStarted());
    EXPECT_TRUE(m_player.IsDone());
    // Listening resumes five input buffers later.
    EXPECT_EQ(m_recorder.resumeCountdown(), AQRecorder::kResumeAfterBuffers);

    EXPECT_EQ(played(), expected);
    // Every played buffer, the primed ones too, went to the recording's sound track.
    auto& recording = AnimRecording::sharedRecording();
    ASSERT_EQ(recording.currentAudioFrame(), 5000);
    std::vector<std::int16_t> track(5000);
    EXPECT_EQ(recording.readAudioFromBuffer(track.data(), 0, 5000), 5000);
    EXPECT_EQ(track, expected);
}

TEST_F(AQPlayerTest, ReplaysARecordingsSoundTrack)
{
    auto& recording = AnimRecording::sharedRecording();
    std::vector<std::int16_t> track(3000);
    for (std::size_t i = 0; i < track.size(); ++i)
        track[i] = std::int16_t(i * 7 % 20000);
    ASSERT_EQ(recording.addAudio(track.data(), int(track.size())), 3000);
    recording.setIsAnimationReplay(true); // the replay neither clears nor extends the track
    m_player.CreateQueueForAnimRecordingBuffer(&recording, m_recorder.recordFormat());
    ASSERT_EQ(m_player.StartQueue(false), platform::kAudioNoErr);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(played(), track);
    EXPECT_EQ(recording.currentAudioFrame(), 3000);
    recording.setIsAnimationReplay(false);
}

TEST_F(AQPlayerTest, NothingToPlayStillReportsStartedThenStopped)
{
    m_player.CreateQueueForSoundProcessingBuffer(&m_recorder.soundProcessing(), m_recorder.recordFormat());
    ASSERT_EQ(m_player.StartQueue(false), platform::kAudioNoErr);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(m_events, (std::vector<std::string> { "started", "stopped" }));
    EXPECT_FALSE(m_player.WasQueueStarted());
    EXPECT_TRUE(played().empty());
}

TEST_F(AQPlayerTest, AFailedStartLeavesNothingWaitingAndListeningGoesOn)
{
    ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed,failstart=output"));
    m_player.CreateQueueForSoundProcessingBuffer(&m_recorder.soundProcessing(), m_recorder.recordFormat());
    EXPECT_NE(m_player.StartQueue(false), platform::kAudioNoErr);
    EXPECT_FALSE(m_player.WasQueueStarted());
    EXPECT_EQ(m_recorder.resumeCountdown(), AQRecorder::kResumeAfterBuffers);
    // Without a queue at all nothing is primed and listening is not paused.
    m_player.DisposeQueue(true);
    m_recorder.setListeningPaused(false);
    EXPECT_EQ(m_player.StartQueue(false), platform::kAudioParamError);
    EXPECT_FALSE(m_recorder.listeningPaused());
}

// The ways a sound the animation waits for fails to start: the output refuses to start, or the
// player never gets a queue (a sound it cannot open or play). No start report follows either way.
TEST_F(AQPlayerTest, AnAnimationWaitingForItsSoundGoesOnWhenTheStartFails)
{
    std::vector<std::int16_t> tone(4410, 1000);
    const QString fast = QDir(m_dir.path()).filePath("fast.wav");
    ASSERT_TRUE(platform::AudioFile::write16Bit(fast, tone.data(), tone.size(), 44100));
    const struct Case {
        const char* name;
        QString backend;
        QString sound; // empty: the processed voice
        bool queue;
    } cases[] = {
        { "the output refuses to start", "failstart=output", {}, true },
        { "a sound of another rate: no queue", {}, fast, false },
        { "a sound that is not there: no queue", {}, m_dir.filePath("missing.wav"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed,out=" + m_out + (c.backend.isEmpty() ? "" : "," + c.backend)));
        struct Starter : SoundAnimationDelegate {
            AQPlayer* player = nullptr;
            AQRecorder* recorder = nullptr;
            QString sound;
            platform::OSStatus status = platform::kAudioNoErr;
            void animationPlaySound(const QString&) override
            {
                if (sound.isEmpty())
                    player->CreateQueueForSoundProcessingBuffer(&recorder->soundProcessing(), recorder->recordFormat());
                else
                    player->CreateQueueForFile(sound);
                status = player->StartQueue(false);
            }
        } starter;
        starter.player = &m_player;
        starter.recorder = &m_recorder;
        starter.sound = c.sound;
        SoundAnimation animation;
        animation.setImages({ m_dir.filePath("0.jpg"), m_dir.filePath("1.jpg"), m_dir.filePath("2.jpg") });
        animation.setSoundNames({ QStringLiteral("voice") });
        animation.setDelegate(&starter);
        animation.setWaitForSoundSync(true);
        animation.play(nullptr);
        EXPECT_EQ(m_player.IsInitialized(), c.queue);
        EXPECT_NE(starter.status, platform::kAudioNoErr);
        EXPECT_EQ(animation.animationFrameCount(), 1);
        // The frames go on at the next tick rather than stand on the first frame until the guard
        // gives up.
        m_time.loop.advance(0.25);
        EXPECT_FALSE(animation.waitingForSoundSync());
        EXPECT_EQ(animation.animationFrameCount(), 3);
        EXPECT_TRUE(m_events.empty()) << "no start was reported";
        animation.setDelegate(nullptr);
        m_player.DisposeQueue(true);
    }
}

TEST_F(AQPlayerTest, ASoundOfAnotherRateIsRefusedAndLeavesTheNextQueuesAlone)
{
    // A 44.1 kHz sound would play at double speed in a 22050 Hz buffer, and its rate used to stay
    // in the player for the mix queue after it.
    std::vector<std::int16_t> tone(4410, 1000);
    const QString fast = QDir(m_dir.path()).filePath("fast.wav");
    ASSERT_TRUE(platform::AudioFile::write16Bit(fast, tone.data(), tone.size(), 44100));
    m_player.CreateQueueForFile(fast);
    EXPECT_FALSE(m_player.IsInitialized());
    EXPECT_NE(m_player.StartQueue(false), platform::kAudioNoErr);

    // The next sound, mixed, plays at the player's own rate.
    m_player.AddFile(std::make_shared<AQPlayerFile>(ramp("ding.wav", 3000)));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(m_events, (std::vector<std::string> { "started", "stopped" }));
    const std::vector<std::int16_t> out = played();
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[2999], rampSample(2999));
    auto written = platform::AudioFile::open(m_out);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->dataFormat().sampleRate, 22050);
}

TEST_F(AQPlayerTest, MixesTwoFilesWithLoopWindows)
{
    auto blender = std::make_shared<AQPlayerFile>(ramp("blender.wav", 90000));
    auto sprays = std::make_shared<AQPlayerFile>(ramp("zolto_sprays.wav", 44100));
    sprays->setLoopingStartEndEnabled(false); // released before its window: the window is skipped
    m_player.AddFile(blender); // loops its window until told otherwise
    m_player.AddFile(sprays);
    EXPECT_EQ(m_player.MixFileCount(), 2);
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return sprays->isDone(); }));
    blender->setLoopingStartEndEnabled(false); // the blender plays out to its end
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(m_events, (std::vector<std::string> { "started", "stopped" }));
    EXPECT_EQ(m_player.MixFileCount(), 0); // both were dropped once done

    const auto out = played();
    // The blender alone: once through, then its window over and over.
    auto blenderAt = [](std::size_t i) -> std::int16_t {
        if (i < 82548)
            return rampSample(std::int64_t(i));
        return rampSample(12943 + std::int64_t((i - 82548) % (82548 - 12943)));
    };
    std::vector<std::int16_t> spraysAlone;
    for (int i = 0; i < 24256; ++i)
        spraysAlone.push_back(rampSample(i));
    for (int i = 37486; i < 44100; ++i)
        spraysAlone.push_back(rampSample(i));
    // The sprays joined at a buffer boundary; find it by the first sample that differs.
    std::size_t join = 0;
    while (join < out.size() && out[join] == blenderAt(join))
        ++join;
    join -= join % AQPlayer::kPacketsPerBuffer;
    ASSERT_LT(join + spraysAlone.size(), out.size());
    for (std::size_t k = 0; k < spraysAlone.size(); ++k)
        ASSERT_EQ(out[join + k], mixAudioSamples(blenderAt(join + k), spraysAlone[k])) << k;
    EXPECT_EQ(out.back(), rampSample(89999)); // the blender's last sample ends the sound
}

TEST_F(AQPlayerTest, RemovingTheLastFileStopsTheQueueAndAddRemoveNeverDeadlock)
{
    auto blender = std::make_shared<AQPlayerFile>(ramp("blender.wav", 90000));
    auto stranger = std::make_shared<AQPlayerFile>(ramp("other.wav", 100));
    m_player.AddFile(blender);
    ASSERT_TRUE(waitForEvents(1));
    m_player.RemoveFile(stranger); // not in the list: nothing stops
    EXPECT_TRUE(m_player.WasQueueStarted());
    m_player.RemoveFile(blender);
    EXPECT_FALSE(m_player.IsRunning());
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(m_events.back(), "stopped");

    // The output thread keeps taking the list's lock while files come and go; a stop or rebuild
    // under that lock would hang here.
    for (int round = 0; round < 100; ++round) {
        auto looping = std::make_shared<AQPlayerFile>(QDir(m_dir.path()).filePath("blender.wav"));
        m_player.AddFile(looping);
        m_player.AddFile(stranger);
        m_player.RemoveFile(stranger);
        m_player.RemoveFile(looping);
        EXPECT_EQ(m_player.MixFileCount(), 0);
    }
}

TEST_F(AQPlayerTest, ASoundThatCannotOpenIsDroppedAtOnce)
{
    auto missing = std::make_shared<AQPlayerFile>(QDir(m_dir.path()).filePath("missing.wav"));
    m_player.AddFile(missing);
    EXPECT_EQ(m_player.MixFileCount(), 0);
    EXPECT_FALSE(m_player.IsInitialized()); // no queue was built for it
    EXPECT_FALSE(m_player.WasQueueStarted());
    EXPECT_FALSE(m_recorder.listeningPaused());
}

TEST_F(AQPlayerTest, PlaysASoundFileAsTheMainSourceAndRefusesOtherFormats)
{
    m_player.CreateQueueForFile(ramp("plain.wav", 3000));
    ASSERT_EQ(m_player.StartQueue(false), platform::kAudioNoErr);
    ASSERT_TRUE(waitForEvents(2));
    const auto out = played();
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[2999], rampSample(2999));

    const QString stereo = QDir(m_dir.path()).filePath("stereo.wav");
    const std::int16_t two[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(platform::AudioFile::write16Bit(stereo, two, 2, 22050, 2));
    m_player.CreateQueueForFile(stereo);
    EXPECT_FALSE(m_player.IsInitialized());
    EXPECT_EQ(m_player.StartQueue(false), platform::kAudioParamError);
}
