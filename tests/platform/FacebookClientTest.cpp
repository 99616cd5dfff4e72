/*
 * Tests the Facebook client against a local fake server. The areas covered are the browser log-in
 * through a loopback redirect with an S256 code verifier, refusal of forged, replayed and
 * abandoned returns, decoding of Graph and REST answers and failures, silent cancellation, the
 * publish dialog, keeping secrets off plain-http hosts, and the loopback receiver's handling of
 * bad or idle connections. The fixture puts an in-memory credential store in the shared slot and
 * records each URL the client asks to open, and browse() then plays the browser on that URL.
 * Settings are changed by setting ZOLTO_SETTING_* environment variables and calling
 * Settings::resetShared(), and every wait spins the event loop until a delegate counter moves.
 */
#include "platform/core/Settings.h"
#include "platform/net/SecretTransport.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/FacebookPublishDialog.h"
#include "TlsTestServer.h"
#include "support/FakeFacebookServer.h"
#include "support/RecordingProxy.h"
#include "support/SpinUntil.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zolto::test;
using platform::FacebookClient;
using platform::FacebookError;
using platform::FacebookRequest;

namespace {

// Counts the three session callbacks; cancelled keeps the flag passed with the most recent failed
// log-in only.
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

// Records each request callback, keeping only the latest answer, error and progress pair; done()
// turns true at the first load or failure, so a cancel alone never ends a wait on it.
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
    // installSettings runs before resetShared so the rebuilt shared settings see what it put in
    // place. The handler returns true, so the client treats every open as having worked while the
    // URL is only recorded.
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
    // Undoes SetUp in reverse order and resets the shared settings last, so the next test rebuilds
    // them without the fake server's entries.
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
        // Following uses NoLessSafeRedirectPolicy, which follows redirects unless they go from
        // https to http. Manual policy stops at the first redirect, so the code never reaches the
        // client and the log-in stays pending.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            follow ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        EXPECT_TRUE(spinEventsUntil([&] { return reply->isFinished(); }));
        // Taken from the server's record rather than the reply, so the same redirect address is
        // returned whether or not it was followed.
        QUrl location = QUrl(QString::fromStdString(server.lastRedirect()));
        lastBrowserStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        lastBrowserPage = QString::fromUtf8(reply->readAll());
        // The reply is deleted before browser, its manager, leaves scope at the end of the
        // function.
        delete reply;
        return location;
    }

    // A failed ASSERT here returns only from this helper; the calling test carries on with
    // whatever state the client is left in.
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
    QString lastBrowserPage;
};

TEST_F(FacebookClientTest, LogsInThroughTheLoopbackRedirectAndKeepsTheTokenOutOfTheStore)
{
    FacebookClient client("4242", &session);
    EXPECT_FALSE(client.isSessionValid());
    // Four scopes, which must reach the authorisation page joined by commas in the order given.
    client.authorize({ "publish_stream", "manage_notifications", "user_photos", "user_videos" });
    ASSERT_EQ(opened.size(), 1u);
    QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("client_id"), "4242");
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "publish_stream,manage_notifications,user_photos,user_videos");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), client.redirectUrl().toString());
    EXPECT_EQ(client.redirectUrl().host(), "127.0.0.1");
    // A state of at least 32 characters, which a forged return would have to match.
    EXPECT_GE(query.queryItemValue("state").size(), 32);
    EXPECT_TRUE(client.isLoginPending());

    browse(opened[0], true);
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    EXPECT_EQ(lastBrowserStatus, 200) << "the browser is told it may close";
    EXPECT_TRUE(lastBrowserPage.contains("You are logged in")) << lastBrowserPage.toStdString();
    EXPECT_EQ(client.accessToken().toStdString(), FakeFacebookServer::kToken);
    EXPECT_TRUE(client.isSessionValid());
    // The fake server's token must come back with more than 59 days to run.
    EXPECT_GT(client.expirationDate(), QDateTime::currentDateTimeUtc().addDays(59));
    EXPECT_FALSE(client.isLoginPending());
    // The pending-login entry in the secure store is gone once the log-in completes.
    EXPECT_FALSE(platform::CredentialStore::shared().value(FacebookClient::kPendingLoginKey));
    EXPECT_EQ(session.failures, 0);
}

