// The Facebook log-in that leaves the app: a first launch starts a Facebook share, the log-in
// opens the browser and the app ends; the log-in's return starts the app again with --open-url,
// and the second launch finishes the log-in and carries the saved share on to the upload. Along
// the way no secret may reach the user defaults file, the log or the analytics.
#include "SceneFixture.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsMemorySink.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/SceneFacebookSession.h"
#include "scene/ShareMenuHost.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/FacebookSession.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareTextView.h"
#include "support/FakeFacebookServer.h"
#include "support/ManualRunLoop.h"
#include "support/SpinUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace zolto;
using zolto::test::FakeFacebookServer;

namespace {

// Standard error goes to a file while it lives, and is read back from there.
class StderrCapture {
public:
    // Flushes pending output, keeps a duplicate of the current standard error in m_saved, then
    // points descriptor 2 at the temporary file.
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // Restores standard error even when text was never called.
    ~StderrCapture() { restore(); }
    // Restores first, so all captured output is flushed into the file and later output goes back
    // to the old target. The file is then read by name through a separate QFile.
    QByteArray text()
    {
        restore();
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    void restore()
    {
        // An m_saved of -1 means standard error is already restored, so a second call does
        // nothing.
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    // Held as a member so the captured file lasts until the capture is destroyed.
    QTemporaryFile m_file;
    int m_saved = -1;
};

class FacebookResumeTest : public ::testing::Test {
protected:
    // Each test gets a real-time file audio backend, the fake server's app id and a video page
    // prefix in the settings, a memory sink, an in-memory credential store and a recording URL
    // handler. Settings is reset after the environment change so it rereads the values.
    void SetUp() override
    {
        platform::AudioBackend::configure("file:pace=realtime");
        platform::AudioSession::resetShared();
        server.installSettings("123456");
        qputenv("ZOLTO_SETTING_FACEBOOKVIDEOPAGEPREFIX", "https://video.example/watch?v=");
        platform::Settings::resetShared();
        platform::AnalyticsClient::shared().setSink(sink);
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        // Each URL the app asks to open is recorded and reported as opened. The browser step of a
        // log-in can then be seen and driven by the test.
        platform::UrlOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Clears the shared handler, store, sink, server settings and audio session set in SetUp, so
    // later tests do not inherit them.
    void TearDown() override
    {
        platform::UrlOpener::setHandler(nullptr);
        platform::CredentialStore::setShared(nullptr);
        platform::AnalyticsClient::shared().setSink(nullptr);
        FakeFacebookServer::removeSettings();
        platform::Settings::resetShared();
        platform::AudioSession::resetShared();
    }

    // Launches with no window. The options carry the URL that a relaunch is started with.
    std::unique_ptr<ChirrixAppDelegate> launch(const LaunchOptions& options = {})
    {
        auto delegate = std::make_unique<ChirrixAppDelegate>(ChirrixAppDelegate::Services::withoutData());
        delegate->didFinishLaunching(options, nullptr);
        return delegate;
    }

    // Each turn advances the manual clock by 0.05 s before checking, so timers on the test's clock
    // fire while events are spun.
    bool runUntil(const std::function<bool()>& predicate)
    {
        return zolto::test::spinEventsUntil([&] {
            t.loop.advance(0.05);
            return predicate();
        });
    }

    // The browser's side of the authorisation page: its redirect, not followed (the app is gone).
    QUrl authorisationRedirect(const QUrl& page)
    {
        // Acts as the browser. It fetches the authorisation page with redirects left unfollowed,
        // waits for the reply, then returns the redirect target that the fake server recorded.
        QNetworkAccessManager browser;
        QNetworkRequest request(page);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        EXPECT_TRUE(zolto::test::spinEventsUntil([&] { return reply->isFinished(); }));
        delete reply;
        return QUrl(QString::fromStdString(server.lastRedirect()));
    }

    zolto::test::TempHome home;
    zolto::test::ManualTime t;
    zolto::test::FixtureBundle bundle;
    FakeFacebookServer server;
    std::shared_ptr<platform::AnalyticsMemorySink> sink = std::make_shared<platform::AnalyticsMemorySink>();
    std::vector<QUrl> opened;
};

}

TEST_F(FacebookResumeTest, AShareSavedBeforeLeavingForTheLogInContinuesAfterTheRelaunch)
{
    // The log is captured unless ZOLTO_TEST_SHOW_LOG is set. With the variable set, the log check
    // at the end searches empty text.
    std::optional<StderrCapture> log;
    if (!qEnvironmentVariableIsSet("ZOLTO_TEST_SHOW_LOG"))
        log.emplace();
    const QString video = QDir(platform::Paths::caches()).filePath(SharingSessionData::kRecordingFolder + "/AR_Video.mp4");

    // The first run: a Facebook share of a finished video needs a log-in, which leaves the app.
    QUrl returnUrl;
    {
        // The first delegate lives only in this block. It is terminated and destroyed before the
        // relaunch, as when the app ends.
        auto first = launch();
        // The video of this run (a launch clears what an earlier run left).
        QDir(platform::Paths::caches()).mkpath(SharingSessionData::kRecordingFolder);
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 30000 bytes of filler; the upload check below expects exactly this size.
        file.write(QByteArray(30000, 'v'));
        file.close();
        SharingSessionData& record = *first->sharingSessionData();
        record.setShareType(ShareType::Facebook);
        record.setVideoPath(video);
        record.setIsSingleSignOnActive(true); // the video was made before: no new encoding
        // The share is resumed from the saved record. With an empty credential store, the test
        // expects this to open the log-in page.
        first->getMainViewController()->shareMenuHost().shareVideo(ShareType::SingleSignOnResume);
        const bool loggingIn = runUntil([&] { return !opened.empty(); });
        // On failure, the visible alerts and the share screen's type and log-in state are
        // reported, to show why no log-in began.
        if (!loggingIn) {
            ShareMainView* s = first->getMainViewController()->shareMenuHost().shareMainView();
            for (platform::AlertView* a : platform::AlertView::visibleAlerts())
                ADD_FAILURE() << "alert: " << a->title().toStdString() << " / " << a->message().toStdString();
            ADD_FAILURE() << "screen " << (s ? int(s->shareType()) : -1) << " facebook " << (s && s->facebook());
        }
        ASSERT_TRUE(loggingIn);
        // The saved record must keep the share type and the single sign-on flag for the relaunch
        // to use.
        EXPECT_EQ(record.shareType(), ShareType::Facebook);
        EXPECT_TRUE(record.isSingleSignOnActive());
        const QUrl redirect = authorisationRedirect(opened.back());
        // The return URL uses the app's own scheme and carries the redirect's query, including
        // code and state, as the browser would hand it back.
        returnUrl = QUrl("fb123456://authorize");
        returnUrl.setQuery(QUrlQuery(redirect));
        // Terminating saves the sharing session file, which is checked right after the block.
        first->applicationWillTerminate();
    }
    ASSERT_TRUE(QFile::exists(platform::Paths::documentsPath(SharingSessionData::kFileName)));

    // The second run, started by the log-in's return.
    sink->clear();
    opened.clear();
    auto second = launch({ returnUrl, false });
    EXPECT_TRUE(second->isSingleSignOnStart());
    // A launch that comes from the log-in's return must not send the app-launched event.
    for (const auto& e : sink->events())
        EXPECT_NE(e.name, ChirrixAppDelegate::kAppLaunchedEvent) << "a return from the log-in is no launch";
    ShareMenuHost& host = second->getMainViewController()->shareMenuHost();
    // Waits until the share screen shows its before-upload view. This means the log-in finished
    // and the saved share was picked up.
    ASSERT_TRUE(runUntil([&] {
        ShareMainView* screen = host.shareMainView();
        return screen && screen->facebookBeforeUploadView() && !screen->facebookBeforeUploadView()->isHidden();
    }));
    ShareMainView* screen = host.shareMainView();
    EXPECT_TRUE(screen->isSingleSignOn());
    EXPECT_EQ(screen->shareType(), ShareType::Facebook);
    EXPECT_EQ(screen->videoPath(), video);
    EXPECT_TRUE(opened.empty()) << "no second log-in";
    EXPECT_TRUE(host.facebookSession().facebook().isSessionValid());
    // A missing token compares as an empty string.
    EXPECT_EQ(platform::CredentialStore::shared().value(FacebookSession::kAccessTokenKey).value_or("").toStdString(), FakeFacebookServer::kToken);
    EXPECT_FALSE(second->sharingSessionData()->isSingleSignOnActive());

    // The share goes on to the upload and the result.
    screen->facebookBeforeUploadView()->descriptionView()->setPlainText("Back again");
    // The upload must reach the server exactly once, with the 30000-byte video and the typed
    // description.
    screen->facebookBeforeUploadView()->shareVideo();
    ASSERT_TRUE(runUntil([&] { return !screen->facebookUploadFinished()->isHidden(); }));
    const auto uploads = server.requests(FakeFacebookServer::kVideosPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].files.at("video.mp4"), 30000u);
    EXPECT_EQ(uploads[0].field("description"), "Back again");

    // The same return once more (a replay) is ignored.
    EXPECT_FALSE(host.facebookSession().handleOpenURL(returnUrl));
    // Defaults are flushed and the app is terminated and destroyed, so every file is complete
    // before it is searched.
    platform::UserDefaults::standard().synchronize();
    second->applicationWillTerminate();
    second.reset();

    // No secret anywhere a user or another program could read it.
    const QUrlQuery items(returnUrl);
    // The secrets are the token and the code and state taken from the return URL. Each must be
    // non-empty, so that an empty value cannot pass the searches trivially.
    const QByteArray secrets[] = { QByteArray(FakeFacebookServer::kToken.c_str()), items.queryItemValue("code").toUtf8(),
        items.queryItemValue("state").toUtf8() };
    QFile defaults(platform::UserDefaults::standard().path());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QByteArray defaultsText = defaults.readAll();
    // The defaults file must still hold the expiry key, which shows the search below runs on the
    // real defaults file.
    EXPECT_TRUE(defaultsText.contains(FacebookSession::kExpirationDateKey.toUtf8())) << "the expiry is kept there";
    QFile sharing(platform::Paths::documentsPath(SharingSessionData::kFileName));
    ASSERT_TRUE(sharing.open(QIODevice::ReadOnly));
    const QByteArray sharingText = sharing.readAll();
    QByteArray analytics;
    // Each event becomes its name followed by its parameters as JSON text, so secrets in any
    // parameter are searched.
    for (const auto& e : sink->events())
        analytics += e.name.toUtf8() + QJsonDocument(QJsonObject::fromVariantMap(e.parameters)).toJson();
    // Reading the log also restores standard error.
    const QByteArray logText = log ? log->text() : QByteArray();
    for (const QByteArray& secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(defaultsText.contains(secret)) << "user defaults";
        EXPECT_FALSE(sharingText.contains(secret)) << "sharing session";
        EXPECT_FALSE(analytics.contains(secret)) << "analytics";
        EXPECT_FALSE(logText.contains(secret)) << "log";
    }
}

TEST_F(FacebookResumeTest, AForgedReturnAtLaunchIsIgnoredAndTheStoredSessionComesBack)
{
    // A session stored by an earlier run comes back with the scene.
    platform::CredentialStore::shared().setValue(FacebookSession::kAccessTokenKey, QString::fromStdString(FakeFacebookServer::kToken));
    // A stored token, an expiry far in the future and a saved single sign-on share stand for the
    // state an earlier run left.
    platform::UserDefaults::standard().setString(FacebookSession::kExpirationDateKey, "2999-01-02 03:04:05");
    SharingSessionData pending;
    pending.setShareType(ShareType::Facebook);
    pending.setIsSingleSignOnActive(true);
    ASSERT_TRUE(pending.saveToFile(platform::Paths::documentsPath(SharingSessionData::kFileName)));

    // No log-in was started (no state kept), so the return is not taken.
    auto d = launch({ QUrl("fb123456://authorize?code=stolen&state=guess"), false });
    ShareMenuHost& host = d->getMainViewController()->shareMenuHost();
    platform::FacebookClient& facebook = host.facebookSession().facebook();
    // The expiry string saved in the defaults must come back as this UTC date and time.
    EXPECT_EQ(facebook.expirationDate(), QDateTime(QDate(2999, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_TRUE(facebook.isSessionValid());
    EXPECT_FALSE(facebook.isLoginPending());
    // The predicate runs after each advance and turns true on the 21st call. That is 21 × 0.05 =
    // 1.05 s of manual time, during which no token exchange may reach the server.
    int turns = 0;
    runUntil([&] { return ++turns > 20; });
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kTokenPath), 0);
    // With the return refused, no share screen opens for the saved share.
    EXPECT_EQ(host.shareMainView(), nullptr);
}
