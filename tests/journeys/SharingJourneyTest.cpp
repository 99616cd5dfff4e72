// Sharing a fresh recording as a person does, through the window: Photos saves it and says in which
// folder, or says where and why it cannot; a service without settings, and a Facebook log-in that is declined, abandoned and
// cancelled, or left until it times out, each say what happened and bring the share menu back with
// the recording kept, so that the same recording is shared again without a new encoding. The
// YouTube form and the Facebook comment stay in reach while typing; a failed or unreachable upload
// says so in words and Cancel keeps the recording; an upload sent whole says it waits for the
// service's answer, and its X then says that the service already has the video (where it may appear,
// where to remove it) and lets the person keep waiting or stop; an answer meanwhile ends the
// question. On a result screen the mail's message takes the result's place, which comes back when
// the message is closed.
#include "journeys/AppJourney.h"
#include "platform/core/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/MailComposer.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/TlsTestServer.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/ReachabilityObserver.h"
#include "scene/ShareMenuHost.h"
#include "scene/SceneFacebookSession.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareTextField.h"
#include "sharing/ShareTextView.h"
#include "sharing/YouTubeUpload.h"
#include "sharing/VXProgressBar.h"
#include "sharing/FacebookUpload.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/YouTubeUploadProgress.h"
#include "support/TempHome.h"
#include "support/FakeFacebookServer.h"
#include "support/FakeYouTubeServer.h"
#include "support/UnwritableFolder.h"
#include "timeline/AnimRecording.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstdio>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// The files of the encoded recording: name -> size and modification time.
using Files = std::map<QString, std::pair<qint64, QDateTime>>;

Files encodingFiles()
{
    Files files;
    const QDir folder(AnimRecording::documentsPathAR());
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::System))
        files[info.fileName()] = { info.size(), info.lastModified() };
    return files;
}

std::string describe(const Files& files)
{
    std::string text;
    for (const auto& [name, info] : files)
        text += name.toStdString() + " ";
    return text.empty() ? "(none)" : text;
}

class SharingJourney : public ::testing::TestWithParam<JourneyScreen> {
protected:
    void SetUp() override
    {
        // Accounts and tokens stay in this test.
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        // The photo album of this test's home.
        m_videos = app.env.home.filePath("Videos");
        qputenv("XDG_VIDEOS_DIR", m_videos.toUtf8());
        // The browser: remembers what the app opens and, when told to, loads it and follows its
        // redirects (back to the app's loopback port).
        platform::UrlOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            if (browserReturns && url.path() == FakeFacebookServer::kAuthorizePath) {
                QNetworkRequest request(url);
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
                QNetworkReply* reply = browser.get(request);
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            }
            return true;
        });
    }
    void TearDown() override
    {
        zolto::test::resetUserFolders();
        platform::CredentialStore::setShared(nullptr);
        FakeFacebookServer::removeSettings();
        platform::Settings::resetShared();
    }

    // Launched, online, with a fresh recording and its share menu on screen.
    ::testing::AssertionResult launchAndRecord()
    {
        if (auto launched = app.launch(); !launched)
            return launched;
        // Whatever this machine's network, the app believes it is online (the servers are local).
        app.delegate().reachObserver()->internetReach()->setStatusOverride(platform::Reachability::NetworkStatus::ReachableViaWiFi);
        return app.recordAndOpenShareMenu(800);
    }

    ShareMainView* sharingScreen() const { return app.scene()->shareMenuHost().shareMainView(); }

    ::testing::AssertionResult tapMenu(Preshare::PreshareButtonTag tag)
    {
        Preshare* menu = app.shareMenu();
        if (!menu)
            return ::testing::AssertionFailure() << "no share menu on screen; shown: " << shown();
        return app.user().tap(menu->button(tag));
    }

    // The one alert on screen, once it is there.
    platform::AlertView* waitForAlert(int timeoutMs = 10000)
    {
        platform::AlertView* alert = nullptr;
        app.user().waitUntil(
            [&] {
                const auto alerts = platform::AlertView::visibleAlerts();
                alert = alerts.size() == 1 ? alerts[0] : nullptr;
                return alert && app.user().canSee(alert->buttonAt(0));
            },
            timeoutMs);
        return alert;
    }

    ::testing::AssertionResult menuComesBack()
    {
        if (!app.user().waitUntil([&] { return app.shareMenu() != nullptr; }, 5000))
            return ::testing::AssertionFailure() << "the share menu did not come back; shown: " << shown();
        if (!platform::AlertView::visibleAlerts().isEmpty())
            return ::testing::AssertionFailure() << "an alert is left over the menu";
        return ::testing::AssertionSuccess();
    }

    // Photos from the menu: the video lands in the album and the message says so; closing it
    // brings the menu back (no rating is asked for without a review page).
    ::testing::AssertionResult shareToPhotos(const char* screenshot = nullptr)
    {
        const int before = int(QDir(m_videos).entryList({ "*.mp4" }).size());
        if (auto tapped = tapMenu(Preshare::PreshareButtonTag::SharePhotos); !tapped)
            return tapped << " (Photos)";
        ShareMessage* message = nullptr;
        if (!app.user().waitUntil([&] { return (message = sharingScreen() ? sharingScreen()->shareMessage() : nullptr) && app.user().canSee(message); }, 60000))
            return ::testing::AssertionFailure() << "no message after Photos; shown: " << shown();
        if (!app.user().seesText(ShareMainView::kVideoSaved))
            return ::testing::AssertionFailure() << "the message does not say the video was saved; shown: " << shown();
        if (!app.user().seesText(videosFolderShown()))
            return ::testing::AssertionFailure() << "the message does not name the folder; shown: " << shown();
        if (app.user().seesText(ShareMainView::kConvertingVideo))
            return ::testing::AssertionFailure() << "\"Converting video...\" still shows under the message";
        if (int(QDir(m_videos).entryList({ "*.mp4" }).size()) != before + 1)
            return ::testing::AssertionFailure() << "no new video in the album";
        if (screenshot)
            app.saveScreenshot(screenshot);
        if (auto closed = app.user().tap(message->closeButton()); !closed)
            return closed << " (the message's close button)";
        return menuComesBack();
    }

    // A tap that gives up the share: the menu comes back with the encoded recording as it was,
    // which then goes to Photos without a new encoding.
    ::testing::AssertionResult tapBackToMenuKeepingTheRecording(const QWidget* button, const Files& files)
    {
        if (auto tapped = app.user().tap(button); !tapped)
            return tapped;
        if (auto back = menuComesBack(); !back)
            return back;
        if (encodingFiles() != files)
            return ::testing::AssertionFailure() << "the encoded recording changed: " << describe(encodingFiles());
        if (auto shared = shareToPhotos(); !shared)
            return shared;
        if (encodingFiles() != files)
            return ::testing::AssertionFailure() << "encoded again";
        return ::testing::AssertionSuccess();
    }

    std::string shown() const { return app.user().visibleTexts().join(" | ").toStdString(); }
    // The album's folder as the message names it.
    QString videosFolderShown() const { return platform::MailComposer::folderForDisplay(m_videos); }

    AppJourney app { GetParam() };
    FakeFacebookServer facebook;
    QNetworkAccessManager browser;
    std::vector<QUrl> opened;
    bool browserReturns = true;
    QString m_videos;
};

}

