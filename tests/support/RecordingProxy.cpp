#include "support/RecordingProxy.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zolto::test {

RecordingProxy::RecordingProxy()
    : m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                m_received += data;
                if (!socket->property("answered").toBool() && m_received.contains("\r\n\r\n")) {
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(port())));
}

RecordingProxy::~RecordingProxy()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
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
