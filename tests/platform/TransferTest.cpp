// The bounded transfer against real servers on 127.0.0.1: what it sends, how it reads every kind of
// answer, its redirect and secret rules, streaming both ways, and its bounds against a server that
// attacks them, counted from the server's side.
#include "platform/net/MultipartBody.h"
#include "platform/net/Transfer.h"
#include "support/Deflate.h"
#include "support/HostileHttpServer.h"
#include "TlsTestServer.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingProxy.h"
#include "support/SpinUntil.h"
#include "support/TransferBudget.h"

#include <QBuffer>
#include <QElapsedTimer>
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
#include <QPointer>
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using platform::MultipartBody;
using platform::Transfer;
using platform::TransferBody;
using platform::TransferRequest;
using zolto::test::HostileHttpServer;
using zolto::test::LocalHttpServer;
using zolto::test::spinEventsUntil;
using zolto::test::TestCertificate;
using zolto::test::TlsServer;
using zolto::test::makeCertificate;
using Attack = HostileHttpServer::Attack;

namespace {

// Runs a transfer to its end; the transfer is returned for its results.
std::unique_ptr<Transfer> run(TransferRequest request, int timeoutMs = 10000)
{
    // Counts the emissions of finished; the checks around the wait hold each run to exactly one
    // emission, none of them from inside start().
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

// A GET with a body bound of 1 MiB unless another is given.
TransferRequest get(const QString& url, qint64 bound = 1024 * 1024)
{
    TransferRequest r;
    r.url = QUrl(url);
    r.maximumBodyBytes = bound;
    return r;
}

// A server on 127.0.0.1 that answers every request with the same raw bytes, on plain sockets in
// a thread of its own, so that it knows what it handed the kernel: the answer, then (when given)
// a piece repeated until the client leaves, then the close or, when held, silence until the client
// leaves. It reads a request's body at the pace given, or not at all.
class RawServer {
public:
    // Everything the server does on a connection; the constructor from a byte array lets a case
    // give only the answer.
    struct Answer {
        Answer(QByteArray answer = {})
            : bytes(std::move(answer))
        {
        }
        QByteArray bytes;
        QByteArray repeat;
        int repeatEveryMs = 0; // a pause between the repeated pieces
        int repeatCount = -1;  // -1: until the client leaves
        // After the answer and its repeats, keeps the connection open without sending until the
        // client closes it.
        bool hold = false;
        // When false the request body is never read and the server waits for the client to leave,
        // so the client's upload meets full buffers.
        bool readBody = true;
        int readPauseMs = 0; // between reads of 64 KiB
    };

    // Binds to port 0 on loopback, as sin_port is zeroed, so the kernel picks a free port, which
    // getsockname reads back; the thread starts only after m_port is set.
    explicit RawServer(Answer answer)
        : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, 8);
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // m_stopping is set first so every loop ends; shutdown wakes the thread out of a blocked
    // accept4, and the listening socket is closed only after the join, so the thread never uses a
    // closed descriptor.
    ~RawServer()
    {
        m_stopping = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    QString url(const QString& path = QStringLiteral("/")) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path; }
    // The counters are atomic because the test thread reads them while the server thread writes
    // them.
    qint64 bytesSent() const { return m_sent; }
    qint64 bodyBytesRead() const { return m_bodyRead; }
    bool done() const { return m_done; }
    std::string head() const
    {
        std::lock_guard lock(m_mutex);
        return m_head;
    }

private:
    // Serves one connection at a time; m_done turns true once the first answered connection is
    // closed, which tells a test the server has stopped writing.
    void serve()
    {
        while (!m_stopping) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            answer(fd);
            ::close(fd);
            m_done = true;
        }
    }
    // Waits up to waitMs for the socket to become readable and peeks one byte without taking it: 0
    // means the client closed, an error other than EAGAIN a reset, while pending bytes or a
    // timeout count as still there.
    bool clientGone(int fd, int waitMs) const
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN);
    }
    // Non-blocking writes with a 50 ms poll, so m_stopping is seen even while the client does not
    // read; m_sent counts only what the kernel accepted. A failed write, as when the client has
    // gone, or a stop returns false; an empty array returns true at once.
    bool send(int fd, const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size() && !m_stopping) {
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(fd, bytes.constData() + at, std::size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            m_sent += n;
            at += n;
        }
        return !m_stopping;
    }
    void answer(int fd)
    {
        // Small kernel buffers keep few bytes between m_sent and the client, so m_sent stays close
        // to what the client could have received.
        int small = 32 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        std::string data;
        char buffer[64 * 1024];
        // Reads until the blank line that ends the head; a client that closes first gets no
        // answer.
        while (data.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            data.append(buffer, std::size_t(got));
        }
        const std::size_t end = data.find("\r\n\r\n") + 4;
        {
            std::lock_guard lock(m_mutex);
            m_head = data.substr(0, end);
        }
        // Lowercased so that Content-Length is found whatever its case; the search string is 17
        // characters, so the number starts right after the colon and atoll skips blanks before it.
        // Without the header the body counts as 0 bytes.
        std::string lower = m_head;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("\r\ncontent-length:");
        const long long length = at == std::string::npos ? 0 : std::atoll(lower.c_str() + at + 17);
        // Body bytes that came in the same reads as the head are counted already.
        m_bodyRead = qint64(data.size() - end);
        if (!m_answer.readBody) {
            while (!m_stopping && !clientGone(fd, 50)) { }
            return;
        }
        // Reads the declared length in reads of up to 64 KiB, pausing before each read when asked.
        while (m_bodyRead < length && !m_stopping) {
            if (m_answer.readPauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_answer.readPauseMs));
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            m_bodyRead += got;
        }
        if (!send(fd, m_answer.bytes))
            return;
        // With repeatCount -1 the counter never equals it, so the piece repeats until a send
        // fails; 12 gives twelve pieces. The wait of repeatEveryMs is both the pause and the check
        // for a client that left.
        for (int i = 0; !m_answer.repeat.isEmpty() && i != m_answer.repeatCount; ++i) {
            if (m_answer.repeatEveryMs > 0 && clientGone(fd, m_answer.repeatEveryMs))
                return;
            if (!send(fd, m_answer.repeat))
                return;
        }
        // Silence with the connection open, until the client closes or the server stops.
        if (m_answer.hold) {
            while (!m_stopping && !clientGone(fd, 50)) { }
        }
    }

    Answer m_answer;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_done { false };
    std::atomic<qint64> m_sent { 0 };
    std::atomic<qint64> m_bodyRead { 0 };
    mutable std::mutex m_mutex;
    std::string m_head;
};

