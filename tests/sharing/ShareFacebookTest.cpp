// The Facebook share of the sharing screen against a fake Facebook on 127.0.0.1: the log-in in the
// "browser" (the test follows the authorisation page's redirect to the app's loopback port), the
// comment panel, the limit check, the upload with progress, the one retry after a fresh log-in, the
// like prompt, the feed dialog's three outcomes and the silent restart after a cancel.
#include "FinishedVideo.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/FacebookPublishDialog.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "promo/grid/VXAppsGrid.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/FacebookSession.h"
#include "sharing/FacebookUpload.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/ShareTextView.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"
#include "support/FakeFacebookServer.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"
#include "support/SpinUntil.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace zolto;
using zolto::test::FakeFacebookServer;
using zolto::test::spinEventsUntil;

namespace {

// What the scene does around a sharing screen: it is the session's delegate, stores the token
// after a log-in and lets the open screen carry on 0.2 s later; a log-in without a session is passed
// on to the screen.
struct SceneSide final : ShareMainView::Delegate, platform::FacebookClient::SessionDelegate, platform::RunLoopOwner {
    // A QPointer, so a delayed call or a log-in callback that arrives after the screen is deleted
    // finds null instead of a dangling pointer.
    QPointer<ShareMainView> screen;
    // Set by SetUp right after the client is created; fbDidLogin dereferences it, so it must be
    // set before any log-in can complete.
    platform::FacebookClient* facebook = nullptr;
    // Counters that the tests compare and reset between cases: closed counts
    // shareMainViewDidClose, menu counts both action-sheet callbacks, and logins and loginFailures
    // count the session delegate's two outcomes.
    int closed = 0, menu = 0, logins = 0, loginFailures = 0;
    void shareMainViewDidClose() override { ++closed; }
    // Both the phone and the tablet variant count as the menu coming back, so an expectation such
    // as menu == 1 holds whichever variant the screen calls.
    void showActionSheet() override { ++menu; }
    void showActionSheetIpadOnMainThread() override { ++menu; }
    // Counts the log-in, stores the client's session through FacebookSession::store, hides the
    // waiting background and resumes the screen's Facebook step 0.2 s later; the first test then
    // reads the token back from the credential store.
    void fbDidLogin() override
    {
        ++logins;
        FacebookSession::store(*facebook);
        if (screen) {
            screen->facebookBackground()->hide();
            // callLater goes through the manual run loop, so this fires only as runUntil advances
            // time: at 0.05 s a turn, the fourth turn reaches 0.2 s. The screen is checked again
            // inside because it may be deleted during the wait.
            callLater(0.2, [this] {
                if (screen)
                    screen->facebookLogin();
            });
        }
    }
    // Counts before forwarding, so a test waiting for loginFailures == 1 sees the failure even
    // when no screen is left to tell.
    void fbDidNotLogin(bool cancelled) override
    {
        ++loginFailures;
        if (screen)
            screen->fbDidNotLogin(cancelled);
    }
};

// Fixture: one fake Facebook server, one FacebookClient shared by every screen a test opens, a
// browser that follows the log-in page's redirect, and a manual clock driven by runUntil.
class ShareFacebook : public ::testing::Test {
protected:
    // The order matters: the environment overrides are set before Settings::resetShared, so the
    // shared settings created afterwards see the page id, the video address prefix and the site
    // link; the tests expect exactly these values in the uploads and posts.
    void SetUp() override
    {
        platform::Device::setProfile(platform::DeviceProfile::Phone);
        server.installSettings();
        qputenv("ZOLTO_SETTING_FACEBOOKPAGEID", "77");
        qputenv("ZOLTO_SETTING_FACEBOOKVIDEOPAGEPREFIX", "https://video.example/watch?v=");
        qputenv("ZOLTO_SETTING_FACEBOOKSITELINK", "https://zolto.example/");
        platform::Settings::resetShared();
        // An in-memory credential store, so a token stored by one test is gone once TearDown
        // clears it and the next test starts logged out.
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        // Resets the shared apps grid, which holds the like link and the promotion text, so a
        // value set by an earlier test cannot change this one.
        VXAppsGrid::resetSharedAppsGrid();
        // The "browser": loads every page the app opens and follows its redirects.
        platform::UrlOpener::setHandler([this](const QUrl& url) {
            // Every URL is recorded, whether it is loaded or not; the tests count log-ins in the
            // browser and like links opened by the size of this list.
            opened.push_back(url);
            // Only the authorisation page is loaded, and only while browserReturns is true; with
            // it false the client is left waiting, as the abandoned log-in cases need.
            if (url.path() == FakeFacebookServer::kAuthorizePath && browserReturns) {
                QNetworkRequest request(url);
                // Lets the reply follow the fake page's redirect by itself, so the request reaches
                // the app's loopback receiver instead of stopping at the redirect answer.
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
                browser.get(request);
            }
            // True for every URL, including the ones this handler does not load, such as the like
            // link.
            return true;
        });
        // The client gets the app id "4242" and the scene as its session delegate; scene.facebook
        // must point at it before any log-in completes, hence the next line.
        facebook = std::make_unique<platform::FacebookClient>("4242", &scene);
        scene.facebook = facebook.get();
        // A phone-sized host that each screen opened by open() is parented to; alerts shown
        // without a host of their own go to it too.
        host.resize(320, 480);
        host.show();
        platform::AlertView::setDefaultHost(&host);
    }
    // Alerts go first and the default host is cleared, then the screens still alive are deleted.
    // QPointer::data() is null for a screen already deleted, and deleting null does nothing.
    void TearDown() override
    {
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            delete alert;
        platform::AlertView::setDefaultHost(nullptr);
        for (const QPointer<ShareMainView>& screen : screens)
            delete screen.data();
        // Flushes objects queued with deleteLater before the client goes, since the screens were
        // handed the client through setFacebook.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        facebook.reset();
        platform::UrlOpener::setHandler(nullptr);
        platform::CredentialStore::setShared(nullptr);
        VXAppsGrid::resetSharedAppsGrid();
        FakeFacebookServer::removeSettings();
        // Unset here because one log-in case sets it and SetUp does not; the settings are reset
        // last so the next test builds them afresh.
        qunsetenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS");
        platform::Settings::resetShared();
    }

