/*
 * Accepts loopback connections on one thread and serves each on a thread of its own. Each
 * connection thread reads one request, records it, and picks the script for its path or the
 * default. It then writes the scripted answer through a non-blocking send loop that counts every
 * byte the kernel accepted, and closes. m_openAnswers rises at accept and falls after close, and
 * every change is signalled on m_changed. Stopping sets the flag under the mutex, notifies, and
 * writes to the wake pipe. The accept loop then returns, and each send loop and hold loop checks
 * the flag at least every 50 ms.
 */
#include "support/HostileHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace zolto::test {

namespace {

// Reads the request head and a body of its declared length; false when the client went away.
bool readRequest(int fd, HostileHttpServer::Request& request)
{
    std::string data;
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head, giving up once more than 1 MiB has arrived
    // without one.
    while (headEnd == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        data.append(buffer, std::size_t(got));
        headEnd = data.find("\r\n\r\n");
        if (data.size() > 1024 * 1024)
            return false;
    }
    request.head = data.substr(0, headEnd);
    // Bytes read past the head are the start of the body.
    std::string rest = data.substr(headEnd + 4);
    // For "GET /a?b=1 HTTP/1.1", method is "GET", the target is "/a?b=1" and path is "/a".
    const std::size_t space = request.head.find(' ');
    const std::size_t space2 = request.head.find(' ', space + 1);
    request.method = request.head.substr(0, space);
    const std::string target = request.head.substr(space + 1, space2 - space - 1);
    request.path = target.substr(0, target.find('?'));
    long long length = 0;
    // Header names are matched in lower case; 17 is the length of "\r\ncontent-length:", so atoll
    // starts at the value and skips its leading spaces.
    std::string lower = request.head;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at != std::string::npos)
        length = std::atoll(lower.c_str() + at + 17);
    // Without the header, length is 0 and the body is only what arrived with the head.
    while (qint64(rest.size()) < length) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        rest.append(buffer, std::size_t(got));
    }
    request.body = QByteArray::fromStdString(rest);
    return true;
}

// The client closed its side (or reset the connection): a read answers at once with nothing.
bool clientGone(int fd, int waitMs)
{
    pollfd p { fd, POLLIN, 0 };
    // Returns false when nothing happens within waitMs. A peek of 0 bytes means an orderly close,
    // and an error other than would-block means a reset. Unread data from the client counts as
    // present, not gone.
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}

HostileHttpServer::HostileHttpServer()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick, read back below; any failure of socket, bind, listen or the
    // wake pipe throws.
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listenFd, 64) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("HostileHttpServer: cannot listen");
    socklen_t length = sizeof(address);
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

HostileHttpServer::~HostileHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex that serve()'s stopping check also takes; the notify wakes
        // waitUntilNoOpenAnswers, and the pipe byte wakes acceptLoop's poll.
        m_stopping = true;
    }
    m_changed.notify_all();
    const char byte = 0;
    [[maybe_unused]] const ssize_t woke = ::write(m_wakePipe[1], &byte, 1);
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        // Threads are moved out under the lock and joined without it, since each serve() needs the
        // mutex to finish.
        connections.swap(m_connections);
    }
    for (std::thread& t : connections)
        t.join();
    ::close(m_listenFd);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

QString HostileHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString HostileHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HostileHttpServer::setScript(const std::string& path, Script script)
{
    std::lock_guard lock(m_mutex);
    m_scripts[path] = std::move(script);
}

void HostileHttpServer::setDefaultScript(Script script)
{
    std::lock_guard lock(m_mutex);
    m_default = std::move(script);
}

qint64 HostileHttpServer::bytesSent(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_sentPerPath.find(path);
    return it == m_sentPerPath.end() ? 0 : it->second;
}

bool HostileHttpServer::waitUntilNoOpenAnswers(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_openAnswers == 0; });
}

int HostileHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Request& r : m_requests)
        count += r.path == path;
    return count;
}