TEST_P(SharingJourney, PhotosSavesTheVideoSaysSoAndTheMenuComesBack)
{
    ASSERT_TRUE(launchAndRecord());
    // The first frame after the press: the conversion panel, nothing of the menu.
    ASSERT_TRUE(tapMenu(Preshare::PreshareButtonTag::SharePhotos));
    ShareMainView* screen = sharingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(app.shareMenu(), nullptr) << "the menu is gone at once";
    if (screen->convertingViewShown()) {
        EXPECT_TRUE(app.user().canSee(screen->convertingVideoView()->progressViewConvert()));
        app.saveScreenshot("share-photos-converting");
    }
    ASSERT_TRUE(app.user().waitUntil([&] { return sharingScreen() && sharingScreen()->shareMessage(); }, 60000)) << shown();
    ShareMessage* message = sharingScreen()->shareMessage();
    EXPECT_TRUE(app.user().canSee(message));
    EXPECT_TRUE(app.user().seesText(ShareMainView::kVideoSaved)) << shown();
    // A desktop has no Photos: the message says which folder the video went to.
    EXPECT_TRUE(app.user().seesText(videosFolderShown())) << shown();
    EXPECT_FALSE(app.user().seesText("Photos")) << shown();
    EXPECT_FALSE(app.user().seesText(ShareMainView::kConvertingVideo)) << "the conversion's label under the message";
    EXPECT_FALSE(app.user().canSee(sharingScreen()->convertingVideoView()->progressViewConvert())) << "the conversion's bar under the message";
    app.saveScreenshot("share-photos-saved");
    EXPECT_EQ(QDir(m_videos).entryList({ "*.mp4" }).size(), 1);
    ASSERT_TRUE(app.user().tap(message->closeButton()));
    ASSERT_TRUE(menuComesBack());
    const Files files = encodingFiles();
    EXPECT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);

    // The same recording again: no new encoding, a second copy in the album.
    ASSERT_TRUE(shareToPhotos());
    EXPECT_EQ(encodingFiles(), files) << "encoded again";
    EXPECT_EQ(QDir(m_videos).entryList({ "*.mp4" }).size(), 2);
}

