/*
 * Accepts loopback connections, collects each one's request head, and hands the requested URL to
 * the handler, whose Outcome picks the page the browser gets. Every socket is unparented and
 * deletes itself on disconnect; a single-shot child timer named "deadline" drops it when idle.
 * m_open lists unanswered sockets, oldest first, capped at maxConnections. A Pending outcome moves
 * the socket to m_held until finish() answers it. Between readyRead calls a partial head waits in
 * the socket's "head" property, and "answered" marks sockets whose further bytes are thrown away.
 */
#include "platform/services/FacebookLoginReceiver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace platform {

namespace {

// After a failed accept (out of file descriptors) the listener waits this long and accepts again.
constexpr int kAcceptRetryMs = 100;
// Object name of each socket's idle timer, so deadline() can find it again among the socket's
// children.
const char* const kTimerName = "deadline";

// Sends a whole HTTP/1.1 response with an exact Content-Length and Connection: close;
// disconnectFromHost closes once the bytes are written, and the disconnected signal then deletes
// the socket.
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

// abort throws away unwritten data and closes at once; deleteLater is used because drop runs from
// the socket's own timer signal.
void drop(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

QTimer* deadline(QTcpSocket* socket)
{
    // Only direct children are searched; null when the socket has no such timer.
    return socket->findChild<QTimer*>(QLatin1String(kTimerName), Qt::FindDirectChildrenOnly);
}

QByteArray htmlPage(const QString& text)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Chirra Zolto</title></head><body><p>"
        + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
}

}

FacebookLoginReceiver::FacebookLoginReceiver(Handler handler)
    : FacebookLoginReceiver(std::move(handler), Limits())
{
}

// The server is the receiver's child and goes with it; the sockets are not, since accept()
// unparents them.
FacebookLoginReceiver::FacebookLoginReceiver(Handler handler, Limits limits)
    : m_handler(std::move(handler))
    , m_limits(limits)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    // Qt stops accepting for good when accept() fails for want of resources; the browser's return
    // must still get in once the flood has gone.
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
            // Only resumes while still listening, so a stopListening() made in the meantime holds.
            if (m_server->isListening())
                m_server->resumeAccepting();
        });
    });
}

FacebookLoginReceiver::~FacebookLoginReceiver()
{
    // Any held browser first gets the failure page; the unanswered sockets, having no parent, must
    // be dropped by hand.
    finish(Outcome::Failed);
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_open))
        if (socket)
            drop(socket);
}

bool FacebookLoginReceiver::listen()
{
    if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void FacebookLoginReceiver::stopListening()
{
    m_server->close();
    m_port = 0;
    // The held socket is not in m_open (forget() took it out), so it stays open.
    const QList<QPointer<QTcpSocket>> open = std::exchange(m_open, {});
    for (const QPointer<QTcpSocket>& socket : open)
        if (socket)
            drop(socket);
}

int FacebookLoginReceiver::port() const
{
    return m_server->isListening() ? m_port : 0;
}

QUrl FacebookLoginReceiver::redirectUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()));
}

int FacebookLoginReceiver::connectionCount() const
{
    // The held socket counts as one whatever its state; entries in m_open count only while
    // connected (the bool adds 0 or 1).
    int count = m_held ? 1 : 0;
    for (const QPointer<QTcpSocket>& socket : m_open)
        count += socket && socket->state() != QAbstractSocket::UnconnectedState;
    return count;
}

void FacebookLoginReceiver::accept()
{
    // One newConnection signal may stand for several connections, so all pending ones are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // An answer must reach the browser even when the receiver goes right after it.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A connection gets this long to deliver its request, and an answer this long to drain.
        auto* timer = new QTimer(socket);
        timer->setObjectName(QLatin1String(kTimerName));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { drop(socket); });
        // Started at accept, the timer bounds how long the head may take; finish() restarts it to
        // bound the answer's drain.
        timer->start(m_limits.idleTimeoutMs);
        m_open << socket;
        // Pruning first keeps closed or deleted sockets out of the count; with the default 32, the
        // 33rd live connection pushes out the oldest.
        prune();
        // Past the limit the oldest waiting connection makes room: a flood cannot keep the
        // browser out, nor use up the process's file descriptors.
        while (m_open.size() > m_limits.maxConnections) {
            QPointer<QTcpSocket> oldest = m_open.takeFirst();
            if (oldest)
                drop(oldest);
        }
    }
}

