// The sharing screen's YouTube upload against loopback fakes of the video service and the promotion
// server: the full upload with its links and registration, the error alerts that bring the form
// back, stopping mid-upload, the form's checks, the link mail, the rate prompt's rule and log-out.
#include "FinishedVideo.h"
#include "platform/TlsTestServer.h"
#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Settings.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXURLUtils.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/SharePanel.h"
#include "sharing/ShareTextField.h"
#include "sharing/ShareTextView.h"
#include "sharing/SharingSessionData.h"
#include "sharing/UserCredentials.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUpload.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/YouTubeUploadProgress.h"
#include "support/FakeMailComposer.h"
#include "support/FakeYouTubeServer.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Counts the delegate calls the screen makes: closed when it reports closing, menu when it asks
// for the share menu again. Tests read these counts to tell whether the screen left or returned to
// the menu.
struct SceneSide : ShareMainView::Delegate {
    void shareMainViewDidClose() override { ++closed; }
    void showActionSheet() override { ++menu; }
    int closed = 0;
    int menu = 0;
};

// The newest visible alert is taken as the last one in the list, or null when none is visible.
platform::AlertView* lastAlert()
{
    const auto alerts = platform::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// Answers alerts with their first button until none is visible. The loop ends only because each
// dismissal takes its alert out of the visible list.
void dismissAlerts()
{
    while (platform::AlertView* alert = lastAlert())
        alert->dismissWithClickedButtonIndex(0);
}

class YouTubeFlow : public ::testing::Test {
protected:
    // Points every setting the screen reads at the fakes and test values, then builds a promotion
    // grid the upload text and mail use.
    void SetUp() override
    {
        platform::Device::setProfile(platform::DeviceProfile::Phone);
        env.setHosts(promo.host(), "");
        env.set("YOUTUBELOGINURL", yt.loginUrl());
        env.set("YOUTUBEUPLOADFEEDURL", yt.uploadFeedPattern());
        env.set("YOUTUBEDEVELOPERKEY", "dev-key");
        env.set("YOUTUBEKEYWORDS", "Zolto,parrot");
        env.set("REGISTERUPLOADSIGNATUREKEY", "elevenchars");
        env.set("YOUTUBEACCOUNTLINKURL", "https://video.example/link");
        env.set("APPSTOREIDPHONE", "111");
        env.set("APPSTOREIDTABLET", "222");
        env.set("APPSTOREREVIEWURL", "https://store.example/review/%1");
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        // Drops any service left by an earlier test so each test starts with a fresh one.
        ShareMainView::resetYouTubeService();
        auto grid = std::make_shared<VXAppsGrid>();
        // The promotion text holds a newline, which appears in the uploaded description as "Meet
        // the pals".
        grid->updateAppsGridWithJSONStr(R"({"appGroups":[],"promoText":"Meet\nthe pals","promoHTML":"<p>promo</p>"})", false);
        VXAppsGrid::setSharedAppsGrid(grid);
        // The documents folder must exist for the videos and the rate properties file written
        // there.
        QDir().mkpath(AnimRecording::documentsPathAR());
    }
    void TearDown() override
    {
        // Alerts go first, then the screen. In-flight transfers settle before the service and the
        // store they may use are reset.
        dismissAlerts();
        delete screen.data();
        settleTransfers();
        ShareMainView::resetYouTubeService();
        platform::CredentialStore::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A screen of the given type over a finished video, its YouTube form up.
    void openForm(int bytes = 200 * 1024, ShareType type = ShareType::YouTube)
    {
        // Writes a finished video of the given size. An empty path means it could not be written.
        const QString path = writeFinishedVideo(bytes);
        ASSERT_FALSE(path.isEmpty());
        record.setShareType(type);
        record.setVideoPath(path);
        record.setIsSingleSignOnActive(true);
        // Opened as a resumed single sign-on. With the record's type set to YouTube, this brings
        // up the YouTube form once viewDidLoad's posted work has run.
        screen = new ShareMainView(ShareType::SingleSignOnResume, &scene, record, recording);
        screen->show();
        screen->viewDidLoad();
        time.loop.runPosted();
        ASSERT_NE(screen->youTubeUpload(), nullptr);
        ASSERT_TRUE(screen->youTubeUpload()->isVisible());
    }
    void fill(const QString& user, const QString& password, const QString& title, const QString& description = "My words.")
    {
        YouTubeUpload* form = screen->youTubeUpload();
        form->usernameView()->setText(user);
        form->passwordView()->setText(password);
        form->titleView()->setText(title);
        form->descriptionView()->setPlainText(description);
    }
    void upload() { QTest::mouseClick(screen->youTubeUpload()->shareButton(), Qt::LeftButton); }
    // Reads false once the screen has been deleted, because screen is a QPointer.
    bool finishedShown() const { return screen && screen->uploadYouTubeFinished()->isVisible(); }

    PromoTestEnvironment env;
    FakePromoServer promo;
    FakeYouTubeServer yt;
    ManualTime time;
    FakeMailComposer::Installed mail;
    SharingSessionData record;
    AnimRecording recording;
    SceneSide scene;
    QPointer<ShareMainView> screen;
};

}

TEST_F(YouTubeFlow, AFullUploadShowsTheLinksAndRegistersTheUpload)
{
    openForm();
    EXPECT_EQ(screen->youTubeUpload()->titleView()->text(), ShareMainView::kDefaultYouTubeTitle);
    // The leading space checks that the account is used exactly as typed: the login, the saved
    // user name and the fake all keep it.
    yt.setAccount(" parrot@example.org", "secret");
    fill(" parrot@example.org", "secret", "My parrot");
    upload();
    EXPECT_FALSE(screen->youTubeUpload()->isVisible());
    EXPECT_TRUE(screen->youTubeUploadProgress()->isVisible());
    // The idle timer is off while the upload runs and back on once it ends.
    EXPECT_TRUE(screen->idleTimerDisabled());
    // spinUntil runs the event loop until the condition holds or the limit passes. ASSERT stops
    // the test if the result panel never appears.
    ASSERT_TRUE(spinUntil([&] { return finishedShown(); }, 10000));
    EXPECT_FLOAT_EQ(screen->youTubeUploadProgress()->progressView()->progress(), 1.0f);
    EXPECT_FALSE(screen->youTubeUploadProgress()->isVisible());
    EXPECT_FALSE(screen->idleTimerDisabled());

    // The links, on the screen and in the record.
    EXPECT_EQ(screen->youtubeVideoUrl(), yt.watchUrl());
    // The player link is cut from the XML text: its "&amp;" is a plain "&" in the link.
    ASSERT_TRUE(yt.playerUrl().contains('&'));
    // The screen and the record both append autoplay=1 to the player link taken from the entry.
    EXPECT_EQ(screen->youtubeVideoSwfUrl(), yt.playerUrl() + "&autoplay=1");
    EXPECT_EQ(record.youtubeVideoSwfUrl(), yt.playerUrl() + "&autoplay=1");
    EXPECT_EQ(screen->youtubeVideoThumbUrl(), yt.thumbnailUrl());
    EXPECT_EQ(record.youtubeVideoUrl(), yt.watchUrl());
    EXPECT_EQ(record.ytTitle(), "My parrot");
    // The entry holding the links is fetched again without the authorization header.
    EXPECT_FALSE(yt.entryFetchCarriedAuthorization());

    // What went up: the account as typed, the description followed by the promotion text.
    ASSERT_EQ(yt.uploads().size(), 1u);
    const QString atom = QString::fromUtf8(yt.uploads()[0].atomPart);
    EXPECT_TRUE(atom.contains("My words.Meet the pals")) << atom.toStdString();
    EXPECT_TRUE(atom.contains("Zolto,parrot"));
    EXPECT_EQ(yt.lastLogin()["Email"], " parrot@example.org");
    EXPECT_EQ(UserCredentials::load().username(), " parrot@example.org");
    // The password lives only in the credential store under kPasswordKey. The file checked next
    // must not contain it.
    EXPECT_EQ(platform::CredentialStore::shared().value(UserCredentials::kPasswordKey), QString("secret"));
    QFile remembered(UserCredentials::filePath());
    ASSERT_TRUE(remembered.open(QIODevice::ReadOnly));
    EXPECT_FALSE(remembered.readAll().contains("secret"));

    // The registration: path, query, signature and the entry as its body.
    const std::string path = "/rest/chirraPals/v1/video/register-upload/YouTube/iPhone/" + VXAppsGridItem::getAppURLScheme().toStdString() + "/";
    ASSERT_TRUE(spinUntil([&] { return promo.requestCount(path) == 1; }, 5000));
    const FakePromoServer::LoggedRequest r = promo.requests(path)[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(QString::fromStdString(r.param("videoUrl")), yt.watchUrl());
    EXPECT_FALSE(r.hasParam("addOns"));
    const QVariantMap p = VXAppsGrid::sharedAppsGrid().genericPushParameters();
    auto v = [&](const char* key) { return p.value(key).toString(); };
    // Adjacent literals join, so the hashed text is YouTube, iPhone, app name, watch link, did,
    // lc, v, model and the signature key from the settings, in that order. The result is a SHA-1
    // string, 40 characters long.
    const QString sig = VXURLUtils::sha1StringWithString(
        "YouTube" "iPhone" + v("appname") + yt.watchUrl() + v("did") + v("lc") + v("v") + v("model") + "elevenchars");
    EXPECT_EQ(QString::fromStdString(r.param("sig")), sig);
    EXPECT_EQ(QString::fromStdString(r.param("did")), v("did"));
    // The body is the entry as XML text, which either starts with the declaration or contains the
    // entry element.
    EXPECT_TRUE(QString::fromStdString(r.body).startsWith("<?xml") || QString::fromStdString(r.body).contains("<entry"));
    // Sent as the entry's text, not as JSON.
    EXPECT_EQ(r.header("Content-Type").find("json"), std::string::npos) << r.header("Content-Type");
    EXPECT_EQ(r.header("Accept").find("json"), std::string::npos) << r.header("Accept");

    // The first success asks for a rating; the result panel stays for a YouTube share.
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->tag(), ShareMainView::kTagRatePrompt);
    lastAlert()->dismissWithClickedButtonIndex(0);
    EXPECT_TRUE(finishedShown());
    // No request for the menu: a YouTube share keeps its result panel after the prompt.
    EXPECT_EQ(scene.menu, 0);
    QTest::mouseClick(screen->uploadYouTubeFinished()->buttonClose(), Qt::LeftButton);
    // The result panel's close button reports the screen closed exactly once.
    EXPECT_EQ(scene.closed, 1);
}

TEST_F(YouTubeFlow, TheRegistrationSignatureDependsOnTheDeviceKind)
{
    // The second argument picks the tablet form. The device name is part of both the path and the
    // signed text.
    const QString phone = ShareMainView::registerUploadUrl("http://v/1", false);
    const QString tablet = ShareMainView::registerUploadUrl("http://v/1", true);
    EXPECT_TRUE(phone.contains("/register-upload/YouTube/iPhone/"));
    EXPECT_TRUE(tablet.contains("/register-upload/YouTube/iPad/"));
    auto sig = [](const QString& url) { return QUrlQuery(QUrl(url)).queryItemValue("sig"); };
    EXPECT_EQ(sig(phone).size(), 40);
    // The signature changes with the device kind and with the video link.
    EXPECT_NE(sig(phone), sig(tablet));
    EXPECT_NE(sig(phone), sig(ShareMainView::registerUploadUrl("http://v/2", false)));
}

TEST_F(YouTubeFlow, EachErrorShowsItsMessageThenTheFormComesBackAndASecondTryWorks)
{
    using Raw = FakeYouTubeServer::RawAnswer;
    QTemporaryDir certificates;
    const zolto::test::TestCertificate shown = zolto::test::makeCertificate(certificates, "shown", "IP:127.0.0.1");
    const zolto::test::TestCertificate trusted = zolto::test::makeCertificate(certificates, "trusted", "IP:127.0.0.1");
    zolto::test::TlsServer tls(shown, yt.loginUrl());
    zolto::test::TrustedCertificates trustedCertificates;
    // Each case sets up one failure, then gives the alert message expected and the tag it must
    // carry. An empty message means only that the message is not empty.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        int tag;
    };
    const Case cases[] = {
        { "captcha", [&] { yt.setLoginErrorCode("CaptchaRequired"); }, ShareMainView::kCannotUploadNow, 0 },
        { "bad account", [&] { yt.setAccount("someone", "else"); }, ShareMainView::kWrongAccount, 0 },
        { "not linked", [&] { yt.setUploadErrorCode("NoLinkedYouTubeAccount", 401); }, ShareMainView::kNoLinkedAccount,
            ShareMainView::kTagYouTubeAccountNotLinked },
        { "other code", [&] { yt.setUploadErrorCode("TooLong"); }, ShareMainView::kYouTubeUploadError, 0 },
        { "server error", [&] { yt.setUploadAnswer(Raw { 500, "<html>down</html>", "text/html" }); }, {}, 0 },
        // No answer: said plainly, without the transport's words.
        { "cut", [&] { yt.setUploadStall(50 * 1024, true); }, ShareMainView::kYouTubeUnreachable, 0 },
        // A certificate the system does not trust: said so, with why.
        { "untrusted certificate",
            [&] {
                // Trusts only the second certificate, moves the login to the TLS server, and
                // resets the settings so the new login URL is read.
                trustedCertificates.trust(trusted.certPath);
                env.set("YOUTUBELOGINURL", tls.url(QStringLiteral("/login")));
                platform::Settings::resetShared();
            },
            ShareMainView::kSecureConnectionFailed.arg(ShareMainView::kYouTube, QStringLiteral("its certificate is not trusted")), 0 },
    };
    openForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case, so nothing from the last attempt carries into the next.
        ShareMainView::resetYouTubeService();
        // A valid account is set before arrange, so only the arranged failure applies. The
        // bad-account case replaces it.
        yt.setAccount("parrot@example.org", "secret");
        c.arrange();
        fill("parrot@example.org", "secret", "Typed title");
        upload();
        ASSERT_TRUE(spinUntil([&] { return lastAlert() != nullptr; }, 10000));
        platform::AlertView* alert = lastAlert();
        EXPECT_EQ(alert->title(), ShareMainView::kError);
        if (c.message.isEmpty())
            EXPECT_FALSE(alert->message().isEmpty());
        else
            EXPECT_EQ(alert->message().toStdString(), c.message.toStdString());
        EXPECT_EQ(alert->tag(), c.tag);
        EXPECT_TRUE(screen->youTubeUpload()->isVisible());
        EXPECT_EQ(screen->youTubeUpload()->titleView()->text(), "Typed title");
        EXPECT_FALSE(screen->youTubeUploadProgress()->isVisible());
        EXPECT_FALSE(screen->idleTimerDisabled());
        // Cleared first, so only a page opened by this dismissal is counted.
        env.opened.clear();
        // The last button is the one that, for the not-linked case, opens the account link page.
        alert->dismissWithClickedButtonIndex(alert->numberOfButtons() - 1);
        if (c.tag == ShareMainView::kTagYouTubeAccountNotLinked) {
            ASSERT_EQ(env.opened.size(), 1u);
            EXPECT_EQ(env.opened[0].toString(), "https://video.example/link");
        }
        // Puts every fake and the login URL back, and rereads settings, so the next case and the
        // final retry start from a working server.
        yt.setLoginErrorCode("");
        yt.setUploadErrorCode("");
        yt.setUploadAnswer(Raw { 0 });
        yt.setUploadStall(0);
        env.set("YOUTUBELOGINURL", yt.loginUrl());
        platform::Settings::resetShared();
    }
    // Marks the rating question as asked, so the successful retry shows the result panel with no
    // alert over it.
    ShareMainView::userWasAskedToRateApplication(true);
    upload();
    ASSERT_TRUE(spinUntil([&] { return finishedShown(); }, 10000));
    EXPECT_EQ(lastAlert(), nullptr);
}