class TransferTest : public ::testing::Test {
protected:
    // Failures held from an earlier test must not stop this test's requests.
    void SetUp() override { Transfer::forgetHeldFailures(); }
    void TearDown() override
    {
        // Every test must leave no connection open; a close may finish in the event loop, so this
        // waits up to 2 seconds before checking.
        spinEventsUntil([] { return Transfer::openConnections() == 0; }, 2000);
        EXPECT_EQ(Transfer::openConnections(), 0);
    }
};

}

TEST_F(TransferTest, SendsTheRequestAndReadsTheAnswer)
{
    LocalHttpServer http(4);
    std::string seenHead, seenBody;
    // Starts true, so the check below also fails if the handler never ran.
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
        // The label is set by hand over gzip-framed bytes (16 + MAX_WBITS in zlib's terms), so the
        // transfer itself must decode them back to 100000 bytes of g.
        res.set_header("Content-Encoding", "gzip");
    });
    http.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // Three pieces of four bytes and then the end, so the body must read partpartpart.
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
    // The second value holds a CR LF followed by what would read as another header line.
    post.headers = { { "Content-Type", "application/json" }, { "X-Evil", "a\r\nInjected: yes" } };
    post.body = TransferBody(QByteArray("{\"x\":1}"));
    auto t = run(post);
    EXPECT_FALSE(t->hasFailed()) << t->errorString().toStdString();
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->body(), "answer");
    EXPECT_EQ(t->header("content-type"), "text/plain");
    EXPECT_EQ(seenBody, "{\"x\":1}");
    EXPECT_NE(seenHead.find("Content-Type: application/json"), std::string::npos);
    // Each request asks the server to close the connection after its answer.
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
             // The probe takes a free port and is destroyed when the lambda returns, so nothing
             // listens at the address built from it.
             QTcpServer probe;
             probe.listen(QHostAddress::LocalHost);
             return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
         }(), Transfer::Error::ConnectionRefused },
        { "no such host", "http://host.invalid/", Transfer::Error::HostNotFound },
        { "a local file", "file:///etc/passwd", Transfer::Error::InvalidAddress },
        { "no address", "not a url", Transfer::Error::InvalidAddress },
    };
    // Each address fails before any answer, so the status stays 0.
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
    std::string lastMethod, lastBody, lastType;
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
        authorisations.push_back(req.get_header_value("Authorization"));
        lastMethod = req.method;
        lastBody = req.body;
        lastType = req.get_header_value("Content-Type") + "|" + req.get_header_value("Content-Length");
        res.set_content("arrived", "text/plain");
    };
    a.server().Get("/end", record);
    a.server().Post("/end", record);
    b.server().Get("/end", record);
    a.start();
    b.start();
    // Builds a handler that answers with the given status; a Location starting with http or file
    // is sent as it is, any other is put after the given server's base address.
    auto to = [](LocalHttpServer& s, int status, const std::string& where) {
        return [&s, status, where](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", where.rfind("http", 0) == 0 || where.rfind("file", 0) == 0 ? where : s.baseUrl().toStdString() + where);
        };
    };
    a.server().Get("/same", to(a, 302, "/end"));
    // The relative Location end resolves against /relative to /end on the same server.
    a.server().Get("/relative", [](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "end");
    });
    a.server().Get("/other", to(b, 302, "/end"));
    a.server().Get("/file", to(a, 302, "file:///etc/passwd"));
    int loops = 0;
    // Counts every request to /loop, which redirects to itself without end.
    a.server().Get("/loop", [&, loop = to(a, 302, "/loop")](const httplib::Request& req, httplib::Response& res) {
        ++loops;
        loop(req, res);
    });
    a.server().Post("/see-other", to(a, 303, "/end"));
    a.server().Post("/temporary", to(a, 307, "/end"));

    // The defaults describe a GET that is followed and reaches a's /end with the secret header, no
    // body, and neither Content-Type nor Content-Length; in the 307 case a length of 6 is that of
    // form=1.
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
        // The body's type and length: a POST turned GET leaves them behind with the body.
        std::string arrivedType = "|";
    } cases[] = {
        { "same origin keeps the secret header", "/same" },
        { "a relative address", "/relative" },
        { "another origin gets no secret header", "/other", "GET", false, false, Transfer::Error::None, 200, "" },
        { "stopped at the redirect", "/same", "GET", true, false, Transfer::Error::None, 302 },
        { "refused by the filter", "/same", "GET", false, true, Transfer::Error::RedirectRefused, 302 },
        { "no web address", "/file", "GET", false, false, Transfer::Error::RedirectRefused, 302 },
        { "without end", "/loop", "GET", false, false, Transfer::Error::RedirectRefused, 302 },
        { "303 goes on as a GET without the body", "/see-other", "POST" },
        { "307 repeats the POST with its body", "/temporary", "POST", false, false, Transfer::Error::None, 200, "Basic c2VjcmV0", "POST", "form=1",
            "application/x-www-form-urlencoded|6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        authorisations.clear();
        lastMethod.clear();
        lastBody.clear();
        lastType.clear();
        TransferRequest r = get(a.baseUrl() + c.path);
        r.method = c.method;
        // A POST carries a form body and its type, so the 303 and 307 cases show whether they were
        // kept.
        if (c.method == "POST") {
            r.body = TransferBody(QByteArray("form=1"));
            r.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
        }
        // Every case carries the secret header, so the case for the other origin shows it being
        // dropped.
        r.secretHeaders = { { "Authorization", "Basic c2VjcmV0" } };
        r.redirects = c.stop ? TransferRequest::Redirects::Stop : TransferRequest::Redirects::Follow;
        if (c.filterRefuses)
            r.redirectFilter = [](const QUrl&) { return false; };
        loops = 0;
        auto t = run(r);
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        EXPECT_EQ(t->status(), c.status);
        if (c.path == QLatin1String("/loop")) {
            // The first request plus one for each redirect followed: the server sees
            // kMaximumRedirects + 1 requests before the refusal.
            EXPECT_EQ(loops, 1 + Transfer::kMaximumRedirects);
        }
        // Only a followed redirect reaches /end, and exactly once; a stop, a refusal or a loop
        // must leave /end untouched.
        if (c.error == Transfer::Error::None && !c.stop) {
            EXPECT_EQ(t->body(), "arrived");
            ASSERT_EQ(authorisations.size(), 1u);
            EXPECT_EQ(authorisations.front(), c.authorisation);
            EXPECT_EQ(lastMethod, c.arrivedMethod);
            EXPECT_EQ(lastBody, c.arrivedBody);
            EXPECT_EQ(lastType, c.arrivedType);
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
    // The host lies in the reserved .invalid domain, so a name lookup would end in HostNotFound;
    // SecretRefused shows the refusal comes first.
    secret.carriesSecret = true;
    auto t = run(secret);
    EXPECT_EQ(t->error(), Transfer::Error::SecretRefused);

    LocalHttpServer http(2);
    std::string authorisation = "unset";
    int reached = 0;
    http.server().Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
        ++reached;
        authorisation = req.get_header_value("Authorization");
        res.set_content("ok", "text/plain");
    });
    http.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        // The redirect goes to localhost, a name that is looked up, over plain http, so a request
        // carrying a secret may not follow it.
        res.set_header("Location", QStringLiteral("http://localhost:%1/x?access_token=x").arg(http.port()).toStdString());
    });
    http.start();
    // Nor is it carried along a redirect to an address that may not have it.
    TransferRequest away = get(http.baseUrl() + "/away?access_token=x");
    away.carriesSecret = true;
    t = run(away);
    EXPECT_EQ(t->error(), Transfer::Error::RedirectRefused);
    EXPECT_EQ(reached, 0);
    TransferRequest local = get(http.baseUrl() + "/x");
    // Secret headers need no carriesSecret: they go to the loopback literal and are left out
    // elsewhere.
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
    // 1024 bytes of i * 7 cut to a byte, written 5 * 1024 times: a 5 MiB file whose pattern the
    // server must find in what it received.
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
    // A bound of 4 MiB lets the 3 MiB answer through.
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
    // Each pair is bytes sent and total; sorted pairs ending at (size, size) show the upload never
    // went back and reached its end.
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
    // Writes to /dev/full fail for lack of space; unbuffered, so the failure comes at the write
    // and not at a later flush.
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A fresh body from the form for the second run.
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
    // Five attacks, three bounds and two sinks make 30 runs; each gets its own path so the
    // server's counts for one run do not mix with another's.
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
                // For a 64 KiB bound the stall declares 65536 bytes, the others 65537, and this
                // attack 2 * 65536 + 1048576 = 1179648.
                if (a.attack == Attack::DeclaredBody)
                    script.declaredBytes = bound * 2 + 1024 * 1024;
                server.setScript(path, script);
                TransferRequest r = get(server.url(QString::fromStdString(path)), bound);
                // Only the stall waits for the deadline; the others end long before theirs.
                r.deadline = a.attack == Attack::StallMidBody ? 0.5 : 60.0;
                // Only the trickle gets a header deadline of 0.3 seconds; the others get 30, far
                // past when they end.
                r.headerDeadline = a.attack == Attack::HeaderTrickle ? 0.3 : 30.0;
                QTemporaryFile file;
                if (toFile) {
                    ASSERT_TRUE(file.open());
                    r.bodyDevice = &file;
                }
                // Resident memory before the run, for the growth check at its end.
                const qint64 memoryBefore = zolto::test::residentKiB();
                auto t = run(r);
                EXPECT_EQ(t->error(), a.error) << t->errorString().toStdString();
                EXPECT_TRUE(t->hasFailed());
                EXPECT_LE(t->bodyBytes(), bound);
                // Into a file nothing may stay in memory; into memory no more than the bound.
                EXPECT_LE(t->body().size(), toFile ? 0 : bound);
                EXPECT_EQ(Transfer::openConnections(), 0);
                EXPECT_TRUE(server.waitUntilNoOpenAnswers(2000)) << "the server still writes";
                // The budget is worked out from the send buffer the kernel really gave the server,
                // not the one it asked for.
                const qint64 budget = zolto::test::sentBudget(bound, server.actualSendBuffer());
                EXPECT_LE(server.bytesSent(path), budget) << "sent " << server.bytesSent(path) << " of a budget of " << budget;
                if (a.attack == Attack::DeclaredBody) {
                    EXPECT_EQ(t->bodyBytes(), 0) << "a declared length past the bound is refused before the body";
                }
                if (zolto::test::kResidentMemoryTellsWhatIsHeld) {
                    // The allowance is in KiB: the bound in KiB when the body stays in memory,
                    // none for a file, plus 16 MiB; a 1 MiB bound in memory allows 1024 + 16384
                    // KiB.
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

    // The first request fails on its headers, and the transfer keeps that failure for the address.
    auto first = run(get(server.url("/flood")));
    EXPECT_EQ(first->error(), Transfer::Error::HeadersTooLarge);
    // The second request fails the same way without going out, while another path on the same
    // server is still asked.
    auto again = run(get(server.url("/flood")));
    EXPECT_EQ(again->error(), Transfer::Error::HeadersTooLarge);
    EXPECT_EQ(server.requestCount("/flood"), 1) << "the second request never went out";
    auto other = run(get(server.url("/fine")));
    EXPECT_EQ(other->body(), "fine");
    // Once cleared, the held failure no longer stops the request, and the server counts a second
    // one.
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
    // Waits until body bytes come, so the connection is open mid-answer when the transfer is
    // destroyed.
    ASSERT_TRUE(spinEventsUntil([&] { return t->bodyBytes() > 0; }));
    EXPECT_EQ(Transfer::openConnections(), 1);
    t.reset();
    // The count drops in the destructor itself, before any event is handled.
    EXPECT_EQ(Transfer::openConnections(), 0);
    // A short spin lets the close reach the server.
    spinEventsUntil([] { return false; }, 10);
    EXPECT_TRUE(server.waitUntilNoOpenAnswers(1000));
}

