#pragma once

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUrl;

// One asynchronous HTTP request of the promotion library. The caller creates it, configures it and
// starts it once; it calls back exactly once, on success and on every kind of failure, and the
// library drops its reference afterwards. At most 10 transfers run at once, the rest wait in a
// first-in first-out queue, and a request equal to a registered one (method, time-out, JSON flag,
// body, URL, credentials, redirect rule) rides on it instead of making its own transfer.
// The transfer itself is platform::Transfer, which holds every bound (the body's size, the
// header block, the wait for the headers, the whole transfer) and the redirect and credential
// rules; past a bound the request fails the way a network failure does.
// Main thread only: the class-level registry and counters have no lock. Callbacks run on the main
// thread from the Qt event loop, never from inside sendRequest().

namespace zolto {

class VXAsyncHttpRequest : public std::enable_shared_from_this<VXAsyncHttpRequest> {
public:
    using Callback = std::function<void(VXAsyncHttpRequest&)>;
    // Answers whether a redirect to the URL may be followed.
    using RedirectFilter = std::function<bool(const QUrl&)>;

    static constexpr double kDefaultTimeout = 60.0;
    static constexpr int kDefaultMaximumConcurrentRequests = 10;
    // The error texts of the bounds.
    static constexpr const char* kBodyTooLargeError = platform::Transfer::kBodyTooLargeError;
    static constexpr const char* kDeadlineError = platform::Transfer::kDeadlineError;
    static constexpr const char* kHeaderDeadlineError = platform::Transfer::kHeaderDeadlineError;
    static constexpr const char* kHeadersTooLargeError = platform::Transfer::kHeadersTooLargeError;
    static constexpr const char* kRedirectRefusedError = platform::Transfer::kRedirectRefusedError;

    // useProxy rewrites the URL to the fallback host while host fallback is active.
    static std::shared_ptr<VXAsyncHttpRequest> create(const QString& url, const QString& httpMethod, bool useProxy);
    static std::shared_ptr<VXAsyncHttpRequest> create(const QString& url, const QString& httpMethod);
    // GET with host fallback.
    static std::shared_ptr<VXAsyncHttpRequest> createWithStringURL(const QString& url);

    virtual ~VXAsyncHttpRequest();
    VXAsyncHttpRequest(const VXAsyncHttpRequest&) = delete;
    VXAsyncHttpRequest& operator=(const VXAsyncHttpRequest&) = delete;

    // The callback runs once at the end. With an owner, it is skipped when the owner cancelled its
    // late calls by then (platform::RunLoop::cancelAll, which every owner runs when destroyed).
    void setCallback(Callback callback);
    void setCallback(const void* owner, Callback callback);

    // Answers true when the request was started, queued or attached to an equal one: then exactly
    // one callback follows. False (and no callback) only when called off the main thread, when the
    // request was started before, or when an equal request is registered and
    // callbackDisbledIfEqualRequestInProgress is set.
    bool sendRequestWithBody(const std::optional<QString>& body);
    bool sendRequest() { return sendRequestWithBody(std::nullopt); }

    // Configuration, before the start.
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    void setIsContentTypeJSON(bool json) { m_isContentTypeJSON = json; }
    void setAcceptEncodingGZip(bool gzip) { m_acceptEncodingGZip = gzip; }
    void setBase64Auth(const QString& auth) { m_base64Auth = auth; }
    void setHttpMethod(const QString& method) { m_httpMethod = method; }
    void setRequestIdStr(const QVariant& tag) { m_requestIdStr = tag; }
    void setRequestId(int id) { m_requestId = id; }
    void setRedirectDisabled(bool disabled) { m_redirectDisabled = disabled; }
    void setCallbackDisbledIfEqualRequestInProgress(bool drop) { m_callbackDisbledIfEqualRequestInProgress = drop; }
    // Bounds of the transfer; a non-positive or non-finite value keeps the default.
    void setMaximumBodySize(qint64 bytes);
    void setDeadlineInterval(double seconds);
    void setHeaderDeadlineInterval(double seconds);
    qint64 maximumBodySize() const { return m_maximumBodySize; }
    double deadlineInterval() const { return m_deadlineInterval; }
    // The header deadline in force: the setting's, capped by the time-out.
    double headerDeadlineInterval() const;
    // Redirects go only where the filter says (any web address without one); a refused redirect
    // ends the request as a network failure before anything is sent to that address.
    void setRedirectFilter(RedirectFilter filter) { m_redirectFilter = std::move(filter); }

