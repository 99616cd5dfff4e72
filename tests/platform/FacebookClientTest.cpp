#include "platform/core/Settings.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/FacebookPublishDialog.h"
#include "support/FakeFacebookServer.h"
#include "support/SpinUntil.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace zolto::test;
using platform::FacebookClient;
using platform::FacebookError;
using platform::FacebookRequest;

namespace {

struct Session final : FacebookClient::SessionDelegate {
    int logins = 0, failures = 0, logouts = 0;
    bool cancelled = false;
    void fbDidLogin() override { ++logins; }
    void fbDidNotLogin(bool c) override
    {
        ++failures;
        cancelled = c;
    }
    void fbDidLogout() override { ++logouts; }
};

struct Requests final : FacebookRequest::Delegate {
    int loads = 0, failures = 0, cancels = 0;
    QVariant answer;
    FacebookError error;
    qint64 written = 0, total = 0;
    int progressReports = 0;
    void requestDidLoad(FacebookRequest*, const QVariant& a) override
    {
        ++loads;
        answer = a;
    }
    void requestDidFailWithError(FacebookRequest*, const FacebookError& e) override
    {
        ++failures;
        error = e;
    }
    void requestWasCancelled(FacebookRequest*) override { ++cancels; }
    void requestDidSendBodyData(FacebookRequest*, qint64 w, qint64 t) override
    {
        written = w;
        total = t;
        ++progressReports;
    }
    bool done() const { return loads + failures > 0; }
};

class FacebookClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.installSettings();
        platform::Settings::resetShared();
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        platform::UrlOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        platform::UrlOpener::setHandler(nullptr);
        platform::CredentialStore::setShared(nullptr);
        FakeFacebookServer::removeSettings();
        platform::Settings::resetShared();
    }

    // Plays the browser: loads the authorisation page and follows its redirect (to the loopback
    // receiver) when follow is set; answers the redirect's URL.
    QUrl browse(const QUrl& page, bool follow)
    {
        QNetworkAccessManager browser;
        QNetworkRequest request(page);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            follow ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        EXPECT_TRUE(spinEventsUntil([&] { return reply->isFinished(); }));
        QUrl location = QUrl(QString::fromStdString(server.lastRedirect()));
        lastBrowserStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return location;
    }

    void logIn(FacebookClient& client)
    {
        client.authorize({ "publish_stream" });
        ASSERT_EQ(opened.size(), 1u);
        browse(opened.back(), true);
        ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    }

    TempHome home;
    FakeFacebookServer server;
    std::vector<QUrl> opened;
    Session session;
    int lastBrowserStatus = 0;
};

TEST_F(FacebookClientTest, LogsInThroughTheLoopbackRedirectAndKeepsTheTokenOutOfTheStore)
{
    FacebookClient client("4242", &session);
    EXPECT_FALSE(client.isSessionValid());
    client.authorize({ "publish_stream", "manage_notifications", "user_photos", "user_videos" });
    ASSERT_EQ(opened.size(), 1u);
    QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("client_id"), "4242");
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "publish_stream,manage_notifications,user_photos,user_videos");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), client.redirectUrl().toString());
    EXPECT_EQ(client.redirectUrl().host(), "127.0.0.1");
    EXPECT_GE(query.queryItemValue("state").size(), 32);
    EXPECT_TRUE(client.isLoginPending());

    browse(opened[0], true);
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    EXPECT_EQ(lastBrowserStatus, 200) << "the browser is told it may close";
    EXPECT_EQ(client.accessToken().toStdString(), FakeFacebookServer::kToken);
    EXPECT_TRUE(client.isSessionValid());
    EXPECT_GT(client.expirationDate(), QDateTime::currentDateTimeUtc().addDays(59));
    EXPECT_FALSE(client.isLoginPending());
    EXPECT_FALSE(platform::CredentialStore::shared().value(FacebookClient::kPendingLoginKey));
    EXPECT_EQ(session.failures, 0);
}

