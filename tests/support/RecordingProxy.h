#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;

// A plain-http proxy stand-in on 127.0.0.1, installed as the application's proxy for its life:
// Qt sends traffic for loopback addresses directly and everything else through it, so what it
// records is exactly what would have left the machine (a plain-http request in full, an https one
// only as its CONNECT line). It answers 502 and closes, so no request goes any further. Main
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
    QTcpServer* m_server;
    QByteArray m_received;
    int m_connections = 0;
};

}
