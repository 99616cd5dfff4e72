// The video service's upload client against a loopback fake service: the log-in and the streamed
// multipart upload, every kind of failure reported once as error information, a cancelled ticket
// that stays silent, and endpoints that may not carry the password.
#include "TlsTestServer.h"
#include "platform/net/SecretTransport.h"
#include "platform/services/YouTubeClient.h"
#include "support/FakePromoServer.h"
#include "support/FakeYouTubeServer.h"
#include "support/RecordingProxy.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using platform::YouTubeClient;
using zolto::test::FakeYouTubeServer;

namespace {

// Runs the event loop until the predicate holds; the bound only ends a broken test.
bool spinUntil(const std::function<bool()>& predicate, int maxMs = 10000)
{
    // The deadline is checked only between passes, and each pass processes events for at most 20
    // ms, so a predicate that turns true just after maxMs can still end the wait with true.
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > maxMs)
            return false;
        // The client's replies, timers and callbacks run only while this loop processes events;
        // without it no upload in these tests could ever finish.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// finished counts callback calls, so a test can catch a second, unwanted finish; entry and error
// keep only the last call's values.
struct Result {
    int finished = 0;
    std::optional<YouTubeClient::Entry> entry;
    YouTubeClient::ErrorInfo error;
    // Each progress report as (delivered, total) bytes, in the order it arrived.
    std::vector<std::pair<quint64, quint64>> progress;
};

class YouTubeClientTest : public ::testing::Test {
protected:
    // The configuration test calls SetUp again to restore both working endpoints and the client
    // setters before breaking one setting.
    void SetUp() override
    {
        setSetting("YOUTUBELOGINURL", server.loginUrl());
        setSetting("YOUTUBEUPLOADFEEDURL", server.uploadFeedPattern());
        client.setRetryEnabled(true);
        client.setFollowNextLinks(true);
        client.setDeveloperKey("dev-key_1");
    }
    void TearDown() override
    {
        // Unsets every variable setSetting recorded, so one test's endpoints do not leak into the
        // next; a name recorded twice is simply unset twice.
        for (const QByteArray& name : m_set)
            qunsetenv(name.constData());
    }
    void setSetting(const char* name, const QString& value)
    {
        // Example: "YOUTUBELOGINURL" becomes the variable ZOLTO_SETTING_YOUTUBELOGINURL, holding
        // the value as UTF-8.
        QByteArray key = QByteArray("ZOLTO_SETTING_") + name;
        qputenv(key.constData(), value.toUtf8());
        m_set << key;
    }
    QString writeVideo(const QString& name, qsizetype bytes)
    {
        // Random bytes rather than a constant fill, so the server's byte-for-byte comparison
        // catches dropped, repeated or reordered chunks.
        QByteArray data(bytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes; ++i)
            data[i] = char(QRandomGenerator::global()->bounded(256));
        QString path = home.filePath(name);
        QFile file(path);
        // The QFile closes when it leaves scope at the return, so the bytes are written out before
        // any upload reads the path.
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }
    // The lambdas capture result by reference, so result must outlive the upload's callbacks; the
    // returned ticket is what a test uses to cancel.
    std::shared_ptr<YouTubeClient::Ticket> upload(const QString& path, Result& result)
    {
        // The fields are positional: title, description, category, keywords, and a private flag
        // left false; the description holds characters that must be escaped in the Atom part.
        YouTubeClient::MediaGroup group { "My parrot", "Says hello <&>", "Film", "Zolto, parrot", false };
        return client.insertEntry(
            YouTubeClient::UploadEntry::fromFile(path, group), client.uploadUrlForUser("default"),
            [&result](quint64 delivered, quint64 total) { result.progress.emplace_back(delivered, total); },
            [&result](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error) {
                ++result.finished;
                result.entry = entry;
                result.error = error;
            });
    }

    // Members are built in this order and destroyed in reverse, so the client goes before the fake
    // server and the temporary home it uses.
    zolto::test::TempHome home;
    FakeYouTubeServer server;
    YouTubeClient client;
    // Names of the environment variables setSetting has set, for TearDown.
    QList<QByteArray> m_set;
};

}

