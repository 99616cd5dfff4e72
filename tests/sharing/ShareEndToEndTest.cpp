// A recorded video goes from the share menu through the sharing screen: Photos converts it with
// progress on the conversion panel and lands an MP4 in the album that libavformat reads back; Mail
// then takes the same file without a new encoding.
#include "platform/core/Device.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/Preshare.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "video/ConvertAudioUtils.h"
#include "support/media/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Sizes the tone and the audio fed to the recording. 2.5 s of audio at this rate is 55125 samples,
// taken from a 3 s (66150-sample) buffer.
constexpr int kSampleRate = 22050;

// Stands in for the scene: turns menu choices into sharing screens presented over the host.
class MiniScene : public Preshare::Delegate, public ShareMainView::Delegate {
public:
    // Keeps references to the record and the recording, so both must outlive the scene.
    MiniScene(QWidget* host, SharingSessionData& record, AnimRecording& recording)
        : m_host(host)
        , m_record(record)
        , m_recording(recording)
    {
    }
    // Each call builds a fresh menu and counts it. The count shows later that answering the rating
    // prompt brought the menu back.
    void showActionSheet() override
    {
        ++menus;
        menu = new Preshare(this, m_recording);
        platform::ModalPresenter::present(menu, m_host);
    }
    void showActionSheetIpadOnMainThread() override { showActionSheet(); }
    // Any tag other than SharePhotos opens the Mail screen. viewDidLoad is called by hand after
    // presenting, and the test expects a conversion to be running straight after the press.
    void preshareSelectedButton(Preshare::PreshareButtonTag tag) override
    {
        platform::ModalPresenter::dismiss(menu);
        const ShareType type = tag == Preshare::PreshareButtonTag::SharePhotos ? ShareType::PhotoAlbum : ShareType::Email;
        screen = new ShareMainView(type, this, m_record, m_recording);
        platform::ModalPresenter::present(screen, m_host);
        screen->viewDidLoad();
    }
    void shareMainViewDidClose() override { ++closes; }

    // QPointer reads as null once the widget is deleted, so tests can check whether a dismissed
    // menu or closed screen still exists.
    QPointer<Preshare> menu;
    QPointer<ShareMainView> screen;
    int menus = 0;
    int closes = 0;

private:
    QWidget* m_host;
    SharingSessionData& m_record;
    AnimRecording& m_recording;
};

}

