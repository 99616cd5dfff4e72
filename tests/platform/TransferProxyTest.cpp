// The transfer through the desktop's proxy settings, read from the environment as curl reads them
// (http_proxy, https_proxy, all_proxy, no_proxy), against a real forward proxy on 127.0.0.1 that
// allows CONNECT only to port 443. The proxy's own log and a tap in front of it show what it was
// asked and shown; the target server shows what reached it and through what.
#include "platform/net/Transfer.h"
#include "support/ForwardProxy.h"
#include "support/LocalHttpServer.h"
#include "support/SpinUntil.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using platform::Transfer;
using platform::TransferBody;
using platform::TransferRequest;
using zolto::test::ForwardProxy;
using zolto::test::LocalHttpServer;
using zolto::test::spinEventsUntil;

namespace {

// The proxy's bytes are searched for "zolto-proxy-secret". It is a substring of this value and of
// the query secret used later, so one search covers both.
constexpr char kSecret[] = "Bearer zolto-proxy-secret-5f1c";

// The proxy variables of the environment, set for one case and put back as they were after it.
class ProxyEnvironment {
public:
    // Saves and unsets all eight names, both spellings of each, before setting any, so only the
    // values given apply. A variable inherited from the test's own environment cannot route a
    // case.
    explicit ProxyEnvironment(const std::vector<std::pair<const char*, QString>>& values)
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt, distinct from one set but empty, so the
            // destructor can unset it instead of setting it empty.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values)
            ::setenv(name, value.toUtf8().constData(), 1);
    }
    // Restores every saved name, including the ones the constructor set from values.
    ~ProxyEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    // A copy would run the restore a second time from its own destructor.
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                              "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" };
    // Pairs each name with its value from before the case, or nullopt if it was unset.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// What reached the target server.
struct Arrival {
    // via and authorization hold the request's Via and Authorization headers. An absent header
    // reads as an empty string, which the checks compare against.
    std::string method, path, via, authorization;
    // Hex SHA-256 of the body the server received, compared with the hash of what was uploaded.
    std::string bodyHash;
    size_t bodySize = 0;
};

class TransferProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole fixture is skipped when the proxy program cannot be found, before the proxy or
        // target starts.
        if (ForwardProxy::binary().isEmpty())
            GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh installs it)";
        Transfer::forgetHeldFailures();
        // The proxy must be running before a case reads m_proxy.url() to build the environment.
        ASSERT_TRUE(m_proxy.start()) << m_proxy.error().toStdString();
        // record can run on the server's side while the test thread reads arrivals(), so both take
        // m_mutex.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back({ req.method, req.path, req.get_header_value("Via"), req.get_header_value("Authorization"),
                                   QCryptographicHash::hash(QByteArray::fromStdString(req.body), QCryptographicHash::Sha256)
                                       .toHex()
                                       .toStdString(),
                                   req.body.size() });
            // Every reply is m_page: 200 KiB of 'p' followed by "end", so a truncated or altered
            // body fails the comparison with m_page.
            res.set_content(std::string(m_page.constData(), size_t(m_page.size())), "application/octet-stream");
        };
        // The "/.*" pattern matches every path, so each GET and POST is recorded whatever its
        // path.
        m_target.server().Get("/.*", record);
        m_target.server().Post("/.*", record);
        m_target.start();
    }

    QString target(const char* path, const char* host = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2%3").arg(QLatin1String(host)).arg(m_target.port()).arg(QLatin1String(path));
    }

    // Returns a copy taken under the lock, so callers can inspect it while the server keeps
    // recording.
    std::vector<Arrival> arrivals()
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

    // The request is taken by value, so the body limit set here does not change the caller's
    // request. 8 MiB is well above the 200 KiB page.
    static std::unique_ptr<Transfer> run(TransferRequest request)
    {
        request.maximumBodyBytes = 8 * 1024 * 1024;
        auto transfer = std::make_unique<Transfer>(std::move(request));
        bool finished = false;
        QObject::connect(transfer.get(), &Transfer::finished, [&] { finished = true; });
        transfer->start();
        // Waits up to 20 s for finished. On a timeout the expectation fails, but the transfer is
        // still returned for the caller's checks.
        EXPECT_TRUE(spinEventsUntil([&] { return finished; }, 20000));
        return transfer;
    }

    ForwardProxy m_proxy;
    LocalHttpServer m_target { 4 };
    QByteArray m_page = QByteArray(200 * 1024, 'p') + "end";
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