// A desktop app has no secret to prove it asked for the code: the exchange carries the verifier
// whose SHA-256 (S256) went out as the challenge in the authorisation address.
TEST_F(FacebookClientTest, TheCodeExchangeCarriesTheVerifierOfTheChallengeSentToTheAuthorisationPage)
{
    FacebookClient client("4242", &session);
    client.authorize({ "publish_stream" });
    ASSERT_EQ(opened.size(), 1u);
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    const QString challenge = query.queryItemValue("code_challenge", QUrl::FullyDecoded);
    // 32 bytes are 256 bits, and at 6 bits per character that is 42.7, rounded up to 43
    // characters.
    ASSERT_EQ(challenge.size(), 43) << "base64url of 32 bytes, unpadded";
    browse(opened[0], true);
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins + session.failures > 0; }));
    ASSERT_EQ(session.logins, 1);

    const auto exchanges = server.requests(FakeFacebookServer::kTokenPath);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].method, "POST") << "the code and verifier travel in the body, not the address";
    const QByteArray verifier = QByteArray::fromStdString(exchanges[0].field("code_verifier"));
    // 43 to 128 characters, drawn only from letters, digits and "._~-".
    EXPECT_GE(verifier.size(), 43);
    EXPECT_LE(verifier.size(), 128);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9._~-]+$").match(QString::fromLatin1(verifier)).hasMatch());
    // Recomputes the challenge from the verifier the server received: SHA-256, then base64url
    // without '=' padding. It must equal what the authorisation page was given.
    const QByteArray hashed = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(QString::fromLatin1(hashed), challenge);
    EXPECT_TRUE(exchanges[0].field("client_secret").empty());

    // A code taken by someone else is worth nothing without the verifier.
    client.authorize({ "publish_stream" });
    const QUrl redirect = browse(opened.back(), false);
    QNetworkAccessManager thief;
    QUrl token(server.baseUrl() + FakeFacebookServer::kTokenPath);
    QUrlQuery stolen;
    stolen.addQueryItem("client_id", "4242");
    stolen.addQueryItem("redirect_uri", QUrlQuery(opened.back()).queryItemValue("redirect_uri"));
    stolen.addQueryItem("code", QUrlQuery(redirect).queryItemValue("code"));
    // 43 'A's pass the length and alphabet rules, so the 400 can only come from the mismatch with
    // the challenge.
    stolen.addQueryItem("code_verifier", QString(43, 'A'));
    QNetworkRequest post(token);
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    std::unique_ptr<QNetworkReply> reply(thief.post(post, stolen.query(QUrl::FullyEncoded).toUtf8()));
    ASSERT_TRUE(spinEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
}

