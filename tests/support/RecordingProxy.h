#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QTcpServer;

// A plain-http proxy stand-in on 127.0.0.1, installed as the desktop's proxy (http_proxy,
// https_proxy; no_proxy for 127.0.0.1) for its life: traffic for 127.0.0.1 goes directly and
// everything else through it, so what it records is exactly what would have left the machine (a
// plain-http request in full, an https one only as its CONNECT line). It answers 502 and closes, so no request goes any further. Main
// thread; the event loop must run for it to read.

namespace zolto::test {

class RecordingProxy final : public QObject {
public:
    RecordingProxy();
    ~RecordingProxy() override; // the application goes back to no proxy

    int port() const;
    // Every byte any connection sent.
    const QByteArray& received() const { return m_received; }
    int connectionCount() const { return m_connections; }
    bool sawText(const QString& text) const;

private:
    static constexpr const char* kVariables[] = { "http_proxy", "https_proxy", "no_proxy" };
    QTcpServer* m_server;
    QList<std::optional<QByteArray>> m_saved;
    QByteArray m_received;
    int m_connections = 0;
};

}
