// The sharing screen: the resume from the sharing record, the dispatch after the conversion, the
// alert dispatcher, a failed conversion and a close during the encoding.
#include "FinishedVideo.h"
#include "platform/core/Device.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using zolto::test::FakeMailComposer;

namespace {

struct SceneSide : ShareMainView::Delegate {
    void shareMainViewDidClose() override { ++closed; }
    void showActionSheet() override { ++menu; }
    void showActionSheetIpadOnMainThread() override { ++menu; }
    int closed = 0;
    int menu = 0;
};

class ShareScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Device::setProfile(platform::DeviceProfile::Phone);
        AnimRecording::setAACEncoderAvailableQuery([] { return true; });
        qputenv("XDG_VIDEOS_DIR", home.filePath("Videos").toUtf8());
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
    }
    void TearDown() override
    {
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            delete alert;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimRecording::setAACEncoderAvailableQuery({});
        zolto::test::resetUserFolders();
        platform::CredentialStore::setShared(nullptr);
    }

    // A finished video from an earlier run of the app.
    QString writeOldVideo(int bytes = 5000) { return test::writeFinishedVideo(bytes); }

    ShareMainView* open(ShareType type)
    {
        auto* screen = new ShareMainView(type, &scene, record, recording);
        screen->show();
        screens << screen;
        return screen;
    }

    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    FakeMailComposer::Installed mail;
    SharingSessionData record;
    AnimRecording recording;
    SceneSide scene;
    QList<QPointer<ShareMainView>> screens;
};

}