std::vector<HostileHttpServer::Request> HostileHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HostileHttpServer::acceptLoop()
{
    for (;;) {
        pollfd p[2] = { { m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        // An interrupted poll leaves revents at zero, so the loop simply polls again.
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A small send buffer keeps bytesSent close to what the client really read; the size the
        // kernel granted is read back.
        int size = kSendBufferBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        socklen_t length = sizeof(size);
        if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0)
            m_actualSendBuffer = size;
        std::lock_guard lock(m_mutex);
        // A connection accepted after stopping began is closed without a thread.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        // Counted at accept, so the connection is open from before its request is read until
        // serve() has closed it.
        ++m_openAnswers;
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void HostileHttpServer::serve(int fd)
{
    Request request;
    Script script;
    // A failed read (client gone, oversized head, short body) records nothing and skips every
    // attack; the connection is just closed.
    const bool read = readRequest(fd, request);
    {
        std::lock_guard lock(m_mutex);
        if (read) {
            m_requests.push_back(request);
            auto it = m_scripts.find(request.path);
            // Copied under the lock, so a later setScript does not change an answer already in
            // progress.
            script = it == m_scripts.end() ? m_default : it->second;
        }
    }
    const std::string path = request.path;
    auto stopping = [this] {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    };
    // Hands bytes to the kernel; false once the client has gone.
    auto send = [&](const char* data, std::size_t size) {
        while (size > 0) {
            // The flag is checked before each attempt and poll waits at most 50 ms, so a client
            // that stops reading keeps this loop for at most about 50 ms after stopping.
            if (stopping())
                return false;
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            // Non-blocking, since poll's writable report does not promise room for all of size;
            // only what the kernel took is counted, both overall and for the path.
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return false;
            }
            m_bytesSent += sent;
            {
                std::lock_guard lock(m_mutex);
                m_sentPerPath[path] += sent;
            }
            data += sent;
            size -= std::size_t(sent);
        }
        return true;
    };
    auto sendText = [&](const std::string& text) { return send(text.data(), text.size()); };
    // The head is left open for each attack to finish: status 404 with "text/plain" gives
    // "HTTP/1.1 404 X\r\nContent-Type: text/plain\r\n".
    const std::string status = "HTTP/1.1 " + std::to_string(script.status) + " X\r\nContent-Type: " + script.contentType.toStdString() + "\r\n";
    const std::string block(16 * 1024, 'x');

    if (read) {
        switch (script.attack) {
        case Attack::Good:
            if (sendText(status + "Content-Length: " + std::to_string(script.body.size()) + "\r\nConnection: close\r\n\r\n"))
                send(script.body.constData(), std::size_t(script.body.size()));
            break;
        case Attack::EndlessBody:
            // No length, so the body ends only with the connection; the loop runs until a send
            // fails or stopping begins.
            if (sendText(status + "Connection: close\r\n\r\n")) {
                while (send(block.data(), block.size())) { }
            }
            break;
        case Attack::DeclaredBody:
        case Attack::StallMidBody: {
            if (!sendText(status + "Content-Length: " + std::to_string(script.declaredBytes) + "\r\n\r\n"))
                break;
            // StallMidBody sends half, by integer division: declaredBytes 100001 gives 50000
            // bytes, then silence.
            const qint64 total = script.attack == Attack::DeclaredBody ? script.declaredBytes : script.declaredBytes / 2;
            qint64 sent = 0;
            while (sent < total) {
                // Chunks of 16384 bytes, the last one holding the remainder: 50000 goes out as
                // three full chunks and 848 bytes.
                const std::size_t n = std::size_t(std::min<qint64>(qint64(block.size()), total - sent));
                if (!send(block.data(), n))
                    break;
                sent += qint64(n);
            }
            // Held open (a stall, or a whole body the client may still be reading) until the
            // client leaves.
            while (!stopping() && !clientGone(fd, 50)) { }
            break;
        }
        case Attack::HeaderFlood: {
            if (!sendText("HTTP/1.1 200 OK\r\n"))
                break;
            std::string lines;
            for (int i = 0; i < 100; ++i)
                lines += "X-Flood-" + std::to_string(i) + ": " + std::string(96, 'f') + "\r\n";
            while (sendText(lines)) { }
            break;
        }
        case Attack::HeaderTrickle:
            if (!sendText("HTTP/1.1 200 OK\r\n"))
                break;
            // clientGone's 20 ms poll paces the lines; while the client has unread bytes waiting,
            // the poll returns at once and lines go out faster.
            while (!clientGone(fd, 20) && sendText("X-Slow: y\r\n")) { }
            break;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    {
        std::lock_guard lock(m_mutex);
        // Lowered only after the socket is closed, so a waiter that sees 0 knows every connection
        // has ended on this side.
        --m_openAnswers;
    }
    m_changed.notify_all();
}

}
