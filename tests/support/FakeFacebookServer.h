#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for Facebook on 127.0.0.1 at a port picked at run time (cpp-httplib, its own
// threads): the authorisation page redirects to the caller's redirect_uri with a code and the
// state it was given (or access_denied), issuing a code only for a PKCE challenge (S256); the
// token endpoint trades that code, once, for a token when the verifier hashes to the challenge; the
// REST methods "facebook.video.getUploadLimits" and "pages.isFan" and the Graph paths "me/videos",
// "me/photos" and "me/feed" answer as the service did. A call without the issued token fails with
// error 190. Any path can be given one-shot failures or held answers. Every request is logged with
// its form or multipart fields (file parts by size). Thread-safe.

namespace zolto::test {

class FakeFacebookServer {
public:
    static constexpr const char* kAuthorizePath = "/dialog/oauth";
    static constexpr const char* kTokenPath = "/oauth/access_token";
    static constexpr const char* kUploadLimitsPath = "/method/facebook.video.getUploadLimits";
    static constexpr const char* kIsFanPath = "/method/pages.isFan";
    static constexpr const char* kVideosPath = "/me/videos";
    static constexpr const char* kPhotosPath = "/me/photos";
    static constexpr const char* kFeedPath = "/me/feed";
    static inline const std::string kToken = "EAAtoken-7f3a9c";
    static inline const std::string kVideoId = "10150123456789";

    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false; // wait until release()
    };

    struct LoggedRequest {
        std::string method;
        std::string path;
        std::map<std::string, std::string> fields; // query, form and multipart text fields
        std::map<std::string, size_t> files;       // multipart file parts: name -> size
        std::string fileContentType;               // the content type of the last file part
        std::string field(const std::string& key) const;
    };

    FakeFacebookServer();
    ~FakeFacebookServer();
    FakeFacebookServer(const FakeFacebookServer&) = delete;
    FakeFacebookServer& operator=(const FakeFacebookServer&) = delete;

    int port() const { return m_http.port(); }
    QString baseUrl() const;
    // Points the app's Facebook settings (app id, authorise, Graph and REST endpoints) here.
    void installSettings(const QString& appId = QStringLiteral("4242")) const;
    // Removes those settings and the page, site and video-page settings tests set.
    static void removeSettings();

    // The user refuses the log-in on the authorisation page.
    void setDenyLogin(bool deny);
    void setUploadLimit(qint64 bytes);
    // "pages.isFan" answers this (a JSON value: false, true, "0", "1", ...).
    void setIsFanAnswer(const QByteArray& json);
    // One-shot answers for a path, used before its standing answer, oldest first.
    void queueAnswer(const std::string& path, Answer answer);
    static Answer error(int code, const QString& message = QStringLiteral("failed"), int status = 400);
    void release();
    int heldCount() const;

    std::vector<LoggedRequest> requests(const std::string& path) const;
    int requestCount(const std::string& path) const;
    // The redirect the authorisation page gave last (the URL the browser follows).
    std::string lastRedirect() const;

    void stop();

    // The S256 challenge of a PKCE verifier (base64url of its SHA-256, no padding).
    static std::string s256(const std::string& verifier);

private:
    void handle(const void* request, void* response);

    LocalHttpServer m_http { 16 };

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    bool m_stopping = false;
    unsigned m_releaseGeneration = 0;
    int m_held = 0;
    bool m_denyLogin = false;
    qint64 m_uploadLimit = 1 << 30;
    QByteArray m_isFan = "false";
    struct IssuedCode {
        std::string redirect;
        std::string challenge;
    };
    std::map<std::string, IssuedCode> m_codes;
    int m_issued = 0;
    std::string m_lastRedirect;
    std::map<std::string, std::deque<Answer>> m_queued;
    std::vector<LoggedRequest> m_log;
};

}