    // Writes the finished video of the given size and returns its path; tests compare the uploaded
    // file's byte count and check that this file still exists after a failed share.
    QString writeVideo(int bytes) { return test::writeFinishedVideo(bytes); }

    // Each screen is parented to host and kept in screens for TearDown. It also becomes
    // scene.screen, so only the newest screen gets the log-in callbacks.
    ShareMainView* open(ShareType type)
    {
        auto* screen = new ShareMainView(type, &scene, record, recording, &host);
        screen->setFacebook(facebook.get());
        screen->show();
        screens << screen;
        scene.screen = screen;
        return screen;
    }

    // A YouTube share's result panel, its Facebook button pressed.
    ShareMainView* pressFacebookOnYouTubeResult()
    {
        // Shows the YouTube result panel without any upload; the click on its Facebook button then
        // starts the Facebook path from there.
        ShareMainView* screen = open(ShareType::YouTube);
        screen->justShowYouTubeFinished();
        QTest::mouseClick(screen->uploadYouTubeFinished()->buttonPostToFacebook(), Qt::LeftButton);
        return screen;
    }

    // A token that the fake server accepts, valid for 30 more days, so the session counts as valid
    // and startFacebookFlow goes to the comment panel without opening the browser.
    void logInBefore()
    {
        facebook->setAccessToken(QString::fromStdString(FakeFacebookServer::kToken));
        facebook->setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    }

    void setLikeLink(const QString& link)
    {
        VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(QStringLiteral("{\"appGroups\":[],\"fbl\":\"%1\"}").arg(link), true);
    }

    // Runs the network and the manual run loop (delayed calls) until the predicate holds.
    bool runUntil(const std::function<bool()>& predicate)
    {
        // Each poll first moves the manual clock by 0.05 s, so delayed calls become due, then
        // checks the predicate; when to give up is left to spinEventsUntil.
        return spinEventsUntil([&] {
            time.loop.advance(0.05);
            return predicate();
        });
    }

    // Lets late answers and delayed calls arrive, to catch a second turn that must not come.
    void settle()
    {
        // The predicate first holds on its 41st call, so at most 41 turns of 0.05 s, about 2 s of
        // manual time, pass with network events processed on each turn.
        int turns = 0;
        runUntil([&] { return ++turns > 40; });
    }

    platform::AlertView* alertWithTag(int tag)
    {
        // Returns the first visible alert with the tag, or null; the tests call it again after
        // each wait because the alert may appear only after a network answer.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            if (alert->tag() == tag)
                return alert;
        return nullptr;
    }

    // Null counts as not visible. isHidden looks only at the widget's own flag, so a panel shown
    // inside a hidden ancestor still counts as visible.
    bool visible(QWidget* panel) const { return panel && !panel->isHidden(); }

    // Members are destroyed in reverse order: record and recording are declared before host, so
    // they outlive host and any screen still parented to it, and screens holds only QPointers,
    // which own nothing.
    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    FakeFacebookServer server;
    QNetworkAccessManager browser;
    std::vector<QUrl> opened;
    bool browserReturns = true; // false: the person never finishes the log-in in the browser
    SceneSide scene;
    std::unique_ptr<platform::FacebookClient> facebook;
    SharingSessionData record;
    AnimRecording recording;
    QWidget host;
    QList<QPointer<ShareMainView>> screens;
};

}

TEST_F(ShareFacebook, LogsInInTheBrowserThenUploadsWithCommentAndProgress)
{
    // The path is kept so the test can refer to the video written for this share.
    const QString video = writeVideo(200000);
    server.setUploadLimit(200000); // exactly the file's size is enough
    ShareMainView* screen = open(ShareType::Facebook);
    // With no token, starting the flow opens the authorisation page at once, which is why opened
    // is checked without running any events first.
    screen->startFacebookFlow();
    EXPECT_TRUE(record.isSingleSignOnActive()) << "the log-in may leave the app";
    ASSERT_EQ(opened.size(), 1u);
    // The comment panel appears only after the browser's request, the redirect to the loopback
    // receiver, fbDidLogin and its 0.2 s delayed call have all run.
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    EXPECT_EQ(scene.logins, 1);
    // value_or("") turns a missing token into an empty string, so the comparison fails cleanly
    // instead of throwing.
    EXPECT_EQ(platform::CredentialStore::shared().value(FacebookSession::kAccessTokenKey).value_or("").toStdString(), FakeFacebookServer::kToken);
    EXPECT_FALSE(record.isSingleSignOnActive()) << "the record is cleared once the log-in is confirmed";

    screen->facebookBeforeUploadView()->descriptionView()->setPlainText("Look at my parrot");
    // Pressing share hides the comment panel immediately, before any network answer has arrived.
    QTest::mouseClick(screen->facebookBeforeUploadView()->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->facebookBeforeUploadView()->isHidden());
    VXProgressBar* bar = screen->facebookBackground()->progressViewFacebookUpload();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f) << "the bar reaches the end with the body";

    // Exactly one upload, carrying the fixed title, the comment as its description, the content
    // type and a file of exactly 200000 bytes.
    const auto uploads = server.requests(FakeFacebookServer::kVideosPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].field("title"), "Chirra Zolto");
    EXPECT_EQ(uploads[0].field("description"), "Look at my parrot");
    EXPECT_EQ(uploads[0].field("contentType"), "video/mp4");
    EXPECT_EQ(uploads[0].files.at("video.mp4"), 200000u);
    // The video address is the prefix set in SetUp followed by the id that the fake server
    // returned.
    EXPECT_EQ(screen->facebookVideoUrl().toStdString(), "https://video.example/watch?v=" + FakeFacebookServer::kVideoId);
    EXPECT_TRUE(visible(screen->facebookUploadFinished()->buttonSendViaEmail()));
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kIsFanPath), 0) << "the like link is \"0\"";

    // The result panel's close button closes the screen completely.
    QTest::mouseClick(screen->facebookUploadFinished()->buttonClose(), Qt::LeftButton);
    EXPECT_EQ(scene.closed, 1);

    // A second share finds the session valid: no browser, straight to the comment panel.
    ShareMainView* again = open(ShareType::Facebook);
    again->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(again->facebookBeforeUploadView()); }));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ShareFacebook, TheProgressBarShowsATenthRightAfterTheLimitCheckAndTheWholeBodyWaitsForTheAnswer)
{
    // 8 MiB, 8388608 bytes, so the upload takes long enough for the test to see the bar between
    // the tenth and the end.
    writeVideo(8 * 1024 * 1024);
    logInBefore();
    // The third member, true, makes the server hold this answer until release() is called, as
    // heldCount and release show; the body is received whole, but no answer with id "5" goes out
    // yet.
    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"5\"}", true });
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->uploadVideoToFacebook();
    ShareLabel* label = screen->facebookBackground()->facebookProgressLabel();
    VXProgressBar* bar = screen->facebookBackground()->progressViewFacebookUpload();
    // Read straight after uploadVideoToFacebook, before any event runs: the limit check is the
    // first step and is announced at once.
    EXPECT_EQ(label->text(), "Checking user upload limit...");
    ASSERT_TRUE(runUntil([&] { return label->text() != "Checking user upload limit..."; }));
    EXPECT_EQ(label->text(), "Uploading video...");
    // Once the limit check has been answered and the upload has begun, the bar stands at 0.1 or
    // more but below 1 while bytes are still being sent.
    EXPECT_GE(bar->progress(), 0.1f);
    EXPECT_LT(bar->progress(), 1.0f);
    // Every byte sent: the service's answer is what the person waits for now.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1 && label->text() == ShareMainView::kFacebookWaitingForAnswer; }))
        << label->text().toStdString();
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f);
    // The cancel button stays available while the answer is awaited; the cancel test uses exactly
    // this moment.
    EXPECT_TRUE(visible(screen->facebookBackground()->facebookCancelUploadButton()));
    server.release();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
}