// Photos that cannot be saved say where and why in words, as the mail's failures do, for each cause
// this machine can really produce: a file in the folder's place, a full disk (every byte written
// goes to /dev/full, the kernel's own answer), a folder no new file can be made in (immutable for
// root). A read-only disk cannot be made here (no mount). The folder's path, when it wraps, breaks
// after a "/". OK brings the menu back with the recording, which goes to Photos once the cause is
// gone.
TEST_P(SharingJourney, PhotosThatCannotBeSavedSayWhereAndWhy)
{
    // A folder deep enough to wrap on a phone's alert.
    m_videos = app.env.home.filePath("Videos/Zolto/recordings-of-the-parrot-in-its-kitchen");
    qputenv("XDG_VIDEOS_DIR", m_videos.toUtf8());
    ASSERT_TRUE(launchAndRecord());
    struct stat device;
    const bool fullDevice = ::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode);
    std::unique_ptr<UnwritableFolder> locked;
    struct Cause {
        const char* name;
        std::function<bool()> arrange; // false: this machine cannot produce it
        QString why;
    };
    const Cause causes[] = {
        { "a file in the folder's place",
            [&] {
                QDir().mkpath(QFileInfo(m_videos).path());
                QFile blocker(m_videos);
                return blocker.open(QIODevice::WriteOnly);
            },
            "%1 is a file, not a folder" },
        { "a full disk",
            [&] {
                platform::MailComposer::setFaultDevice("/dev/full");
                return fullDevice;
            },
            "the disk that holds %1 is full" },
        { "no permission",
            [&] {
                locked = std::make_unique<UnwritableFolder>(m_videos);
                return locked->available();
            },
            "you have no permission to write in the folder %1" },
    };
    Files files;
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        if (!cause.arrange()) {
            std::printf("note: this machine cannot produce %s\n", cause.name);
            continue;
        }
        ASSERT_TRUE(tapMenu(Preshare::PreshareButtonTag::SharePhotos));
        platform::AlertView* alert = waitForAlert(60000);
        ASSERT_NE(alert, nullptr) << shown();
        EXPECT_EQ(alert->title(), ShareMainView::kCannotSaveToPhotos);
        const QString message = QStringLiteral("The video cannot be saved: %1.").arg(QString(cause.why).arg(videosFolderShown()));
        EXPECT_EQ(alert->message(), message);
        EXPECT_TRUE(app.user().seesText(message)) << shown();
        QRectF taken;
        const QStringList lines = platform::AlertView::shownLines(alert->messageLabel(), &taken);
        EXPECT_TRUE(QRectF(alert->messageLabel()->rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(taken)) << lines.join(" / ").toStdString();
        EXPECT_TRUE(alert->panel()->rect().contains(alert->messageLabel()->geometry()));
        for (int i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_FALSE(lines[i].endsWith(" /")) << "a lone \"/\": " << lines.join(" | ").toStdString();
            EXPECT_FALSE(lines[i + 1].startsWith('/') && !lines[i].endsWith(' ')) << "a break before a \"/\": " << lines.join(" | ").toStdString();
        }
        EXPECT_TRUE(app.waitForTransitions());
        app.saveScreenshot(QStringLiteral("share-photos-cannot-save-%1").arg(QString(cause.name).replace(' ', '-').remove('\'')));
        ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
        ASSERT_TRUE(menuComesBack());
        if (files.empty())
            files = encodingFiles();
        EXPECT_EQ(files.count("AR_Video.mp4"), 1u) << "the recording is kept: " << describe(files);
        EXPECT_EQ(encodingFiles(), files) << "encoded again";
        platform::MailComposer::setFaultDevice({});
        locked.reset();
        QFile::remove(m_videos);
        if (QFileInfo(m_videos).isDir()) {
            EXPECT_EQ(QDir(m_videos).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << "nothing half-copied";
        }
    }
    // The cause gone, the same recording goes to Photos.
    ASSERT_TRUE(shareToPhotos());
    EXPECT_EQ(encodingFiles(), files) << "encoded again";
}

TEST_P(SharingJourney, FacebookWithoutSettingsSaysSoAndKeepsTheRecording)
{
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(shareToPhotos());
    const Files files = encodingFiles();
    ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);

    ASSERT_TRUE(tapMenu(Preshare::PreshareButtonTag::ShareFacebook));
    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    EXPECT_EQ(alert->message(), ShareMainView::kFacebookNotSetUp);
    EXPECT_TRUE(app.user().seesText(ShareMainView::kFacebookNotSetUp));
    app.saveScreenshot("share-facebook-not-set-up");
    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
    ASSERT_TRUE(menuComesBack());
    EXPECT_TRUE(opened.empty()) << "no browser";
    EXPECT_EQ(encodingFiles(), files) << "the encoded recording is kept as it was";

    ASSERT_TRUE(shareToPhotos());
    EXPECT_EQ(encodingFiles(), files) << "encoded again";
}

TEST_P(SharingJourney, YouTubeWithoutSettingsSaysSoBeforeAskingForAnAccount)
{
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(tapMenu(Preshare::PreshareButtonTag::ShareYoutube));
    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    EXPECT_EQ(alert->message(), ShareMainView::kYouTubeNotSetUp);
    EXPECT_FALSE(app.user().seesText("Username:")) << "no account asked for";
    app.saveScreenshot("share-youtube-not-set-up");
    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
    ASSERT_TRUE(menuComesBack());

    // The recording is still there to share.
    ASSERT_TRUE(shareToPhotos());
    EXPECT_EQ(encodingFiles().count("AR_Video.mp4"), 1u);
}

// How a Facebook log-in in the browser ends without a session.
enum class LoginEnd { Declined, Cancelled, TimedOut };

struct LoginCase {
    LoginEnd end;
    const char* name;
    QString message; // empty: none (the person cancelled)
};

class FacebookLoginJourney : public SharingJourney {
protected:
    static const LoginCase& loginCase(LoginEnd end)
    {
        static const LoginCase cases[] = {
            { LoginEnd::Declined, "declined", ShareMainView::kFacebookLoginDeclined },
            { LoginEnd::Cancelled, "cancelled", {} },
            { LoginEnd::TimedOut, "timed-out", ShareMainView::kFacebookLoginTimedOut },
        };
        for (const LoginCase& c : cases)
            if (c.end == end)
                return c;
        return cases[0];
    }

