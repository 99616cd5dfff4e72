// The bounded transfer against real servers on 127.0.0.1: what it sends, how it reads every kind of
// answer, its redirect and secret rules, streaming both ways, and its bounds against a server that
// attacks them, counted from the server's side.
#include "platform/net/MultipartBody.h"
#include "platform/net/Transfer.h"
#include "support/Deflate.h"
#include "support/HostileHttpServer.h"
#include "support/LocalHttpServer.h"
#include "support/SpinUntil.h"
#include "support/TransferBudget.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <zlib.h>

using platform::MultipartBody;
using platform::Transfer;
using platform::TransferBody;
using platform::TransferRequest;
using zolto::test::HostileHttpServer;
using zolto::test::LocalHttpServer;
using zolto::test::spinEventsUntil;
using Attack = HostileHttpServer::Attack;

namespace {

// Runs a transfer to its end; the transfer is returned for its results.
std::unique_ptr<Transfer> run(TransferRequest request, int timeoutMs = 10000)
{
    auto transfer = std::make_unique<Transfer>(std::move(request));
    int finished = 0;
    QObject::connect(transfer.get(), &Transfer::finished, [&] { ++finished; });
    transfer->start();
    EXPECT_EQ(finished, 0) << "never from inside start()";
    EXPECT_TRUE(spinEventsUntil([&] { return finished > 0; }, timeoutMs));
    spinEventsUntil([] { return false; }, 20); // a second finished() would come now
    EXPECT_EQ(finished, 1);
    return transfer;
}

TransferRequest get(const QString& url, qint64 bound = 1024 * 1024)
{
    TransferRequest r;
    r.url = QUrl(url);
    r.maximumBodyBytes = bound;
    return r;
}

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { Transfer::forgetHeldFailures(); }
    void TearDown() override
    {
        spinEventsUntil([] { return Transfer::openConnections() == 0; }, 2000);
        EXPECT_EQ(Transfer::openConnections(), 0);
    }
};

}

TEST_F(TransferTest, SendsTheRequestAndReadsTheAnswer)
{
    LocalHttpServer http(4);
    std::string seenHead, seenBody;
    bool injected = true;
    http.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        injected = req.has_header("Injected");
        for (const auto& [k, v] : req.headers)
            seenHead += k + ": " + v + "\n";
        seenBody = req.body;
        res.set_content("answer", "text/plain");
    });
    http.server().Get("/gz", [](const httplib::Request&, httplib::Response& res) {
        // A type the server does not compress by itself, so the bytes go as they are.
        res.set_content(std::string(zolto::test::deflated(QByteArray(100000, 'g'), 16 + MAX_WBITS).toStdString()), "application/octet-stream");
        res.set_header("Content-Encoding", "gzip");
    });
    http.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [n = 0](std::size_t, httplib::DataSink& sink) mutable {
            if (n++ < 3)
                sink.write("part", 4);
            else
                sink.done();
            return true;
        });
    });
    http.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    http.start();

    TransferRequest post = get(http.baseUrl() + "/echo?q=a%20b");
    post.method = "post";
    post.headers = { { "Content-Type", "application/json" }, { "X-Evil", "a\r\nInjected: yes" } };
    post.body = TransferBody(QByteArray("{\"x\":1}"));
    auto t = run(post);
    EXPECT_FALSE(t->hasFailed()) << t->errorString().toStdString();
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->body(), "answer");
    EXPECT_EQ(t->header("content-type"), "text/plain");
    EXPECT_EQ(seenBody, "{\"x\":1}");
    EXPECT_NE(seenHead.find("Content-Type: application/json"), std::string::npos);
    EXPECT_NE(seenHead.find("Connection: close"), std::string::npos);
    EXPECT_FALSE(injected) << "a line break in a value starts no header";

    t = run(get(http.baseUrl() + "/gz"));
    EXPECT_EQ(t->body(), QByteArray(100000, 'g'));
    t = run(get(http.baseUrl() + "/chunked"));
    EXPECT_EQ(t->body(), "partpartpart");
    t = run(get(http.baseUrl() + "/missing"));
    EXPECT_FALSE(t->hasFailed()) << "an error status is an answer";
    EXPECT_EQ(t->status(), 404);
    EXPECT_EQ(t->body(), "not here");
}

TEST_F(TransferTest, FailuresToReachAServerAreNetworkFailures)
{
    const struct {
        const char* name;
        QString url;
        Transfer::Error error;
    } cases[] = {
        { "refused", [] {
             QTcpServer probe;
             probe.listen(QHostAddress::LocalHost);
             return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
         }(), Transfer::Error::ConnectionRefused },
        { "no such host", "http://host.invalid/", Transfer::Error::HostNotFound },
        { "a local file", "file:///etc/passwd", Transfer::Error::InvalidAddress },
        { "no address", "not a url", Transfer::Error::InvalidAddress },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = run(get(c.url));
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        EXPECT_TRUE(t->hasFailed());
        EXPECT_EQ(t->status(), 0);
    }
}