TEST_F(ShareFacebook, AFirstFailureLogsInAgainAndResendsTheSameCommentOnce)
{
    writeVideo(5000);
    logInBefore();
    // Queued once: the first upload gets this error, whose message is "Session key invalid", and
    // the upload sent after the fresh log-in gets the server's normal answer.
    server.queueAnswer(FakeFacebookServer::kVideosPath, FakeFacebookServer::error(102, "Session key invalid"));
    // Set before the screen opens, so the result panel is not covered by the rate prompt.
    ShareMainView::userWasAskedToRateApplication(true); // rated: no rate prompt over the result
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->descriptionView()->setPlainText("Again please");
    screen->facebookBeforeUploadView()->shareVideo();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
    // logInBefore put a valid token in place, so the single browser visit here is the retry's new
    // log-in.
    EXPECT_EQ(opened.size(), 1u) << "the retry logs in again in the browser";
    const auto uploads = server.requests(FakeFacebookServer::kVideosPath);
    ASSERT_EQ(uploads.size(), 2u);
    // The second upload repeats the comment typed before the first one failed.
    EXPECT_EQ(uploads[1].field("description"), "Again please");
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    // The retry flag on the record is cleared again once the retry has succeeded.
    EXPECT_FALSE(record.isFacebookRetry());
}

TEST_F(ShareFacebook, AFailedRequestAsksWithTheTagOfTheFailedStepAndCancelKeepsTheRecording)
{
    struct Case {
        const char* name;
        const char* path;
        FakeFacebookServer::Answer failure;
        // Two for the expired session, so that the upload sent after the fresh log-in fails as
        // well and the question is asked; one for the other two cases.
        int failures;  // queued answers
        size_t logins; // log-ins in the browser before the question
        int tag;
        QString message;
    } cases[] = {
        // A refused session is worth one fresh log-in; failing again, the person is asked.
        { "session expired", FakeFacebookServer::kVideosPath, FakeFacebookServer::error(102), 2, 1, ShareMainView::kTagFacebookRequestFailed,
            "Your session has expired. Please login." },
        // Anything else is asked about at once: a log-in would not help.
        { "server error on the upload", FakeFacebookServer::kVideosPath, FakeFacebookServer::error(1, "An unknown error occurred", 500), 1, 0,
            ShareMainView::kTagFacebookRequestFailed, "Error 1: An unknown error occurred" },
        { "unknown error on the limit check", FakeFacebookServer::kUploadLimitsPath, FakeFacebookServer::error(1, "Unknown"), 1, 0,
            ShareMainView::kTagFacebookRequestFailedAgain, "Error 1: Unknown" },
    };
    const QString video = writeVideo(5000);
    // Screens from earlier cases stay open; only the newest one receives the log-in callbacks
    // through scene.screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts logged in again, because the first case's new log-in has gone through
        // the browser and changed the session.
        logInBefore();
        opened.clear();
        scene.closed = scene.menu = 0;
        // Answers queue per path, so the limit-check case makes only that request fail and never
        // reaches the upload.
        for (int i = 0; i < c.failures; ++i)
            server.queueAnswer(c.path, c.failure);
        ShareMainView* screen = open(ShareType::Facebook);
        screen->startFacebookFlow();
        ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
        screen->facebookBeforeUploadView()->shareVideo();
        ASSERT_TRUE(runUntil([&] { return alertWithTag(c.tag) != nullptr; }));
        EXPECT_EQ(alertWithTag(c.tag)->message(), c.message);
        EXPECT_EQ(alertWithTag(c.tag)->buttonTitles(), QStringList({ "Cancel", "Retry" }));
        // Only the session case opens the browser, once; the server-error case and the limit-check
        // case ask at once.
        EXPECT_EQ(opened.size(), c.logins) << "log-ins in the browser";
        // Cancel gives up this share, not the recording: the menu comes back to share it elsewhere.
        alertWithTag(c.tag)->dismissWithClickedButtonIndex(0);
        EXPECT_EQ(scene.closed, 0);
        EXPECT_EQ(scene.menu, 1);
        EXPECT_TRUE(QFile::exists(video)) << "the video stays for another share";
        // Clears the dismissed alert, which may only have been queued for deletion, so
        // alertWithTag in the next case cannot find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareFacebook, RetryAfterAServerErrorSendsTheUploadAgainWithoutALogIn)
{
    writeVideo(5000);
    logInBefore();
    ShareMainView::userWasAskedToRateApplication(true); // rated: no rate prompt over the result
    // One 500 answer; the repeated upload gets the server's normal answer.
    server.queueAnswer(FakeFacebookServer::kVideosPath, FakeFacebookServer::error(1, "An unknown error occurred", 500));
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->descriptionView()->setPlainText("Second time lucky");
    screen->facebookBeforeUploadView()->shareVideo();
    ASSERT_TRUE(runUntil([&] { return alertWithTag(ShareMainView::kTagFacebookRequestFailed) != nullptr; }));
    // Button 1 is "Retry": the same upload is sent again on the current session.
    alertWithTag(ShareMainView::kTagFacebookRequestFailed)->dismissWithClickedButtonIndex(1);
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
    EXPECT_TRUE(opened.empty()) << "the session was still good: no log-in in the browser";
    EXPECT_TRUE(facebook->isSessionValid());
    const auto uploads = server.requests(FakeFacebookServer::kVideosPath);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].field("description"), "Second time lucky");
    // Neither closed nor menu: the share ends on the result panel.
    EXPECT_EQ(scene.closed + scene.menu, 0);
}