    void run(LoginEnd end)
    {
        const LoginCase& c = loginCase(end);
        facebook.installSettings();
        facebook.setDenyLogin(end == LoginEnd::Declined);
        browserReturns = end == LoginEnd::Declined;
        if (end == LoginEnd::TimedOut)
            app.setSetting("FACEBOOKLOGINTIMEOUTSECONDS", "1");
        ASSERT_TRUE(launchAndRecord());

        ASSERT_TRUE(tapMenu(Preshare::PreshareButtonTag::ShareFacebook));
        ASSERT_TRUE(app.user().waitUntil([&] { return !opened.empty(); }, 60000)) << "no log-in in the browser; shown: " << shown();
        const Files files = encodingFiles();
        ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);
        if (end != LoginEnd::Declined) {
            // Waiting for the browser: the screen says so and offers a way out.
            ShareMainView* screen = sharingScreen();
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(app.user().waitUntil([&] { return app.user().seesText(ShareMainView::kFacebookLoginWaiting); }, 2000)) << shown();
            EXPECT_TRUE(app.user().canSee(screen->facebookBackground()->facebookCancelUploadButton()));
            app.saveScreenshot("share-facebook-login-waiting");
            if (end == LoginEnd::Cancelled) {
                ASSERT_TRUE(app.user().tap(screen->facebookBackground()->facebookCancelUploadButton()));
            }
        }
        if (!c.message.isEmpty()) {
            platform::AlertView* alert = waitForAlert(5000);
            ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
            EXPECT_EQ(alert->message(), c.message);
            EXPECT_FALSE(app.user().seesText(ShareMainView::kFacebookLoginWaiting)) << "the wait is over";
            app.saveScreenshot(QStringLiteral("share-facebook-login-%1").arg(c.name));
            ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
        }
        ASSERT_TRUE(menuComesBack());
        EXPECT_EQ(encodingFiles(), files) << "the encoded recording is kept as it was";
        platform::FacebookClient& client = app.scene()->shareMenuHost().facebookSession().facebook();
        EXPECT_FALSE(client.isLoginPending());
        EXPECT_TRUE(client.redirectUrl().isEmpty()) << "the loopback receiver is closed";

        // The same recording, shared again without a new encoding.
        ASSERT_TRUE(shareToPhotos());
        EXPECT_EQ(encodingFiles(), files) << "encoded again";
    }
};

TEST_P(FacebookLoginJourney, DeclinedInTheBrowserSaysSo)
{
    run(LoginEnd::Declined);
}

TEST_P(FacebookLoginJourney, AbandonedThenCancelledGoesBackToTheMenu)
{
    run(LoginEnd::Cancelled);
}

TEST_P(FacebookLoginJourney, AbandonedUntilTheTimeOutSaysSo)
{
    run(LoginEnd::TimedOut);
}

// What a person meets in the YouTube form and the Facebook comment, and when an upload fails.
class SharingFaultsJourney : public SharingJourney {
protected:
    // The video service's settings pointed at the fake.
    void useYouTube(const FakeYouTubeServer& youtube)
    {
        app.setSetting("YOUTUBELOGINURL", youtube.loginUrl());
        app.setSetting("YOUTUBEUPLOADFEEDURL", youtube.uploadFeedPattern());
    }

    // A row of the menu, up to the screen where the person types (a widget of it in sight).
    ::testing::AssertionResult openFromMenu(Preshare::PreshareButtonTag row, const std::function<const QWidget*()>& typedInto)
    {
        if (auto tapped = tapMenu(row); !tapped)
            return tapped << " (row " << int(row) << ")";
        if (!app.user().waitUntil([&] { return typedInto() && app.user().canSee(typedInto()); }, 60000))
            return ::testing::AssertionFailure() << "nothing to type into after row " << int(row) << "; shown: " << shown();
        return ::testing::AssertionSuccess();
    }

    // YouTube from the menu, up to its form.
    ::testing::AssertionResult openYouTubeForm()
    {
        return openFromMenu(Preshare::PreshareButtonTag::ShareYoutube, [&]() -> const QWidget* { return form() ? form()->usernameView() : nullptr; });
    }
    YouTubeUpload* form() const { return sharingScreen() ? sharingScreen()->youTubeUpload() : nullptr; }

    // Types an account into the open form and taps its upload button.
    ::testing::AssertionResult submitYouTubeForm()
    {
        if (!app.user().tap(form()->usernameView()))
            return ::testing::AssertionFailure() << "the user name field cannot be tapped";
        app.user().typeText("parrot@example.org");
        if (!app.user().tap(form()->passwordView()))
            return ::testing::AssertionFailure() << "the password field cannot be tapped";
        app.user().typeText("secret");
        return app.user().tap(form()->shareButton());
    }

    // After a failure's message: the form comes back as it was typed, and its close button leads
    // to the menu with the recording kept.
    void expectTheTypedFormBackThenTheMenu()
    {
        ASSERT_TRUE(app.user().waitUntil([&] { return app.user().canSee(form()->closeButton()); }, 5000)) << shown();
        EXPECT_EQ(form()->usernameView()->text(), "parrot@example.org");
        EXPECT_TRUE(tapBackToMenuKeepingTheRecording(form()->closeButton(), encodingFiles()));
    }

    // Everything of the form the person may need next: each field and both buttons.
    ::testing::AssertionResult seesTheWholeForm()
    {
        YouTubeUpload* f = form();
        const struct {
            const QWidget* widget;
            const char* name;
        } parts[] = { { f->usernameView(), "user name" }, { f->passwordView(), "password" }, { f->titleView(), "title" },
            { f->descriptionView(), "description" }, { f->shareButton(), "upload button" }, { f->closeButton(), "close button" } };
        for (const auto& part : parts)
            if (auto seen = app.user().canSee(part.widget); !seen)
                return seen << " (the " << part.name << ")";
        return ::testing::AssertionSuccess();
    }

    // Facebook from the menu, through the log-in in the browser, up to the comment panel.
    ::testing::AssertionResult openFacebookComment()
    {
        return openFromMenu(
            Preshare::PreshareButtonTag::ShareFacebook, [&]() -> const QWidget* { return comment() ? comment()->descriptionView() : nullptr; });
    }
    FacebookBeforeUploadView* comment() const { return sharingScreen() ? sharingScreen()->facebookBeforeUploadView() : nullptr; }

    // Lets a move that follows the start of typing happen (it starts after 0.2 s and takes 0.4 s).
    void letTheFormSettle() { app.user().wait(900); }
};