// The page the browser is left on says how the log-in ended, once that is known.
TEST_F(FacebookClientTest, TheBrowserPageSaysWhetherTheLogInWorkedWasDeclinedOrFailed)
{
    // Each case sets the server's behaviour, the one message the browser page must show and the
    // failure the client must record.
    struct Case {
        const char* what;
        bool deny;
        bool tokenFails;
        const char* says;
        FacebookClient::LoginFailure failure;
    } cases[] = {
        { "logged in", false, false, "You are logged in", FacebookClient::LoginFailure::None },
        { "declined", true, false, "You declined the log-in", FacebookClient::LoginFailure::Declined },
        { "exchange failed", false, true, "The log-in to Facebook failed", FacebookClient::LoginFailure::Failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every pass, so a deny from the "declined" case does not carry into the next one.
        server.setDenyLogin(c.deny);
        if (c.tokenFails)
            server.queueAnswer(FakeFacebookServer::kTokenPath, FakeFacebookServer::error(1, "Internal error", 500));
        // A new delegate per case keeps its counters at zero. opened keeps growing across the
        // cases, so opened.back() is this case's page.
        Session waiting;
        FacebookClient client("4242", &waiting);
        client.authorize({ "publish_stream" });
        browse(opened.back(), true);
        ASSERT_TRUE(spinEventsUntil([&] { return waiting.logins + waiting.failures > 0; }));
        EXPECT_EQ(lastBrowserStatus, 200);
        EXPECT_TRUE(lastBrowserPage.contains(c.says)) << lastBrowserPage.toStdString();
        // The page must carry its own message and neither of the other two.
        for (const char* other : { "You are logged in", "You declined the log-in", "The log-in to Facebook failed" })
            if (std::string(other) != c.says) {
                EXPECT_FALSE(lastBrowserPage.contains(other)) << other;
            }
        EXPECT_EQ(client.lastLoginFailure(), c.failure);
        EXPECT_EQ(waiting.logins, c.failure == FacebookClient::LoginFailure::None ? 1 : 0);
    }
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
    // The genuine code and state, reused below in returns that each differ from the real one in
    // one respect.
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
    // None of the refused returns consumed the pending log-in.
    EXPECT_TRUE(client.isLoginPending()) << "a forged return leaves the real log-in waiting";

    // The captured http loopback redirect, delivered by hand instead of through a followed
    // redirect.
    EXPECT_TRUE(client.handleOpenURL(redirect));
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    // The same return again (a replay) finds no pending log-in.
    EXPECT_FALSE(client.handleOpenURL(redirect));
    // The same code and state through the app scheme fail as well, since the first success ended
    // the pending log-in.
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
    // A declined log-in reaches fbDidNotLogin with cancelled set, as a cancel by the person would.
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
        // With 600 seconds, only cancelLogin can end the first pass inside the 5-second wait; with
        // 1 second, the time-out ends the second pass.
        qputenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS", byTimeout ? "1" : "600");
        platform::Settings::resetShared();
        FacebookClient client("4242", &waiting);
        client.authorize({ "publish_stream" });
        ASSERT_TRUE(client.isLoginPending());
        const QUrl redirect = client.redirectUrl();
        ASSERT_TRUE(redirect.isValid());
        if (!byTimeout)
            client.cancelLogin();
        // 5000 ms leaves room for the 1-second time-out to fire.
        ASSERT_TRUE(spinEventsUntil([&] { return waiting.failures == 1; }, 5000));
        EXPECT_EQ(waiting.cancelled, !byTimeout);
        EXPECT_EQ(client.lastLoginFailure(), byTimeout ? FacebookClient::LoginFailure::TimedOut : FacebookClient::LoginFailure::Cancelled);
        EXPECT_FALSE(client.isLoginPending());
        EXPECT_FALSE(client.redirectUrl().isValid()) << "the loopback port is closed";
        // A second cancel with nothing pending must not report another failure.
        client.cancelLogin(); // nothing waits any more
        EXPECT_EQ(waiting.failures, 1);
    }
    // Removed so later tests read the default time-out again.
    qunsetenv("ZOLTO_SETTING_FACEBOOKLOGINTIMEOUTSECONDS");
    platform::Settings::resetShared();
}

TEST_F(FacebookClientTest, AppSchemeReturnCompletesALogInStartedBeforeARestart)
{
    QUrl redirect;
    {
        // No delegate is given; this client is destroyed at the end of the block with its log-in
        // still pending and the code undelivered.
        FacebookClient before("4242", nullptr);
        before.authorize({ "publish_stream" });
        redirect = browse(opened.back(), false);
    }
    // The verifier outlives the process only in the secure store.
    const QStringList pending = platform::CredentialStore::shared().value(FacebookClient::kPendingLoginKey).value_or(QString()).split('\n');
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(QString::fromStdString(FakeFacebookServer::s256(pending[2].toStdString())),
        QUrlQuery(opened.back()).queryItemValue("code_challenge", QUrl::FullyDecoded));
    QUrlQuery items(redirect);
    // The loopback redirect's query is moved onto the app-scheme address, as a return through the
    // app's URL scheme would carry it.
    QUrl appReturn(QStringLiteral("fb4242://authorize"));
    appReturn.setQuery(items);
    FacebookClient after("4242", &session);
    EXPECT_TRUE(after.handleOpenURL(appReturn));
    ASSERT_TRUE(spinEventsUntil([&] { return session.logins == 1; }));
    EXPECT_TRUE(after.isSessionValid());
}