TEST_F(YouTubeFlow, StoppingMidUploadReturnsToTheFormAndNothingFollows)
{
    // A 4 MiB video with the server stalling at 512 KiB, so stop is pressed while bytes are still
    // going out.
    openForm(4 * 1024 * 1024);
    fill("parrot@example.org", "secret", "Kept title");
    yt.setUploadStall(512 * 1024);
    upload();
    // Waits until the server holds the upload and the bar has moved, so the click happens
    // mid-send.
    ASSERT_TRUE(spinUntil([&] { return yt.isStalled() && screen->youTubeUploadProgress()->progressView()->progress() > 0; }, 10000));
    // The server holds the upload mid-way (the socket's buffers may already hold the rest).
    QTest::mouseClick(screen->youTubeUploadProgress()->buttonStopUploading(), Qt::LeftButton);
    EXPECT_FALSE(screen->idleTimerDisabled());
    EXPECT_FALSE(screen->isUploading());
    EXPECT_TRUE(screen->youTubeUpload()->isVisible());
    EXPECT_EQ(screen->youTubeUpload()->titleView()->text(), "Kept title");
    // Once released, the server does get the whole upload. drainPostedEvents lets any late reply
    // arrive, yet the screen must show nothing from it.
    yt.release();
    ASSERT_TRUE(spinUntil([&] { return yt.uploadCount() == 1; }, 10000));
    drainPostedEvents();
    EXPECT_FALSE(finishedShown());
    EXPECT_EQ(lastAlert(), nullptr);
    EXPECT_TRUE(record.youtubeVideoUrl().isEmpty());
}