TEST_P(SharingFaultsJourney, TheYouTubeFormStaysInReachWhileTyping)
{
    // On the phone a click in the title moved the whole form up by 190 points: the account fields
    // and the close button went above the window, and a click where the password had been landed
    // in the description. A desktop has no on-screen keyboard to make room for.
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openYouTubeForm());
    const QPoint formAt = form()->pos();

    ASSERT_TRUE(app.user().tap(form()->titleView()));
    letTheFormSettle();
    EXPECT_TRUE(form()->titleView()->hasFocus());
    EXPECT_EQ(form()->pos(), formAt) << "the form moved";
    EXPECT_TRUE(seesTheWholeForm());
    app.saveScreenshot("share-youtube-form-title");

    // A click on the password lands in the password.
    ASSERT_TRUE(app.user().tap(form()->passwordView()));
    EXPECT_TRUE(form()->passwordView()->hasFocus());
    EXPECT_FALSE(form()->descriptionView()->hasFocus());

    ASSERT_TRUE(app.user().tap(form()->descriptionView()));
    letTheFormSettle();
    EXPECT_TRUE(form()->descriptionView()->hasFocus());
    EXPECT_EQ(form()->pos(), formAt) << "the form moved";
    EXPECT_TRUE(seesTheWholeForm());
    app.saveScreenshot("share-youtube-form-description");

    // The close button, in reach all along, brings the menu back with the recording.
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(form()->closeButton(), encodingFiles()));
}

TEST_P(SharingFaultsJourney, TheFacebookCommentKeepsTheScreenInPlaceAndItsCloseButtonGoesBackToTheMenu)
{
    // On the phone a click in the comment moved the whole sharing screen up by 90 points: its
    // header and close button went above the window and the kitchen showed undimmed below it.
    facebook.installSettings();
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openFacebookComment());
    ShareMainView* screen = sharingScreen();
    const QPoint screenAt = screen->pos();

    ASSERT_TRUE(app.user().tap(comment()->descriptionView()));
    letTheFormSettle();
    EXPECT_TRUE(comment()->descriptionView()->hasFocus());
    EXPECT_EQ(screen->pos(), screenAt) << "the sharing screen moved";
    EXPECT_TRUE(app.user().canSee(comment()->closeButton()));
    EXPECT_TRUE(app.user().canSee(comment()->shareButton()));
    EXPECT_TRUE(app.user().canSee(comment()->labelDescription()));
    app.user().typeText("Look at him");
    EXPECT_EQ(comment()->descriptionView()->toPlainText(), "Look at him");
    app.saveScreenshot("share-facebook-comment-typing");

    // Closing the comment shares nothing and deletes nothing: the menu comes back with the recording.
    const Files files = encodingFiles();
    ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(comment()->closeButton(), files));
    EXPECT_EQ(facebook.requestCount(FakeFacebookServer::kVideosPath), 0);
}

TEST_P(SharingFaultsJourney, AFailedFacebookUploadRetriesWithoutALogInAndCancelKeepsTheRecording)
{
    // The upload answered 500: the app logged in again in the browser, failed the same way, offered
    // Retry (another log-in) and Cancel, which closed everything and deleted the recording.
    facebook.installSettings();
    const auto serverError = FakeFacebookServer::error(1, "An unknown error occurred", 500);
    facebook.queueAnswer(FakeFacebookServer::kVideosPath, serverError);
    facebook.queueAnswer(FakeFacebookServer::kVideosPath, serverError);
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openFacebookComment());
    ASSERT_EQ(opened.size(), 1u) << "the one log-in in the browser";
    const Files files = encodingFiles();
    ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);

    ASSERT_TRUE(app.user().tap(comment()->shareButton()));
    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    EXPECT_EQ(alert->message(), "Error 1: An unknown error occurred");
    EXPECT_EQ(opened.size(), 1u) << "logged in again for a server error";
    EXPECT_EQ(facebook.requestCount(FakeFacebookServer::kVideosPath), 1);
    app.saveScreenshot("share-facebook-upload-failed");

    // Retry sends the video again with the session the person has.
    ASSERT_TRUE(app.user().tap(alert->buttonAt(1)));
    ASSERT_TRUE(app.user().waitUntil([&] { return facebook.requestCount(FakeFacebookServer::kVideosPath) == 2; }, 20000)) << shown();
    alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message after the retry; shown: " << shown();
    EXPECT_EQ(opened.size(), 1u) << "Retry logged in again";
    EXPECT_FALSE(app.user().seesText(ShareMainView::kFacebookLoginWaiting));

    // Cancel gives up Facebook, not the recording.
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(alert->buttonAt(0), files));
}

TEST_P(SharingFaultsJourney, AnUnreachableFacebookSaysSoAndTheMenuComesBack)
{
    // With the service gone the upload opened the browser's log-in again and said "Waiting for you
    // to log in to Facebook in your browser...".
    facebook.installSettings();
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openFacebookComment());
    const Files files = encodingFiles();
    facebook.stop();

    ASSERT_TRUE(app.user().tap(comment()->shareButton()));
    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    EXPECT_EQ(alert->message(), ShareMainView::kFacebookUnreachable);
    EXPECT_TRUE(app.user().seesText(ShareMainView::kFacebookUnreachable));
    EXPECT_FALSE(app.user().seesText(ShareMainView::kFacebookLoginWaiting));
    EXPECT_EQ(opened.size(), 1u) << "a log-in in the browser for a service that cannot be reached";
    app.saveScreenshot("share-facebook-unreachable");
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(alert->buttonAt(0), files));
}