TEST_F(FacebookClientTest, WithoutEndpointsTheLogInFailsAtOnce)
{
    // Without an authorisation endpoint the client is unconfigured; authorize reports
    // NotConfigured through the delegate and opens no URL.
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

    // 5,000,000,000 is above the largest 32-bit int, 2,147,483,647, so the answer is read with
    // toLongLong to check that nothing is cut short.
    server.setUploadLimit(5000000000LL);
    Requests limits;
    client.requestWithMethodName("facebook.video.getUploadLimits", { { "actionType", "facebook.video.getUploadLimits" } }, "POST", &limits);
    ASSERT_TRUE(spinEventsUntil([&] { return limits.done(); }));
    ASSERT_EQ(limits.loads, 1);
    EXPECT_EQ(limits.answer.toMap().value("size").toLongLong(), 5000000000LL) << "limits past 2 GiB survive";
    const auto logged = server.requests(FakeFacebookServer::kUploadLimitsPath);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("access_token"), FakeFacebookServer::kToken);
    // actionType is only a tag on the request: the server must not receive it as a field.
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
    // getRequest() answers the request made most recently.
    EXPECT_EQ(client.getRequest(), request);
    EXPECT_EQ(request->actionType(), "video.upload");
    ASSERT_TRUE(spinEventsUntil([&] { return upload.done(); }));
    ASSERT_EQ(upload.loads, 1);
    EXPECT_EQ(upload.answer.toMap().value("id").toString().toStdString(), FakeFacebookServer::kVideoId);
    EXPECT_GT(upload.progressReports, 0);
    // The last progress report covers the whole body.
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
    // Once the server is stopped, the request fails with the client's not-connected code.
    server.stop();
    Requests dead;
    client.requestWithMethodName("pages.isFan", {}, "POST", &dead);
    ASSERT_TRUE(spinEventsUntil([&] { return dead.done(); }));
    EXPECT_EQ(dead.error.code, FacebookClient::kErrorNotConnected);

    // A certificate the system does not trust: a failure of its own, with why in words.
    zolto::test::UntrustedTlsServer tls(server.baseUrl());
    // Graph calls now go to a TLS endpoint whose certificate the system does not trust, which
    // needs its own error code and description.
    qputenv("ZOLTO_SETTING_FACEBOOKGRAPHURL", tls.url({}).toUtf8());
    platform::Settings::resetShared();
    Requests untrusted;
    client.requestWithGraphPath("me/videos", { { "title", "x" } }, "POST", &untrusted);
    ASSERT_TRUE(spinEventsUntil([&] { return untrusted.done(); }));
    EXPECT_EQ(untrusted.error.code, FacebookClient::kErrorSecureConnectionFailed);
    EXPECT_EQ(untrusted.error.description, "its certificate is not trusted");
}

TEST_F(FacebookClientTest, CancellingAConnectionIsSilentAndAGoneContextGetsNoCall)
{
    FacebookClient client("4242", &session);
    logIn(client);
    // Queued with the third member set, so heldCount() below shows the request reached the server
    // and is waiting for its answer.
    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"1\"}", true });
    Requests cancelled;
    FacebookRequest* request = client.requestWithGraphPath("me/videos", { { "title", "x" } }, "POST", &cancelled);
    ASSERT_TRUE(spinEventsUntil([&] { return server.heldCount() == 1; }));
    // Cancelled while the server still holds the answer.
    request->cancelConnection();

    server.queueAnswer(FakeFacebookServer::kVideosPath, { 200, "{\"id\":\"2\"}", true });
    Requests orphan;
    auto* context = new QObject;
    // The context object is deleted before the held answers are released, so its request's answer
    // arrives after the context has gone.
    client.requestWithGraphPath("me/videos", { { "title", "y" } }, "POST", &orphan, context);
    ASSERT_TRUE(spinEventsUntil([&] { return server.heldCount() == 2; }));
    delete context;
    server.release();

    // This later request completes after both released answers, and processEvents flushes any
    // queued callbacks, so a late delivery would show in the counts below.
    Requests after;
    client.requestWithMethodName("pages.isFan", {}, "POST", &after);
    ASSERT_TRUE(spinEventsUntil([&] { return after.done() && server.heldCount() == 0; }));
    QCoreApplication::processEvents();
    // A cancel produces no callback at all, not even requestWasCancelled.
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
    // The attachment's name and its description are shown as given, markup included.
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
    // Cancel reports at once, with no event loop spin, and sends nothing to the server.
    client.dialog("stream.publish", params, &cancelled, &host)->view()->cancelButton()->click();
    EXPECT_EQ(cancelled.notCompleted, 1);

    // Failed.
    server.queueAnswer(FakeFacebookServer::kFeedPath, FakeFacebookServer::error(102, "Session expired"));
    DialogDelegate failed;
    client.dialog("stream.publish", params, &failed, &host)->view()->shareButton()->click();
    ASSERT_TRUE(spinEventsUntil([&] { return failed.outcomes() == 1; }));
    EXPECT_EQ(failed.failed, 1);
    EXPECT_EQ(failed.error.code, 102);
    // Two posts reached the feed: the shared one and the failed one. The cancelled dialog never
    // posted.
    EXPECT_EQ(server.requestCount(FakeFacebookServer::kFeedPath), 2);
}

}

