#pragma once

// Certificates openssl makes for a test, and an https server on 127.0.0.1 that shows one.
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zolto::test {

// A self-signed certificate made now by openssl for the given subjectAltName; expired: one whose
// validity ended before it began.
struct TestCertificate {
    QString certPath;
    QByteArray cert;
    QByteArray key;
};

inline TestCertificate makeCertificate(const QTemporaryDir& dir, const QString& name, const QString& altName, bool expired = false)
{
    TestCertificate made;
    const QString key = dir.filePath(name + ".key"), cert = dir.filePath(name + ".pem");
    auto openssl = [](const QStringList& arguments) {
        QProcess p;
        p.start("openssl", arguments);
        EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    };
    openssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days",
        "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=" + altName });
    if (expired)
        openssl({ "x509", "-in", cert, "-signkey", key, "-days", "-1", "-out", cert });
    QFile keyFile(key), certFile(cert);
    EXPECT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    made.certPath = cert;
    made.cert = certFile.readAll();
    made.key = keyFile.readAll();
    return made;
}

// Points OpenSSL's certificate file (what the transfer trusts) at a test's own for a scope; the
// value from before comes back after.
class TrustedCertificates {
public:
    TrustedCertificates()
        : m_before(qgetenv("SSL_CERT_FILE"))
    {
    }
    ~TrustedCertificates()
    {
        if (m_before.isNull())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", m_before);
    }
    TrustedCertificates(const TrustedCertificates&) = delete;
    TrustedCertificates& operator=(const TrustedCertificates&) = delete;
    void trust(const QString& certificatePath) { qputenv("SSL_CERT_FILE", certificatePath.toLocal8Bit()); }

private:
    QByteArray m_before;
};

// An https server on 127.0.0.1 with the given certificate: "/token" answers "secret", "/down"
// redirects to a plain-http address, "/cut" sends part of a close-framed body and drops the
// connection without TLS's goodbye.
class TlsServer {
public:
    TlsServer(const TestCertificate& certificate, const QString& plainUrl)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certificate.cert));
        config.setPrivateKey(QSslKey(certificate.key, QSsl::Ec));
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this, plainUrl] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket, plainUrl] {
                    const QByteArray head = socket->readAll();
                    if (!head.contains("\r\n\r\n"))
                        return;
                    if (head.startsWith("GET /down")) {
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + plainUrl.toLatin1() + "\r\nContent-Length: 0\r\n\r\n");
                    } else if (head.startsWith("GET /cut")) {
                        socket->write("HTTP/1.1 200 OK\r\n\r\npartial");
                        socket->flush();
                        socket->abort();
                    } else {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
                    }
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()) + path; }

private:
    QSslServer m_server;
};

// An https server on 127.0.0.1 whose certificate the system does not trust: for its lifetime the
// trusted certificates are another one, made for the same address.
class UntrustedTlsServer {
public:
    explicit UntrustedTlsServer(const QString& plainUrl)
        : m_refused(makeCertificate(m_dir, "refused", "IP:127.0.0.1"))
        , m_trusted(makeCertificate(m_dir, "trusted", "IP:127.0.0.1"))
        , m_server(m_refused, plainUrl)
    {
        m_trust.trust(m_trusted.certPath);
    }
    QString url(const QString& path) const { return m_server.url(path); }

private:
    QTemporaryDir m_dir;
    TestCertificate m_refused;
    TestCertificate m_trusted;
    TrustedCertificates m_trust;
    TlsServer m_server;
};

}