TEST_F(YouTubeClientTest, UploadLogsInStreamsTheFileAndAnswersTheCreatedEntry)
{
    // 300 KiB is 307200 bytes, the bound the final progress total must exceed because the
    // multipart body adds the Atom part and boundaries around the video.
    const QString path = writeVideo("AR_Video.mp4", 300 * 1024);
    // The leading space and the & and = in the password check that the credentials reach the
    // log-in form unchanged through form encoding; the server reads them back below.
    client.setUserCredentials(" parrot@example.org", "p&ss=word");
    server.setAccount(" parrot@example.org", "p&ss=word");
    Result result;
    upload(path, result);
    // The finish callback must come later from the event loop, never from inside insertEntry.
    EXPECT_EQ(result.finished, 0); // never inside the call
    ASSERT_TRUE(spinUntil([&] { return result.finished > 0; }));
    // On failure the client's error description is printed with the assertion.
    ASSERT_TRUE(result.entry) << result.error.value(YouTubeClient::kDescriptionKey).toString().toStdString();
    EXPECT_EQ(result.entry->links.value(0).toString(), server.watchUrl());
    EXPECT_EQ(result.entry->selfLink.toString(), server.selfUrl());
    EXPECT_TRUE(result.entry->rawXml.contains("<entry"));

    ASSERT_FALSE(result.progress.empty());
    quint64 last = 0;
    // Progress must never go backwards and never exceed its total.
    for (const auto& [delivered, total] : result.progress) {
        EXPECT_GE(delivered, last);
        EXPECT_LE(delivered, total);
        last = delivered;
    }
    EXPECT_EQ(result.progress.back().first, result.progress.back().second);
    EXPECT_GT(result.progress.back().second, quint64(300 * 1024));

    EXPECT_EQ(server.lastLogin()["Email"], " parrot@example.org");
    EXPECT_EQ(server.lastLogin()["Passwd"], "p&ss=word");
    ASSERT_EQ(server.uploads().size(), 1u);
    const FakeYouTubeServer::Upload sent = server.uploads()[0];
    // rfind from position 0 matches only at the start, so this checks the content type begins with
    // multipart/related while allowing parameters such as a boundary after it.
    EXPECT_EQ(sent.contentType.rfind("multipart/related", 0), 0u) << sent.contentType;
    EXPECT_EQ(sent.header("Slug"), "AR_Video.mp4");
    EXPECT_EQ(sent.header("X-GData-Key"), "key=dev-key_1");
    EXPECT_EQ(sent.videoContentType, "video/mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sent.video == file.readAll());
    const QString atom = QString::fromUtf8(sent.atomPart);
    EXPECT_TRUE(atom.contains("My parrot"));
    // The description must appear escaped, and the next check makes sure no raw "<&" slipped
    // through.
    EXPECT_TRUE(atom.contains("Says hello &lt;&amp;"));
    EXPECT_FALSE(atom.contains("<&"));
    EXPECT_TRUE(atom.contains(YouTubeClient::kCategoryScheme));
    EXPECT_TRUE(atom.contains(">Film<"));
    EXPECT_TRUE(atom.contains("Zolto, parrot"));
    EXPECT_FALSE(atom.contains("private"));

    // The token is kept for the next upload of the same account.
    Result second;
    upload(path, second);
    ASSERT_TRUE(spinUntil([&] { return second.finished > 0; }));
    EXPECT_TRUE(second.entry);
    // Two uploads but a single log-in: the first upload's token is reused.
    EXPECT_EQ(server.loginCount(), 1);
}

TEST_F(YouTubeClientTest, EveryFailureFinishesOnceWithItsInformationAndASecondTryWorks)
{
    // Each case arranges one failure on the shared fake server and names the error key expected
    // and its value.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString key;   // the information's key
        QString value; // its value; empty: any non-empty text
        bool unreachable = false; // no answer came: marked so the person is told plainly
    };
    using Raw = FakeYouTubeServer::RawAnswer;
    // Example: the last case stalls the upload after 100 KiB of the 400 KiB video and cuts the
    // connection, so no answer comes and the error holds the description plus the unreachable
    // mark, size 2.
    const Case cases[] = {
        { "captcha at log-in", [&] { server.setLoginErrorCode("CaptchaRequired"); }, YouTubeClient::kLoginErrorKey, "CaptchaRequired" },
        { "wrong password", [&] { server.setAccount("parrot@example.org", "other"); }, YouTubeClient::kLoginErrorKey,
            "BadAuthentication" },
        { "account not linked", [&] { server.setUploadErrorCode("NoLinkedYouTubeAccount", 401); }, YouTubeClient::kErrorKey,
            "NoLinkedYouTubeAccount" },
        { "server error page", [&] { server.setUploadAnswer(Raw { 500, "<html>oops</html>", "text/html" }); },
            YouTubeClient::kDescriptionKey, {} },
        { "not an entry", [&] { server.setUploadAnswer(Raw { 201, "{\"id\": 1}", "application/json" }); },
            YouTubeClient::kDescriptionKey, {} },
        { "entry without links", [&] { server.setUploadAnswer(Raw { 201, "<entry><title>x</title></entry>" }); },
            YouTubeClient::kDescriptionKey, {} },
        { "connection cut mid-upload", [&] { server.setUploadStall(100 * 1024, true); }, YouTubeClient::kDescriptionKey, {}, true },
    };
    const QString path = writeVideo("AR_Video.mp4", 400 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client per case, so a token kept from an earlier case cannot skip the log-in that
        // a case means to fail.
        YouTubeClient fresh;
        fresh.setUserCredentials("parrot@example.org", "secret");
        // arrange changes the shared server after the client is made and before it uploads.
        c.arrange();
        Result result;
        fresh.insertEntry(YouTubeClient::UploadEntry::fromFile(path, { "t", "d", "Film", "k", false }),
            fresh.uploadUrlForUser("default"), nullptr,
            [&result](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error) {
                ++result.finished;
                result.entry = entry;
                result.error = error;
            });
        ASSERT_TRUE(spinUntil([&] { return result.finished > 0; }));
        EXPECT_FALSE(result.entry);
        // Exactly one key of information, plus the unreachable mark only when no answer came.
        EXPECT_EQ(result.error.size(), c.unreachable ? 2 : 1);
        EXPECT_EQ(result.error.value(YouTubeClient::kUnreachableKey).toBool(), c.unreachable);
        if (c.value.isEmpty())
            EXPECT_FALSE(result.error.value(c.key).toString().isEmpty());
        else
            EXPECT_EQ(result.error.value(c.key).toString(), c.value);

        // Back to a working service: the same client uploads.
        server.setLoginErrorCode("");
        // Every fault the cases can set is undone here, so the retry meets a working server and
        // each case starts clean.
        server.setAccount("parrot@example.org", "secret");
        server.setUploadErrorCode("");
        server.setUploadAnswer(Raw { 0 });
        server.setUploadStall(0);
        Result again;
        fresh.insertEntry(YouTubeClient::UploadEntry::fromFile(path, { "t", "d", "Film", "k", false }),
            fresh.uploadUrlForUser("default"), nullptr,
            [&again](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo&) {
                ++again.finished;
                again.entry = entry;
            });
        ASSERT_TRUE(spinUntil([&] { return again.finished > 0; }));
        EXPECT_TRUE(again.entry);
        // Extra passes give a late second callback from either upload the chance to arrive before
        // the counts are checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(result.finished, 1);
        EXPECT_EQ(again.finished, 1);
    }
}

