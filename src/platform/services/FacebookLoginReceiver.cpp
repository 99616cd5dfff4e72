#include "platform/services/FacebookLoginReceiver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace platform {

namespace {

void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& html)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Cache-Control: no-store\r\n"
        "Connection: close\r\n"
        "Content-Length: " + QByteArray::number(html.size()) + "\r\n\r\n" + html;
    socket->write(response);
    socket->disconnectFromHost();
}

}

FacebookLoginReceiver::FacebookLoginReceiver(Handler handler)
    : m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // The answer must reach the browser even when the receiver goes right after it.
            socket->setParent(nullptr);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        }
    });
}

FacebookLoginReceiver::~FacebookLoginReceiver() = default;

bool FacebookLoginReceiver::listen()
{
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

int FacebookLoginReceiver::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QUrl FacebookLoginReceiver::redirectUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()));
}

void FacebookLoginReceiver::readFrom(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // Only the request line and headers matter; wait until they are complete.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (head.size() > kMaxRequestBytes) {
        socket->setProperty("answered", true);
        answer(socket, 400, "Bad Request", "<html><body>Bad request.</body></html>");
        return;
    }
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    if (line.size() != 3 || line[0] != "GET" || !line[1].startsWith('/') || !line[2].startsWith("HTTP/1.")) {
        answer(socket, 400, "Bad Request", "<html><body>Bad request.</body></html>");
        return;
    }
    QUrl url = redirectUrl().resolved(QUrl::fromEncoded(line[1]));
    const bool taken = m_handler && m_handler(url);
    if (taken)
        answer(socket, 200, "OK",
            "<html><head><title>Chirra Zolto</title></head><body><p>You are logged in. You can close this window and "
            "go back to Chirra Zolto.</p></body></html>");
    else
        answer(socket, 400, "Bad Request", "<html><body>This log-in link is not valid any more.</body></html>");
}

}