TEST_F(YouTubeFlow, OnceTheWholeVideoIsSentItSaysItWaitsForTheAnswerAndStopSaysTheVideoWasSent)
{
    openForm(4 * 1024 * 1024);
    fill("parrot@example.org", "secret", "Kept title");
    yt.setUploadStall(512 * 1024);
    // The server takes the whole video but holds back its answer.
    yt.setHoldAnswer(true);
    upload();
    YouTubeUploadProgress* panel = screen->youTubeUploadProgress();
    ASSERT_TRUE(spinUntil([&] { return yt.isStalled(); }, 10000));
    EXPECT_EQ(panel->labelUpload()->text(), YouTubeUploadProgress::kUploadingText) << "still sending";
    yt.release();
    // With every byte sent and the answer held, the label switches to the waiting text while the
    // bar stays at 1.
    ASSERT_TRUE(spinUntil([&] { return yt.isHoldingAnswer() && panel->labelUpload()->text() == ShareMainView::kYouTubeWaitingForAnswer; }, 10000))
        << panel->labelUpload()->text().toStdString();
    EXPECT_FLOAT_EQ(panel->progressView()->progress(), 1.0f);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->buttonStopUploading()->isVisible());
    EXPECT_TRUE(screen->rect().contains(panel->labelUpload()->geometry())) << "the wider label stays inside the panel";

    // The service has the video: the stop button says so and asks; keeping on waiting changes nothing.
    for (int choice : { 0, 1 }) {
        QTest::mouseClick(panel->buttonStopUploading(), Qt::LeftButton);
        platform::AlertView* question = lastAlert();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->tag(), ShareMainView::kTagYouTubeUploadAlreadySent);
        EXPECT_EQ(question->message(), ShareMainView::kYouTubeAlreadySent);
        EXPECT_EQ(question->buttonTitles(), QStringList({ ShareMainView::kKeepWaiting, ShareMainView::kStopWaiting }));
        EXPECT_TRUE(screen->isUploading()) << "asking stops nothing";
        question->dismissWithClickedButtonIndex(choice);
        if (choice == 0) {
            EXPECT_TRUE(screen->isUploading());
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->labelUpload()->text(), ShareMainView::kYouTubeWaitingForAnswer);
        }
    }
    // Stopped: back to the form as typed.
    EXPECT_FALSE(screen->isUploading());
    EXPECT_TRUE(screen->youTubeUpload()->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(screen->youTubeUpload()->titleView()->text(), "Kept title");
    yt.release();
    ASSERT_TRUE(spinUntil([&] { return yt.uploadCount() == 1; }, 10000));
    drainPostedEvents();
    EXPECT_FALSE(finishedShown());
    EXPECT_EQ(lastAlert(), nullptr);

    // The next try says again that it is sending.
    yt.setHoldAnswer(false);
    yt.setUploadStall(0);
    ShareMainView::userWasAskedToRateApplication(true);
    upload();
    // Right after the click the label is back to the sending text, not the waiting text of the
    // previous try.
    EXPECT_EQ(screen->youTubeUploadProgress()->labelUpload()->text(), YouTubeUploadProgress::kUploadingText);
    ASSERT_TRUE(spinUntil([&] { return finishedShown(); }, 10000));
}

