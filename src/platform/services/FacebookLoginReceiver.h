#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// Listens on a loopback port for the browser's return from an authorisation page: takes one GET
// request line at a time and hands the requested URL on; the page the browser gets says what
// became of the log-in (logged in, declined, failed), which may be known only once the handler has
// finished its work (a held answer, see finish()). Anything that is not a small GET is answered
// 400 and dropped. The port is open to every local program, so the receiver holds at most
// maxConnections connections (a new one pushes out the oldest that has not sent its request) and
// closes any that stays idle for idleTimeoutMs; it keeps listening through a flood and through a
// lack of file descriptors. Main thread.

namespace platform {

class FacebookLoginReceiver final : public QObject {
public:
    static constexpr int kMaxRequestBytes = 8192;

    // What became of a return, for the page the browser shows.
    enum class Outcome {
        NotTaken, // not a return this log-in expects: 400
        LoggedIn,
        Declined,
        Failed,
        Pending, // the handler is still at work: the answer is held until finish()
    };

    struct Limits {
        int maxConnections = 32;
        int idleTimeoutMs = 10000;
    };

    // The URL the browser asked for (http://127.0.0.1:PORT/path?query).
    using Handler = std::function<Outcome(const QUrl&)>;

    explicit FacebookLoginReceiver(Handler handler);
    FacebookLoginReceiver(Handler handler, Limits limits);
    // A held answer still open says the log-in failed.
    ~FacebookLoginReceiver() override;

    // false when no loopback port could be opened.
    bool listen();
    // Closes the port and every connection but the held one.
    void stopListening();
    int port() const;
    QUrl redirectUrl() const;
    // Answers the held return (if any) with the final outcome.
    void finish(Outcome outcome);
    // Connections open now (for tests).
    int connectionCount() const;

    // The page for an outcome: fixed text, nothing taken from the request.
    static QByteArray page(Outcome outcome);
    // The target of a complete request head ("GET /path?query HTTP/1.x" and its headers), or
    // nullopt for anything else.
    static std::optional<QByteArray> requestTarget(const QByteArray& head);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void forget(QTcpSocket* socket);
    void prune();

    Handler m_handler;
    Limits m_limits;
    QTcpServer* m_server = nullptr;
    int m_port = 0;
    // Connections that have not been answered, oldest first.
    QList<QPointer<QTcpSocket>> m_open;
    QPointer<QTcpSocket> m_held;
};

}