TEST_F(FacebookClientTest, ForgedOrReplayedReturnsAreIgnored)
{
    FacebookClient client("4242", &session);
    // No log-in pending at all.
    EXPECT_FALSE(client.handleOpenURL(QUrl("fb4242://authorize?code=x&state=y")));

    client.authorize({ "publish_stream" });
    const QUrl redirect = browse(opened.back(), false);
    ASSERT_TRUE(redirect.isValid());
    QUrlQuery items(redirect);
    const QString code = items.queryItemValue("code"), state = items.queryItemValue("state");

    struct Case {
        const char* what;
        QString url;
    } cases[] = {
        { "wrong state", QStringLiteral("fb4242://authorize?code=%1&state=0000").arg(code) },
        { "no state", QStringLiteral("fb4242://authorize?code=%1").arg(code) },
        { "another app's scheme", QStringLiteral("fb9999://authorize?code=%1&state=%2").arg(code, state) },
        { "another scheme", QStringLiteral("vxzolto://authorize?code=%1&state=%2").arg(code, state) },
        { "another loopback port", QStringLiteral("http://127.0.0.1:1/?code=%1&state=%2").arg(code, state) },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(client.handleOpenURL(QUrl(c.url))) << c.what;
    EXPECT_TRUE(client.isLoginPending()) << "a forged return leaves the real log-in waiting";

    EXPECT_TRUE(client.handleOpenURL(redirect));
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    // The same return again (a replay) finds no pending log-in.
    EXPECT_FALSE(client.handleOpenURL(redirect));
    EXPECT_FALSE(client.handleOpenURL(QUrl(QStringLiteral("fb4242://authorize?code=%1&state=%2").arg(code, state))));
    EXPECT_EQ(session.logins, 1);
}

TEST_F(FacebookClientTest, RefusedLogInIsReportedAsCancelled)
{
    server.setDenyLogin(true);
    FacebookClient client("4242", &session);
    client.authorize({ "publish_stream" });
    browse(opened.back(), true);
    ASSERT_TRUE(spinEventsUntil([&] { return session.failures == 1; }));
    EXPECT_TRUE(session.cancelled);
    EXPECT_EQ(client.lastLoginFailure(), FacebookClient::LoginFailure::Declined);
    EXPECT_FALSE(client.isSessionValid());
}

// A log-in whose browser never returns ends: at once when the person gives up, or after the
// time-out; either way the loopback port closes and a late return is ignored.
TEST_F(FacebookClientTest, AnAbandonedLogInEndsByCancelOrTimeOut)
{
    for (bool byTimeout : { false, true }) {
        SCOPED_TRACE(byTimeout ? "time-out" : "cancel");
        Session waiting;
        qputenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS", byTimeout ? "1" : "600");
        platform::Settings::resetShared();
        FacebookClient client("4242", &waiting);
        client.authorize({ "publish_stream" });
        ASSERT_TRUE(client.isLoginPending());
        const QUrl redirect = client.redirectUrl();
        ASSERT_TRUE(redirect.isValid());
        if (!byTimeout)
            client.cancelLogin();
        ASSERT_TRUE(spinEventsUntil([&] { return waiting.failures == 1; }, 5000));
        EXPECT_EQ(waiting.cancelled, !byTimeout);
        EXPECT_EQ(client.lastLoginFailure(), byTimeout ? FacebookClient::LoginFailure::TimedOut : FacebookClient::LoginFailure::Cancelled);
        EXPECT_FALSE(client.isLoginPending());
        EXPECT_FALSE(client.redirectUrl().isValid()) << "the loopback port is closed";
        client.cancelLogin(); // nothing waits any more
        EXPECT_EQ(waiting.failures, 1);
    }
    qunsetenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS");
    platform::Settings::resetShared();
}

TEST_F(FacebookClientTest, AppSchemeReturnCompletesALogInStartedBeforeARestart)
{
    QUrl redirect;
    {
        FacebookClient before("4242", nullptr);
        before.authorize({ "publish_stream" });
        redirect = browse(opened.back(), false);
    }
    QUrlQuery items(redirect);
    QUrl appReturn(QStringLiteral("fb4242://authorize"));
    appReturn.setQuery(items);
    FacebookClient after("4242", &session);
    EXPECT_TRUE(after.handleOpenURL(appReturn));
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    EXPECT_TRUE(after.isSessionValid());
}

TEST_F(FacebookClientTest, WithoutEndpointsTheLogInFailsAtOnce)
{
    qunsetenv("ZOLTO_SETTING_FACEBOOKAUTHORIZEURL");
    platform::Settings::resetShared();
    FacebookClient client("4242", &session);
    EXPECT_FALSE(client.isConfigured());
    client.authorize({ "publish_stream" });
    ASSERT_TRUE(spinEventsUntil([&] { return session.failures == 1; }));
    EXPECT_EQ(client.lastLoginFailure(), FacebookClient::LoginFailure::NotConfigured);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FacebookClientTest, RequestsDecodeAnswersErrorsAndProgress)
{
    FacebookClient client("4242", &session);
    logIn(client);

    server.setUploadLimit(5000000000LL);
    Requests limits;
    client.requestWithMethodName("facebook.video.getUploadLimits", { { "actionType", "facebook.video.getUploadLimits" } }, "POST", &limits);
    ASSERT_TRUE(spinEventsUntil([&] { return limits.done(); }));
    ASSERT_EQ(limits.loads, 1);
    EXPECT_EQ(limits.answer.toMap().value("size").toLongLong(), 5000000000LL) << "limits past 2 GiB survive";
    const auto logged = server.requests(FakeFacebookServer::kUploadLimitsPath);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("access_token"), FakeFacebookServer::kToken);
    EXPECT_FALSE(logged[0].fields.count("actionType")) << "the caller's tag stays here";

    // "pages.isFan": booleans and numbers read as "0" or "1".
    for (const auto& [json, expected] : std::vector<std::pair<QByteArray, QString>> {
             { "false", "0" }, { "true", "1" }, { "0", "0" }, { "\"1\"", "1" } }) {
        server.setIsFanAnswer(json);
        Requests fan;
        client.requestWithMethodName("pages.isFan", { { "page_id", "77" } }, "POST", &fan);
        ASSERT_TRUE(spinEventsUntil([&] { return fan.done(); }));
        EXPECT_EQ(fan.answer.toString(), expected) << json.constData();
    }

    // A multipart upload: the bytes go as a file part, progress reaches the whole body.
    QByteArray video(300000, 'v');
    Requests upload;
    FacebookRequest* request = client.requestWithGraphPath("me/videos",
        { { "title", "Chirra Zolto" }, { "video.mp4", video }, { "contentType", "video/mp4" }, { "actionType", "video.upload" } }, "POST", &upload);
    EXPECT_EQ(client.getRequest(), request);
    EXPECT_EQ(request->actionType(), "video.upload");
    ASSERT_TRUE(spinEventsUntil([&] { return upload.done(); }));
    ASSERT_EQ(upload.loads, 1);
    EXPECT_EQ(upload.answer.toMap().value("id").toString().toStdString(), FakeFacebookServer::kVideoId);
    EXPECT_GT(upload.progressReports, 0);
    EXPECT_EQ(upload.written, upload.total);
    const auto videos = server.requests(FakeFacebookServer::kVideosPath);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].files.at("video.mp4"), size_t(video.size()));
    EXPECT_EQ(videos[0].fileContentType, "video/mp4");
    EXPECT_EQ(videos[0].field("title"), "Chirra Zolto");

    // Service errors, malformed answers and a dead server fail with a code, never crash.
    struct Case {
        const char* what;
        FakeFacebookServer::Answer answer;
        int code;
    } cases[] = {
        { "session expired", FakeFacebookServer::error(102, "Session key invalid"), 102 },
        { "REST error", { 200, "{\"error_code\":100,\"error_msg\":\"bad\"}" }, 100 },
        { "malformed JSON", { 200, "{\"id\": " }, 0 },
        { "server error page", { 500, "<html>oops</html>" }, 500 },
    };
    for (const Case& c : cases) {
        server.queueAnswer(FakeFacebookServer::kVideosPath, c.answer);
        Requests failing;
        client.requestWithGraphPath("me/videos", { { "title", "x" } }, "POST", &failing);
        ASSERT_TRUE(spinEventsUntil([&] { return failing.done(); })) << c.what;
        EXPECT_EQ(failing.failures, 1) << c.what;
        EXPECT_EQ(failing.error.code, c.code) << c.what;
    }
    server.stop();
    Requests dead;
    client.requestWithMethodName("pages.isFan", {}, "POST", &dead);
    ASSERT_TRUE(spinEventsUntil([&] { return dead.done(); }));
    EXPECT_EQ(dead.error.code, FacebookClient::kErrorNotConnected);
}

