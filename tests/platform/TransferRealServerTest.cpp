// The transfer against a real web server (nginx on 127.0.0.1): files of every size, compression on
// the fly and precompressed, a chunked answer from behind a reverse proxy, answers without a body,
// relative redirects, and TLS with a certificate from a test authority. What the transfer returns
// must equal the files, and the server's log shows that it answered as each case says.
#include "platform/net/Transfer.h"
#include "support/LocalHttpServer.h"
#include "support/NginxServer.h"
#include "support/SpinUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>

using platform::Transfer;
using platform::TransferRequest;
using zolto::test::LocalHttpServer;
using zolto::test::NginxServer;
using zolto::test::spinEventsUntil;

namespace {

// The largest body a case may return; 8 MiB stays above the 3 MiB file and the text files, so no
// case meets the bound and a failure here means something else went wrong.
constexpr qint64 kBound = 8 * 1024 * 1024;

// The same seed always gives the same bytes, so each file can be built again alike; one draw is
// made per byte and only its low eight bits are kept.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// Text that compresses well, as a grid answer or a news page does.
QByteArray text(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "<dict><key>appId</key><integer>" + QByteArray::number(i * 7919 % 100003) + "</integer></dict>\n";
    return text;
}

// Creates the parent directories first, and succeeds only when the file opened and every byte was
// written; for an empty array that is zero bytes, so the empty file counts as written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tool's two output channels are merged so that a failure carries its messages; the result is
// empty on success, and otherwise holds the command line and its output, also when the tool cannot
// start or runs past 60 seconds.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + ' ' + args.join(' ') + ": " + QString::fromUtf8(process.readAll());
    return {};
}