// The service answered and the video's entry is read again for its links: the stop button shows the
// result at once (without those links) instead of going back to the form; the late entry changes
// nothing.
TEST_F(YouTubeFlow, StopWhileTheLinksAreReadShowsTheResult)
{
    openForm();
    fill("parrot@example.org", "secret", "Kept title");
    // The fourth field holds back the answer to the entry fetch, so the screen is stuck reading
    // the links.
    yt.setEntryAnswer({ 0, {}, {}, true });
    ShareMainView::userWasAskedToRateApplication(true);
    upload();
    ASSERT_TRUE(spinUntil([&] { return yt.isHoldingAnswer() && yt.entryFetchCount() == 1; }, 10000));
    EXPECT_TRUE(screen->youTubeUploadProgress()->isVisible());
    QTest::mouseClick(screen->youTubeUploadProgress()->buttonStopUploading(), Qt::LeftButton);
    // Stopping here shows the result at once. The watch link is already in the record; the player
    // link from the entry is not.
    EXPECT_TRUE(finishedShown());
    EXPECT_FALSE(screen->youTubeUpload()->isVisible());
    EXPECT_EQ(lastAlert(), nullptr);
    EXPECT_EQ(record.youtubeVideoUrl(), yt.watchUrl());
    EXPECT_TRUE(record.youtubeVideoSwfUrl().isEmpty());
    yt.release();
    // Releases the held entry and waits until it is answered.
    ASSERT_TRUE(spinUntil([&] { return !yt.isHoldingAnswer(); }, 10000));
    drainPostedEvents();
    EXPECT_TRUE(finishedShown());
    EXPECT_TRUE(record.youtubeVideoSwfUrl().isEmpty()) << "the late entry was taken after all";
}