// Each case stores a share type in the record and opens a screen in resume mode. The screen must
// take its type, video path and title from the record and start no conversion. Then the timers run
// the dispatch, and the case follows that type's result to its end.
TEST_F(ShareScreen, AResumeTakesTheRecordAndDispatchesWithoutConverting)
{
    // Columns: the stored type, the menu count expected right after the dispatch, whether an mp4
    // lands in the Videos folder, and whether one mail gets composed.
    struct Case {
        ShareType storedType;
        int menu;
        bool album;
        bool mailed;
    };
    const Case cases[] = {
        { ShareType::PhotoAlbum, 0, true, false },
        { ShareType::Email, 0, false, true },
        { ShareType::Facebook, 0, false, false }, // without Facebook settings it says so first
        { ShareType::YouTube, 0, false, false }, // the YouTube form opens
    };
    // Gives the YouTube form its login and upload-feed settings through the environment for the
    // whole loop. Both are unset after the loop so later tests start without them.
    qputenv("ZOLTO_SETTING_YOUTUBELOGINURL", "http://127.0.0.1:9/login");
    qputenv("ZOLTO_SETTING_YOUTUBEUPLOADFEEDURL", "http://127.0.0.1:9/feeds/%1/uploads");
    ShareMainView::userWasAskedToRateApplication(true); // rated: a finished share goes back to the menu
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.storedType));
        // The fixture lives across all cases, so the delegate counters and the composed mails are
        // reset for each one.
        scene = SceneSide();
        mail->messages.clear();
        // Each case writes a fresh video, because the album case's copy is removed from Videos at
        // the end of the case.
        const QString video = writeOldVideo();
        // Drops the previous case's resume data before this case's fields are written.
        record.clearSingleSignOnData();
        record.setShareType(c.storedType);
        record.setVideoPath(video);
        record.setYtTitle("My parrot");
        record.setIsSingleSignOnActive(true);
        // Held by QPointer so that ASSERT_TRUE(screen) can tell whether the screen deleted itself
        // during the dispatch.
        QPointer<ShareMainView> screen = open(ShareType::SingleSignOnResume);
        screen->viewDidLoad();
        EXPECT_TRUE(screen->isSingleSignOn());
        EXPECT_EQ(screen->shareType(), c.storedType);
        EXPECT_EQ(screen->videoPath(), video);
        EXPECT_EQ(screen->ytTitle(), "My parrot");
        EXPECT_FALSE(screen->isConverting());
        // Zero running conversions shows that the resume reuses the finished video instead of
        // encoding the recording again.
        EXPECT_EQ(ShareMainView::runningConversions(), 0);
        EXPECT_EQ(record.shareType(), c.storedType); // type 8 is never written
        // runPosted delivers the queued calls from viewDidLoad. The 0.3 s advance then lets the
        // short dispatch timer fire.
        time.loop.runPosted();
        time.loop.advance(0.3);
        // Every row expects 0 here: each path shows its own result first (a message, an alert or a
        // form) and only asks for the menu when that result is answered.
        EXPECT_EQ(scene.menu, c.menu);
        // The album case counts as saved only if some .mp4 now exists in the folder that
        // XDG_VIDEOS_DIR points at.
        EXPECT_EQ(!QDir(home.filePath("Videos")).entryList({ "*.mp4" }).isEmpty(), c.album);
        EXPECT_EQ(mail->messages.size(), c.mailed ? 1 : 0);
        // The album and mail paths both end on a ShareMessage, whose close button is what brings
        // back the menu.
        if (c.album || c.mailed) {
            ASSERT_TRUE(screen);
            if (c.mailed) {
                const platform::MailMessage& message = mail->messages.first();
                EXPECT_EQ(message.subject, ShareMainView::kMailVideoSubject);
                // The default 5000 bytes from writeOldVideo is expected to read as 4 kB in the
                // body.
                EXPECT_TRUE(message.body.startsWith("<p>Video size: 4 kB</p>"));
                ASSERT_EQ(message.attachments.size(), 1);
                EXPECT_EQ(message.attachments[0].fileName, "ChirraZolto.mp4");
                EXPECT_EQ(message.attachments[0].mimeType, "video/mp4");
                // After the Sent answer, 0.5 s is enough for the composer to be dismissed, and it
                // must be dismissed exactly once.
                mail->answer(platform::MailComposer::Result::Sent);
                time.loop.advance(0.5);
                EXPECT_EQ(mail->dismissCount, 1);
            }
            ShareMessage* message = screen->shareMessage();
            ASSERT_NE(message, nullptr);
            // The album's message names the folder the video went to.
            EXPECT_EQ(message->label()->text(),
                c.album ? platform::PhotoAlbum::savedNotice(ShareMainView::kVideoSaved, QDir(home.filePath("Videos")).filePath("AR_Video.mp4"))
                        : ShareMainView::kMailSent);
            // One click on the message's close button must produce one menu request.
            QTest::mouseClick(message->closeButton(), Qt::LeftButton);
            EXPECT_EQ(scene.menu, 1); // the menu comes back for the same recording
        }
        // The YouTube path shows neither a message nor the menu: its upload form must be on screen
        // instead.
        if (c.storedType == ShareType::YouTube) {
            ASSERT_TRUE(screen);
            ASSERT_NE(screen->youTubeUpload(), nullptr);
            EXPECT_TRUE(screen->youTubeUpload()->isVisible());
        }
        // The Facebook path raises one alert because there are no Facebook settings. Answering it
        // with button 0 returns to the menu.
        if (c.storedType == ShareType::Facebook) {
            const QList<platform::AlertView*> alerts = platform::AlertView::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0]->message(), ShareMainView::kFacebookNotSetUp);
            alerts[0]->dismissWithClickedButtonIndex(0);
            EXPECT_EQ(scene.menu, 1);
            EXPECT_TRUE(QFile::exists(video)) << "the video stays for another share";
        }
        // Empties Videos so that the next case's album check sees only a file that case wrote
        // itself.
        for (const QString& file : QDir(home.filePath("Videos")).entryList(QDir::Files))
            QFile::remove(home.filePath("Videos/" + file));
        // Runs pending deferred deletions before the next case resets the scene that those widgets
        // report to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qunsetenv("ZOLTO_SETTING_YOUTUBELOGINURL");
    qunsetenv("ZOLTO_SETTING_YOUTUBEUPLOADFEEDURL");
}