TEST_F(TransferTest, RedirectsFollowTheRules)
{
    LocalHttpServer a(4), b(4);
    std::vector<std::string> authorisations;
    std::string lastMethod, lastBody;
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
        authorisations.push_back(req.get_header_value("Authorization"));
        lastMethod = req.method;
        lastBody = req.body;
        res.set_content("arrived", "text/plain");
    };
    a.server().Get("/end", record);
    a.server().Post("/end", record);
    b.server().Get("/end", record);
    a.start();
    b.start();
    auto to = [](LocalHttpServer& s, int status, const std::string& where) {
        return [&s, status, where](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", where.rfind("http", 0) == 0 || where.rfind("file", 0) == 0 ? where : s.baseUrl().toStdString() + where);
        };
    };
    a.server().Get("/same", to(a, 302, "/end"));
    a.server().Get("/relative", [](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "end");
    });
    a.server().Get("/other", to(b, 302, "/end"));
    a.server().Get("/file", to(a, 302, "file:///etc/passwd"));
    a.server().Get("/loop", to(a, 302, "/loop"));
    a.server().Post("/see-other", to(a, 303, "/end"));
    a.server().Post("/temporary", to(a, 307, "/end"));

    struct Case {
        const char* name;
        QString path;
        QByteArray method = "GET";
        bool stop = false;
        bool filterRefuses = false;
        Transfer::Error error = Transfer::Error::None;
        int status = 200;
        std::string authorisation = "Basic c2VjcmV0";
        std::string arrivedMethod = "GET";
        std::string arrivedBody = "";
    } cases[] = {
        { "same origin keeps the secret header", "/same" },
        { "a relative address", "/relative" },
        { "another origin gets no secret header", "/other", "GET", false, false, Transfer::Error::None, 200, "" },
        { "stopped at the redirect", "/same", "GET", true, false, Transfer::Error::None, 302 },
        { "refused by the filter", "/same", "GET", false, true, Transfer::Error::RedirectRefused, 302 },
        { "no web address", "/file", "GET", false, false, Transfer::Error::RedirectRefused, 302 },
        { "without end", "/loop", "GET", false, false, Transfer::Error::RedirectRefused, 302 },
        { "303 goes on as a GET without the body", "/see-other", "POST" },
        { "307 repeats the POST with its body", "/temporary", "POST", false, false, Transfer::Error::None, 200, "Basic c2VjcmV0", "POST", "form=1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        authorisations.clear();
        lastMethod.clear();
        lastBody.clear();
        TransferRequest r = get(a.baseUrl() + c.path);
        r.method = c.method;
        if (c.method == "POST")
            r.body = TransferBody(QByteArray("form=1"));
        r.secretHeaders = { { "Authorization", "Basic c2VjcmV0" } };
        r.redirects = c.stop ? TransferRequest::Redirects::Stop : TransferRequest::Redirects::Follow;
        if (c.filterRefuses)
            r.redirectFilter = [](const QUrl&) { return false; };
        auto t = run(r);
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        EXPECT_EQ(t->status(), c.status);
        if (c.error == Transfer::Error::None && !c.stop) {
            EXPECT_EQ(t->body(), "arrived");
            ASSERT_EQ(authorisations.size(), 1u);
            EXPECT_EQ(authorisations.front(), c.authorisation);
            EXPECT_EQ(lastMethod, c.arrivedMethod);
            EXPECT_EQ(lastBody, c.arrivedBody);
        } else {
            EXPECT_TRUE(authorisations.empty()) << "nothing reached the redirect's target";
        }
    }
}

TEST_F(TransferTest, SecretsGoOnlyWhereTheyMay)
{
    // A secret in the address or the body is never sent to an insecure address; secret headers
    // are left out there, and the rest of the request goes.
    TransferRequest secret = get("http://zolto-test.invalid/token?access_token=x");
    secret.carriesSecret = true;
    auto t = run(secret);
    EXPECT_EQ(t->error(), Transfer::Error::SecretRefused);

    LocalHttpServer http(2);
    std::string authorisation = "unset";
    http.server().Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
        authorisation = req.get_header_value("Authorization");
        res.set_content("ok", "text/plain");
    });
    http.start();
    TransferRequest local = get(http.baseUrl() + "/x");
    local.secretHeaders = { { "Authorization", "Basic c2VjcmV0" } };
    t = run(local);
    EXPECT_EQ(authorisation, "Basic c2VjcmV0") << "a loopback address may have it";
    // The same server under a name that is looked up: not a loopback literal, so no secret.
    local.url = QUrl(QStringLiteral("http://localhost:%1/x").arg(http.port()));
    t = run(local);
    EXPECT_EQ(t->body(), "ok");
    EXPECT_EQ(authorisation, "");
}