TEST_F(YouTubeFlow, TheMailMessageTakesTheResultPanelsPlaceWhichComesBackAfterIt)
{
    struct Case {
        platform::MailComposer::Result result;
        QString told;
    };
    const Case cases[] = {
        { platform::MailComposer::Result::Saved, ShareMainView::kMailSaved },
        { platform::MailComposer::Result::Sent, ShareMainView::kMailSent },
    };
    openForm();
    ShareMainView::userWasAskedToRateApplication(true);
    fill("parrot@example.org", "secret", "My parrot");
    upload();
    ASSERT_TRUE(spinUntil([&] { return finishedShown(); }, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.result));
        QTest::mouseClick(screen->uploadYouTubeFinished()->buttonSendViaEmail(), Qt::LeftButton);
        // The fake composer reports the given result back to the screen.
        mail->answer(c.result);
        ShareMessage* message = screen->shareMessage();
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(message->label()->text().startsWith(c.told)) << message->label()->text().toStdString();
        EXPECT_FALSE(finishedShown()) << "the result panel under the message";
        // While the message is up, every SharePanel child of the screen must be hidden.
        for (QObject* child : screen->children()) {
            if (auto* panel = dynamic_cast<SharePanel*>(child)) {
                EXPECT_TRUE(panel->isHidden()) << panel->metaObject()->className();
            }
        }
        // Advances the manual loop by 0.5 before the close button is clicked.
        time.loop.advance(0.5);
        QTest::mouseClick(message->closeButton(), Qt::LeftButton);
        EXPECT_TRUE(finishedShown()) << "the result panel comes back";
        // Neither the menu nor the close callback runs: the screen stays on its result panel.
        EXPECT_EQ(scene.menu + scene.closed, 0);
        // Deletes the closed message before the next case opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(YouTubeFlow, TheFormRefusesMissingInputWithItsWarning)
{
    struct Case {
        QString user, password, title;
        QString warning;
    };
    // A user name or title of only spaces and tabs counts as missing. Only an empty password does.
    const Case cases[] = {
        { "", "secret", "t", YouTubeUpload::kEnterUsername },
        { " \t", "secret", "t", YouTubeUpload::kEnterUsername },
        { "parrot", "", "t", YouTubeUpload::kEnterPassword },
        { "parrot", "secret", "  \t ", YouTubeUpload::kEnterTitle },
    };
    openForm();
    for (const Case& c : cases) {
        fill(c.user, c.password, c.title);
        upload();
        ASSERT_NE(lastAlert(), nullptr);
        EXPECT_EQ(lastAlert()->title(), YouTubeUpload::kWarning);
        EXPECT_EQ(lastAlert()->message(), c.warning);
        dismissAlerts();
        EXPECT_TRUE(screen->youTubeUpload()->isVisible());
        EXPECT_FALSE(screen->youTubeUploadProgress()->isVisible());
    }
    drainPostedEvents();
    // No login, no upload and no credential file: the form stops before any network call or save.
    EXPECT_EQ(yt.loginCount(), 0);
    EXPECT_EQ(yt.uploadCount(), 0);
    EXPECT_FALSE(QFile::exists(UserCredentials::filePath()));
}

TEST_F(YouTubeFlow, GetSubstringTakesTheQuotedValue)
{
    struct Case {
        QString start, end, content;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "url=", " ", "<t url='http://a/b.jpg' h='1'/>", QString("http://a/b.jpg") },
        { "url=", " ", "<t url=\"x\" H", QString("x") },
        { "url=", " H", "<t url='x' h", QString("x") }, // the end text ignores case
        { "url=", " ", "<t url='' h", std::nullopt },
        { "url=", " ", "<t url= h", std::nullopt },
        { "url=", " ", "<t src='x' h", std::nullopt },
        { "url=", " ", "<t url='x'/>", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareMainView::getSubstring(c.start, c.end, c.content), c.expected) << c.content.toStdString();
}

TEST_F(YouTubeFlow, TheLinkMailCarriesTheEscapedLinkAndACancelKeepsTheResultPanel)
{
    openForm();
    ShareMainView::userWasAskedToRateApplication(true);
    fill("parrot@example.org", "secret", "My parrot");
    upload();
    ASSERT_TRUE(spinUntil([&] { return finishedShown(); }, 10000));
    QTest::mouseClick(screen->uploadYouTubeFinished()->buttonSendViaEmail(), Qt::LeftButton);
    ASSERT_EQ(mail->messages.size(), 1);
    const platform::MailMessage& m = mail->messages[0];
    EXPECT_EQ(m.subject, "My parrot");
    EXPECT_TRUE(m.bodyIsHtml);
    EXPECT_TRUE(m.attachments.isEmpty());
    const QString link = yt.watchUrl().toHtmlEscaped();
    // The mail body is a paragraph with the escaped link as both target and text, followed by the
    // promotion HTML, or nothing when there is none.
    EXPECT_EQ(m.body.toStdString(), ("<p><a href=\"" + link + "\">" + link + "</a></p>" + VXAppsGrid::sharedAppsGrid().promoHTML().value_or(QString())).toStdString());
    mail->answer(platform::MailComposer::Result::Cancelled);
    time.loop.advance(0.5);
    EXPECT_EQ(scene.menu, 0);
    EXPECT_TRUE(finishedShown());

    // Quotes and angle brackets are escaped in both the link target and its text.
    EXPECT_EQ(ShareMainView::linkMailBody("http://a/?x=\"><b>", std::nullopt).toStdString(),
        "<p><a href=\"http://a/?x=&quot;&gt;&lt;b&gt;\">http://a/?x=&quot;&gt;&lt;b&gt;</a></p>");
    // A javascript: link gives an empty anchor.
    EXPECT_EQ(ShareMainView::linkMailBody("javascript:alert(1)", std::nullopt).toStdString(), "<p><a href=\"\"></a></p>");

    // When the composer cannot send, the screen shows an untagged alert and the result panel
    // stays.
    mail->canSend = false;
    QTest::mouseClick(screen->uploadYouTubeFinished()->buttonSendViaEmail(), Qt::LeftButton);
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->message(), ShareMainView::kCannotSendMail);
    EXPECT_EQ(lastAlert()->tag(), 0);
    dismissAlerts();
    EXPECT_TRUE(finishedShown());
}