TEST_F(ShareFacebook, AnUnreachableFacebookSaysSoInsteadOfAskingForALogIn)
{
    const QString video = writeVideo(5000);
    logInBefore();
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    // Stopped only after the comment panel is shown, so the session check has already passed and
    // only the upload meets the closed server.
    server.stop();
    screen->facebookBeforeUploadView()->shareVideo();
    ASSERT_TRUE(runUntil([&] { return alertWithTag(ShareMainView::kTagFacebookUnreachable) != nullptr; }));
    platform::AlertView* alert = alertWithTag(ShareMainView::kTagFacebookUnreachable);
    EXPECT_EQ(alert->message(), ShareMainView::kFacebookUnreachable);
    // A single OK button: no Retry is offered when the service cannot be reached.
    EXPECT_EQ(alert->buttonTitles(), QStringList({ "OK" }));
    EXPECT_TRUE(opened.empty()) << "no log-in in the browser";
    // The screen is not left waiting for a log-in that was never started.
    EXPECT_FALSE(screen->isWaitingForFacebookLogin());
    EXPECT_TRUE(facebook->isSessionValid()) << "the session is kept";
    EXPECT_FALSE(record.isFacebookRetry());
    alert->dismissWithClickedButtonIndex(0);
    // Dismissing brings the menu back without closing the screen, and the video stays for another
    // share.
    EXPECT_EQ(scene.menu, 1);
    EXPECT_EQ(scene.closed, 0);
    EXPECT_TRUE(QFile::exists(video));
}

TEST_F(ShareFacebook, TheLikePromptComesOnlyForAUserWhoIsNoFan)
{
    struct Case {
        QByteArray isFan;
        bool prompt;
    } cases[] = { { "false", true }, { "\"0\"", true }, { "true", false } };
    writeVideo(5000);
    logInBefore();
    // A real like link, so that after the upload the screen asks the server whether the user is a
    // fan; with the grid's default link no such request is made.
    setLikeLink("https://fb.example/pages/%@/like");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isFan.constData());
        server.setIsFanAnswer(c.isFan);
        // Cleared per case, so that opened holds only the like link, since the session is already
        // valid.
        opened.clear();
        ShareMainView* screen = open(ShareType::Facebook);
        screen->startFacebookFlow();
        ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
        screen->facebookBeforeUploadView()->shareVideo();
        ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
        // Waits until the fan request has gone out and, where a prompt is expected, until it is
        // shown; for the true case the first fan request is enough.
        ASSERT_TRUE(runUntil([&] { return server.requestCount(FakeFacebookServer::kIsFanPath) > 0 && (alertWithTag(7) || !c.prompt); }));
        // The page id sent is the "77" set in SetUp.
        EXPECT_EQ(server.requests(FakeFacebookServer::kIsFanPath).back().field("page_id"), "77");
        EXPECT_EQ(alertWithTag(7) != nullptr, c.prompt);
        if (c.prompt) {
            EXPECT_EQ(alertWithTag(7)->message(), "Become a fan on Facebook?");
            // Button 1 accepts; the link opens with %@ replaced by the page id.
            alertWithTag(7)->dismissWithClickedButtonIndex(1);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toString(), "https://fb.example/pages/77/like");
        }
    }
}

TEST_F(ShareFacebook, AFailedLikeCheckNeitherLogsInAgainNorUploadsTwice)
{
    writeVideo(5000);
    logInBefore();
    setLikeLink("https://fb.example/pages/%@");
    // The fan check fails with a 500 answer whose body is not JSON.
    server.queueAnswer(FakeFacebookServer::kIsFanPath, { 500, "oops" });
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->shareVideo();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
    // Gives late answers and delayed calls time, so a repeated upload, a new log-in or a late
    // prompt would show up in the counts below.
    settle();
    EXPECT_TRUE(visible(screen->facebookUploadFinished()));
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kVideosPath), 1);
    // Exactly one fan request: a failed check is not repeated.
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kIsFanPath), 1);
    EXPECT_TRUE(facebook->isSessionValid());
    EXPECT_EQ(alertWithTag(7), nullptr);
}

TEST_F(ShareFacebook, LikeLinksOfOtherSchemesAreNeverOpened)
{
    logInBefore();
    // No flow is started: openFacebookLikeLink is called directly with each link in turn.
    ShareMainView* screen = open(ShareType::Facebook);
    for (const QString& link : { QStringLiteral("file:///etc/passwd?%@"), QStringLiteral("javascript:alert(%@)"),
             QStringLiteral("vxzolto://x/%@"), QStringLiteral("fb://profile/%@"), QStringLiteral("https://fb.example/%@/%d") }) {
        setLikeLink(link);
        screen->openFacebookLikeLink();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(ShareFacebook, TooSmallALimitSaysSoAndGoesBackToTheMenu)
{
    writeVideo(5000);
    logInBefore();
    // One byte under the 5000-byte video, while the previous test shows that a limit equal to the
    // size passes.
    server.setUploadLimit(4999);
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->shareVideo();
    // The menu comes back while the single "Info" alert is shown, and no upload request is ever
    // made.
    ASSERT_TRUE(runUntil([&] { return scene.menu == 1; }));
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->title(), "Info");
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kVideosPath), 0);
}