TEST_F(YouTubeClientTest, ADeadServerOrAnUnreadableFileIsAnErrorNotACrash)
{
    client.setUserCredentials("parrot@example.org", "secret");
    // A port with no listener, so the log-in connection is refused outright.
    const int dead = zolto::test::FakePromoServer::unusedPort();
    setSetting("YOUTUBELOGINURL", QString("http://127.0.0.1:%1/accounts/ClientLogin").arg(dead));
    Result refused;
    upload(writeVideo("v.mp4", 1000), refused);
    ASSERT_TRUE(spinUntil([&] { return refused.finished > 0; }));
    EXPECT_FALSE(refused.entry);
    EXPECT_FALSE(refused.error.value(YouTubeClient::kDescriptionKey).toString().isEmpty());

    setSetting("YOUTUBELOGINURL", server.loginUrl());
    Result unreadable;
    // A path that was never written: the failure must come through the callback, not at the call.
    upload(home.filePath("missing.mp4"), unreadable);
    ASSERT_TRUE(spinUntil([&] { return unreadable.finished > 0; }));
    EXPECT_FALSE(unreadable.entry);
    EXPECT_FALSE(unreadable.error.value(YouTubeClient::kDescriptionKey).toString().isEmpty());
    // Neither attempt reached the upload feed.
    EXPECT_EQ(server.uploadCount(), 0);
}