// A test certificate authority and a server certificate for 127.0.0.1 signed by it.
QString makeCertificates(const QString& dir)
{
    const auto path = [&](const char* name) { return dir + '/' + QLatin1String(name); };
    if (!writeFile(path("server.ext"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                       "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n"))
        return QStringLiteral("cannot write server.ext");
    // Three steps whose order matters, since each reads files an earlier one wrote: a self-signed
    // authority valid for two days, a key and signing request for the server, and the authority's
    // signature over that request; the first step that fails ends the loop and its text is
    // returned.
    for (const QStringList& args : {
             QStringList { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"),
                           "-days", "2", "-subj", "/CN=Zolto Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                           "-addext", "keyUsage=critical,keyCertSign,cRLSign" },
             QStringList { "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out", path("server.csr"),
                           "-subj", "/CN=127.0.0.1" },
             QStringList { "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                           "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", path("server.ext") },
         }) {
        const QString failure = runTool(QStringLiteral("openssl"), args);
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

// On failure a marker naming the path comes back instead of an empty array, so a body expected to
// be empty cannot match a file that could not be read.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable " + path.toUtf8() + '>');
}

// One row of the table below; the defaults describe a 200 answered once, without coding or chunks,
// and kept in memory.
struct Case {
    const char* name;
    bool secure;
    const char* path;
    // The file under www/ whose bytes the transfer must return; none: an empty body.
    const char* file;
    // The status both the transfer and the server's log must show.
    int status = 200;
    // The coding the log must record; a non-empty value also asks for the check on the compressed
    // size.
    const char* contentEncoding = "";
    // Whether the log must record the answer as sent chunked.
    bool chunked = false;
    // Answers the server gave, redirects included.
    int answers = 1;
    // Sends the body through bodyDevice into a temporary file instead of memory.
    bool intoFile = false;
    // Sends an If-Modified-Since a day ahead, so the server answers 304 without a body.
    bool notModifiedSince = false;
};

// Lets gtest print a parameter by its name alone instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// nginx with the test's files and certificates, and the backend of its reverse proxy, once for
// every suite.
class RealServer : public ::testing::Test {
protected:
    // Runs once before the suite's tests; a failure is kept in s_setupError instead of asserted
    // here, so that each test reports it from SetUp. Without nginx it returns with no error and
    // SetUp skips every test.
    static void SetUpTestSuite()
    {
        s_setupError.clear();
        if (NginxServer::binary().isEmpty())
            return;
        s_backend = std::make_unique<LocalHttpServer>(2);
        // A body without a length, in pieces of odd sizes: the proxy passes it on chunked.
        s_backend->server().Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // Looked up at each request, since s_files is filled only after the backend
                // starts; requests come only once tests run, when the table is complete.
                const QByteArray& all = s_files.value(QStringLiteral("files/3m.bin"));
                if (qsizetype(offset) >= all.size()) {
                    sink.done();
                    return true;
                }
                // Piece sizes vary with the offset and are cut at the end: at offset 0 a piece is
                // 7919 bytes, at 7919 it is 7919 + 3918 = 11837, so chunk borders fall at uneven
                // places.
                const qsizetype piece = std::min<qsizetype>(7919 + qsizetype(offset % 4001), all.size() - qsizetype(offset));
                // The sink's result is returned, so a write that fails ends the stream.
                return sink.write(all.constData() + offset, size_t(piece));
            });
        });
        s_backend->start();

        s_nginx = std::make_unique<NginxServer>(2);
        const QString www = s_nginx->filePath(QStringLiteral("www"));
        s_files = {
            { QStringLiteral("files/empty.bin"), QByteArray() },
            { QStringLiteral("files/1k.bin"), randomBytes(1024, 1) },
            { QStringLiteral("files/3m.bin"), randomBytes(3 * 1024 * 1024, 3) },
            { QStringLiteral("gzip/text.txt"), text(20000) },
            { QStringLiteral("static/text.txt"), text(9000) },
        };
        // The proxied path's expected bytes are those the backend streams from 3m.bin; it is
        // skipped when writing files, since nginx has no file for it and passes the request on.
        s_files.insert(QStringLiteral("chunked/stream"), s_files.value(QStringLiteral("files/3m.bin")));
        for (auto it = s_files.cbegin(); it != s_files.cend(); ++it) {
            if (it.key() != QStringLiteral("chunked/stream") && !writeFile(www + '/' + it.key(), it.value())) {
                s_setupError = QStringLiteral("cannot write %1").arg(it.key());
                return;
            }
        }
        // Precompressed beside the file, as gzip_static expects; nginx must send this one as it is.
        s_setupError = runTool(QStringLiteral("gzip"), { "-k", "-9", www + "/static/text.txt" });
        // gzip -k keeps text.txt beside the new text.txt.gz; certificates are made only when that
        // succeeded, so the first failure is the one reported.
        if (s_setupError.isEmpty())
            s_setupError = makeCertificates(s_nginx->dir());
        if (!s_setupError.isEmpty())
            return;

        // absolute_redirect off makes nginx send each Location as written, which the
        // relative-redirect cases need, and ../../files/3m.bin from /a/b/moved-up resolves to
        // /files/3m.bin; with if_modified_since before, a date later than the file's time counts
        // as not modified. proxy_buffering off hands the backend's pieces on as they come.
        const QByteArray server = R"(
  server {
    listen 127.0.0.1:@PORT0@;
    listen 127.0.0.1:@PORT1@ ssl;
    ssl_certificate @DIR@/server.pem;
    ssl_certificate_key @DIR@/server.key;
    root @DIR@/www;
    absolute_redirect off;
    if_modified_since before;
    location /files/ { }
    location /gzip/ { gzip on; gzip_types text/plain; gzip_min_length 1; }
    location /static/ { gzip_static on; }
    location = /no-content { return 204; }
    location = /moved { return 302 /files/1k.bin; }
    location = /a/b/moved-up { return 301 ../../files/3m.bin; }
    location /chunked/ {
      proxy_pass http://127.0.0.1:BACKEND/;
      proxy_http_version 1.1;
      proxy_buffering off;
    }
  }
)";
        // BACKEND is replaced in a copy with the backend's port; a start that fails becomes the
        // suite's setup error.
        if (!s_nginx->start(QByteArray(server).replace("BACKEND", QByteArray::number(s_backend->port()))))
            s_setupError = s_nginx->error();
    }

    static void TearDownTestSuite()
    {
        // nginx goes before its backend, and the files last.
        s_nginx.reset();
        s_backend.reset();
        s_files.clear();
    }

    void SetUp() override
    {
        if (NginxServer::binary().isEmpty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(s_setupError.isEmpty()) << s_setupError.toStdString();
        // Clears failures the transfer holds from earlier transfers, so one case's failure cannot
        // change how the next case is sent.
        Transfer::forgetHeldFailures();
    }

    static QString url(bool secure, const char* path)
    {
        // Port index 0 is the plain listener and index 1 the TLS one, in the order of the listen
        // lines; url(true, "/x") gives https, the second port and /x.
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(secure ? "https" : "http")
            .arg(s_nginx->port(secure ? 1 : 0))
            .arg(QLatin1String(path));
    }

    // The system trusts the test authority for the life of the returned guard: in the default
    // configuration of Qt's TLS, and as the certificate file OpenSSL's variable names.
    static auto trustTestAuthority()
    {
        const QString authority = s_nginx->filePath(QStringLiteral("ca.pem"));
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QSslCertificate::fromPath(authority));
        QSslConfiguration::setDefaultConfiguration(trusting);
        // Whether the variable was set is kept apart from its value, so the guard can restore an
        // unset variable as unset and not as empty.
        const bool hadFile = qEnvironmentVariableIsSet("SSL_CERT_FILE");
        const QByteArray file = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", authority.toLocal8Bit());
        // The guard holds copies of the earlier state and restores both the Qt default and the
        // variable when it goes out of scope.
        return qScopeGuard([before, hadFile, file] {
            QSslConfiguration::setDefaultConfiguration(before);
            if (hadFile)
                qputenv("SSL_CERT_FILE", file);
            else
                qunsetenv("SSL_CERT_FILE");
        });
    }

    // Runs one request and waits up to 20 seconds for finished; a timeout fails the test, but the
    // transfer is still returned so that its error can be printed.
    static std::unique_ptr<Transfer> run(TransferRequest request)
    {
        auto transfer = std::make_unique<Transfer>(std::move(request));
        int finished = 0;
        QObject::connect(transfer.get(), &Transfer::finished, [&] { ++finished; });
        transfer->start();
        EXPECT_TRUE(spinEventsUntil([&] { return finished > 0; }, 20000));
        return transfer;
    }

    // Shared by every test of both fixtures; s_files maps a path under www to the bytes the
    // transfer must return.
    static inline std::unique_ptr<NginxServer> s_nginx;
    static inline std::unique_ptr<LocalHttpServer> s_backend;
    static inline QHash<QString, QByteArray> s_files;
    static inline QString s_setupError;
};

