#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A server on 127.0.0.1 that answers every request with an attack on the client's bounds: a body
// without end, a declared length it then sends in full, a body that stalls halfway, or a header
// block without end. It is written on plain sockets, so it knows exactly what it managed to hand to
// the kernel (what send() took) and when the client went away (a write fails or the socket reads
// as closed); its send buffer is made small, so that little waits in it. A path may also get a
// plain good answer, so that clients that need one step first (a grid before its icons) get there.
// Thread-safe; each connection has a thread of its own, and the destructor ends them all.

namespace zolto::test {

class HostileHttpServer {
public:
    enum class Attack {
        Good,          // status, content type and body as given, with its length
        EndlessBody,   // status 200 and body bytes without end (no length), until the client leaves
        DeclaredBody,  // a Content-Length of declaredBytes, then all of those bytes
        StallMidBody,  // a Content-Length of declaredBytes, half of them, then silence
        HeaderFlood,   // a status line and header lines without end
        HeaderTrickle, // a status line and one header line every 20 ms without end
    };
    struct Script {
        Attack attack = Attack::Good;
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        qint64 declaredBytes = 0;
    };
    struct Request {
        std::string method;
        std::string path; // without the query
        std::string head; // the request line and headers as received
        QByteArray body;
    };

    // The send buffer asked for on every accepted connection (the kernel doubles it).
    static constexpr int kSendBufferBytes = 32 * 1024;

    HostileHttpServer();
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    int port() const { return m_port; }
    QString host() const;    // "127.0.0.1:PORT"
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString url(const QString& path) const { return baseUrl() + path; }

    // The answer of a path (without its query); paths without a script of their own get the
    // default one.
    void setScript(const std::string& path, Script script);
    void setDefaultScript(Script script);

    // Bytes send() took, over every attack so far, and for one path.
    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesSent(const std::string& path) const;
    // Connections whose answer is still being written (or held, for a stall).
    int openAnswers() const { return m_openAnswers; }
    // Waits (without spinning any event loop: the client must not need one to close) until no
    // answer is open; false after the time limit.
    bool waitUntilNoOpenAnswers(int timeoutMs) const;
    int requestCount(const std::string& path) const;
    std::vector<Request> requests() const;
    // The send buffer one accepted connection really had (after the kernel's doubling); 0 before any.
    int actualSendBuffer() const { return m_actualSendBuffer; }

private:
    void acceptLoop();
    void serve(int fd);

    int m_listenFd = -1;
    int m_port = 0;
    int m_wakePipe[2] = { -1, -1 };
    std::thread m_acceptThread;
    mutable std::mutex m_mutex; // guards everything below it
    mutable std::condition_variable m_changed;
    std::map<std::string, Script> m_scripts;
    Script m_default;
    std::map<std::string, qint64> m_sentPerPath;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
    bool m_stopping = false;
    std::atomic<qint64> m_bytesSent { 0 };
    std::atomic<int> m_openAnswers { 0 };
    std::atomic<int> m_actualSendBuffer { 0 };
};

}