TEST_F(TransferTest, BodiesStreamBothWays)
{
    // A file goes up in a form without being read whole, with progress to its end; an answer goes
    // into a file as it comes.
    QTemporaryDir dir;
    QFile video(dir.filePath("clip.mp4"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    QByteArray pattern;
    for (int i = 0; i < 1024; ++i)
        pattern += char(i * 7);
    for (int i = 0; i < 5 * 1024; ++i)
        video.write(pattern);
    video.close();

    LocalHttpServer http(2);
    std::string received;
    http.server().Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        res.set_content(std::string(3 * 1024 * 1024, 'v'), "video/mp4");
    });
    http.start();

    MultipartBody form("related");
    form.addFormField("title", "A clip");
    ASSERT_TRUE(form.addFilePart({ { "Content-Type", "video/mp4" }, { "Content-Disposition", "form-data; name=\"file\"; filename=\"clip.mp4\"" } },
        video.fileName()));
    TransferRequest r = get(http.baseUrl() + "/upload", 4 * 1024 * 1024);
    r.method = "POST";
    r.headers = { { "Content-Type", form.contentType() } };
    r.body = form.body();
    QTemporaryFile answer;
    ASSERT_TRUE(answer.open());
    r.bodyDevice = &answer;

    auto transfer = std::make_unique<Transfer>(r);
    std::vector<std::pair<qint64, qint64>> progress;
    int sent = 0;
    QObject::connect(transfer.get(), &Transfer::uploadProgress, [&](qint64 s, qint64 t) { progress.emplace_back(s, t); });
    QObject::connect(transfer.get(), &Transfer::requestSent, [&] { ++sent; });
    transfer->start();
    ASSERT_TRUE(spinEventsUntil([&] { return transfer->isFinished(); }, 20000));
    EXPECT_FALSE(transfer->hasFailed()) << transfer->errorString().toStdString();
    EXPECT_EQ(sent, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(r.body.size(), r.body.size()));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(qint64(received.size()), r.body.size());
    EXPECT_NE(received.find(pattern.toStdString()), std::string::npos);
    EXPECT_NE(received.find("A clip"), std::string::npos);
    EXPECT_TRUE(transfer->body().isEmpty());
    EXPECT_EQ(transfer->bodyBytes(), 3 * 1024 * 1024);
    EXPECT_EQ(answer.size(), 3 * 1024 * 1024);

    // A device that cannot take the answer (a full disk) fails the transfer.
    QFile full(QStringLiteral("/dev/full"));
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        r.body = form.body();
        r.bodyDevice = &full;
        auto t = run(r, 20000);
        EXPECT_EQ(t->error(), Transfer::Error::BodyUnwritable);
        EXPECT_NE(t->errorString().indexOf(QStringLiteral("space")), -1) << t->errorString().toStdString();
    }
}