TEST_F(YouTubeClientTest, ACancelledUploadCallsNothingAfterwards)
{
    // 4 MiB, so the 512 KiB stall holds the upload well before its end.
    const QString path = writeVideo("AR_Video.mp4", 4 * 1024 * 1024);
    client.setUserCredentials("parrot@example.org", "secret");
    server.setUploadStall(512 * 1024);
    Result result;
    auto ticket = upload(path, result);
    // Waits until the server holds the upload and at least one progress report came, so the cancel
    // lands mid-transfer.
    ASSERT_TRUE(spinUntil([&] { return server.isStalled() && !result.progress.empty(); }));
    // Reports seen before the cancel; none may follow it.
    const std::size_t reports = result.progress.size();
    // The server holds the upload mid-way (the socket's buffers may already hold the rest).
    ticket->cancel();
    EXPECT_TRUE(ticket->isCancelled());
    // Releasing lets the transfer run on, so any callback the cancelled ticket could still fire
    // gets its chance.
    server.release();
    ASSERT_TRUE(spinUntil([&] { return server.uploadCount() == 1; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(result.finished, 0);
    EXPECT_EQ(result.progress.size(), reports);
    // The server may have kept the whole body or none, as the socket's buffers may have carried
    // the rest before the cancel; both are accepted.
    EXPECT_TRUE(server.uploads().empty() || server.uploads().size() == 1);
}

// The password (log-in) and the token (upload) go only over https or to a loopback address
// literal. A recording proxy sees all that would leave the machine: never a secret in the clear,
// and a refused endpoint fails the upload with a message for the person.
TEST_F(YouTubeClientTest, SecretsTravelOnlyOverHttpsOrToALoopbackAddress)
{
    // The proxy counts connections, compared before and after each case.
    zolto::test::RecordingProxy proxy;
    const QString password = QStringLiteral("pa55-w0rd!");
    server.setAccount("parrot@example.org", password.toStdString());
    const QString port = QString::number(QUrl(server.baseUrl()).port());
    // Works: the upload succeeds; Refused: the client declines the endpoint before any connection;
    // Attempted: a connection is tried and fails for another reason.
    enum Expect { Works, Refused, Attempted };
    const struct {
        const char* what;
        QString base;
        Expect expect;
    } cases[] = {
        { "https", QStringLiteral("https://uploads.example.org"), Attempted },
        { "http 127.0.0.1", server.baseUrl(), Works },
        { "http localhost", "http://localhost:" + port, Refused },
        { "http [::1]", "http://[::1]:" + port, Attempted },
        { "http host", QStringLiteral("http://uploads.example.org"), Refused },
        { "ftp", "ftp://127.0.0.1:" + port, Refused },
    };
    const QString video = writeVideo("v.mp4", 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setSetting("YOUTUBELOGINURL", c.base + FakeYouTubeServer::kLoginPath);
        setSetting("YOUTUBEUPLOADFEEDURL", c.base + "/feeds/api/users/%1/uploads");
        // isConfigured is static and answers from the settings alone: false exactly for the
        // refused endpoints.
        EXPECT_EQ(YouTubeClient::isConfigured(), c.expect != Refused);
        // Counts taken before the attempt, so a refused case can show it caused no log-in and no
        // proxied connection.
        const int logins = server.loginCount(), proxied = proxy.connectionCount();
        YouTubeClient fresh;
        fresh.setUserCredentials("parrot@example.org", password);
        Result result;
        YouTubeClient::MediaGroup group { "My parrot", "", "Film", "", false };
        fresh.insertEntry(YouTubeClient::UploadEntry::fromFile(video, group), fresh.uploadUrlForUser("default"), {},
            [&result](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error) {
                ++result.finished;
                result.entry = entry;
                result.error = error;
            });
        // A longer bound, as an attempted endpoint may take a while to fail.
        ASSERT_TRUE(spinUntil([&] { return result.finished > 0; }, 20000));
        EXPECT_EQ(result.entry.has_value(), c.expect == Works);
        const QString told = result.error.value(YouTubeClient::kDescriptionKey).toString();
        if (c.expect == Refused) {
            EXPECT_EQ(told, platform::SecretTransport::kRefusedMessage);
            EXPECT_EQ(server.loginCount(), logins);
            EXPECT_EQ(proxy.connectionCount(), proxied) << "nothing left the machine";
        } else if (c.expect == Attempted) {
            EXPECT_FALSE(told.isEmpty());
            EXPECT_NE(told, platform::SecretTransport::kRefusedMessage);
        }
    }
    // After all cases: the https log-in reached the proxy only as a CONNECT tunnel to port 443.
    EXPECT_TRUE(proxy.received().contains("CONNECT uploads.example.org:443")) << "the https log-in went out, encrypted";
    // Neither the password nor the fake server's token appears in anything the proxy saw.
    EXPECT_FALSE(proxy.sawText(password));
    EXPECT_FALSE(proxy.sawText(QString::fromLatin1(FakeYouTubeServer::kToken)));
}

// Whether an upload can be tried at all is known before anyone is asked for a password.
TEST_F(YouTubeClientTest, ConfiguredOnlyWithAllowedLogInAndFeedEndpoints)
{
    // With SetUp's endpoints on the loopback fake server, the client counts as configured.
    EXPECT_TRUE(YouTubeClient::isConfigured());
    const struct {
        const char* setting;
        const char* value;
    } breaks[] = {
        { "YOUTUBELOGINURL", "" },
        { "YOUTUBEUPLOADFEEDURL", "" },
        { "YOUTUBELOGINURL", "http://uploads.example.org/accounts/ClientLogin" },
        { "YOUTUBEUPLOADFEEDURL", "http://uploads.example.org/feeds/%1/uploads" },
    };
    for (const auto& b : breaks) {
        // Restores both working endpoints, so each entry breaks exactly one setting, either empty
        // or plain http to a non-loopback host.
        SetUp();
        setSetting(b.setting, b.value);
        EXPECT_FALSE(YouTubeClient::isConfigured()) << b.setting << "=" << b.value;
    }
}

TEST(YouTubeClientParsing, MimeTypesErrorCodesAndEntries)
{
    // Known extensions map to their type; a missing or unknown extension falls back to video/mp4.
    EXPECT_EQ(YouTubeClient::mimeTypeForPath("/a/AR_Video.mp4"), "video/mp4");
    EXPECT_EQ(YouTubeClient::mimeTypeForPath("/a/AR_Video.avi"), "video/x-msvideo");
    EXPECT_EQ(YouTubeClient::mimeTypeForPath("/a/AR_Video"), "video/mp4");
    EXPECT_EQ(YouTubeClient::mimeTypeForPath("/a/notes.txt"), "video/mp4");

    // Both answer forms are read: an Error= line of a key=value log-in answer and the code element
    // of an XML error list; anything else gives an empty code.
    EXPECT_EQ(YouTubeClient::errorCodeFromAnswer("SID=x\nError=CaptchaRequired\nUrl=y\n"), "CaptchaRequired");
    EXPECT_EQ(YouTubeClient::errorCodeFromAnswer("<errors><error><code>TooLong</code></error></errors>"), "TooLong");
    EXPECT_EQ(YouTubeClient::errorCodeFromAnswer("<html><body>Bad gateway</body></html>"), "");
    EXPECT_EQ(YouTubeClient::errorCodeFromAnswer(""), "");

    // A root other than entry, and unclosed XML, both give no entry.
    EXPECT_FALSE(YouTubeClient::parseEntry("<feed><link href='http://a/'/></feed>"));
    EXPECT_FALSE(YouTubeClient::parseEntry("<entry><link href='http://a/'>"));
    // Only the entry's direct link children count, so the one inside group is skipped and links
    // has two; &amp; is decoded, and the rel='self' link also fills selfLink.
    auto entry = YouTubeClient::parseEntry("<entry xmlns='http://www.w3.org/2005/Atom'><link rel='alternate' href='http://a/watch?v=1&amp;x=2'/>"
                                           "<group><link href='http://nested/'/></group><link rel='self' href='http://a/self'/></entry>");
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->links.size(), 2);
    EXPECT_EQ(entry->links[0].toString(), "http://a/watch?v=1&x=2");
    EXPECT_EQ(entry->selfLink.toString(), "http://a/self");
}

// A log-in endpoint whose certificate the system does not trust: the upload fails as one that did
// not reach the service, and says why in words.
TEST_F(YouTubeClientTest, ARefusedCertificateIsToldApart)
{
    // Serves TLS with a certificate the system does not trust, set up from the fake server's base
    // URL.
    zolto::test::UntrustedTlsServer tls(server.baseUrl());
    setSetting("YOUTUBELOGINURL", tls.url(QStringLiteral("/login")));
    // A local client that shadows the fixture's client for this test.
    YouTubeClient client;
    client.setUserCredentials("parrot@example.org", "secret");
    Result result;
    YouTubeClient::MediaGroup group { "My parrot", "", "Film", "", false };
    client.insertEntry(YouTubeClient::UploadEntry::fromFile(writeVideo("v.mp4", 1000), group), client.uploadUrlForUser("default"), {},
        [&result](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error) {
            ++result.finished;
            result.entry = entry;
            result.error = error;
        });
    ASSERT_TRUE(spinUntil([&] { return result.finished > 0; }, 20000));
    EXPECT_FALSE(result.entry.has_value());
    // A refused certificate counts as not reaching the service, and kSecureFailureKey gives the
    // reason in words.
    EXPECT_TRUE(result.error.value(YouTubeClient::kUnreachableKey).toBool());
    EXPECT_EQ(result.error.value(YouTubeClient::kSecureFailureKey).toString(), "its certificate is not trusted");
}
