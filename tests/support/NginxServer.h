#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real nginx on 127.0.0.1, started for a test with a configuration of its own in a temporary
// folder (pid file, logs and temporary files in there too) and stopped with the fixture. The
// caller gives the server blocks; "@DIR@" in them stands for the folder and "@PORT0@", "@PORT1@"...
// for loopback ports picked at run time. The access log records, per request, the test's
// "X-Case" header, the request, the status and how the answer was encoded, so a test can see what
// the server did.

namespace zolto::test {

class NginxServer {
public:
    // The nginx binary, or an empty string when it is not installed.
    static QString binary();

    explicit NginxServer(int ports);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    QString dir() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    int port(int index) const { return m_ports.value(index); }
    // Starts with these server blocks; true once every port accepts connections. On false,
    // error() tells why.
    bool start(const QByteArray& serverBlocks);
    QString error() const { return m_error; }

    struct Served {
        QByteArray request; // "GET /path?query HTTP/1.1"
        int status = 0;
        QByteArray contentEncoding;
        QByteArray transferEncoding;
        qint64 bodyBytes = 0;
    };
    // What the server answered to the requests that carried "X-Case: name", in order.
    QList<Served> served(const QByteArray& name) const;

private:
    QTemporaryDir m_dir;
    QList<int> m_ports;
    QProcess m_process;
    QString m_error;
};

}