    // Results, read in the callback.
    const QString& urlStr() const { return m_urlStr; }
    const QString& httpMethod() const { return m_httpMethod; }
    double timeoutInterval() const { return m_timeoutInterval; }
    bool isContentTypeJSON() const { return m_isContentTypeJSON; }
    bool acceptEncodingGZip() const { return m_acceptEncodingGZip; }
    // 0 until a response arrived; -1 after a failure that followed a 2xx response.
    int httpStatus() const { return m_httpStatus; }
    bool isHTTPSuccess() const { return m_httpStatus >= 200 && m_httpStatus <= 299; }
    // Exists from the start of the transfer: its presence means the request was started.
    bool hasReceivedData() const { return m_hasReceivedData; }
    const QByteArray& receivedData() const { return m_receivedData; }
    // The body as UTF-8; nothing without a buffer or for bytes that are not valid UTF-8.
    std::optional<QString> getDataAsString() const;
    // Null when the transfer completed (an HTTP error status is a completed transfer).
    const QString& httpError() const { return m_httpError; }
    bool hasHttpError() const { return !m_httpError.isNull(); }
    QString getErrorString() const;
    const QVariant& requestIdStr() const { return m_requestIdStr; }
    int requestId() const { return m_requestId; }
    bool redirectDidCallback() const { return m_redirectDidCallback; }
    bool isCompleted() const { return m_completed; }
    const QString& requestKey() const { return m_requestKey; }

    // Class-level.
    static void setMaximumConcurrentRequests(int maximum);
    static int maximumConcurrentRequests();
    // Adds "Authorization: Basic <hash>" when the hash is set, as a secret header (withheld where
    // credentials may not go).
    static void setBasicAuthHeader(platform::TransferRequest& request, const QString& base64hash);
    static QString userAgent();
    static QString userAgentWithGzip();
    static void checkForPendingRequests();
    // Requests whose transfer runs (or failed to start and waits for its failure callback).
    static int activeCount();
    static int waitingCount();
    static int registeredCount();

    // The key two equal requests share.
    QString requestHashWithBody(const std::optional<QString>& body) const;

protected:
    VXAsyncHttpRequest(const QString& url, const QString& httpMethod);

private:
    bool makeRequestWithBody(const std::optional<QString>& body);
    void addEqualRequest(std::shared_ptr<VXAsyncHttpRequest> request);
    void onTransferFinished();
    void doCallbackCall();
    void releaseTransfer();

    QString m_urlStr;
    QString m_httpMethod;
    double m_timeoutInterval = kDefaultTimeout;
    qint64 m_maximumBodySize = 0;
    double m_deadlineInterval = 0;
    double m_headerDeadlineInterval = 0;
    RedirectFilter m_redirectFilter;
    QPointer<platform::Transfer> m_transfer;
    QByteArray m_receivedData;
    bool m_hasReceivedData = false;
    QString m_httpError;
    QString m_base64Auth;
    int m_httpStatus = 0;
    bool m_isContentTypeJSON = true;
    bool m_acceptEncodingGZip = false;
    Callback m_callback;
    QVariant m_requestIdStr;
    int m_requestId = 0;
    std::optional<QString> m_requestBody;
    QString m_requestKey;
    std::vector<std::shared_ptr<VXAsyncHttpRequest>> m_otherEqualRequests;
    bool m_callbackDisbledIfEqualRequestInProgress = false;
    bool m_redirectDisabled = false;
    bool m_redirectDidCallback = false;
    bool m_started = false;   // sendRequestWithBody accepted it
    bool m_counted = false;   // holds one unit of the active count
    bool m_completed = false; // the callback ran (or was skipped for a gone target)
};

}