TEST_P(SharingFaultsJourney, AnUnreachableYouTubeSaysSoInWords)
{
    // With the service gone the alert said "Error / Connection refused".
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    youtube.stop();
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openYouTubeForm());
    ASSERT_TRUE(submitYouTubeForm());

    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    EXPECT_EQ(alert->message(), ShareMainView::kYouTubeUnreachable);
    EXPECT_FALSE(app.user().seesText("refused")) << shown();
    app.saveScreenshot("share-youtube-unreachable");
    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));

    expectTheTypedFormBackThenTheMenu();
}

TEST_P(SharingFaultsJourney, AYouTubeWhoseCertificateIsRefusedSaysWhyNotThatTheNetworkIsDown)
{
    // A certificate the system does not trust was told as "cannot be reached right now. Check your
    // internet connection", which sends the person to a network that works.
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    zolto::test::UntrustedTlsServer tls(youtube.loginUrl());
    app.setSetting("YOUTUBELOGINURL", tls.url(QStringLiteral("/login")));
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(openYouTubeForm());
    ASSERT_TRUE(submitYouTubeForm());

    platform::AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "no message; shown: " << shown();
    const QString expected = ShareMainView::kSecureConnectionFailed.arg(ShareMainView::kYouTube, QStringLiteral("its certificate is not trusted"));
    EXPECT_EQ(alert->message(), expected);
    EXPECT_TRUE(app.user().seesText(expected)) << shown();
    EXPECT_FALSE(app.user().seesText(ShareMainView::kYouTubeUnreachable));
    app.saveScreenshot("share-youtube-certificate-refused");
    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));

    expectTheTypedFormBackThenTheMenu();
}

// The result screens and the slow answer of a service, with no mail client on the machine.
class SharingResultJourney : public SharingFaultsJourney {
protected:
    void SetUp() override
    {
        SharingFaultsJourney::SetUp();
        // Without a mail client a mail is saved into the drafts folder.
        app.setSetting("MAILLAUNCHER", app.env.home.filePath("no-mail-client"));
    }

    // The YouTube form filled in with the fake's account, and its upload button.
    ::testing::AssertionResult uploadToYouTube()
    {
        if (auto opened = openYouTubeForm(); !opened)
            return opened;
        for (auto [field, text] : { std::pair<const QWidget*, QString> { form()->usernameView(), "parrot@example.org" },
                 std::pair<const QWidget*, QString> { form()->passwordView(), "secret" } }) {
            if (auto tapped = app.user().tap(field); !tapped)
                return tapped;
            app.user().typeText(text);
        }
        return app.user().tap(form()->shareButton());
    }

    // The Facebook comment, and its upload button.
    ::testing::AssertionResult uploadToFacebook()
    {
        if (auto opened = openFacebookComment(); !opened)
            return opened;
        return app.user().tap(comment()->shareButton());
    }

    // The stop button pressed once the whole upload was sent: the person is told in the window that
    // the service has the video, where it may appear and where to remove it, and chooses between
    // waiting for the answer and stopping.
    ::testing::AssertionResult askedAboutTheSentUpload(const QWidget* stopButton, const QString& message, platform::AlertView** question)
    {
        if (auto tapped = app.user().tap(stopButton); !tapped)
            return tapped << " (the stop button)";
        platform::AlertView* alert = waitForAlert();
        if (!alert)
            return ::testing::AssertionFailure() << "no question after the stop button; shown: " << shown();
        if (!app.user().seesText(message))
            return ::testing::AssertionFailure() << "the question does not say the video was sent; shown: " << shown();
        if (alert->buttonTitles() != QStringList { ShareMainView::kKeepWaiting, ShareMainView::kStopWaiting })
            return ::testing::AssertionFailure() << "the choices are " << alert->buttonTitles().join(", ").toStdString();
        for (int i = 0; i < 2; ++i)
            if (auto seen = app.user().canSee(alert->buttonAt(i)); !seen)
                return seen << " (" << alert->buttonTitles().at(i).toStdString() << ")";
        if (auto inside = textInside(alert); !inside)
            return inside;
        *question = alert;
        return ::testing::AssertionSuccess();
    }