TEST_F(TransferTest, EveryAttackIsCutAtItsBound)
{
    // Each attack on each size of bound fails as a network failure does, the server managed to send
    // no more than the bound plus what the kernel buffers on the way, and the connection is closed
    // at once (the server's write fails or its read sees the end).
    HostileHttpServer server;
    const struct {
        const char* name;
        Attack attack;
        Transfer::Error error;
    } attacks[] = {
        { "endless body", Attack::EndlessBody, Transfer::Error::BodyTooLarge },
        { "declared length past the bound", Attack::DeclaredBody, Transfer::Error::BodyTooLarge },
        { "stall mid-body", Attack::StallMidBody, Transfer::Error::Deadline },
        { "header flood", Attack::HeaderFlood, Transfer::Error::HeadersTooLarge },
        { "header trickle", Attack::HeaderTrickle, Transfer::Error::HeaderDeadline },
    };
    const qint64 bounds[] = { 64 * 1024, 1024 * 1024, 64 * 1024 * 1024 };
    int n = 0;
    for (const auto& a : attacks) {
        for (qint64 bound : bounds) {
            for (bool toFile : { false, true }) {
                SCOPED_TRACE(std::string(a.name) + ", bound " + std::to_string(bound) + (toFile ? ", to a file" : ""));
                const std::string path = "/attack" + std::to_string(n++);
                HostileHttpServer::Script script;
                script.attack = a.attack;
                // A stall declares a body the bound would take; the others past the bound.
                script.declaredBytes = a.attack == Attack::StallMidBody ? bound : bound + 1;
                if (a.attack == Attack::DeclaredBody)
                    script.declaredBytes = bound * 2 + 1024 * 1024;
                server.setScript(path, script);
                TransferRequest r = get(server.url(QString::fromStdString(path)), bound);
                // Only the stall waits for the deadline; the others end long before theirs.
                r.deadline = a.attack == Attack::StallMidBody ? 0.5 : 60.0;
                r.headerDeadline = a.attack == Attack::HeaderTrickle ? 0.3 : 30.0;
                QTemporaryFile file;
                if (toFile) {
                    ASSERT_TRUE(file.open());
                    r.bodyDevice = &file;
                }
                const qint64 memoryBefore = zolto::test::residentKiB();
                auto t = run(r);
                EXPECT_EQ(t->error(), a.error) << t->errorString().toStdString();
                EXPECT_TRUE(t->hasFailed());
                EXPECT_LE(t->bodyBytes(), bound);
                EXPECT_LE(t->body().size(), toFile ? 0 : bound);
                EXPECT_EQ(Transfer::openConnections(), 0);
                EXPECT_TRUE(server.waitUntilNoOpenAnswers(2000)) << "the server still writes";
                const qint64 budget = zolto::test::sentBudget(bound, server.actualSendBuffer());
                EXPECT_LE(server.bytesSent(path), budget) << "sent " << server.bytesSent(path) << " of a budget of " << budget;
                if (a.attack == Attack::DeclaredBody) {
                    EXPECT_EQ(t->bodyBytes(), 0) << "a declared length past the bound is refused before the body";
                }
                if (zolto::test::kResidentMemoryTellsWhatIsHeld) {
                    EXPECT_LT(zolto::test::residentKiB() - memoryBefore, (toFile ? 0 : bound / 1024) + 16 * 1024) << "KiB grown";
                }
            }
        }
    }
}

TEST_F(TransferTest, AnAnswerWhoseHeadersFailedIsNotAskedForAgainAtOnce)
{
    HostileHttpServer server;
    HostileHttpServer::Script flood;
    flood.attack = Attack::HeaderFlood;
    server.setScript("/flood", flood);
    HostileHttpServer::Script good;
    good.body = "fine";
    server.setScript("/fine", good);

    auto first = run(get(server.url("/flood")));
    EXPECT_EQ(first->error(), Transfer::Error::HeadersTooLarge);
    auto again = run(get(server.url("/flood")));
    EXPECT_EQ(again->error(), Transfer::Error::HeadersTooLarge);
    EXPECT_EQ(server.requestCount("/flood"), 1) << "the second request never went out";
    auto other = run(get(server.url("/fine")));
    EXPECT_EQ(other->body(), "fine");
    Transfer::forgetHeldFailures();
    run(get(server.url("/flood")));
    EXPECT_EQ(server.requestCount("/flood"), 2);
}

TEST_F(TransferTest, DestroyingATransferClosesItsConnectionAtOnce)
{
    HostileHttpServer server;
    HostileHttpServer::Script stall;
    stall.attack = Attack::StallMidBody;
    stall.declaredBytes = 1024 * 1024;
    server.setDefaultScript(stall);
    auto t = std::make_unique<Transfer>(get(server.url("/slow")));
    t->start();
    ASSERT_TRUE(spinEventsUntil([&] { return t->bodyBytes() > 0; }));
    EXPECT_EQ(Transfer::openConnections(), 1);
    t.reset();
    EXPECT_EQ(Transfer::openConnections(), 0);
    spinEventsUntil([] { return false; }, 10);
    EXPECT_TRUE(server.waitUntilNoOpenAnswers(1000));
}

TEST_F(TransferTest, ASecureConnectionIsMadeOnlyToAServerTheSystemTrusts)
{
    // A certificate of the test's own for 127.0.0.1: refused until it is one the system trusts.
    ASSERT_TRUE(QSslSocket::supportsSsl());
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
    QFile keyFile(key), certFile(cert);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll());
    ASSERT_FALSE(certificate.isNull());

    QSslServer server;
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(certificate);
    serverConfig.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    server.setSslConfiguration(serverConfig);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
            });
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/token").arg(server.serverPort());

    TransferRequest r = get(url);
    r.carriesSecret = true;
    auto untrusted = run(r);
    EXPECT_EQ(untrusted->error(), Transfer::Error::SecureConnectionFailed) << untrusted->errorString().toStdString();

    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    auto trusted = run(r);
    EXPECT_FALSE(trusted->hasFailed()) << trusted->errorString().toStdString();
    EXPECT_EQ(trusted->body(), "secret");
}