TEST_F(ShareFacebook, CancellingTheUploadRestartsTheFlowSilently)
{
    writeVideo(5000);
    logInBefore();
    // Held like the progress test's answer, so the cancel comes while the body has been received
    // and the answer is awaited.
    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"9\"}", true });
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->shareVideo();
    // Cancelled while it waits for the answer to a body sent whole.
    ASSERT_TRUE(runUntil([&] {
        return server.heldCount() == 1 && screen->facebookBackground()->facebookProgressLabel()->text() == ShareMainView::kFacebookWaitingForAnswer;
    }));
    // A cancel at this point does not stop the upload at once; it asks first, as the alert below
    // shows.
    QTest::mouseClick(screen->facebookBackground()->facebookCancelUploadButton(), Qt::LeftButton);
    // Facebook has the video: the person is told so first, and chooses to stop waiting.
    platform::AlertView* question = alertWithTag(ShareMainView::kTagFacebookUploadAlreadySent);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->message(), ShareMainView::kFacebookVideoAlreadySent);
    EXPECT_TRUE(visible(screen->facebookBackground())) << "asking stops nothing";
    // The person chooses to stop waiting.
    question->dismissWithClickedButtonIndex(1);
    // The held answer is sent only after the person has stopped waiting; it must not bring up the
    // result panel.
    server.release();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    // The late answer has had time to arrive: the comment panel is still the only panel, with no
    // result panel and no alert.
    settle();
    EXPECT_TRUE(visible(screen->facebookBeforeUploadView())) << "the comment panel again, once";
    EXPECT_FALSE(visible(screen->facebookUploadFinished()));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(scene.menu + scene.closed, 0);
    // Counts comment panels among the screen's direct children: the restart reuses or replaces the
    // panel, it does not stack a second one.
    int commentPanels = 0;
    for (QObject* child : screen->children())
        commentPanels += dynamic_cast<FacebookBeforeUploadView*>(child) != nullptr;
    EXPECT_EQ(commentPanels, 1);
}

