#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for the promotion server on 127.0.0.1 at a port picked at run time (cpp-httplib, its
// own threads). It answers the grid requests ("/rest/chirraPals/v2/iPhone/" and ".../iPad/") with a
// settable grid document, the ping with 200, anything else with 404, and can be scripted per path:
// a status, a body, gzip, a delay, a held answer released by the test, a redirect, a connection
// cut after the headers, a body without end (at full speed or trickled) or a flood of headers. Every
// request is logged for assertions, and what the endless bodies managed to send is counted.
// Thread-safe; stop() or the destructor ends every waiting answer at once.

namespace zolto::test {

class FakePromoServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
        std::string contentType = "application/json";
        bool gzip = false;     // gzip the body when the client accepts it
        int delayMs = 0;       // wait before answering
        bool hold = false;     // wait until release()
        bool cut = false;      // headers and half the body, then the connection is dropped
        std::string location {}; // redirect: "Location" with status 302 unless status says otherwise
        bool endless = false;  // the body repeated without end (no length, never compressed), until the client leaves
        int trickleMs = 0;     // with endless: one small chunk per this many milliseconds
        int headerFlood = 0;   // this many extra headers of about 110 bytes each before the body
    };

    struct LoggedRequest {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> params; // the parsed query
        std::multimap<std::string, std::string> headers;
        std::string body;
        bool gzipSent = false;

        std::string param(const std::string& key) const;
        bool hasParam(const std::string& key) const { return params.count(key) > 0; }
        std::string header(const std::string& key) const;
    };

    static constexpr const char* kGridPhonePath = "/rest/chirraPals/v2/iPhone/";
    static constexpr const char* kGridTabletPath = "/rest/chirraPals/v2/iPad/";
    static constexpr const char* kPingPath = "/rest/chirraPals/v1/ping";

    FakePromoServer();
    ~FakePromoServer();
    FakePromoServer(const FakePromoServer&) = delete;
    FakePromoServer& operator=(const FakePromoServer&) = delete;

    int port() const { return m_http.port(); }
    QString host() const;    // "127.0.0.1:PORT"
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString url(const QString& path) const { return baseUrl() + path; }

    // The answer for a path from now on (exact path match).
    void setAnswer(const std::string& path, Answer answer);
    // One-shot answers for a path, used before its standing answer, oldest first.
    void queueAnswer(const std::string& path, Answer answer);
    // The grid document of both grid paths.
    void setGridAnswer(const QByteArray& json);
    // The grid document with a "news" object added (or replaced); its values are texts, as the
    // server sends them. A grid that is not a JSON object becomes one holding only the news.
    static QByteArray gridAnswerWithNews(const QByteArray& gridJson, const std::map<std::string, std::string>& news);
    // A grid answer of one group of count apps: item 0 is this app ("vxzolto", with the grid-button
    // picture "/buttons/grid60.png"); item k opens the store page with id 500 + k and has the icon
    // "/icons/<k mod 3>/icon57.png". The extra values stand beside the groups.
    QByteArray appsGridAnswer(int count, const QJsonObject& extra = {}) const;
    // A PNG picture of that size in points, drawn at scale (so a 2x picture has twice the pixels).
    static QByteArray picture(int width, int height, int scale = 1);
    // Serves bytes at path with an image content type (a broken picture when they are no image).
    void setPicture(const std::string& path, const QByteArray& bytes, int status = 200);
    // Lets every held answer go on.
    void release();
    int heldCount() const;

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(const std::string& path) const;
    int requestCount() const;
    int requestCount(const std::string& path) const;
    // Bytes of endless bodies the clients took so far, and how many such answers are still being
    // written (each ends once its client has closed the connection).
    qint64 endlessBytesSent() const { return m_endlessBytes; }
    int openEndlessAnswers() const { return m_openEndless; }
    void clearLog();

    void stop();

    // A loopback port where nothing listens (connections are refused).
    static int unusedPort();
    static QByteArray gzip(const QByteArray& data);

private:
    void handle(const void* request, void* response);
    Answer pickAnswer(const std::string& path);

    LocalHttpServer m_http { 64 };

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    bool m_stopping = false;
    unsigned m_releaseGeneration = 0;
    int m_held = 0;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, std::deque<Answer>> m_queued;
    std::vector<LoggedRequest> m_log;
    std::atomic<qint64> m_endlessBytes { 0 };
    std::atomic<int> m_openEndless { 0 };
};

}
