#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for the video service on 127.0.0.1 at a port picked at run time (cpp-httplib, its own
// threads): the account log-in (form post answering "Auth=TOKEN" lines, or "Error=CODE" with 403),
// the upload feed (a multipart/related post: the Atom entry, then the video; answers 201 with the
// created entry), and the created entry's self link (GET, the entry with its player and thumbnail).
// Scriptable: a log-in error code, an upload error code or raw answer, an upload that stalls after
// some bytes until release() (for cancelling mid-upload) or is cut there, an upload read to the end
// whose answer is held until release() (a service slow to answer), and the self link's answer. Every upload is logged. Thread-safe; stop() or the destructor ends a stalled upload.

namespace zolto::test {

class FakeYouTubeServer {
public:
    static constexpr const char* kLoginPath = "/accounts/ClientLogin";
    static constexpr const char* kUploadPath = "/feeds/api/users/default/uploads";
    static constexpr const char* kToken = "fake-token-123";

    struct Upload {
        std::multimap<std::string, std::string> headers;
        std::string contentType;
        QByteArray atomPart;  // the first part's body
        std::string videoContentType;
        QByteArray video;     // the second part's body
        std::string header(const std::string& key) const;
    };

    struct RawAnswer {
        int status = 200;
        QByteArray body {};
        std::string contentType = "application/atom+xml";
        bool hold = false; // the self link's answer waits until release()
    };

    FakeYouTubeServer();
    ~FakeYouTubeServer();
    FakeYouTubeServer(const FakeYouTubeServer&) = delete;
    FakeYouTubeServer& operator=(const FakeYouTubeServer&) = delete;

    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString loginUrl() const { return baseUrl() + kLoginPath; }
    // The upload feed pattern, "%1" standing for the user.
    QString uploadFeedPattern() const { return baseUrl() + "/feeds/api/users/%1/uploads"; }
    // The links of the video the next upload creates.
    QString videoId() const;
    QString watchUrl() const;
    QString selfUrl() const;
    QString playerUrl() const; // with a "&", written "&amp;" in the entry's XML as the service does
    QString thumbnailUrl() const;

    // The account the log-in accepts (others get "BadAuthentication").
    void setAccount(const std::string& username, const std::string& password);
    // Every log-in fails with this code from now on (empty: back to normal).
    void setLoginErrorCode(const std::string& code);
    // Every upload fails with this code in an error document, with the status given.
    void setUploadErrorCode(const std::string& code, int status = 403);
    // Every upload gets this answer instead (status 0: back to normal).
    void setUploadAnswer(RawAnswer answer);
    // The self link's answer instead of the entry (status 0: the entry itself, after a hold when set).
    void setEntryAnswer(RawAnswer answer);
    // The next uploads stop reading after this many bytes: until release() when cut is false (then
    // they are read to the end and answered), or at once with the connection dropped when cut is set.
    // 0 switches it off.
    void setUploadStall(std::size_t afterBytes, bool cut = false);
    // Whether an upload is waiting at its stall now.
    bool isStalled() const;
    // The next uploads are read to the end, then their answer waits until release() (on stop() the
    // connection is dropped without one).
    void setHoldAnswer(bool hold);
    // Whether an upload has been read whole and its answer is held now (or the self link's is).
    bool isHoldingAnswer() const;
    void release();

    int loginCount() const;
    int uploadCount() const;   // uploads answered, cut or given up
    int entryFetchCount() const;
    std::vector<Upload> uploads() const;
    // The last log-in's form fields.
    std::map<std::string, std::string> lastLogin() const;
    // An authorisation header any request carried on the self link (it must carry none).
    bool entryFetchCarriedAuthorization() const;

    void stop();

private:
    QByteArray entryXml(bool full) const;

    LocalHttpServer m_http { 16 };

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_released = false;
    bool m_stalled = false;
    std::string m_username = "parrot@example.org";
    std::string m_password = "secret";
    std::string m_loginErrorCode;
    std::string m_uploadErrorCode;
    int m_uploadErrorStatus = 403;
    RawAnswer m_uploadAnswer { 0, {}, {} };
    RawAnswer m_entryAnswer { 0, {}, {} };
    std::size_t m_stallAfter = 0;
    bool m_stallCut = false;
    bool m_holdAnswer = false;
    bool m_holding = false;
    int m_logins = 0;
    int m_entryFetches = 0;
    bool m_entryAuthorization = false;
    std::map<std::string, std::string> m_lastLogin;
    std::vector<Upload> m_uploads;
    int m_answeredUploads = 0;
};

}
