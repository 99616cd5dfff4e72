/*
 * Runs tinyproxy as a child process on a loopback port found by a probe listen, then puts a tap
 * socket in front of it. The tap's accepting thread gives each client connection a relay thread
 * that copies bytes both ways and records what the client sent. start() must succeed before port()
 * is meaningful. The destructor writes one byte into the wake pipe so the tap thread and every
 * relay leave their poll, joins them, closes the sockets and then terminates tinyproxy. The pipe
 * is never read, so once that byte is written every later poll on it returns at once.
 */
#include "support/ForwardProxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolto::test {

namespace {

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    // Loops because send() may take only part of the buffer; MSG_NOSIGNAL makes a write to a
    // closed peer fail instead of raising SIGPIPE.
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

}

QString ForwardProxy::binary()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    // When PATH finds nothing, the usual install folders are searched, so an sbin install is found
    // too.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), { "/usr/bin", "/usr/sbin", "/usr/local/bin" });
    return found;
}

ForwardProxy::ForwardProxy()
{
    // Without a pipe both ends stay -1; start() then refuses to open the tap, and the destructor
    // skips the wake write.
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
}

ForwardProxy::~ForwardProxy()
{
    // Set before the wake byte, so the tap loop, once woken, sees the flag and ends instead of
    // polling again.
    m_stopping = true;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    if (m_tap.joinable())
        m_tap.join();
    for (std::thread& relay : m_relays)
        relay.join();
    for (int fd : { m_listener, m_wake[0], m_wake[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Five seconds for an orderly exit, then a kill.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool ForwardProxy::start()
{
    const QString exe = binary();
    if (exe.isEmpty()) {
        m_error = QStringLiteral("tinyproxy is not installed");
        return false;
    }
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_error = QStringLiteral("no free port");
            return false;
        }
        m_proxyPort = probe.serverPort();
    }
    const QByteArray dir = m_dir.path().toUtf8();
    // tinyproxy listens and accepts clients only on loopback and allows CONNECT only to port 443;
    // its log, at this level, carries the Request lines that loggedRequests() reads.
    const QByteArray conf = "Port " + QByteArray::number(m_proxyPort) + "\nListen 127.0.0.1\nTimeout 30\n"
                            "LogFile \"" + dir + "/tinyproxy.log\"\nLogLevel Connect\n"
                            "PidFile \"" + dir + "/tinyproxy.pid\"\nMaxClients 32\nAllow 127.0.0.1\nConnectPort 443\n";
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // "-d" keeps tinyproxy in the foreground, so QProcess owns the real process and can terminate
    // it.
    m_process.start(exe, { "-d", "-c", file.fileName() });
    QElapsedTimer waited;
    waited.start();
    // Tries to connect every 5 ms until the proxy answers; gives up when the process has exited or
    // after 10 s, reporting its merged output and its log.
    for (;;) {
        const int probe = connectLoopback(m_proxyPort);
        if (probe >= 0) {
            ::close(probe);
            break;
        }
        if (m_process.state() == QProcess::NotRunning || waited.elapsed() > 10000) {
            m_process.waitForReadyRead(100);
            m_error = QStringLiteral("tinyproxy is not serving: %1 %2").arg(QString::fromUtf8(m_process.readAll()), QString::fromUtf8(log()));
            return false;
        }
        ::usleep(5000);
    }

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The tap binds port 0 and reads the chosen port back with getsockname; a pipe the constructor
    // could not make also fails here, since the tap could not then be woken.
    if (m_listener < 0 || m_wake[0] < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 32) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        m_error = QStringLiteral("the tap cannot listen");
        return false;
    }
    m_tapPort = ntohs(address.sin_port);
    m_tap = std::thread([this] { serveTap(); });
    return true;
}

void ForwardProxy::serveTap()
{
    while (!m_stopping) {
        pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        // A poll error or the wake byte both go back to the flag check, which ends the loop once
        // the destructor has set it.
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counted before the relay connects upstream, so a client whose relay found no proxy is
        // still counted.
        ++m_connections;
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void ForwardProxy::relay(int client)
{
    const int upstream = connectLoopback(m_proxyPort);
    // If the proxy cannot be reached, both directions start closed, the loop never runs, and the
    // client is just closed.
    bool clientOpen = upstream >= 0, upstreamOpen = upstream >= 0;
    char buffer[64 * 1024];
    while (!m_stopping && (clientOpen || upstreamOpen)) {
        // A negative fd makes poll ignore that entry, so a direction already shut stops being
        // watched while the other keeps relaying.
        pollfd fds[3] = { { clientOpen ? client : -1, POLLIN, 0 }, { upstreamOpen ? upstream : -1, POLLIN, 0 },
                          { m_wake[0], POLLIN, 0 } };
        if (::poll(fds, 3, -1) <= 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[0].revents) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got > 0) {
                {
                    std::lock_guard lock(m_mutex);
                    // Recorded before forwarding, so received() holds even bytes the proxy then
                    // failed to take.
                    m_received.append(buffer, got);
                }
                if (!writeAll(upstream, buffer, got))
                    break;
            } else {
                // The client's end of stream is passed on as a write shutdown, so the proxy sees
                // EOF while its answer can still flow back.
                clientOpen = false;
                ::shutdown(upstream, SHUT_WR);
            }
        }
        if (fds[1].revents) {
            const ssize_t got = ::recv(upstream, buffer, sizeof buffer, 0);
            if (got > 0) {
                if (!writeAll(client, buffer, got))
                    break;
            } else {
                // Same for the proxy's end of stream, toward the client.
                upstreamOpen = false;
                ::shutdown(client, SHUT_WR);
            }
        }
    }
    ::close(client);
    if (upstream >= 0)
        ::close(upstream);
}

QByteArray ForwardProxy::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QByteArray ForwardProxy::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> ForwardProxy::loggedRequests() const
{
    // "CONNECT   Dec 18 05:30:16.732 [13724]: Request (file descriptor 5): GET http://... HTTP/1.1"
    QList<QByteArray> requests;
    static const QByteArray marker = "): ";
    for (const QByteArray& line : log().split('\n')) {
        const qsizetype at = line.indexOf("Request (file descriptor");
        if (at >= 0)
            requests.append(line.mid(line.indexOf(marker, at) + marker.size()).trimmed());
    }
    return requests;
}

}
