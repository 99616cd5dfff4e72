// The parrot with the build's bundle (phone): its layout's record button becomes the recording
// control with the bundle's pictures, a few seconds of its idle play are recorded, replayed in the
// app and saved as an MP4 made from the real frames, then the scene listens again.
#include "platform/ui/AlertView.h"
#include "support/media/MediaProbe.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "scene/RecordButton.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "sharing/Preshare.h"
#include "platform/ui/Button.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "video/ConvertAudioUtils.h"
#include "voice/AQRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

// Time is driven manually with t.loop, so recording, replay and conversion advance only when the
// test advances them.
TEST(ParrotRecording, TheParrotsPlayIsRecordedReplayedAndSavedWithTheRealArt)
{
    zolto::test::TempHome home;
    zolto::test::ManualTime t;
    QTemporaryDir videos;
    // Pointing XDG_VIDEOS_DIR at a temporary folder makes the saved MP4 the only file there.
    qputenv("XDG_VIDEOS_DIR", videos.path().toUtf8());
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    platform::Settings::resetShared();
    AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
    // Releasing the shared recording first means this test does not reuse a recording left by an
    // earlier one.
    AnimRecording::releaseSharedRecording();
    ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed"));
    platform::AudioSession::resetShared();

    {
        ChirraZoltoViewController scene(ChirraZoltoViewController::kLayoutPhone);
        scene.viewDidLoad();
        scene.view()->show();
        RecordButton* button = scene.recordVideoButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(0, 0, 60, 60));
        EXPECT_FALSE(button->backgroundImage().isNull()) << "RecButton1.png is in the bundle";
        t.loop.advance(1.0);

        QTest::mouseClick(button, Qt::LeftButton);
        AnimRecording& recording = AnimRecording::sharedRecording();
        ASSERT_TRUE(recording.isRecording());
        EXPECT_FALSE(button->backgroundImage().isNull());
        // Twelve seconds in 0.1-second steps; the frame count is then checked against
        // frameCountForRecordingTime(12.0).
        t.loop.advanceInSteps(12.0, 0.1); // long enough for an idle animation
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_FALSE(recording.isRecording());
        const int frames = int(recording.imagePaths().size());
        EXPECT_EQ(frames, AnimRecording::frameCountForRecordingTime(12.0));
        ASSERT_NE(scene.preshare(), nullptr);

        QTest::mousePress(scene.preshare()->button(Preshare::PreshareButtonTag::Play), Qt::LeftButton);
        ASSERT_TRUE(scene.isAnimationsReplayInProgress());
        ASSERT_TRUE(t.loop.runPostedUntil([&] { return !scene.recAnimation()->waitingForSoundSync(); }, 20));
        // Replay is bounded at 200 steps of 0.1, which is 20 seconds of manual time.
        for (int i = 0; i < 200 && scene.isAnimationsReplayInProgress(); ++i)
            t.loop.advance(0.1);
        EXPECT_FALSE(scene.isAnimationsReplayInProgress());
        ASSERT_NE(scene.preshare(), nullptr);

        QTest::mousePress(scene.preshare()->button(Preshare::PreshareButtonTag::SharePhotos), Qt::LeftButton);
        ShareMainView* screen = scene.shareMainView();
        ASSERT_NE(screen, nullptr);
        // The share screen only offers its message once every running conversion has finished.
        ASSERT_TRUE(t.loop.runPostedUntil([&] { return ShareMainView::runningConversions() == 0; }, 120));
        ASSERT_TRUE(t.loop.runPostedUntil([&] { return screen->shareMessage() != nullptr; }, 10));
        const QStringList savedFiles = QDir(qEnvironmentVariable("XDG_VIDEOS_DIR")).entryList({ "*.mp4" });
        ASSERT_EQ(savedFiles.size(), 1);
        auto probed = zolto::test::probeMedia(QDir(qEnvironmentVariable("XDG_VIDEOS_DIR")).filePath(savedFiles[0]));
        ASSERT_TRUE(probed.ok) << qPrintable(probed.error);
        const auto* video = probed.stream("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec, "mpeg4");
        // Each recorded frame becomes exactly one MPEG-4 packet at the phone size of 320×480.
        EXPECT_EQ(video->packets, frames);
        EXPECT_EQ(QSize(video->width, video->height), QSize(320, 480));

        QTest::mouseClick(screen->shareMessage()->closeButton(), Qt::LeftButton);
        // No review page is set up, so nobody is asked for a rating: the menu is back at once.
        EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
        ASSERT_NE(scene.preshare(), nullptr);
        QTest::mousePress(scene.preshare()->button(Preshare::PreshareButtonTag::Close), Qt::LeftButton);
        // Advancing 0.2 seconds lets closing the menu resume the scene's animations and listening.
        t.loop.advance(0.2);
        EXPECT_FALSE(scene.animationsPaused());
        EXPECT_TRUE(scene.audioController()->recorder().IsRunning());
    }
    // Cleanup resets the user folders, the encoder query, the shared recording and the audio
    // session for later tests.
    zolto::test::resetUserFolders();
    AnimRecording::setAACEncoderAvailableQuery({});
    AnimRecording::releaseSharedRecording();
    platform::AudioSession::resetShared();
}
