/*
 * Runs a private nginx for one test. The constructor reserves loopback ports. start() substitutes
 * those ports and the temporary folder into the caller's server blocks, wraps the blocks in a full
 * configuration that keeps the pid, logs and temp files inside the folder, launches nginx in the
 * foreground and waits until every port accepts. served() reads back the tab-separated access log
 * in the custom format, and the destructor stops the process.
 */
#include "support/NginxServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <unistd.h>

namespace zolto::test {

namespace {

// A free loopback port: the kernel picks it, nginx binds it a moment later.
int freePort()
{
    QTcpServer probe;
    // The probe closes on return, releasing the port; 0 when no port could be had.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // One 200 ms connect attempt, so start() can poll without a separate sleep.
    return socket.waitForConnected(200);
}

// Fields are separated by a character no request line holds.
constexpr char kLogFormat[] = "log_format cases '$http_x_case\\t$request\\t$status\\t$sent_http_content_encoding\\t"
                              "$sent_http_transfer_encoding\\t$body_bytes_sent';\n";

}

QString NginxServer::binary()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    // The sbin folders are searched only when nginx is not on PATH.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("nginx"), { "/usr/sbin", "/usr/local/sbin", "/usr/local/nginx/sbin" });
    return found;
}

NginxServer::NginxServer(int ports)
{
    for (int i = 0; i < ports; ++i)
        m_ports.append(freePort());
}

NginxServer::~NginxServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate(); // fast shutdown
        // It waits up to 5 s after terminating, then kills the process and waits 2 s more, so
        // nginx does not outlive the fixture.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool NginxServer::start(const QByteArray& serverBlocks)
{
    const QString exe = binary();
    if (exe.isEmpty()) {
        m_error = QStringLiteral("nginx is not installed");
        return false;
    }
    const QByteArray dir = m_dir.path().toUtf8();
    // The temp paths set below point into this folder.
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    QByteArray blocks = serverBlocks;
    // Example: with ports 49152 and 49153, "listen @PORT1@;" becomes "listen 49153;".
    blocks.replace("@DIR@", dir);
    for (int i = 0; i < m_ports.size(); ++i)
        blocks.replace("@PORT" + QByteArray::number(i) + "@", QByteArray::number(m_ports.at(i)));

    QByteArray conf;
    // The workers read the test's files, which only their owner may read.
    if (geteuid() == 0)
        conf += "user root;\n";
    // The pid, error log, access log and every temp path are absolute paths into the folder, so
    // nothing goes to nginx's default places.
    conf += "worker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log warn;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  default_type application/octet-stream;\n"
            "  types { text/plain txt; text/html html; }\n"
            "  " + QByteArray(kLogFormat) +
            "  access_log " + dir + "/access.log cases;\n"
            "  client_body_temp_path " + dir + "/temp/body;\n"
            "  proxy_temp_path " + dir + "/temp/proxy;\n"
            "  fastcgi_temp_path " + dir + "/temp/fastcgi;\n"
            "  uwsgi_temp_path " + dir + "/temp/uwsgi;\n"
            "  scgi_temp_path " + dir + "/temp/scgi;\n"
            + blocks + "\n}\n";
    QFile file(m_dir.filePath(QStringLiteral("nginx.conf")));
    // A short write also counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();

    // Merged channels let a failure message include whatever nginx printed on either stream.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -p sets the prefix to the folder, and "daemon off;" keeps nginx in the foreground as the
    // child this QProcess watches and stops.
    m_process.start(exe, { "-p", m_dir.path() + "/", "-c", file.fileName(), "-g", "daemon off;" });
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("nginx did not start: %1").arg(m_process.errorString());
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // One 10 s budget covers all the ports together, not each one.
    for (int port : std::as_const(m_ports)) {
        while (!accepts(port)) {
            // If nginx has exited, this fails at once instead of waiting out the budget; its
            // output and error log go into error().
            if (m_process.state() == QProcess::NotRunning || waited.elapsed() > 10000) {
                QFile log(m_dir.filePath(QStringLiteral("error.log")));
                log.open(QIODevice::ReadOnly);
                m_error = QStringLiteral("nginx is not serving port %1: %2 %3")
                              .arg(port)
                              .arg(QString::fromUtf8(m_process.readAll()), QString::fromUtf8(log.readAll()));
                return false;
            }
        }
    }
    return true;
}

QList<NginxServer::Served> NginxServer::served(const QByteArray& name) const
{
    QList<Served> found;
    QFile log(m_dir.filePath(QStringLiteral("access.log")));
    if (!log.open(QIODevice::ReadOnly))
        return found;
    // The log is read afresh on each call. Lines without exactly six fields, such as the trailing
    // empty one, are skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 6 || f.at(0) != name)
            continue;
        // nginx logs "-" for an absent header; that becomes an empty value.
        auto value = [](const QByteArray& v) { return v == "-" ? QByteArray() : v; };
        found.append({ f.at(1), f.at(2).toInt(), value(f.at(3)), value(f.at(4)), f.at(5).toLongLong() });
    }
    return found;
}

}