void FacebookLoginReceiver::prune()
{
    m_open.removeIf([](const QPointer<QTcpSocket>& socket) { return !socket || socket->state() == QAbstractSocket::UnconnectedState; });
}

void FacebookLoginReceiver::forget(QTcpSocket* socket)
{
    // Also sweeps out entries whose socket is already deleted.
    m_open.removeIf([socket](const QPointer<QTcpSocket>& s) { return !s || s == socket; });
}

void FacebookLoginReceiver::readFrom(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        // Bytes after the answer are read and discarded so they do not pile up in the buffer.
        socket->readAll();
        return;
    }
    // Only the request line and headers matter; wait until they are complete.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    // Checked on the bytes gathered so far, before looking for the blank line, so a head sent in
    // small pieces still cannot grow past 8192 bytes.
    if (head.size() > kMaxRequestBytes) {
        socket->setProperty("answered", true);
        forget(socket);
        answer(socket, 400, "Bad Request", page(Outcome::NotTaken));
        return;
    }
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    socket->setProperty("head", QVariant());
    // Taken out of m_open so the flood limit never pushes out a socket that already has its
    // answer.
    forget(socket);
    const std::optional<QByteArray> target = requestTarget(head);
    if (!target) {
        answer(socket, 400, "Bad Request", "<html><body>Bad request.</body></html>");
        return;
    }
    const QUrl url = redirectUrl().resolved(QUrl::fromEncoded(*target));
    // With no handler every return is NotTaken.
    const Outcome outcome = m_handler ? m_handler(url) : Outcome::NotTaken;
    if (outcome == Outcome::NotTaken) {
        answer(socket, 400, "Bad Request", page(outcome));
    } else if (outcome == Outcome::Pending) {
        // Held until the handler knows; the handler's own time-outs bound the wait.
        if (QTimer* timer = deadline(socket))
            timer->stop();
        // A socket held earlier gets the failure page before the new one takes its place.
        finish(Outcome::Failed); // only one return is ever pending
        m_held = socket;
    } else {
        answer(socket, 200, "OK", page(outcome));
    }
}

void FacebookLoginReceiver::finish(Outcome outcome)
{
    QTcpSocket* socket = m_held;
    // Cleared before answering, so a second finish() does nothing.
    m_held = nullptr;
    if (!socket)
        return;
    if (QTimer* timer = deadline(socket))
        timer->start(m_limits.idleTimeoutMs);
    // Neither value is final, so a held browser is told the log-in failed.
    if (outcome == Outcome::Pending || outcome == Outcome::NotTaken)
        outcome = Outcome::Failed;
    answer(socket, 200, "OK", page(outcome));
}

std::optional<QByteArray> FacebookLoginReceiver::requestTarget(const QByteArray& head)
{
    if (head.size() > kMaxRequestBytes || !head.contains("\r\n\r\n"))
        return std::nullopt;
    // Split on single spaces: "GET /?code=x HTTP/1.1" gives three parts; a doubled space or an
    // absolute URL target fails the checks below.
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    if (line.size() != 3 || line[0] != "GET" || !line[1].startsWith('/') || !line[2].startsWith("HTTP/1."))
        return std::nullopt;
    return line[1];
}

QByteArray FacebookLoginReceiver::page(Outcome outcome)
{
    switch (outcome) {
    case Outcome::LoggedIn:
        return htmlPage(QStringLiteral("You are logged in to Facebook. You can close this window and go back to Chirra Zolto."));
    case Outcome::Declined:
        return htmlPage(QStringLiteral("You declined the log-in, so Chirra Zolto was not given access to Facebook. "
                                       "You can close this window and go back to Chirra Zolto."));
    case Outcome::Failed:
    case Outcome::Pending:
        return htmlPage(QStringLiteral("The log-in to Facebook failed. You can close this window, go back to Chirra Zolto "
                                       "and try again."));
    case Outcome::NotTaken:
        break;
    }
    // Reached for NotTaken and for any value outside the enum.
    return htmlPage(QStringLiteral("This log-in link is not valid any more."));
}

}
