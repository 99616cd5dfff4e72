#pragma once

#include <QString>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// A cpp-httplib server on 127.0.0.1 at a port picked at run time, serving on its own thread.
// One request per connection: an idle kept-alive connection would hold stop() for seconds.
// Handlers are registered on server() before start().

namespace zolto::test {

class LocalHttpServer {
public:
    explicit LocalHttpServer(int threads);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }
    // Binds and serves; returns once the server runs.
    void start();
    // Stops serving and joins the server's thread; later calls do nothing.
    void stop();
    bool isServing() const { return m_thread.joinable(); }
    int port() const { return m_port; }
    QString baseUrl() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

}