TEST(ShareEndToEnd, PhotosConvertsWithProgressThenMailTakesTheSameVideo)
{
    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    zolto::test::FakeMailComposer::Installed mail;
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
    qputenv("XDG_VIDEOS_DIR", home.filePath("Videos").toUtf8());
    // Settings read from the environment. The rating prompt after this first share depends on
    // them, and they are unset at the end.
    qputenv("ZOLTO_SETTING_APPSTOREIDPHONE", "111");
    qputenv("ZOLTO_SETTING_APPSTOREREVIEWURL", "https://store.example/review/%1");

    // 2.5 s of play: numbered frames and a tone.
    const QString art = home.filePath("art");
    QDir().mkpath(art);
    QStringList frames;
    for (int i = 0; i < 10; ++i)
        frames << zolto::test::writeTestJpeg(QString("%1/Idle%2.jpg").arg(art).arg(i, 4, 10, QChar('0')), 320, 480, i);
    AnimRecording recording;
    time.clock.set(0);
    recording.startRecording();
    auto tone = zolto::test::sineTone(kSampleRate * 3, 440);
    // Exactly 2.5 s of the tone (55125 samples), matching the stop time at 2.5 s.
    recording.addAudio(tone.data(), int(2.5 * kSampleRate));
    // 25 frames at 0.05, 0.15 … 2.45 s, cycling through the 10 pictures via k % 10.
    for (int k = 0; k < 25; ++k) {
        time.clock.set(0.05 + 0.1 * k);
        recording.addImage(frames[k % frames.size()]);
    }
    time.clock.set(2.5);
    recording.stopRecording();

    QWidget host;
    host.resize(320, 480);
    host.show();
    // Alerts, both errors and the rating prompt, are shown over the host so the test can find
    // them.
    platform::AlertView::setDefaultHost(&host);
    SharingSessionData record;
    MiniScene scene(&host, record, recording);
    scene.showActionSheet();
    ASSERT_TRUE(scene.menu);
    ASSERT_NE(scene.menu->button(Preshare::PreshareButtonTag::SharePhotos), nullptr);
    QTest::mousePress(scene.menu->button(Preshare::PreshareButtonTag::SharePhotos), Qt::LeftButton);
    ASSERT_TRUE(scene.screen);
    ShareMainView* screen = scene.screen;
    EXPECT_EQ(platform::ModalPresenter::presentedScreen(&host), screen);
    EXPECT_EQ(record.shareType(), ShareType::PhotoAlbum);
    ASSERT_TRUE(screen->isConverting());
    EXPECT_TRUE(screen->convertingViewShown());
    EXPECT_TRUE(screen->convertingVideoView()->isVisible());
    EXPECT_EQ(screen->convertingVideoView()->labelConvertingVideo()->text(), ShareMainView::kConvertingVideo);

    // The progress rises on the panel's bar while the encoding runs.
    std::vector<float> seen;
    // Polls after each turn, recording every distinct progress value, and stops once no conversion
    // is running.
    ASSERT_TRUE(time.loop.runPostedUntil(
        [&] {
            float p = screen->convertingVideoView()->progressViewConvert()->progress();
            if (seen.empty() || seen.back() != p)
                seen.push_back(p);
            return ShareMainView::runningConversions() == 0;
        },
        120));
    // The album's completion arrives on a later turn than the save call, as the photo album tests
    // show. This run delivers it.
    time.loop.runPosted();
    // At least three distinct values means progress was reported during the encoding, not only at
    // its start and end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_GT(seen.back(), 0.5f);

    // Saved to the album and told so.
    ASSERT_TRUE(scene.screen);
    ShareMessage* message = screen->shareMessage();
    // On failure, prints the first visible alert's message to show why no saved notice appeared.
    ASSERT_NE(message, nullptr) << (platform::AlertView::visibleAlerts().isEmpty() ? "" : platform::AlertView::visibleAlerts()[0]->message().toStdString());
    EXPECT_EQ(message->label()->text(), platform::PhotoAlbum::savedNotice(ShareMainView::kVideoSaved, QDir(home.filePath("Videos")).filePath("AR_Video.mp4")));
    EXPECT_TRUE(screen->convertingVideoView()->isHidden()) << "the message does not lie over the conversion's label and bar";
    QStringList saved = QDir(home.filePath("Videos")).entryList({ "*.mp4" });
    ASSERT_EQ(saved.size(), 1);
    zolto::test::ProbedFile probe = zolto::test::probeMedia(home.filePath("Videos/" + saved[0]));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->codec, "mpeg4");
    // One video packet per frame that AnimRecording counts for 2.5 s of recording.
    EXPECT_EQ(probe.stream("video")->packets, AnimRecording::frameCountForRecordingTime(2.5));
    ASSERT_NE(probe.stream("audio"), nullptr);
    EXPECT_EQ(probe.stream("audio")->codec, "aac");
    // The record keeps the processed file's path, which is the file Mail attaches later.
    EXPECT_EQ(record.videoPath(), recording.processedVideoPath());

    // Closing the message asks for a rating (the first share); the answer brings back the menu,
    // where Mail takes the same file.
    QTest::mouseClick(message->closeButton(), Qt::LeftButton);
    // Only the rating prompt is up. Answering it with button 0 shows the menu a second time.
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), ShareMainView::kTagRatePrompt);
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(scene.menus, 2);
    ASSERT_TRUE(scene.menu);
    // Deletes the dismissed widgets before the new menu is pressed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mousePress(scene.menu->button(Preshare::PreshareButtonTag::ShareMail), Qt::LeftButton);
    ASSERT_TRUE(time.loop.runPostedUntil([] { return ShareMainView::runningConversions() == 0; }, 60));
    time.loop.runPosted();
    // Moves the manual clock forward so steps timed within 0.3 s run before the sent mail is
    // checked.
    time.loop.advance(0.3);
    ASSERT_EQ(mail->messages.size(), 1);
    const platform::MailMessage& sent = mail->messages[0];
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(sent.attachments[0].fileName, "ChirraZolto.mp4");
    EXPECT_EQ(sent.attachments[0].mimeType, "video/mp4");
    QFile video(recording.processedVideoPath());
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    // Byte-for-byte the processed file: Mail reuses the album's encoding rather than making a new
    // one.
    EXPECT_EQ(sent.attachments[0].data, video.readAll());

    // Closing completely deletes the encoding files.
    scene.screen->closeModalDialog();
    EXPECT_EQ(scene.closes, 1);
    // Closing removes the whole folder the encoding wrote into.
    EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());

    // Runs deferred deletions and resets the global hooks, so later tests start from defaults.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::AlertView::setDefaultHost(nullptr);
    AnimRecording::setAACEncoderAvailableQuery({});
    zolto::test::resetUserFolders();
    qunsetenv("ZOLTO_SETTING_APPSTOREIDPHONE");
    qunsetenv("ZOLTO_SETTING_APPSTOREREVIEWURL");
}

TEST(ShareEndToEnd, ClosingDuringTheEncodingLeavesNoFilesAndNoReports)
{
    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
    const QString art = home.filePath("art");
    QDir().mkpath(art);
    QString frame = zolto::test::writeTestJpeg(art + "/Idle0000.jpg", 320, 480, 0);
    AnimRecording recording;
    time.clock.set(0);
    recording.startRecording();
    for (int k = 0; k < 20; ++k) {
        time.clock.set(0.05 + 0.1 * k);
        recording.addImage(frame);
    }
    time.clock.set(2.0);
    recording.stopRecording();

    SharingSessionData record;
    // A bare delegate: this test watches only files and the recording, not the scene's callbacks.
    ShareMainView::Delegate scene;
    QPointer<ShareMainView> screen = new ShareMainView(ShareType::PhotoAlbum, &scene, record, recording);
    screen->viewDidLoad();
    ASSERT_TRUE(screen->isConverting());
    // Closes while the encoding is still running.
    screen->closeModalDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The screen has been deleted before its conversion has finished.
    ASSERT_TRUE(screen.isNull());
    // Waits for the background conversion to wind down after its screen is gone.
    ASSERT_TRUE(time.loop.runPostedUntil([] { return ShareMainView::runningConversions() == 0; }, 60));
    time.loop.runPosted();
    // The recording no longer points at the deleted screen, so nothing reports into it.
    EXPECT_EQ(recording.delegate(), nullptr);
    EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());
    // Both working folders are removed even though the encoding was cut short.
    EXPECT_FALSE(QDir(AnimRecording::layersPathAR()).exists());
    AnimRecording::setAACEncoderAvailableQuery({});
}