// The code, the verifier and the access token go only over https or to a loopback address
// literal. A recording proxy sees all that would leave the machine: never one of them in the
// clear, and a refused endpoint ends in an error for the person, not in silence.
TEST_F(FacebookClientTest, SecretsTravelOnlyOverHttpsOrToALoopbackAddress)
{
    // Every case runs three phases: a fresh log-in, a code exchange whose log-in started on the
    // good endpoints, and Graph and REST calls with the token. Works must succeed end to end.
    // Refused must fail with the transport's refusal message before any connection. Attempted may
    // connect but must not load and must not fail with that message.
    RecordingProxy proxy;
    const QString port = QString::number(server.port());
    enum Expect { Works, Refused, Attempted };
    struct Case {
        const char* what;
        QString base;
        Expect expect;
    } cases[] = {
        { "https", QStringLiteral("https://graph.example.org"), Attempted },
        { "http 127.0.0.1", server.baseUrl(), Works },
        { "http localhost", "http://localhost:" + port, Refused },
        { "http [::1]", "http://[::1]:" + port, Attempted },
        { "http host", QStringLiteral("http://graph.example.org"), Refused },
    };
    // Grows by each phase-two code, so the closing check covers the token and every code that was
    // issued.
    QStringList secrets { QString::fromStdString(FakeFacebookServer::kToken) };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Points all three endpoints at base, then rebuilds the shared settings so that clients
        // created afterwards read them.
        auto useEndpoints = [&](const QString& base) {
            qputenv("ZOLTO_SETTING_FACEBOOKAUTHORIZEURL", (base + FakeFacebookServer::kAuthorizePath).toUtf8());
            qputenv("ZOLTO_SETTING_FACEBOOKGRAPHURL", base.toUtf8());
            qputenv("ZOLTO_SETTING_FACEBOOKRESTURL", (base + "/method").toUtf8());
            platform::Settings::resetShared();
        };
        // Counters taken before the case, so the Refused checks below can show that this case
        // added nothing.
        const int proxyConnections = proxy.connectionCount();
        const int exchanges = server.requestCount(FakeFacebookServer::kTokenPath);

        // The log-in: refused at once, before the browser opens.
        useEndpoints(c.base);
        Session login;
        FacebookClient client("4242", &login);
        opened.clear();
        client.authorize({ "publish_stream" });
        if (c.expect == Refused) {
            ASSERT_TRUE(spinEventsUntil([&] { return login.failures == 1; }));
            EXPECT_EQ(client.lastLoginFailure(), FacebookClient::LoginFailure::NotConfigured);
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
        }

        // The code exchange of a log-in that was started while the endpoints were good.
        useEndpoints(server.baseUrl());
        Session exchange;
        FacebookClient returning("4242", &exchange);
        opened.clear();
        returning.authorize({ "publish_stream" });
        ASSERT_EQ(opened.size(), 1u);
        const QUrl redirect = browse(opened.back(), false);
        secrets << QUrlQuery(redirect).queryItemValue("code");
        QUrl appReturn(QStringLiteral("fb4242://authorize"));
        appReturn.setQuery(QUrlQuery(redirect));
        useEndpoints(c.base);
        EXPECT_TRUE(returning.handleOpenURL(appReturn));
        // 15000 ms allows for the attempted connections to the outside hosts to fail.
        ASSERT_TRUE(spinEventsUntil([&] { return exchange.logins + exchange.failures > 0; }, 15000));
        EXPECT_EQ(exchange.logins, c.expect == Works ? 1 : 0);
        if (c.expect == Refused) {
            EXPECT_EQ(returning.lastLoginFailure(), FacebookClient::LoginFailure::NotConfigured);
        }

        // Requests with the token.
        FacebookClient holder("4242", &session);
        // The token is set directly, so these calls do not depend on the log-in phases above.
        holder.setAccessToken(QString::fromStdString(FakeFacebookServer::kToken));
        holder.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        Requests graph, rest;
        holder.requestWithGraphPath("me/videos", { { "title", "x" } }, "POST", &graph);
        holder.requestWithMethodName("pages.isFan", { { "page_id", "77" } }, "POST", &rest);
        ASSERT_TRUE(spinEventsUntil([&] { return graph.done() && rest.done(); }, 15000));
        for (const Requests* r : { &graph, &rest }) {
            EXPECT_EQ(r->loads, c.expect == Works ? 1 : 0);
            if (c.expect == Refused) {
                EXPECT_EQ(r->error.description, platform::SecretTransport::kRefusedMessage);
            }
            if (c.expect == Attempted) {
                EXPECT_NE(r->error.description, platform::SecretTransport::kRefusedMessage);
            }
        }
        if (c.expect == Refused) {
            // A refused endpoint opened no proxy connection and sent no code exchange to the fake
            // server.
            EXPECT_EQ(proxy.connectionCount(), proxyConnections) << "nothing left the machine";
            EXPECT_EQ(server.requestCount(FakeFacebookServer::kTokenPath), exchanges);
        }
    }
    // The https case reached the proxy as a CONNECT tunnel, so its content passed encrypted.
    EXPECT_TRUE(proxy.received().contains("CONNECT graph.example.org:443")) << "the https calls went out, encrypted";
    // No token or code ever appeared in clear in the proxy's traffic.
    for (const QString& secret : secrets)
        EXPECT_FALSE(proxy.sawText(secret)) << secret.toStdString();
    EXPECT_FALSE(proxy.received().contains("code_verifier"));
}