// The mail attachment takes the fixed name ChirraZolto with the video file's own extension, and a
// MIME type chosen by that extension. A cancelled composer returns to the menu after a delay
// without closing the screen.
TEST_F(ShareScreen, TheAttachmentIsNamedByTheVideosKindAndACancelledMailGoesBackToTheMenu)
{
    struct Case {
        QString file;
        QString attachment;
        QString mimeType;
    };
    const Case cases[] = {
        { "AR_Video.mp4", "ChirraZolto.mp4", "video/mp4" },
        { "AR_Video.avi", "ChirraZolto.avi", "video/x-msvideo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        scene = SceneSide();
        mail->messages.clear();
        // dismissCount accumulates across answers, so it is reset per case for the later check
        // that it equals 1.
        mail->dismissCount = 0;
        // The file name sets the extension. For example, AR_Video.avi must arrive as
        // ChirraZolto.avi with video/x-msvideo.
        const QString video = test::writeFinishedVideo(3000, c.file);
        record.clearSingleSignOnData();
        record.setShareType(ShareType::Email);
        record.setVideoPath(video);
        record.setIsSingleSignOnActive(true);
        QPointer<ShareMainView> screen = open(ShareType::SingleSignOnResume);
        screen->viewDidLoad();
        time.loop.runPosted();
        time.loop.advance(0.3);
        ASSERT_EQ(mail->messages.size(), 1);
        ASSERT_EQ(mail->messages[0].attachments.size(), 1);
        EXPECT_EQ(mail->messages[0].attachments[0].fileName, c.attachment);
        EXPECT_EQ(mail->messages[0].attachments[0].mimeType, c.mimeType);

        // Cancelled in the composer: the composer goes and the menu comes back half a second later.
        mail->answer(platform::MailComposer::Result::Cancelled);
        // Splitting the wait into 0.4 s and 0.1 s pins the menu's delay to the span between them.
        time.loop.advance(0.4);
        EXPECT_EQ(scene.menu, 0);
        time.loop.advance(0.1);
        EXPECT_EQ(mail->dismissCount, 1);
        EXPECT_EQ(scene.menu, 1);
        // A cancel keeps the screen open: only the menu is asked for.
        EXPECT_EQ(scene.closed, 0);
        EXPECT_TRUE(QFile::exists(video)) << "the video stays for another share";
        // Each case writes its own video, so this one is removed before the next case.
        QFile::remove(video);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The record holds only a YouTube-to-Facebook type and three links, with no video path. The
// resumed screen must copy the links and go straight to the upload-finished panel without
// converting.
TEST_F(ShareScreen, AResumeAfterAYouTubeUploadShowsItsResultWithTheStoredLinks)
{
    record.setShareType(ShareType::YouTubeVideoToFacebook);
    record.setYoutubeVideoUrl("https://video.example/watch?v=1");
    record.setYoutubeVideoSwfUrl("https://video.example/v/1");
    record.setYoutubeVideoThumbUrl("https://video.example/1.jpg");
    record.setIsSingleSignOnActive(true);
    ShareMainView* screen = open(ShareType::SingleSignOnResume);
    screen->show();
    screen->viewDidLoad();
    EXPECT_EQ(screen->shareType(), ShareType::YouTubeVideoToFacebook);
    EXPECT_EQ(screen->youtubeVideoUrl(), "https://video.example/watch?v=1");
    EXPECT_EQ(screen->youtubeVideoSwfUrl(), "https://video.example/v/1");
    EXPECT_EQ(screen->youtubeVideoThumbUrl(), "https://video.example/1.jpg");
    EXPECT_TRUE(screen->uploadYouTubeFinished()->isVisible());
    EXPECT_FALSE(screen->isConverting());
    EXPECT_FALSE(screen->convertingViewShown());
}

// Each alert is handed straight to the screen's dismiss handler with a tag and a button index. The
// test then counts the closes and menu requests that follow.
TEST_F(ShareScreen, AlertAnswersGoWhereTheirTagSays)
{
    struct Case {
        int tag;
        int button;
        int closed;
        int menu;
    };
    // Retrying Facebook here (tags 1 and 6) meets no Facebook settings: that alert comes first.
    // Cancelling a failed Facebook request (tags 1 and 2) keeps the recording: back to the menu.
    const Case cases[] = {
        { 1, 0, 0, 1 }, { 1, 1, 0, 0 }, { 2, 0, 0, 1 }, { 6, 0, 0, 1 }, { 6, 1, 0, 0 }, { 7, 0, 0, 0 }, { 8, 0, 0, 1 },
        { 11, 0, 0, 1 }, { 12, 0, 0, 1 }, { 12, 1, 0, 1 }, { 14, 0, 0, 1 }, { 16, 0, 0, 1 }, { 18, 0, 0, 1 },
        { 18, 1, 0, 1 }, { 19, 0, 0, 0 }, { 19, 1, 0, 0 }, { 20, 0, 0, 1 }, { 21, 0, 0, 1 }, { 22, 0, 0, 1 }, { 33, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " button " << c.button);
        scene = SceneSide();
        // A new Email screen for every case, so no routing state carries over from the previous
        // answer.
        ShareMainView* screen = open(ShareType::Email);
        // For tags 14 and 20, the saving step and a full progress value put the conversion panel
        // on screen first. The test can then check that answering the alert hides it.
        if (c.tag == 14 || c.tag == 20) {
            // Raised while the conversion panel is up (the album saves with it on screen).
            screen->showSavingToPhotos();
            screen->updateConvertProgress(1.0f);
            ASSERT_TRUE(screen->convertingViewShown());
            ASSERT_FALSE(screen->convertingVideoView()->isHidden());
        }
        // A stack alert that is never shown: calling the handler directly tests the routing
        // without a click.
        platform::AlertView alert("t", "m", nullptr, "OK", { "Other" });
        alert.setTag(c.tag);
        screen->alertViewDidDismissWithButtonIndex(&alert, c.button);
        time.loop.advance(0.3); // a log-in restarts 0.2 s later
        EXPECT_EQ(scene.closed, c.closed);
        EXPECT_EQ(scene.menu, c.menu);
        if (c.tag == 14 || c.tag == 20) {
            EXPECT_FALSE(screen->convertingViewShown());
            EXPECT_TRUE(screen->convertingVideoView()->isHidden()) << "the panel goes with its step";
        }
        // Button 1 on tags 1 and 6 retries Facebook, which raises the not-set-up alert rather than
        // the menu.
        if ((c.tag == 1 || c.tag == 6) && c.button == 1) {
            ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
            EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), ShareMainView::kFacebookNotSetUp);
        }
        // Deletes whatever the answer raised, so the next case's alert count starts at zero.
        for (platform::AlertView* raised : platform::AlertView::visibleAlerts())
            delete raised;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A screen for the photo album whose recording never started has nothing to encode. The conversion
// must fail, raise one alert with the converting-failed tag, title and space message, leave no
// file behind, and return to the menu when the alert is answered.
TEST_F(ShareScreen, AFailedConversionSaysSoAndGoesBackToTheMenu)
{
    // A shown host becomes the default parent for alerts, so the alert has a real button to click.
    // The host is cleared again at the end, before it goes out of scope.
    QWidget host;
    host.resize(320, 480);
    host.show();
    platform::AlertView::setDefaultHost(&host);
    // A recording that never started has nothing to encode.
    QPointer<ShareMainView> screen = open(ShareType::PhotoAlbum);
    screen->setParent(&host);
    screen->show();
    screen->viewDidLoad();
    // The idle timer stays disabled while the conversion runs and must be enabled again once it
    // has failed.
    EXPECT_TRUE(screen->idleTimerDisabled());
    EXPECT_TRUE(screen->convertingViewShown()); // the album shows its panel at once
    // Delivers posted work until no conversion is running, giving up at the bound of 60.
    ASSERT_TRUE(time.loop.runPostedUntil([] { return ShareMainView::runningConversions() == 0; }, 60));
    EXPECT_FALSE(screen->idleTimerDisabled());
    QList<platform::AlertView*> alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->tag(), ShareMainView::kTagVideoConvertingFailed);
    EXPECT_EQ(alerts[0]->title(), ShareMainView::kVideoConvertingFailed);
    EXPECT_EQ(alerts[0]->message(), ShareMainView::kEnoughSpaceMessage);
    // No partial output may remain at the recording's video path.
    EXPECT_FALSE(QFile::exists(recording.videoRecordingPath()));
    QTest::mouseClick(alerts[0]->buttonAt(0), Qt::LeftButton);
    EXPECT_EQ(scene.menu, 1);
    EXPECT_EQ(scene.closed, 0);
    platform::AlertView::setDefaultHost(nullptr);
}