struct RouteCase {
    const char* name;
    // Which variables point at the proxy; no_proxy's value as it stands.
    bool httpProxy, httpsProxy, allProxy;
    const char* noProxy;
    bool post;
    bool throughProxy;
};

// Lets gtest print a case as its name instead of its raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferProxyRouteTest : public TransferProxyTest, public ::testing::WithParamInterface<RouteCase> { };

}

TEST_P(TransferProxyRouteTest, PlainHttpGoesWhereTheEnvironmentSays)
{
    const RouteCase& c = GetParam();
    std::vector<std::pair<const char*, QString>> values;
    if (c.httpProxy)
        values.emplace_back("http_proxy", m_proxy.url());
    if (c.httpsProxy)
        values.emplace_back("https_proxy", m_proxy.url());
    if (c.allProxy)
        values.emplace_back("all_proxy", m_proxy.url());
    if (c.noProxy)
        values.emplace_back("no_proxy", QString::fromLatin1(c.noProxy));
    ProxyEnvironment env(values);

    TransferRequest request;
    request.url = QUrl(target("/carried?case=1"));
    QByteArray upload;
    // The upload is 64 KiB cycling through the 23 letters 'a' to 'w', then 1 MiB of 0x7f:
    // 1,114,112 bytes in all. Lost or reordered bytes change the hash.
    if (c.post) {
        for (int i = 0; i < 64 * 1024; ++i)
            upload += char('a' + i % 23);
        upload += QByteArray(1024 * 1024, '\x7f');
        request.method = "POST";
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/octet-stream") });
        request.body = TransferBody(upload);
    }
    auto transfer = run(request);
    ASSERT_FALSE(transfer->hasFailed()) << transfer->errorString().toStdString();
    EXPECT_EQ(transfer->status(), 200);
    EXPECT_TRUE(transfer->body() == m_page) << "the body differs from the page";

    const std::vector<Arrival> seen = arrivals();
    // Exactly one arrival means no retry reached the target twice.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.post ? "POST" : "GET");
    // The recorded path has no query string, so only "/carried" is expected.
    EXPECT_EQ(seen[0].path, "/carried");
    if (c.post) {
        EXPECT_EQ(seen[0].bodySize, size_t(upload.size()));
        EXPECT_EQ(seen[0].bodyHash, QCryptographicHash::hash(upload, QCryptographicHash::Sha256).toHex().toStdString());
    }
    const QByteArray line = QByteArray(c.post ? "POST " : "GET ") + target("/carried?case=1").toUtf8() + " HTTP/1.1";
    if (c.throughProxy) {
        EXPECT_NE(seen[0].via.find("tinyproxy"), std::string::npos) << "the target saw it come from the proxy";
        EXPECT_TRUE(m_proxy.loggedRequests().contains(line)) << "the proxy's log: " << m_proxy.log().toStdString();
        // startsWith checks that this request line was the first thing sent on the proxy
        // connection.
        EXPECT_TRUE(m_proxy.received().startsWith(line + "\r\n")) << "in absolute form: " << m_proxy.received().left(200).toStdString();
    } else {
        // For a direct route there is no Via header, no connection to the proxy at all, and
        // nothing in its log.
        EXPECT_EQ(seen[0].via, "") << "not through the proxy";
        EXPECT_EQ(m_proxy.connections(), 0);
        EXPECT_TRUE(m_proxy.loggedRequests().isEmpty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environment, TransferProxyRouteTest, ::testing::Values(
    //          name                      http   https  all    no_proxy                  post   through
    RouteCase{ "http_proxy_download",     true,  false, false, nullptr,                  false, true },
    RouteCase{ "http_proxy_upload",       true,  false, false, nullptr,                  true,  true },
    RouteCase{ "all_proxy_download",      false, false, true,  nullptr,                  false, true },
    RouteCase{ "all_proxy_upload",        false, false, true,  nullptr,                  true,  true },
    RouteCase{ "https_proxy_not_for_http", false, true, false, nullptr,                  false, false },
    RouteCase{ "no_proxy_the_host",       true,  false, false, "example.org,127.0.0.1", false, false },
    RouteCase{ "no_proxy_star",           true,  false, true,  "*",                      true,  false },
    RouteCase{ "no_proxy_other_host",     true,  false, false, "example.org",            false, true }),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TransferProxyTest, HttpsGoesThroughConnectAndFailsWhereTheProxyRefusesThePort)
{
    // Nothing listens on the port: only the proxy's CONNECT can reach it, and the proxy refuses
    // every port but 443.
    int closedPort = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes when its scope
        // ends, leaving that port with no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ProxyEnvironment env({ { "https_proxy", m_proxy.url() } });
    TransferRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/token").arg(closedPort));
    request.secretHeaders.emplaceBack("Authorization", kSecret);
    auto transfer = run(request);
    EXPECT_TRUE(transfer->hasFailed()) << "status " << transfer->status();
    // Told as the proxy's refusal, not as a server that went silent.
    EXPECT_EQ(transfer->error(), Transfer::Error::ConnectionRefused) << transfer->errorString().toStdString();
    EXPECT_TRUE(transfer->errorString().contains(QStringLiteral("proxy refused"))) << transfer->errorString().toStdString();
    // A CONNECT names only host and port. The path and Authorization would travel inside the
    // tunnel, so the proxy must never see "/token" or the secret.
    const QByteArray connect = "CONNECT 127.0.0.1:" + QByteArray::number(closedPort) + " HTTP/1.1";
    EXPECT_TRUE(m_proxy.received().startsWith(connect + "\r\n")) << m_proxy.received().left(200).toStdString();
    EXPECT_TRUE(m_proxy.loggedRequests().contains(connect)) << m_proxy.log().toStdString();
    EXPECT_FALSE(m_proxy.received().contains("zolto-proxy-secret"));
    EXPECT_FALSE(m_proxy.received().contains("/token"));
}

TEST_F(TransferProxyTest, ASecretHeaderIsNeverShownToTheProxy)
{
    // A loopback address may take a secret over plain http when the bytes stay on this machine;
    // through a proxy they go wherever the proxy is. A name is never such an address.
    ProxyEnvironment env({ { "http_proxy", m_proxy.url() } });
    // The secret check runs for the loopback address and for the name "localhost".
    for (const char* host : { "127.0.0.1", "localhost" }) {
        SCOPED_TRACE(host);
        // Counting arrivals first lets each pass check only its own request.
        const std::size_t before = arrivals().size();
        TransferRequest request;
        request.url = QUrl(target("/private", host));
        request.secretHeaders.emplaceBack("Authorization", kSecret);
        auto transfer = run(request);
        EXPECT_FALSE(m_proxy.received().contains("zolto-proxy-secret")) << m_proxy.received().toStdString();
        const std::vector<Arrival> seen = arrivals();
        // The transfer may fail or succeed. If it succeeded and the secret reached the target, the
        // request must have arrived directly, with no Via.
        if (!transfer->hasFailed()) {
            ASSERT_EQ(seen.size(), before + 1);
            if (!seen.back().authorization.empty()) {
                EXPECT_EQ(seen.back().via, "") << "a secret may arrive only directly";
            }
        }
    }
    // Same for a request whose address carries a secret: it does not go through the proxy.
    TransferRequest request;
    request.url = QUrl(target("/private?token=zolto-proxy-secret-query"));
    // carriesSecret marks the URL itself as secret. The proxy's bytes must not contain the token
    // from the query.
    request.carriesSecret = true;
    auto transfer = run(request);
    EXPECT_FALSE(m_proxy.received().contains("zolto-proxy-secret")) << m_proxy.received().toStdString();
}