TEST_F(FacebookClientTest, CancellingAConnectionIsSilentAndAGoneContextGetsNoCall)
{
    FacebookClient client("4242", &session);
    logIn(client);
    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"1\"}", true });
    Requests cancelled;
    FacebookRequest* request = client.requestWithGraphPath("me/videos", { { "title", "x" } }, "POST", &cancelled);
    ASSERT_TRUE(spinEventsUntil([&] { return server.heldCount() == 1; }));
    request->cancelConnection();

    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"2\"}", true });
    Requests orphan;
    auto* context = new QObject;
    client.requestWithGraphPath("me/videos", { { "title", "y" } }, "POST", &orphan, context);
    ASSERT_TRUE(spinEventsUntil([&] { return server.heldCount() == 2; }));
    delete context;
    server.release();

    Requests after;
    client.requestWithMethodName("pages.isFan", {}, "POST", &after);
    ASSERT_TRUE(spinEventsUntil([&] { return after.done() && server.heldCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.loads + cancelled.failures + cancelled.cancels, 0);
    EXPECT_EQ(orphan.loads + orphan.failures, 0);
}

TEST_F(FacebookClientTest, LogoutDropsTheTokenAndTellsTheDelegate)
{
    FacebookClient client("4242", &session);
    logIn(client);
    client.logout(&session);
    EXPECT_FALSE(client.isSessionValid());
    EXPECT_TRUE(client.accessToken().isEmpty());
    EXPECT_EQ(session.logouts, 1);
}

struct DialogDelegate final : platform::FacebookDialog::Delegate {
    int completed = 0, notCompleted = 0, failed = 0;
    FacebookError error;
    QString actionType;
    void dialogDidComplete(platform::FacebookDialog* d) override
    {
        ++completed;
        actionType = d->actionType();
    }
    void dialogDidNotComplete(platform::FacebookDialog*) override { ++notCompleted; }
    void dialogDidFailWithError(platform::FacebookDialog*, const FacebookError& e) override
    {
        ++failed;
        error = e;
    }
    int outcomes() const { return completed + notCompleted + failed; }
};

TEST_F(FacebookClientTest, PublishDialogShowsTheAttachmentAndEndsInOneOfThreeWays)
{
    FacebookClient client("4242", &session);
    logIn(client);
    QWidget host;
    host.resize(320, 480);
    const QString attachment = QStringLiteral(
        "{\"name\":\"My parrot\",\"caption\":\"http://video.example/1\",\"description\":\"<b>Look</b>\",\"href\":\"http://video.example/1\"}");
    const QVariantMap params { { "attachment", attachment }, { "action_links", "[]" }, { "actionType", "publishMedia" } };

    // Shared.
    DialogDelegate shared;
    platform::FacebookDialog* dialog = client.dialog("stream.publish", params, &shared, &host);
    ASSERT_TRUE(dialog->view());
    EXPECT_EQ(dialog->view()->attachmentName(), "My parrot");
    EXPECT_EQ(dialog->view()->attachmentDescription(), "<b>Look</b>");
    dialog->view()->shareButton()->click();
    ASSERT_TRUE(spinEventsUntil([&] { return shared.outcomes() == 1; }));
    EXPECT_EQ(shared.completed, 1);
    EXPECT_EQ(shared.actionType, "publishMedia");
    const auto feed = server.requests(FakeFacebookServer::kFeedPath);
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(QString::fromStdString(feed[0].field("attachment")), attachment);

    // Cancelled.
    DialogDelegate cancelled;
    client.dialog("stream.publish", params, &cancelled, &host)->view()->cancelButton()->click();
    EXPECT_EQ(cancelled.notCompleted, 1);

    // Failed.
    server.queueAnswer(FakeFacebookServer::kFeedPath, FakeFacebookServer::error(102, "Session expired"));
    DialogDelegate failed;
    client.dialog("stream.publish", params, &failed, &host)->view()->shareButton()->click();
    ASSERT_TRUE(spinEventsUntil([&] { return failed.outcomes() == 1; }));
    EXPECT_EQ(failed.failed, 1);
    EXPECT_EQ(failed.error.code, 102);
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kFeedPath), 2);
}

}
