#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// Listens on a loopback port for the browser's return from an authorisation page: takes one GET
// request line at a time, answers it with a short page that tells the user to go back to the app,
// and hands the requested URL on. Anything that is not a small GET is answered 400 and dropped.
// Main thread.

namespace platform {

class FacebookLoginReceiver final : public QObject {
public:
    static constexpr int kMaxRequestBytes = 8192;

    // The URL the browser asked for (http://127.0.0.1:PORT/path?query). Its answer says whether
    // the return was taken.
    using Handler = std::function<bool(const QUrl&)>;

    explicit FacebookLoginReceiver(Handler handler);
    ~FacebookLoginReceiver() override;

    // false when no loopback port could be opened.
    bool listen();
    int port() const;
    QUrl redirectUrl() const;

private:
    void readFrom(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer* m_server = nullptr;
};

}