namespace {

int openDescriptors()
{
    // Counts this process's open descriptors as the entries of /proc/self/fd.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A GET to the receiver as a browser sends it; the status and the page.
std::pair<int, QString> get(QNetworkAccessManager& browser, const QUrl& url, int timeoutMs = 10000)
{
    // Owned by unique_ptr, so the reply is freed on the time-out path as well; a time-out answers
    // status -1 with an empty page.
    std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(url)));
    if (!spinEventsUntil([&] { return reply->isFinished(); }, timeoutMs))
        return { -1, {} };
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll()) };
}

// Raw bytes to the receiver; what it answered before closing.
QByteArray exchangeRaw(int port, const QByteArray& request)
{
    // Connects to the IPv4 loopback address only; an empty answer means the connection never
    // completed.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!spinEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    socket.write(request);
    QByteArray answer;
    // Collects the bytes until the receiver closes; a final readAll keeps any bytes that arrived
    // along with the close.
    spinEventsUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer + socket.readAll();
}

}

TEST(FacebookLoginReceiver, AnswersOnlyASmallGetAndHoldsTheAnswerUntilTheOutcomeIsKnown)
{
    using Outcome = platform::FacebookLoginReceiver::Outcome;
    // state=ok leaves the return pending, state=no declines it, and every other state is not
    // taken.
    platform::FacebookLoginReceiver receiver([](const QUrl& url) {
        const QString state = QUrlQuery(url).queryItemValue("state");
        return state == "ok" ? Outcome::Pending : state == "no" ? Outcome::Declined : Outcome::NotTaken;
    });
    ASSERT_TRUE(receiver.listen());
    const int port = receiver.port();
    struct Case {
        const char* what;
        QByteArray request;
        const char* status;
    } cases[] = {
        { "wrong state", "GET /?state=forged HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400" },
        { "a post", "POST /?state=ok HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400" },
        { "big headers", "GET /?state=ok HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", "HTTP/1.1 400" },
        { "binary", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "HTTP/1.1 400" },
        { "declined", "GET /?state=no HTTP/1.1\r\n\r\n", "HTTP/1.1 200" },
    };
    for (const Case& c : cases) {
        const QByteArray answer = exchangeRaw(port, c.request);
        EXPECT_TRUE(answer.startsWith(c.status)) << c.what << ": " << answer.left(40).constData();
    }
    // Sends the declined case again to check the words of its page, not just its status.
    EXPECT_TRUE(exchangeRaw(port, cases[4].request).contains("You declined the log-in"));

    // The real return waits for the outcome.
    QNetworkAccessManager browser;
    std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(QUrl(receiver.redirectUrl().toString() + "?state=ok"))));
    // A predicate that never holds just runs the event loop for 200 ms.
    spinEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(reply->isFinished());
    // Only finish() releases the held answer, here with the logged-in page.
    receiver.finish(Outcome::LoggedIn);
    ASSERT_TRUE(spinEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_TRUE(QString::fromUtf8(reply->readAll()).contains("You are logged in"));
}