    // The question's text lies whole inside its panel.
    ::testing::AssertionResult textInside(platform::AlertView* alert) const
    {
        QRectF shown;
        const QStringList lines = platform::AlertView::shownLines(alert->messageLabel(), &shown);
        if (!QRectF(alert->messageLabel()->rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(shown)
            || !alert->panel()->rect().contains(alert->messageLabel()->geometry()))
            return ::testing::AssertionFailure() << "the question's text leaves its panel: " << lines.join(" / ").toStdString();
        return ::testing::AssertionSuccess();
    }

    // Kept waiting: the question is gone, the waiting panel is back in sight with its text.
    ::testing::AssertionResult stillWaiting(const QWidget* stopButton, const QString& waitingText)
    {
        if (!app.user().waitUntil([&] { return platform::AlertView::visibleAlerts().isEmpty() && app.user().canSee(stopButton); }))
            return ::testing::AssertionFailure() << "the waiting panel did not come back; shown: " << shown();
        if (!app.user().seesText(waitingText))
            return ::testing::AssertionFailure() << "the wait is no longer said; shown: " << shown();
        return ::testing::AssertionSuccess();
    }

    // A result panel's Mail button, Send on the compose screen: the message that the mail was saved
    // takes the panel's place, with nothing of the panel drawn under it. Closing the message brings
    // the panel back, and its close button ends the sharing screen.
    void mailFromTheResultAndBack(QWidget* panel, const QWidget* mailButton, const QWidget* closeButton, const QString& title,
        const QString& screenshot)
    {
        ASSERT_TRUE(app.user().tap(mailButton));
        platform::MailComposeView* compose = nullptr;
        ASSERT_TRUE(app.user().waitUntil([&] {
            compose = app.user().root()->window()->findChild<platform::MailComposeView*>();
            return compose && app.user().canSee(compose->sendButton());
        })) << "no compose screen; shown: " << shown();
        ASSERT_TRUE(app.user().tap(compose->sendButton()));
        ShareMessage* message = nullptr;
        ASSERT_TRUE(app.user().waitUntil([&] {
            message = sharingScreen() ? sharingScreen()->shareMessage() : nullptr;
            return message && app.user().canSee(message->closeButton());
        })) << "no message; shown: " << shown();
        EXPECT_TRUE(app.user().seesText(ShareMainView::kMailSaved)) << shown();
        EXPECT_TRUE(app.user().seesText(platform::MailComposer::draftsFolderForDisplay())) << shown();
        EXPECT_TRUE(panel->isHidden()) << "the result panel is drawn under the message";
        EXPECT_FALSE(app.user().seesText(title)) << shown();
        EXPECT_FALSE(app.user().seesText(YouTubeUploadFinished::kShareLink)) << shown();
        EXPECT_FALSE(mailButton->isVisible());
        EXPECT_TRUE(app.waitForTransitions());
        app.saveScreenshot(screenshot);

        ASSERT_TRUE(app.user().tap(message->closeButton()));
        ASSERT_TRUE(app.user().waitUntil([&] { return bool(app.user().canSee(closeButton)); })) << "the result did not come back; shown: " << shown();
        EXPECT_TRUE(app.user().seesText(title)) << shown();
        EXPECT_TRUE(app.user().canSee(mailButton));
        EXPECT_FALSE(app.user().seesText(ShareMainView::kMailSaved)) << shown();

        ASSERT_TRUE(app.user().tap(closeButton));
        EXPECT_TRUE(app.user().waitUntil([&] { return sharingScreen() == nullptr; })) << "the sharing screen stays; shown: " << shown();
        EXPECT_EQ(app.shareMenu(), nullptr) << "closing a result ends the share";
    }
};

TEST_P(SharingResultJourney, TheMailMessageTakesTheYouTubeResultsPlaceWhichComesBackAfterIt)
{
    // The message was drawn over the result's title and buttons, its folder running into "Facebook".
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToYouTube());
    YouTubeUploadFinished* result = sharingScreen()->uploadYouTubeFinished();
    ASSERT_TRUE(app.user().waitUntil([&] { return bool(app.user().canSee(result->buttonSendViaEmail())); }, 20000)) << shown();
    mailFromTheResultAndBack(result, result->buttonSendViaEmail(), result->buttonClose(), YouTubeUploadFinished::kTitle,
        "share-youtube-result-mail-saved");
}

TEST_P(SharingResultJourney, TheMailMessageTakesTheFacebookResultsPlaceWhichComesBackAfterIt)
{
    facebook.installSettings();
    app.setSetting("FACEBOOKVIDEOPAGEPREFIX", "https://video.example/watch?v=");
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToFacebook());
    FacebookUploadFinished* result = sharingScreen()->facebookUploadFinished();
    ASSERT_TRUE(app.user().waitUntil([&] { return result->buttonSendViaEmail() && app.user().canSee(result->buttonSendViaEmail()); }, 20000))
        << shown();
    mailFromTheResultAndBack(result, result->buttonSendViaEmail(), result->buttonClose(), FacebookUploadFinished::kTitle,
        "share-facebook-result-mail-saved");
}

TEST_P(SharingResultJourney, TheStopButtonAfterTheLastByteOfAYouTubeUploadSaysTheVideoWasSent)
{
    // The full bar sat under "Uploading video..." until the service answered; then the stop button
    // went back to the form in silence while the service kept the whole video and published it.
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    youtube.setHoldAnswer(true);
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToYouTube());
    const Files files = encodingFiles();
    ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);
    YouTubeUploadProgress* progress = sharingScreen()->youTubeUploadProgress();
    ASSERT_TRUE(app.user().waitUntil(
        [&] { return youtube.isHoldingAnswer() && app.user().seesText(ShareMainView::kYouTubeWaitingForAnswer); }, 20000))
        << shown();
    EXPECT_FALSE(app.user().seesText(YouTubeUploadProgress::kUploadingText)) << shown();
    EXPECT_FLOAT_EQ(progress->progressView()->progress(), 1.0f);
    app.saveScreenshot("share-youtube-waiting-for-answer");

    // Keep waiting: the question goes and the wait goes on.
    platform::AlertView* question = nullptr;
    ASSERT_TRUE(askedAboutTheSentUpload(progress->buttonStopUploading(), ShareMainView::kYouTubeAlreadySent, &question));
    app.saveScreenshot("share-youtube-already-sent");
    ASSERT_TRUE(app.user().tap(question->buttonAt(0)));
    ASSERT_TRUE(stillWaiting(progress->buttonStopUploading(), ShareMainView::kYouTubeWaitingForAnswer));
    EXPECT_TRUE(youtube.isHoldingAnswer());

    // Stop waiting: the form comes back as typed, and its close button leads to the menu with the
    // recording.
    ASSERT_TRUE(askedAboutTheSentUpload(progress->buttonStopUploading(), ShareMainView::kYouTubeAlreadySent, &question));
    ASSERT_TRUE(app.user().tap(question->buttonAt(1)));
    ASSERT_TRUE(app.user().waitUntil([&] { return bool(app.user().canSee(form()->closeButton())); })) << shown();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(form()->usernameView()->text(), "parrot@example.org");
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(form()->closeButton(), files));
}