TEST_F(TransferTest, ASecureConnectionIsMadeOnlyToAServerTheSystemTrusts)
{
    // Certificates of the test's own for 127.0.0.1: refused, with why in words, until the one the
    // server shows is one the system trusts (OpenSSL's SSL_CERT_FILE names the system's file).
    ASSERT_TRUE(QSslSocket::supportsSsl());
    QTemporaryDir dir;
    // Two certificates for the same address, one expired and one made for another name; which one
    // the system trusts changes with each case below.
    const TestCertificate good = makeCertificate(dir, "good", "IP:127.0.0.1");
    const TestCertificate stranger = makeCertificate(dir, "stranger", "IP:127.0.0.1");
    const TestCertificate expired = makeCertificate(dir, "expired", "IP:127.0.0.1", true);
    const TestCertificate elsewhere = makeCertificate(dir, "elsewhere", "DNS:other.example.org");
    zolto::test::TrustedCertificates trustedCertificates;
    LocalHttpServer plain(2);
    plain.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    plain.start();

    const struct {
        const char* name;
        const TestCertificate& shown;
        const TestCertificate& trusted;
        QString path;
        Transfer::Error error;
        const char* why;
    } cases[] = {
        { "not trusted", good, stranger, "/token", Transfer::Error::SecureConnectionFailed, "not trusted" },
        { "expired", expired, expired, "/token", Transfer::Error::SecureConnectionFailed, "expired" },
        { "made for another name", elsewhere, elsewhere, "/token", Transfer::Error::SecureConnectionFailed, "another name" },
        { "trusted", good, good, "/token", Transfer::Error::None, "" },
        { "never from https to http", good, good, "/down", Transfer::Error::RedirectRefused, "" },
        { "cut without TLS's goodbye", good, good, "/cut", Transfer::Error::ConnectionLost, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new TLS server for each case, showing that case's certificate.
        TlsServer server(c.shown, plain.baseUrl() + "/");
        trustedCertificates.trust(c.trusted.certPath);
        TransferRequest r = get(server.url(c.path));
        // The request carries a secret, which a secure address may have.
        r.carriesSecret = true;
        // A cut is noticed when it comes, not at the idle time-out.
        r.idleTimeout = 30;
        QElapsedTimer clock;
        clock.start();
        auto t = run(r);
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        // An empty why is contained in any string, so only the refusals have their words checked.
        EXPECT_TRUE(t->errorString().contains(QLatin1String(c.why))) << t->errorString().toStdString();
        // Every case, the cut included, must end well within 5 seconds.
        EXPECT_LT(clock.elapsed(), 5000);
        if (c.error == Transfer::Error::None) {
            EXPECT_EQ(t->body(), "secret");
        }
    }
}

TEST_F(TransferTest, AnswersAreFramedAndCheckedAsTheyCome)
{
    // Whole answers, as a server might write them: what the person's code gets of each, or why it
    // was refused.
    QByteArray plain;
    // The text reads 0,1,2 and on up to 19999, long and repetitive enough to exercise the
    // decoders.
    for (int i = 0; i < 20000; ++i)
        plain += QByteArray::number(i) + ',';
    const QByteArray gzip = zolto::test::deflated(plain, 16 + MAX_WBITS);
    // A 200 with the given coding and a Content-Length equal to the coded body's size.
    auto withLength = [](const QByteArray& coding, const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // 101 extra fields, X-0 up to X-100, before the Content-Length field; the answer must fail as
    // holding more fields than allowed.
    const QByteArray manyFields = [] {
        QByteArray h = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < 101; ++i)
            h += "X-" + QByteArray::number(i) + ": v\r\n";
        return h + "Content-Length: 0\r\n\r\n";
    }();
    // A chunked body of ok followed by 700 trailer lines of 113 bytes each, about 79100 bytes of
    // trailers; the body is still handed over before the failure.
    const QByteArray trailerFlood = [] {
        QByteArray h = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
        for (int i = 0; i < 700; ++i)
            h += "X-Trailer: " + QByteArray(100, 't') + "\r\n";
        return h + "\r\n";
    }();
    using E = Transfer::Error;
    const struct {
        const char* name;
        QByteArray answer;
        E error;
        QByteArray body = {};
        int status = 200;
        // The method sent; with HEAD no body is read, whatever the length says.
        QByteArray method = "GET";
    } cases[] = {
        { "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", E::None, "hello" },
        { "until the close", "HTTP/1.0 200 OK\r\n\r\nto the end", E::None, "to the end" },
        { "chunked with extension and trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nWiki\r\n5\r\npedia\r\n0\r\nT: 1\r\n\r\n",
            E::None, "Wikipedia" },
        { "chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", E::None, "x" },
        { "interim answers skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
            E::None, "ok", 201 },
        { "gzip", withLength("gzip", gzip), E::None, plain },
        { "zlib-framed deflate", withLength("deflate", zolto::test::deflated(plain, MAX_WBITS)), E::None, plain },
        { "204 labelled gzip", "HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\n", E::None, "", 204 },
        { "304 labelled gzip", "HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n", E::None, "", 304 },
        { "an empty body labelled gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n", E::None, "" },
        { "HEAD labelled gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n", E::None, "", 200, "HEAD" },
        { "gzip, chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", E::MalformedAnswer },
        { "chunked, chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", E::MalformedAnswer },
        { "codings on two lines", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", E::MalformedAnswer },
        { "a bare CR in a value", "HTTP/1.1 200 OK\r\nX-A: b\rc\r\nContent-Length: 2\r\n\r\nok", E::MalformedAnswer },
        { "a NUL in a value", QByteArray("HTTP/1.1 200 OK\r\nX-A: b\0c\r\nContent-Length: 2\r\n\r\nok", 48), E::MalformedAnswer },
        { "another version", "HTTP/1.Z 999 Odd\r\nContent-Length: 2\r\n\r\nok", E::MalformedAnswer, "", 0 },
        { "not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", E::MalformedAnswer, "", 0 },
        { "lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", E::MalformedAnswer },
        { "a header line without a colon", "HTTP/1.1 200 OK\r\nnonsense\r\nContent-Length: 2\r\n\r\nok", E::MalformedAnswer },
        { "more fields than allowed", manyFields, E::HeadersTooLarge },
        { "a header block past its bytes", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", E::HeadersTooLarge },
        { "trailers past their bytes", trailerFlood, E::HeadersTooLarge, "ok" },
        { "damaged gzip", withLength("gzip", QByteArray("\x1f\x8b\x08\x00garbage-garbage-garbage", 27)), E::MalformedAnswer },
        { "a coding nobody knows", withLength("x-secret", "abc"), E::MalformedAnswer },
        { "bytes after the gzip stream", withLength("gzip", gzip + "junk"), E::MalformedAnswer },
        // The library reads one member only, and refuses the rest as bytes after the stream.
        { "two gzip members", withLength("gzip", gzip + zolto::test::deflated("more", 16 + MAX_WBITS)), E::MalformedAnswer },
        { "cut before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", E::ConnectionLost, "short" },
        { "cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nabc", E::ConnectionLost, "abc" },
        { "cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", E::ConnectionLost, "", 0 },
    };
    // Each case gets its own server, which sends the answer and closes, so an answer shorter than
    // its framing reads as a cut.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(RawServer::Answer(c.answer));
        TransferRequest r = get(server.url());
        r.method = c.method;
        // An idle time-out of 5 seconds bounds a case whose framing waits for bytes that never
        // come.
        r.idleTimeout = 5;
        auto t = run(r);
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        // A malformed or refused answer hands over no body, so status and body are checked only
        // where the answer counts or was cut.
        if (c.error == E::None || c.error == E::ConnectionLost) {
            EXPECT_EQ(t->status(), c.status);
            EXPECT_EQ(t->body(), c.body);
        }
        // A cut in the headers has status 0 and no count to tell; the others must name how many
        // body bytes came, 5 for short.
        if (c.error == E::ConnectionLost && c.status != 0) {
            // How much came is told: a cut answer is not one that never came.
            EXPECT_TRUE(t->errorString().contains(QString::number(c.body.size()))) << t->errorString().toStdString();
        }
    }
}

TEST_F(TransferTest, AnUploadHasItsDeadlineFromItsLastByte)
{
    // Sending takes what the body's size needs on the line: a server that reads a large body
    // slowly gets all of it though the sending takes longer than the deadline, which then bounds
    // the answer; one that stops reading ends the upload at the idle time-out.
    const QByteArray body(16 * 1024 * 1024, 'u');
    // readBody tells the server whether to read the upload, answers whether it answers once the
    // upload is read.
    struct Case {
        const char* name;
        bool readBody;
        bool answers;
        Transfer::Error error;
    } cases[] = {
        { "read slowly", true, true, Transfer::Error::None },
        { "never read", false, true, Transfer::Error::IdleTimeout },
        // Once the body is out, the deadline bounds the wait for the answer.
        { "read, then no answer", true, false, Transfer::Error::Deadline },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer::Answer answer(c.answers ? "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone" : "");
        answer.readBody = c.readBody;
        // A pause of 5 ms before each read of up to 64 KiB: 16 MiB needs at least 256 reads, 1.28
        // seconds, past the 0.6-second deadline.
        answer.readPauseMs = 5;
        // Without an answer the server holds the connection silent.
        answer.hold = !c.answers;
        RawServer server(answer);
        TransferRequest r = get(server.url("/upload"));
        r.method = "POST";
        r.body = TransferBody(body);
        r.deadline = 0.6;
        // The case that never reads ends at the 1-second idle time-out; the silent one gets 5
        // seconds, so its 0.6-second deadline comes first; the slow reader never pauses near a
        // second between reads.
        r.idleTimeout = c.answers ? 1 : 5;
        r.headerDeadline = 5;
        QElapsedTimer clock;
        clock.start();
        auto t = run(r, 30000);
        EXPECT_EQ(t->error(), c.error) << t->errorString().toStdString();
        if (c.error == Transfer::Error::None) {
            EXPECT_GT(clock.elapsed(), 600) << "the sending took longer than the deadline";
            EXPECT_EQ(server.bodyBytesRead(), body.size());
            EXPECT_EQ(t->body(), "done");
        }
    }
}

TEST_F(TransferTest, SilenceIsMeasuredBetweenBytes)
{
    // A body that trickles in takes longer than the idle time-out in all, never between two bytes.
    RawServer::Answer answer { "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n" };
    // Twelve bytes, one every 60 ms: about 720 ms in all, past the 0.4-second idle time-out,
    // though each gap is only 60 ms.
    answer.repeat = "x";
    answer.repeatEveryMs = 60;
    answer.repeatCount = 12;
    RawServer server(answer);
    TransferRequest r = get(server.url());
    r.idleTimeout = 0.4;
    auto t = run(r);
    EXPECT_FALSE(t->hasFailed()) << t->errorString().toStdString();
    EXPECT_EQ(t->body(), QByteArray(12, 'x'));
}

TEST_F(TransferTest, ItsSignalsComeFromTheEventLoopSoAReceiverMayDeleteIt)
{
    // Each signal deletes the transfer in its receiver; nothing of the transfer is used after
    // (the sanitizer build shows it), and its connection is closed.
    LocalHttpServer http(2);
    http.server().Post("/up", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    http.start();
    // Each of the three signals in turn is the one whose receiver deletes the transfer.
    enum Signal { RequestSent, UploadProgress, Finished };
    for (Signal which : { RequestSent, UploadProgress, Finished }) {
        SCOPED_TRACE(which);
        TransferRequest r = get(http.baseUrl() + "/up");
        r.method = "POST";
        // A 1 MiB body, so the upload reports progress before it ends.
        r.body = TransferBody(QByteArray(1024 * 1024, 'b'));
        auto* transfer = new Transfer(r);
        // The QPointer turns null once the receiver has deleted the transfer.
        QPointer<Transfer> alive(transfer);
        auto remove = [transfer] { delete transfer; };
        switch (which) {
        case RequestSent:
            QObject::connect(transfer, &Transfer::requestSent, remove);
            break;
        case UploadProgress:
            QObject::connect(transfer, &Transfer::uploadProgress, remove);
            break;
        case Finished:
            QObject::connect(transfer, &Transfer::finished, remove);
            break;
        }
        transfer->start();
        ASSERT_TRUE(spinEventsUntil([&] { return alive.isNull(); }, 10000));
        // A further 50 ms gives any late use of the deleted transfer its chance before the
        // connection count is checked.
        spinEventsUntil([] { return false; }, 50);
        EXPECT_EQ(Transfer::openConnections(), 0);
    }
}

TEST_F(TransferTest, BoundsNearTheLargestNumberDoNotOverflow)
{
    LocalHttpServer http(2);
    http.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(100000, 'z'), "application/octet-stream"); });
    http.start();
    // The largest qint64, one below it, and the smallest value whose double passes the largest
    // number: any sum or doubling with them would overflow, and the 100000-byte answer must still
    // come whole.
    for (qint64 bound : { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() - 1, std::numeric_limits<qint64>::max() / 2 + 1 }) {
        SCOPED_TRACE(bound);
        auto t = run(get(http.baseUrl() + "/x", bound));
        EXPECT_FALSE(t->hasFailed()) << t->errorString().toStdString();
        EXPECT_EQ(t->bodyBytes(), 100000);
    }
}