TEST_F(ShareFacebook, TheMailMessageTakesTheResultPanelsPlaceWhichComesBackAfterIt)
{
    // Installs the fake mail composer for the length of this test; mail-> exposes the messages
    // composed and lets the test answer them.
    zolto::test::FakeMailComposer::Installed mail;
    writeVideo(5000);
    logInBefore();
    ShareMainView* screen = open(ShareType::Facebook);
    screen->startFacebookFlow();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
    screen->facebookBeforeUploadView()->shareVideo();
    FacebookUploadFinished* result = screen->facebookUploadFinished();
    ASSERT_TRUE(runUntil([&] { return visible(result) && visible(result->buttonSendViaEmail()); }));
    QTest::mouseClick(result->buttonSendViaEmail(), Qt::LeftButton);
    ASSERT_EQ(mail->messages.size(), 1);
    // Saved, not Sent; the screen still shows its share message.
    mail->answer(platform::MailComposer::Result::Saved);
    ASSERT_NE(screen->shareMessage(), nullptr);
    EXPECT_FALSE(visible(result)) << "the result panel under the message";
    // Moves the manual clock half a second, so delayed calls due by then have run before the close
    // button is pressed.
    time.loop.advance(0.5);
    QTest::mouseClick(screen->shareMessage()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(visible(result)) << "the result panel comes back";
    EXPECT_EQ(scene.closed + scene.menu, 0);
    // Only the result panel's close button closes the screen.
    QTest::mouseClick(result->buttonClose(), Qt::LeftButton);
    EXPECT_EQ(scene.closed, 1);
}

TEST_F(ShareFacebook, AfterAPostedYouTubeVideoTheFacebookResultTakesTheYouTubeResultsPlace)
{
    logInBefore();
    setLikeLink("https://fb.example/pages/%@/like");
    server.setIsFanAnswer("true");
    // A record as it stands on returning from the browser log-in for a YouTube video: share type,
    // title, address and an active single sign-on.
    record.setShareType(ShareType::YouTubeVideoToFacebook);
    record.setYtTitle("Zolto sings");
    record.setYoutubeVideoUrl("https://video.example/watch?v=1");
    record.setIsSingleSignOnActive(true);
    // The resume type with viewDidLoad opens the feed dialog over the YouTube result panel.
    ShareMainView* screen = open(ShareType::SingleSignOnResume);
    screen->viewDidLoad();
    EXPECT_TRUE(visible(screen->uploadYouTubeFinished()));
    ASSERT_TRUE(facebook->currentDialog() && facebook->currentDialog()->view());
    // Sharing from the dialog replaces the YouTube result with the Facebook one instead of drawing
    // it on top.
    facebook->currentDialog()->view()->shareButton()->click();
    ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
    EXPECT_FALSE(visible(screen->uploadYouTubeFinished())) << "two results drawn over each other";
    EXPECT_FALSE(visible(screen->facebookUploadFinished()->buttonSendViaEmail())) << "no Facebook video to mail";
}

TEST_F(ShareFacebook, TheFeedDialogPostsTheYouTubeVideoAndEndsInThreeWays)
{
    logInBefore();
    record.setShareType(ShareType::YouTubeVideoToFacebook);
    // The quotes in the title test the escaping in the attachment JSON below.
    record.setYtTitle("My \"parrot\"");
    record.setYtDescription("It talks");
    record.setYoutubeVideoUrl("https://video.example/watch?v=1");
    record.setYoutubeVideoSwfUrl("https://video.example/v/1");
    record.setYoutubeVideoThumbUrl("https://video.example/1.jpg");
    record.setIsSingleSignOnActive(true);

    // Shared: the YouTube result panel comes back on top.
    ShareMainView* screen = open(ShareType::SingleSignOnResume);
    screen->viewDidLoad();
    platform::FacebookDialog* dialog = facebook->currentDialog();
    ASSERT_TRUE(dialog && dialog->view());
    // The attachment carries the title, the video address as caption and as link, the description,
    // and a flash media item built from the thumbnail and swf addresses.
    EXPECT_EQ(dialog->actionType(), "publishMedia");
    EXPECT_EQ(dialog->params().value("attachment").toString(),
        "{\"name\":\"My \\\"parrot\\\"\",\"caption\":\"https://video.example/watch?v=1\",\"description\":\"It talks\","
        "\"media\":[{\"type\":\"flash\",\"imgsrc\":\"https://video.example/1.jpg\",\"swfsrc\":\"https://video.example/v/1\"}],"
        "\"href\":\"https://video.example/watch?v=1\"}");
    // The action link's address is the FACEBOOKSITELINK value set in SetUp.
    EXPECT_EQ(dialog->params().value("action_links").toString(), "[{\"text\":\"Chirra Zolto\",\"href\":\"https://zolto.example/\"}]");
    EXPECT_EQ(dialog->view()->attachmentName(), "My \"parrot\"");
    dialog->view()->shareButton()->click();
    // Waits for exactly one feed post and for the dialog to be gone, as it is after a successful
    // share.
    ASSERT_TRUE(runUntil([&] { return server.requestCount(FakeFacebookServer::kFeedPath) == 1 && !facebook->currentDialog(); }));
    EXPECT_TRUE(visible(screen->uploadYouTubeFinished()));
    EXPECT_EQ(scene.closed + scene.menu, 0);

    // Cancelled from the YouTube result panel (type 1): the screen closes.
    ShareMainView* fromYouTube = open(ShareType::YouTube);
    fromYouTube->shareToFacebook();
    // shareToFacebook sets the record's share type at once, before the dialog appears.
    EXPECT_EQ(record.shareType(), ShareType::YouTubeVideoToFacebook);
    ASSERT_TRUE(runUntil([&] { return facebook->currentDialog() != nullptr; }));
    facebook->currentDialog()->view()->cancelButton()->click();
    EXPECT_EQ(scene.closed, 1);

    // Failed without a connection: the alert with Cancel and Retry.
    server.stop();
    ShareMainView* offline = open(ShareType::YouTube);
    offline->shareToFacebook();
    ASSERT_TRUE(runUntil([&] { return facebook->currentDialog() != nullptr; }));
    facebook->currentDialog()->view()->shareButton()->click();
    ASSERT_TRUE(runUntil([&] { return alertWithTag(ShareMainView::kTagFacebookDialogNoInternet) != nullptr; }));
    // Only the start of the message is fixed; the rest is the network error's own text.
    EXPECT_TRUE(alertWithTag(ShareMainView::kTagFacebookDialogNoInternet)->message().startsWith("Error -1009: "));
}

// The wall post's action link leads to the maker's web site: the one set for Facebook, else the
// one the about page shows. Without either the post has no action link at all, not one whose
// address is empty.
TEST_F(ShareFacebook, TheWallPostLeavesTheActionLinkOutWithoutAWebSite)
{
    struct Case {
        const char* name;
        const char* siteLink; // FacebookSiteLink, null: unset
        const char* makerSite; // MakerWebSiteUrl, null: unset
        // The expected action_links value, or nullopt where the field must be absent from the
        // post.
        std::optional<std::string> actionLinks; // the posted field, none: not posted
    };
    const Case cases[] = {
        { "the Facebook site link", "https://zolto.example/", "https://maker.example/apps",
            "[{\"text\":\"Chirra Zolto\",\"href\":\"https://zolto.example/\"}]" },
        { "the maker's web site", nullptr, "https://maker.example/apps",
            "[{\"text\":\"Chirra Zolto\",\"href\":\"https://maker.example/apps\"}]" },
        { "no web site", nullptr, nullptr, std::nullopt },
        { "blank web sites", " ", "", std::nullopt },
    };
    logInBefore();
    // Each case sets or unsets both variables and resets the settings, so no value is left over
    // from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [name, value] : { std::pair { "ZOLTO_SETTING_FACEBOOKSITELINK", c.siteLink }, std::pair { "ZOLTO_SETTING_MAKERWEBSITEURL", c.makerSite } }) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        platform::Settings::resetShared();
        record.setShareType(ShareType::YouTubeVideoToFacebook);
        record.setYtTitle("Zolto sings");
        record.setYoutubeVideoUrl("https://video.example/watch?v=1");
        record.setIsSingleSignOnActive(true);
        // The count before this case's post, since every case posts to the same feed path on one
        // server.
        const int posted = server.requestCount(FakeFacebookServer::kFeedPath);
        ShareMainView* screen = open(ShareType::SingleSignOnResume);
        screen->viewDidLoad();
        ASSERT_TRUE(facebook->currentDialog() && facebook->currentDialog()->view());
        facebook->currentDialog()->view()->shareButton()->click();
        ASSERT_TRUE(runUntil([&] { return server.requestCount(FakeFacebookServer::kFeedPath) == posted + 1 && !facebook->currentDialog(); }));
        const FakeFacebookServer::LoggedRequest post = server.requests(FakeFacebookServer::kFeedPath).back();
        const auto field = post.fields.find("action_links");
        // A case with a site link expects the field and its value to match.
        if (c.actionLinks) {
            ASSERT_NE(field, post.fields.end());
            EXPECT_EQ(field->second, *c.actionLinks);
        } else {
            // gtest evaluates the streamed message only when the expectation fails, which is when
            // field is not end, so the dereference is reached only then.
            EXPECT_EQ(field, post.fields.end()) << "posted: " << field->second;
        }
        // Offset 1 means the attachment JSON starts with the name key just after its opening
        // brace.
        EXPECT_EQ(post.field("attachment").find("\"name\":\"Zolto sings\""), 1u) << "the post itself goes on";
        EXPECT_TRUE(visible(screen->uploadYouTubeFinished()));
        // Deleted so the next case's screen is the only one; scene.screen and screens hold
        // QPointers and become null.
        delete screen;
    }
    // TearDown does not unset this variable, so it is cleared here.
    qunsetenv("ZOLTO_SETTING_MAKERWEBSITEURL");
}