TEST_P(SharingResultJourney, YouTubesAnswerWhileThePersonIsAskedShowsTheResult)
{
    FakeYouTubeServer youtube;
    useYouTube(youtube);
    youtube.setHoldAnswer(true);
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToYouTube());
    YouTubeUploadProgress* progress = sharingScreen()->youTubeUploadProgress();
    ASSERT_TRUE(app.user().waitUntil(
        [&] { return youtube.isHoldingAnswer() && app.user().seesText(ShareMainView::kYouTubeWaitingForAnswer); }, 20000))
        << shown();
    platform::AlertView* question = nullptr;
    ASSERT_TRUE(askedAboutTheSentUpload(progress->buttonStopUploading(), ShareMainView::kYouTubeAlreadySent, &question));
    youtube.release();
    YouTubeUploadFinished* result = sharingScreen()->uploadYouTubeFinished();
    ASSERT_TRUE(app.user().waitUntil([&] { return bool(app.user().canSee(result->buttonClose())); }, 20000))
        << "the result is not in sight; shown: " << shown();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty()) << "the question outlived the answer";
    EXPECT_TRUE(app.user().seesText(YouTubeUploadFinished::kTitle)) << shown();
    EXPECT_FALSE(app.user().seesText(ShareMainView::kStopWaiting)) << shown();
}

TEST_P(SharingResultJourney, TheCancelButtonAfterTheLastByteOfAFacebookUploadSaysTheVideoWasSent)
{
    facebook.installSettings();
    facebook.queueAnswer(FakeFacebookServer::kVideosPath, { 200, QByteArray("{\"id\":\"") + FakeFacebookServer::kVideoId.c_str() + "\"}", true });
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToFacebook());
    const Files files = encodingFiles();
    ASSERT_EQ(files.count("AR_Video.mp4"), 1u) << describe(files);
    FacebookUpload* progress = sharingScreen()->facebookBackground();
    ASSERT_TRUE(app.user().waitUntil(
        [&] { return facebook.heldCount() == 1 && app.user().seesText(ShareMainView::kFacebookWaitingForAnswer); }, 20000))
        << shown();
    EXPECT_FALSE(app.user().seesText("Uploading video...")) << shown();
    EXPECT_FLOAT_EQ(progress->progressViewFacebookUpload()->progress(), 1.0f);
    app.saveScreenshot("share-facebook-waiting-for-answer");

    // Keep waiting: the question goes and the wait goes on.
    platform::AlertView* question = nullptr;
    ASSERT_TRUE(askedAboutTheSentUpload(progress->facebookCancelUploadButton(), ShareMainView::kFacebookVideoAlreadySent, &question));
    app.saveScreenshot("share-facebook-already-sent");
    ASSERT_TRUE(app.user().tap(question->buttonAt(0)));
    ASSERT_TRUE(stillWaiting(progress->facebookCancelUploadButton(), ShareMainView::kFacebookWaitingForAnswer));
    EXPECT_EQ(facebook.heldCount(), 1);

    // Stop waiting: the comment comes back, and its close button leads to the menu with the
    // recording; the video was sent once.
    ASSERT_TRUE(askedAboutTheSentUpload(progress->facebookCancelUploadButton(), ShareMainView::kFacebookVideoAlreadySent, &question));
    ASSERT_TRUE(app.user().tap(question->buttonAt(1)));
    ASSERT_TRUE(app.user().waitUntil([&] { return comment() && app.user().canSee(comment()->closeButton()); })) << shown();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(app.user().seesText(ShareMainView::kFacebookWaitingForAnswer)) << shown();
    EXPECT_TRUE(tapBackToMenuKeepingTheRecording(comment()->closeButton(), files));
    facebook.release();
    EXPECT_EQ(facebook.requestCount(FakeFacebookServer::kVideosPath), 1) << "sent again";
}

TEST_P(SharingResultJourney, FacebooksAnswerWhileThePersonIsAskedShowsTheResult)
{
    facebook.installSettings();
    app.setSetting("FACEBOOKVIDEOPAGEPREFIX", "https://video.example/watch?v=");
    facebook.queueAnswer(FakeFacebookServer::kVideosPath, { 200, QByteArray("{\"id\":\"") + FakeFacebookServer::kVideoId.c_str() + "\"}", true });
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(uploadToFacebook());
    FacebookUpload* progress = sharingScreen()->facebookBackground();
    ASSERT_TRUE(app.user().waitUntil(
        [&] { return facebook.heldCount() == 1 && app.user().seesText(ShareMainView::kFacebookWaitingForAnswer); }, 20000))
        << shown();
    platform::AlertView* question = nullptr;
    ASSERT_TRUE(askedAboutTheSentUpload(progress->facebookCancelUploadButton(), ShareMainView::kFacebookVideoAlreadySent, &question));
    facebook.release();
    FacebookUploadFinished* result = sharingScreen()->facebookUploadFinished();
    ASSERT_TRUE(app.user().waitUntil([&] { return result->buttonClose() && app.user().canSee(result->buttonClose()); }, 20000))
        << "the result is not in sight; shown: " << shown();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty()) << "the question outlived the answer";
    EXPECT_TRUE(app.user().seesText(FacebookUploadFinished::kTitle)) << shown();
    EXPECT_TRUE(app.user().canSee(result->buttonSendViaEmail())) << "the video's link can be mailed";
    EXPECT_EQ(facebook.requestCount(FakeFacebookServer::kVideosPath), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, SharingJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
INSTANTIATE_TEST_SUITE_P(Screens, FacebookLoginJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
INSTANTIATE_TEST_SUITE_P(Screens, SharingFaultsJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
INSTANTIATE_TEST_SUITE_P(Screens, SharingResultJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