TEST_F(YouTubeFlow, TheRatePromptRule)
{
    // Each step: advance the clock, then answer the prompt (0 no, 1 yes) or just ask whether it is due.
    struct Step {
        double advance;
        int answer; // -1: no answer
        bool rated; // hasUserRatedApplication() afterwards
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // After a "no", the prompt is not due again for 57600 s (16 h): 57599 s later it is still
    // counted as asked, one more second and it is due. After three "no" answers, or one "yes", it
    // never comes back, even 1e7 s later.
    const Case cases[] = {
        { "never asked", { { 0, -1, false } } },
        { "asked once, 16 h pass", { { 0, 0, true }, { 57599, -1, true }, { 1, -1, false } } },
        { "three no thanks", { { 0, 0, true }, { 60000, 0, true }, { 60000, 0, true }, { 1e7, -1, true } } },
        { "rate it", { { 0, 1, true }, { 1e7, -1, true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the properties file starts each case as never asked.
        QFile::remove(platform::Paths::documentsPath(ShareMainView::kRatePropertiesFile));
        for (const Step& s : c.steps) {
            time.clock.advance(s.advance);
            if (s.answer >= 0)
                ShareMainView::userWasAskedToRateApplication(s.answer == 1);
            EXPECT_EQ(ShareMainView::hasUserRatedApplication(), s.rated);
        }
    }

    // Through the alert: "Rate It!" logs the answer and opens the review page of the device kind.
    QFile::remove(platform::Paths::documentsPath(ShareMainView::kRatePropertiesFile));
    openForm();
    screen->showRatePromptOrReturn();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->title(), ShareMainView::kRateTitle);
    // Button 1 is the rate choice. It fills the review pattern's %1 with the phone id 111.
    lastAlert()->dismissWithClickedButtonIndex(1);
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].toString(), "https://store.example/review/111");
    EXPECT_TRUE(ShareMainView::hasUserRatedApplication());
    bool logged = false;
    // Looks for the rate event with userWillRate set to yes among the logged analytics events.
    for (const auto& e : env.analytics->events())
        logged = logged || (e.name == ShareMainView::kRateEvent && e.parameters.value("userWillRate") == "yes");
    EXPECT_TRUE(logged);
}

TEST_F(YouTubeFlow, WithoutAReviewPageNobodyIsAskedToRate)
{
    struct Case {
        const char* name;
        const char* reviewUrl;
        const char* phoneId;
    };
    const Case cases[] = {
        { "no review page", "", "111" },
        { "a pattern but no id for this device", "https://store.example/review/%1", "" },
    };
    openForm();
    fill("parrot@example.org", "secret", "My parrot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case empties one setting the review link needs. Settings are reset so the empty
        // value is read.
        env.set("APPSTOREREVIEWURL", c.reviewUrl);
        env.set("APPSTOREIDPHONE", c.phoneId);
        platform::Settings::resetShared();
        EXPECT_TRUE(ShareMainView::reviewUrl(false).isEmpty());
        // After an upload the result panel stays, without a prompt.
        screen->closeUploadToYouTubeViews();
        EXPECT_TRUE(finishedShown());
        EXPECT_EQ(lastAlert(), nullptr);
        // After a share the menu offers again, the menu comes back at once.
        SceneSide mailScene;
        // An email share with no review page goes straight back to the menu: menu becomes 1 and no
        // alert appears.
        QPointer<ShareMainView> mailed = new ShareMainView(ShareType::Email, &mailScene, record, recording);
        mailed->showRatePromptOrReturn();
        EXPECT_EQ(lastAlert(), nullptr);
        EXPECT_EQ(mailScene.menu, 1);
        dismissAlerts();
        delete mailed.data();
        // Nobody was asked, so nothing counts as asked.
        EXPECT_FALSE(ShareMainView::hasUserRatedApplication());
        // Nothing was asked, so no rate properties file is written.
        EXPECT_FALSE(QFile::exists(platform::Paths::documentsPath(ShareMainView::kRatePropertiesFile)));
    }
}

TEST_F(YouTubeFlow, LogOutForgetsEveryStoredCredential)
{
    // Logging out with nothing stored runs without error before the real data is saved.
    ShareMainView::logoutFromAllSites(); // nothing stored
    UserCredentials account;
    account.setUsername("parrot");
    account.setPassword("secret");
    ASSERT_TRUE(account.save());
    platform::CredentialStore::shared().setValue("facebook-accessToken", "token");
    EXPECT_EQ(UserCredentials::load().password(), "secret");
    // One log-out removes the user name file, the stored password and the other site's token.
    ShareMainView::logoutFromAllSites();
    EXPECT_FALSE(QFile::exists(UserCredentials::filePath()));
    EXPECT_EQ(platform::CredentialStore::shared().value(UserCredentials::kPasswordKey), std::nullopt);
    EXPECT_EQ(platform::CredentialStore::shared().value("facebook-accessToken"), std::nullopt);
    EXPECT_TRUE(UserCredentials::load().username().isEmpty());
}
