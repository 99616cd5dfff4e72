/*
 * Implements the recording proxy. A loopback server appends every byte of every connection to one
 * buffer and answers each connection once that buffer holds an end of headers. It points the proxy
 * environment variables at itself and keeps their old values for the destructor.
 */
#include "support/RecordingProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zolto::test {

RecordingProxy::RecordingProxy()
    : m_server(new QTcpServer(this))
{
    // Port 0 lets the kernel choose; port() reads back the chosen one.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                m_received += data;
                // The end-of-headers check looks at the buffer of all connections, and the
                // per-socket property keeps each socket from being answered more than once.
                if (!socket->property("answered").toBool() && m_received.contains("\r\n\r\n")) {
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
            // Each socket deletes itself once disconnected.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // The desktop's proxy settings, as the transfer reads them; loopback literals go direct.
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port());
    for (const char* name : kVariables)
        m_saved.append(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    qputenv("http_proxy", address);
    qputenv("https_proxy", address);
    qputenv("no_proxy", "127.0.0.1");
}

RecordingProxy::~RecordingProxy()
{
    // m_saved is in kVariables order.
    for (qsizetype i = 0; i < m_saved.size(); ++i) {
        if (m_saved.at(i))
            qputenv(kVariables[i], *m_saved.at(i));
        else
            qunsetenv(kVariables[i]);
    }
}

int RecordingProxy::port() const
{
    return m_server->serverPort();
}

bool RecordingProxy::sawText(const QString& text) const
{
    // As it is, or percent-encoded as in a form or a query.
    return m_received.contains(text.toUtf8()) || m_received.contains(QUrl::toPercentEncoding(text));
}

}