class TransferRealServerTest : public RealServer, public ::testing::WithParamInterface<Case> { };
class TransferRealServerTlsTest : public RealServer { };

}

TEST_P(TransferRealServerTest, ReturnsWhatTheServerHolds)
{
    const Case& c = GetParam();
    // Held for the whole test, so plain and TLS cases alike run with the test authority trusted.
    auto trusted = trustTestAuthority();
    TransferRequest request;
    request.url = QUrl(url(c.secure, c.path));
    request.maximumBodyBytes = kBound;
    // The case name travels in a header, and served(c.name) below picks this request's log entries
    // out by it.
    request.headers.emplaceBack("X-Case", c.name);
    if (c.notModifiedSince) {
        // A date a day ahead, written in the C locale so that day and month names are the English
        // ones an HTTP date needs.
        const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
        request.headers.emplaceBack("If-Modified-Since",
                                    QLocale::c().toString(tomorrow, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1());
    }
    // Declared outside the if so the file outlives the transfer and can be read back below.
    QTemporaryFile sink;
    if (c.intoFile) {
        ASSERT_TRUE(sink.open());
        request.bodyDevice = &sink;
    }

    auto transfer = run(request);
    ASSERT_FALSE(transfer->hasFailed()) << transfer->errorString().toStdString();
    EXPECT_EQ(transfer->status(), c.status);
    const QByteArray expected = c.file ? s_files.value(QLatin1String(c.file)) : QByteArray();
    // Catches a file name the table has but s_files lacks, which would otherwise compare against
    // an empty array.
    ASSERT_TRUE(!c.file || s_files.contains(QLatin1String(c.file))) << c.file;
    QByteArray body = transfer->body();
    if (c.intoFile) {
        // Flushed before the file is read back by name, so everything the transfer wrote is in it.
        sink.flush();
        body = readFile(sink.fileName());
        EXPECT_TRUE(transfer->body().isEmpty()) << "a body meant for a file is not kept in memory";
    }
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_TRUE(body == expected) << "the body differs from the file";
    // bodyBytes counts the decoded body: for the gzip cases it equals the file's size, not the
    // bytes on the wire.
    EXPECT_EQ(transfer->bodyBytes(), expected.size());

    // The server's side, once its log has the request.
    QList<NginxServer::Served> served;
    // The log may trail the answer, so this waits up to 3 seconds without checking the result, and
    // the count is asserted next; for a redirect there are two entries and the last is the
    // target's.
    spinEventsUntil([&] { return (served = s_nginx->served(c.name)).size() >= c.answers; }, 3000);
    ASSERT_EQ(served.size(), c.answers);
    EXPECT_EQ(served.last().status, c.status);
    EXPECT_EQ(served.last().contentEncoding, QByteArray(c.contentEncoding));
    EXPECT_EQ(served.last().transferEncoding, c.chunked ? QByteArray("chunked") : QByteArray());
    // The log's byte count is what went on the wire, so compressed text must come under a quarter
    // of the file's size.
    if (*c.contentEncoding) {
        EXPECT_LT(served.last().bodyBytes, expected.size() / 4) << "sent compressed";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Nginx, TransferRealServerTest, ::testing::Values(
    //   name                  tls    path                  file                status encoding  chunked answers intoFile notModified
    Case{ "empty",             false, "/files/empty.bin",   "files/empty.bin" },
    Case{ "one-kilobyte",      false, "/files/1k.bin",      "files/1k.bin" },
    Case{ "three-megabytes",   false, "/files/3m.bin",      "files/3m.bin",     200,   "",       false,  1,      true },
    Case{ "three-mb-memory",   false, "/files/3m.bin",      "files/3m.bin" },
    Case{ "gzip-on-the-fly",   false, "/gzip/text.txt",     "gzip/text.txt",    200,   "gzip",   true },
    Case{ "gzip-static",       false, "/static/text.txt",   "static/text.txt",  200,   "gzip",   false },
    Case{ "chunked-proxied",   false, "/chunked/stream",    "chunked/stream",   200,   "",       true },
    Case{ "chunked-to-file",   false, "/chunked/stream",    "chunked/stream",   200,   "",       true,   1,      true },
    Case{ "no-content-204",    false, "/no-content",        nullptr,            204 },
    Case{ "not-modified-304",  false, "/files/1k.bin",      nullptr,            304,   "",       false,  1,      false,   true },
    Case{ "redirect-relative", false, "/moved",             "files/1k.bin",     200,   "",       false,  2 },
    Case{ "redirect-dot-dot",  false, "/a/b/moved-up",      "files/3m.bin",     200,   "",       false,  2 },
    Case{ "tls-empty",         true,  "/files/empty.bin",   "files/empty.bin" },
    Case{ "tls-one-kilobyte",  true,  "/files/1k.bin",      "files/1k.bin" },
    Case{ "tls-three-mb-file", true,  "/files/3m.bin",      "files/3m.bin",     200,   "",       false,  1,      true },
    Case{ "tls-gzip",          true,  "/gzip/text.txt",     "gzip/text.txt",    200,   "gzip",   true },
    Case{ "tls-gzip-static",   true,  "/static/text.txt",   "static/text.txt",  200,   "gzip",   false },
    Case{ "tls-chunked",       true,  "/chunked/stream",    "chunked/stream",   200,   "",       true },
    Case{ "tls-204",           true,  "/no-content",        nullptr,            204 },
    Case{ "tls-304",           true,  "/files/1k.bin",      nullptr,            304,   "",       false,  1,      false,   true },
    Case{ "tls-redirect",      true,  "/moved",             "files/1k.bin",     200,   "",       false,  2 }),
    [](const ::testing::TestParamInfo<Case>& info) { return QByteArray(info.param.name).replace('-', '_').toStdString(); });
// clang-format on

TEST_F(TransferRealServerTlsTest, RefusesAServerItsAuthorityIsNotTrustedFor)
{
    // No trust in the test authority: the connection fails before anything is asked.
    TransferRequest request;
    // No trust guard here, so the default configuration lacks the test authority.
    request.url = QUrl(url(true, "/files/1k.bin"));
    request.headers.emplaceBack("X-Case", "untrusted");
    auto transfer = run(request);
    EXPECT_EQ(transfer->error(), Transfer::Error::SecureConnectionFailed) << transfer->errorString().toStdString();
    EXPECT_TRUE(transfer->body().isEmpty());
    EXPECT_TRUE(s_nginx->served("untrusted").isEmpty());
}