// Any local program can connect to the loopback port. A flood of idle connections must not use up
// the process's file descriptors (Qt's listener then stops accepting for good), must not keep the
// browser's return out, and is closed by the receiver within its idle time.
TEST(FacebookLoginReceiver, AFloodOfIdleConnectionsNeitherStopsTheListenerNorOutlivesTheIdleTime)
{
    using Outcome = platform::FacebookLoginReceiver::Outcome;
    constexpr int kFlood = 3000;
    constexpr int kIdleMs = 1500;
    // Room for the flood and a little more: a receiver that holds every connection runs out.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // The new soft limit is the descriptors already open plus 3000 plus 400, never above the old
    // limit. The test's own 3000 client sockets fit; a receiver that also kept all 3000 accepted
    // sockets would need about 3000 more and run out.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, rlim_t(openDescriptors() + kFlood + 400));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> flood;
    // On any exit, a failed ASSERT included, closes the flood sockets and restores the old limit.
    auto restore = qScopeGuard([&] {
        for (int fd : flood)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    });

    int returns = 0;
    platform::FacebookLoginReceiver receiver([&](const QUrl& url) {
        ++returns;
        return QUrlQuery(url).queryItemValue("state") == "ok" ? Outcome::LoggedIn : Outcome::NotTaken;
    }, { 32, kIdleMs });
    ASSERT_TRUE(receiver.listen());
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(receiver.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kFlood; ++i) {
        // Non-blocking, so connect returns EINPROGRESS instead of waiting for each handshake.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << "out of file descriptors after " << i << " connections: " << strerror(errno);
        flood.push_back(fd);
        const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(connected == 0 || errno == EINPROGRESS) << strerror(errno);
        // The receiver accepts between batches, well within the listen backlog.
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    // Gives the receiver 100 ms to accept pending connections before its count is read.
    spinEventsUntil([] { return false; }, 100);
    EXPECT_LE(receiver.connectionCount(), 32);

    QNetworkAccessManager browser;
    const auto [status, page] = get(browser, QUrl(receiver.redirectUrl().toString() + "?state=ok"));
    EXPECT_EQ(status, 200) << "the browser's return is taken during the flood";
    EXPECT_TRUE(page.contains("You are logged in"));
    // Exactly one call to the callback: no flood connection ever reached it.
    EXPECT_EQ(returns, 1);

    // Every flood connection sees its end (EOF or reset) within the idle time and a margin.
    auto closedCount = [&] {
        std::vector<pollfd> fds;
        for (int fd : flood)
            fds.push_back({ fd, POLLIN | POLLRDHUP, 0 });
        ::poll(fds.data(), fds.size(), 0);
        return int(std::count_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR); }));
    };
    // With kIdleMs at 1500, the deadline is 6500 ms.
    EXPECT_TRUE(spinEventsUntil([&] { return closedCount() == kFlood; }, kIdleMs + 5000)) << closedCount() << " of " << kFlood << " closed";
    EXPECT_LT(sinceFlood.elapsed(), kIdleMs + 5000);
    char byte;
    // recv returns 0 on EOF and -1 on a reset; a positive count would mean the receiver wrote to a
    // connection that never sent a request.
    for (int fd : flood)
        ASSERT_LE(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "the receiver sent something to an idle connection";
    EXPECT_TRUE(receiver.port() != 0) << "still listening";
    // After the flood is closed, a second browser return still gets 200.
    EXPECT_EQ(get(browser, QUrl(receiver.redirectUrl().toString() + "?state=ok")).first, 200);
}