TEST_F(TransferTest, FramingThatNeverEndsIsCutAtTheCodedBound)
{
    // Chunk lines whose extension never ends, and empty chunks without end, carry no body at all:
    // the bytes on the wire are bounded as well.
    const qint64 bound = 64 * 1024;
    const struct {
        const char* name;
        QByteArray start;
        // A head, then a piece the server repeats until the client closes.
        QByteArray repeat;
    } floods[] = {
        { "a chunk extension without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=", QByteArray(16 * 1024, 'e') },
        { "a gzip bomb", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", zolto::test::deflated(QByteArray(64 * 1024 * 1024, '\0'), 16 + MAX_WBITS) },
    };
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        RawServer::Answer answer { f.start };
        answer.repeat = f.repeat;
        RawServer server(answer);
        auto t = run(get(server.url(), bound));
        EXPECT_EQ(t->error(), Transfer::Error::BodyTooLarge) << t->errorString().toStdString();
        EXPECT_LE(t->bodyBytes(), bound);
        // done() turns true once the server has closed the connection, which follows a failed
        // send.
        ASSERT_TRUE(spinEventsUntil([&] { return server.done(); }, 5000)) << "the server still writes";
        // The library reads up to a hundred times in one go before its callbacks get a say.
        EXPECT_LE(server.bytesSent(), zolto::test::sentBudget(3 * bound, 64 * 1024) + 100 * 64 * 1024);
    }
}

