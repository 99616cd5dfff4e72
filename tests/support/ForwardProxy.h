#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>

// A real forward proxy on 127.0.0.1 for a test: tinyproxy with a configuration of its own in a
// temporary folder, allowing CONNECT only to port 443 as common proxies do, with a tap in front of
// it that records every byte a client showed the proxy. port() is the tap's: the address a client
// is given. Plain http reaches the proxy in absolute form ("GET http://host/path"), https as a
// CONNECT line and then only TLS. The tap relays on a thread of its own, so the test's thread may
// block.

namespace zolto::test {

class ForwardProxy {
public:
    // The tinyproxy binary, or an empty string when it is not installed.
    static QString binary();

    ForwardProxy();
    ~ForwardProxy();
    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;

    // True once the proxy serves; on false, error() tells why.
    bool start();
    QString error() const { return m_error; }
    int port() const { return m_tapPort; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_tapPort); }

    // Everything clients sent the proxy, and how many connections they made to it.
    QByteArray received() const;
    int connections() const { return m_connections; }
    // The proxy's own log (one "Request" line per request it read).
    QByteArray log() const;
    // Requests the proxy's log says it read, like "GET http://127.0.0.1:8080/a HTTP/1.1".
    QList<QByteArray> loggedRequests() const;

private:
    void serveTap();
    void relay(int client);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_proxyPort = 0;
    int m_tapPort = 0;
    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    std::thread m_tap;
    std::vector<std::thread> m_relays;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::atomic<int> m_connections { 0 };
    std::atomic<bool> m_stopping { false };
};

}