TEST_F(ShareFacebook, ALogInWithoutASessionSaysWhyAndGoesBackToWhereItStarted)
{
    using Failure = platform::FacebookClient::LoginFailure;
    struct Case {
        const char* name;
        ShareType type; // Facebook from the menu, or a YouTube video from its result panel
        // Run after the per-case reset; the lambdas capture the fixture by reference and set the
        // server or the browser up for this case.
        std::function<void()> arrange;
        // True means the person presses the waiting panel's cancel button.
        bool cancel; // the person presses the waiting panel's cancel button
        Failure failure;
        QString message; // empty: no message
    };
    const Case cases[] = {
        { "declined", ShareType::Facebook, [&] { server.setDenyLogin(true); }, false, Failure::Declined,
            ShareMainView::kFacebookLoginDeclined },
        { "abandoned, cancelled", ShareType::Facebook, [&] { browserReturns = false; }, true, Failure::Cancelled, {} },
        { "abandoned, timed out", ShareType::Facebook,
            [&] {
                browserReturns = false;
                qputenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS", "1");
            },
            false, Failure::TimedOut, ShareMainView::kFacebookLoginTimedOut },
        { "cancelled from the YouTube result", ShareType::YouTube, [&] { browserReturns = false; }, true, Failure::Cancelled, {} },
        { "declined from the YouTube result", ShareType::YouTube, [&] { server.setDenyLogin(true); }, false, Failure::Declined,
            ShareMainView::kFacebookLoginDeclined },
    };
    const QString video = writeVideo(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the counters and every condition a case may change, so each case starts with a
        // working browser and server.
        scene.closed = scene.menu = scene.loginFailures = 0;
        browserReturns = true;
        server.setDenyLogin(false);
        qunsetenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS");
        c.arrange();
        // From the YouTube result, pressing the Facebook button starts the flow itself; from the
        // menu, startFacebookFlow is called.
        ShareMainView* screen = c.type == ShareType::YouTube ? pressFacebookOnYouTubeResult() : open(c.type);
        if (c.type == ShareType::Facebook)
            screen->startFacebookFlow();
        // Only when the browser never loads the page: the client waits on its loopback receiver,
        // whose address redirectUrl shows.
        if (!browserReturns) {
            // Waiting for the browser: the panel says so and offers a way out.
            ASSERT_TRUE(screen->isWaitingForFacebookLogin());
            ASSERT_TRUE(visible(screen->facebookBackground()));
            EXPECT_EQ(screen->facebookBackground()->facebookProgressLabel()->text(), ShareMainView::kFacebookLoginWaiting);
            EXPECT_TRUE(visible(screen->facebookBackground()->facebookCancelUploadButton()));
            EXPECT_FALSE(facebook->redirectUrl().isEmpty());
        }
        if (c.cancel)
            QTest::mouseClick(screen->facebookBackground()->facebookCancelUploadButton(), Qt::LeftButton);
        // The abandoned case without a cancel ends only through the one-second timeout; the other
        // cases end with the press or the server's refusal.
        ASSERT_TRUE(runUntil([&] { return scene.loginFailures == 1; }));
        EXPECT_EQ(facebook->lastLoginFailure(), c.failure);
        // After any failure no log-in is left pending and the waiting panel is gone.
        EXPECT_FALSE(facebook->isLoginPending()) << "the loopback receiver is closed";
        EXPECT_FALSE(screen->isWaitingForFacebookLogin());
        EXPECT_FALSE(visible(screen->facebookBackground()));
        // Cancelled cases show no message; declined and timed-out cases show one, which must be
        // dismissed before the menu returns.
        if (!c.message.isEmpty()) {
            ASSERT_NE(alertWithTag(ShareMainView::kTagFacebookLoginEnded), nullptr);
            EXPECT_EQ(alertWithTag(ShareMainView::kTagFacebookLoginEnded)->message(), c.message);
            EXPECT_EQ(scene.menu, 0) << "the message comes before the menu";
            alertWithTag(ShareMainView::kTagFacebookLoginEnded)->dismissWithClickedButtonIndex(0);
        }
        EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
        EXPECT_EQ(scene.closed, 0) << "nothing closes for good";
        // A share that began on the YouTube result panel goes back to it instead of to the menu.
        if (c.type == ShareType::YouTube) {
            EXPECT_EQ(scene.menu, 0);
            EXPECT_TRUE(visible(screen->uploadYouTubeFinished())) << "back on the uploaded video's result";
        } else {
            EXPECT_EQ(scene.menu, 1);
        }
        EXPECT_TRUE(QFile::exists(video)) << "the video stays for another share";
        EXPECT_FALSE(record.isFacebookRetry());
        // Flushes queued deletions between cases, so no alert from this case remains for the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareFacebook, WithoutSettingsItSaysSoBeforeAnythingElse)
{
    writeVideo(5000);
    // Removes the settings that SetUp installed and rebuilds the shared settings without them.
    FakeFacebookServer::removeSettings();
    platform::Settings::resetShared();
    struct Case {
        const char* name;
        ShareType type;
    } cases[] = { { "from the menu", ShareType::Facebook }, { "from the YouTube result", ShareType::YouTube } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.closed = scene.menu = 0;
        // Both starts are checked synchronously: the alert exists right away, without any event
        // run.
        ShareMainView* screen = c.type == ShareType::YouTube ? pressFacebookOnYouTubeResult() : open(c.type);
        if (c.type == ShareType::Facebook) {
            // From the menu the check happens in viewDidLoad, and it comes before the video
            // conversion starts.
            screen->viewDidLoad();
            EXPECT_FALSE(screen->isConverting()) << "no conversion for a share that cannot happen";
        }
        ASSERT_NE(alertWithTag(ShareMainView::kTagFacebookLoginEnded), nullptr);
        EXPECT_EQ(alertWithTag(ShareMainView::kTagFacebookLoginEnded)->message(), ShareMainView::kFacebookNotSetUp);
        EXPECT_TRUE(opened.empty()) << "no browser";
        alertWithTag(ShareMainView::kTagFacebookLoginEnded)->dismissWithClickedButtonIndex(0);
        EXPECT_EQ(scene.closed, 0);
        // Only the start from the menu brings the menu back; the start from the YouTube result
        // stays on that panel.
        EXPECT_EQ(scene.menu, c.type == ShareType::Facebook ? 1 : 0);
        if (c.type == ShareType::YouTube) {
            EXPECT_TRUE(visible(screen->uploadYouTubeFinished()));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareFacebook, TheDescriptionIsTheCommentFollowedByThePromotionText)
{
    struct Case {
        QString comment;
        const char* promo; // null: the grid has none
        const char* description; // null: no description field
    };
    // The promotion text is appended directly, so its leading space separates it from the comment;
    // with an empty comment the space stays, and with both empty the field is not sent.
    const Case cases[] = {
        { "Look at my parrot", " Meet the pals", "Look at my parrot Meet the pals" },
        { "", " Meet the pals", " Meet the pals" },
        { "Look at my parrot", nullptr, "Look at my parrot" },
        { "", nullptr, nullptr },
    };
    logInBefore();
    ShareMainView::userWasAskedToRateApplication(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.toStdString() + "|" + (c.promo ? c.promo : "-"));
        writeVideo(5000); // closing the screen deletes it
        // Reset per case, so a case without a promotion text really has none.
        VXAppsGrid::resetSharedAppsGrid();
        if (c.promo)
            VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(QStringLiteral("{\"appGroups\":[],\"promoText\":\"%1\"}").arg(c.promo), true);
        // The count before this case's upload, since all cases upload to one server.
        const int before = server.requestCount(FakeFacebookServer::kVideosPath);
        ShareMainView* screen = open(ShareType::Facebook);
        screen->startFacebookFlow();
        ASSERT_TRUE(runUntil([&] { return visible(screen->facebookBeforeUploadView()); }));
        screen->facebookBeforeUploadView()->descriptionView()->setPlainText(c.comment);
        screen->facebookBeforeUploadView()->shareVideo();
        ASSERT_TRUE(runUntil([&] { return server.requestCount(FakeFacebookServer::kVideosPath) == before + 1; }));
        const auto upload = server.requests(FakeFacebookServer::kVideosPath).back();
        if (c.description) {
            EXPECT_EQ(upload.field("description"), c.description);
        } else {
            EXPECT_EQ(upload.fields.count("description"), 0u);
        }
        ASSERT_TRUE(runUntil([&] { return visible(screen->facebookUploadFinished()); }));
        // Closes the screen, which deletes the video; the next case writes it again.
        screen->closeFacebookUploadFinish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareFacebook, CommentProgressAndFeedPanelsAtEverySize)
{
    // The images go to build/test-output under the source tree: three per combination, one for
    // each panel, for two profiles and three scales, 18 in all.
    const QString folder = QStringLiteral(ZOLTO_SOURCE_DIR "/build/test-output");
    QDir().mkpath(folder);
    logInBefore();
    for (auto [profile, name] : { std::pair { platform::DeviceProfile::Phone, "phone" }, std::pair { platform::DeviceProfile::Tablet, "tablet" } }) {
        platform::Device::setProfile(profile);
        // The logical screen size of the profile; the window is resized by each scale while its
        // root view keeps this logical size.
        const QSize logical = platform::Device::screenSize();
        for (double scale : { 0.5, 1.0, 2.0 }) {
            SCOPED_TRACE(testing::Message() << name << " x" << scale);
            platform::ScaledWindow window(logical);
            auto* root = new QWidget;
            // A coloured background, so the panels' edges show in the images.
            root->setStyleSheet("background-color: rgb(60, 90, 70);");
            window.setRootView(root);
            window.resize(logical * scale);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QString suffix = QStringLiteral("%1-x%2.png").arg(name).arg(scale);
            // No parent here: the screen is presented modally over the root view instead of being
            // put on the fixture's host.
            auto* screen = new ShareMainView(ShareType::Facebook, &scene, record, recording);
            screen->setFacebook(facebook.get());
            platform::ModalPresenter::present(screen, root);

            screen->facebookShowUploadView();
            screen->facebookBeforeUploadView()->descriptionView()->setPlainText("My parrot says hello to everyone!");
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.grab().toImage().save(folder + "/facebook-comment-" + suffix));
            // The share button's geometry, compared with the screen's own rectangle to check it is
            // not pushed outside at any scale.
            const QRect button = screen->facebookBeforeUploadView()->shareButton()->geometry();
            EXPECT_TRUE(screen->rect().contains(button)) << "the upload button lies inside the panel";

            // The progress panel is set up by hand at 0.55 progress, with no upload behind it.
            screen->facebookBeforeUploadView()->hide();
            screen->showFacebookBackground();
            screen->facebookBackground()->facebookProgressLabel()->setText("Uploading video...");
            screen->facebookBackground()->progressViewFacebookUpload()->show();
            screen->facebookBackground()->facebookCancelUploadButton()->show();
            screen->updateFacebookUploadProgress(0.55f);
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.grab().toImage().save(folder + "/facebook-progress-" + suffix));

            platform::ModalPresenter::dismiss(screen);
            // Flushes the deletion queued by the dismissal before screen is pointed at the next
            // screen.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A YouTube video going on to the wall, after the log-in.
            record.setShareType(ShareType::YouTubeVideoToFacebook);
            record.setYtTitle("Zolto sings");
            record.setYtDescription("My parrot sings along with the blender.");
            record.setYoutubeVideoUrl("https://video.example/watch?v=42");
            record.setYoutubeVideoThumbUrl("https://video.example/42.jpg");
            screen = new ShareMainView(ShareType::SingleSignOnResume, &scene, record, recording);
            screen->setFacebook(facebook.get());
            platform::ModalPresenter::present(screen, root);
            screen->viewDidLoad();
            time.loop.advance(0.6); // a tablet waits a moment before the dialog
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.grab().toImage().save(folder + "/facebook-feed-dialog-" + suffix));
            ASSERT_TRUE(facebook->currentDialog());
            platform::ModalPresenter::dismiss(screen); // the dialog goes with the screen
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Restores the profile that SetUp sets, since the loop leaves the tablet profile in place.
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}