TEST_F(TransferTest, ASecretNeverReachesAProxyInTheClear)
{
    // With every address proxied, a plain-http request goes to the proxy in absolute form; one
    // that carries a secret to a loopback address goes directly, so the proxy never sees it.
    zolto::test::RecordingProxy proxy;
    // An empty no_proxy leaves no address out of the proxy, loopback included.
    qputenv("no_proxy", "");
    LocalHttpServer http(2);
    std::string authorisation = "unset";
    http.server().Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
        authorisation = req.get_header_value("Authorization");
        res.set_content("ok", "text/plain");
    });
    http.start();

    auto plain = run(get(http.baseUrl() + "/x"));
    // The proxy answers itself with 502 instead of passing the request on; its request line holds
    // the full address, the absolute form a proxy is sent.
    EXPECT_EQ(plain->status(), 502) << "the proxy's own answer";
    EXPECT_TRUE(proxy.received().startsWith("GET " + (http.baseUrl() + "/x").toLatin1() + " HTTP/1.1")) << proxy.received().left(200).toStdString();

    for (bool inTheAddress : { false, true }) {
        SCOPED_TRACE(inTheAddress ? "a secret in the address" : "a secret header");
        // An unchanged connection count shows the transfer went straight to the server.
        const int before = proxy.connectionCount();
        TransferRequest r = get(http.baseUrl() + (inTheAddress ? "/x?access_token=c2VjcmV0" : "/x"));
        if (inTheAddress)
            r.carriesSecret = true;
        else
            r.secretHeaders = { { "Authorization", "Basic c2VjcmV0" } };
        auto t = run(r);
        EXPECT_EQ(t->body(), "ok");
        EXPECT_EQ(proxy.connectionCount(), before);
        EXPECT_FALSE(proxy.sawText(QStringLiteral("c2VjcmV0")));
        // A secret in the address comes with no Authorization header, so the server sees an empty
        // one.
        EXPECT_EQ(authorisation, inTheAddress ? "" : "Basic c2VjcmV0");
    }
}

TEST(MultipartBodyTest, AFieldNameCannotBreakOutOfItsQuotes)
{
    // Names come from code and from files; a quote, a backslash or a line break in one must not
    // end the quoted string or start another header of the part.
    MultipartBody form("form-data");
    // The name holds a quote, a backslash, CR LF and a would-be header line.
    form.addFormField("a\"; filename=\"evil\\\r\nInjected: 1", "v");
    TransferBody body = form.body();
    body.rewind();
    QByteArray all;
    bool ok = true;
    // Reads in pieces of 7 bytes, so pieces cross the borders inside the body; the loop ends on a
    // failure or an empty piece.
    for (QByteArray piece = body.read(7, &ok); ok && !piece.isEmpty(); piece = body.read(7, &ok))
        all += piece;
    ASSERT_TRUE(ok);
    // Quotes and backslashes are escaped with a backslash and the line break is dropped, so the
    // name stays one quoted string on one line.
    EXPECT_TRUE(all.contains("Content-Disposition: form-data; name=\"a\\\"; filename=\\\"evil\\\\Injected: 1\"\r\n")) << all.toStdString();
    EXPECT_FALSE(all.contains("\r\nInjected"));
}
