/*
 * Wraps a cpp-httplib server that has a fixed-size thread pool, binds it to a free loopback port
 * and runs its blocking listen on a thread of its own.
 */
#include "support/LocalHttpServer.h"

#include <chrono>
#include <httplib.h>

namespace zolto::test {

LocalHttpServer::LocalHttpServer(int threads)
    : m_server(std::make_unique<httplib::Server>())
{
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    m_server->set_keep_alive_max_count(1);
    m_server->set_keep_alive_timeout(1);
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

void LocalHttpServer::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits up to about one second (500 × 2 ms) for the server to run; start() returns even if it
    // never does.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void LocalHttpServer::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

}
