#pragma once

#include "platform/net/TransferBody.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

class QIODevice;
class QTimer;

// The one way this app talks HTTP: one request per connection ("Connection: close", never reused),
// driven by libcurl on the event loop of the thread that owns it. The library frames the answer,
// decodes its transfer and content codings, checks TLS against the system's certificates and takes
// the desktop's proxy settings (http_proxy, https_proxy, no_proxy, all_proxy). The bounds and rules
// are this class's, held in the library's callbacks: the answer's body (a declared length past the
// bound is refused before the body; decoded bytes are counted and the connection cut at the bound;
// the coded bytes have a bound too, and the socket's buffers stay small for small bounds), the
// header block (64 KiB and 100 fields, AnswerHeaders), the wait for the headers after the request
// went out, the silence between bytes either way, and the whole transfer (for a request with a
// body, from its last byte sent). It follows redirects itself (web addresses only, never from https
// to http, through the caller's filter, a POST turned GET without its body) and owns the secret
// rule (SecretTransport): secret headers never go to an insecure address or to another origin after
// a redirect, and a secret never goes in the clear through a proxy. An answer whose headers failed
// their bound is not asked for again for a while: a request for the same address fails at once
// meanwhile. A body meant for a file streams into it as it comes.
// Threads: the owner's thread; signals come from its event loop, never from inside a call of the
// caller or of the library, so a receiver may delete the transfer in any of them. Destroying a
// transfer cuts its connection at once.

namespace platform {

class AnswerHeaders;
class CurlMulti;
struct TransferCallbacks;

// What a transfer fetches, and its bounds.
struct TransferRequest {
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    enum class Redirects { Follow, Stop };

    QUrl url;
    QByteArray method = "GET";
    Headers headers;
    // Sent only to an address that may carry a secret, and dropped at a redirect to another origin
    // (the Authorization header and the like).
    Headers secretHeaders;
    // The address or the body itself carries a secret (a token in the query, a password in a form):
    // the transfer goes, and follows redirects, only where a secret may go.
    bool carriesSecret = false;
    TransferBody body;
    // The answer's body (decoded) may be at most this many bytes; 0: the setting's.
    qint64 maximumBodyBytes = 0;
    // Seconds without a byte moving either way that end the transfer.
    double idleTimeout = 60;
    // Seconds from the request's last byte sent until the answer's headers are complete; 0: the
    // setting's. Never longer than the idle time-out.
    double headerDeadline = 0;
    // Seconds for the whole transfer, redirects included; 0: the setting's. For a request with a
    // body, from the moment its last byte went out: sending takes what the body's size needs.
    double deadline = 0;
    // Stop: a redirect ends the transfer with the redirect's status and headers.
    Redirects redirects = Redirects::Follow;
    // Answers whether a redirect to the address may be followed (any web address without one).
    std::function<bool(const QUrl&)> redirectFilter;
    // The body goes into this device (open for writing, not owned, alive until the end) instead of
    // memory.
    QIODevice* bodyDevice = nullptr;
};

class Transfer final : public QObject {
    Q_OBJECT
public:
    enum class Error {
        None,
        InvalidAddress,
        SecretRefused,
        HostNotFound,
        ConnectionRefused,
        ConnectionLost,
        SecureConnectionFailed,
        IdleTimeout,
        HeaderDeadline,
        Deadline,
        HeadersTooLarge,
        BodyTooLarge,
        MalformedAnswer,
        RedirectRefused,
        BodyUnreadable,
        BodyUnwritable,
    };

    // The texts of the bounds.
    static constexpr const char* kBodyTooLargeError = "answer larger than allowed";
    static constexpr const char* kDeadlineError = "transfer took longer than allowed";
    static constexpr const char* kHeaderDeadlineError = "answer headers took longer than allowed";
    static constexpr const char* kHeadersTooLargeError = "answer headers larger than allowed";
    static constexpr const char* kRedirectRefusedError = "redirect to an address that is not allowed";
    static constexpr const char* kIdleTimeoutError = "the server stopped answering";
    static constexpr const char* kInvalidAddressError = "unsupported URL";

    // Defaults of the settings "HttpMaximumBodyBytes", "HttpDeadlineSeconds" and
    // "HttpHeaderDeadlineSeconds".
    static constexpr qint64 kDefaultMaximumBodyBytes = 4 * 1024 * 1024;
    static constexpr double kDefaultDeadline = 120.0;
    static constexpr double kDefaultHeaderDeadline = 10.0;
    static constexpr int kMaximumRedirects = 10;
    static constexpr double kDefaultIdleTimeout = 60.0;
    // How long a request for an address whose answer headers failed their bound fails at once.
    static constexpr double kHeaderFailureHoldSeconds = 60.0;

    static qint64 defaultMaximumBodyBytes();
    static double defaultDeadline();
    static double defaultHeaderDeadline();
    // A byte bound of one kind of download: the named setting when it is positive, else fallback.
    static qint64 boundSetting(const QString& setting, qint64 fallback);

    explicit Transfer(TransferRequest request, QObject* parent = nullptr);
    ~Transfer() override;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Starts once; finished() follows exactly once unless the transfer is aborted or destroyed.
    void start();
    // Cuts the connection at once; no signal follows.
    void abort();

    bool isFinished() const { return m_finished; }
    Error error() const { return m_error; }
    bool hasFailed() const { return m_error != Error::None; }
    QString errorString() const { return m_errorString; }
    // The last answer's status; 0 before any.
    int status() const { return m_status; }
    QByteArray header(const QByteArray& name) const;
    // The body kept in memory: the whole of it, or after a failure the part within the bound.
    const QByteArray& body() const { return m_body; }
    // Body bytes taken, in memory or into the device.
    qint64 bodyBytes() const { return m_bodyBytes; }

    // Connections open in this process now.
    static int openConnections();
    // Tests: forget the addresses held after header failures.
    static void forgetHeldFailures();

signals:
    // Every byte of the request was handed to the network.
    void requestSent();
    void uploadProgress(qint64 sent, qint64 total);
    void finished();

private:
    friend class CurlMulti;
    // The library's callbacks.
    friend struct TransferCallbacks;

    // One request and its answer: a redirect starts another.
    void startHop();
    void onHopDone(int result);
    bool takeHeaderLine(const char* data, qsizetype size);
    bool onHeaders();
    bool takeBody(const char* data, qsizetype size);
    void onSent(qint64 bodyBytes);
    // Inside the library's calls: the failure is kept and the call told to stop.
    bool holdError(Error error, const QString& text);
    void followRedirect(const QByteArray& location);
    void restartIdleTimer();
    void complete();
    void fail(Error error, const QString& text);
    void cutConnection();
    void announceFinished();
    void scheduleSignals();
    void deliverSignals();
    bool sendsSecretHeaders() const;

    TransferRequest m_request;
    QUrl m_url;
    QByteArray m_method;
    QString m_holdKey;
    qint64 m_maximumBodyBytes = 0;
    double m_idleTimeout = kDefaultIdleTimeout;
    void* m_easy = nullptr;
    void* m_headerList = nullptr;
    QByteArray m_libraryError;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_headerTimer = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    std::unique_ptr<AnswerHeaders> m_answer;
    int m_redirects = 0;
    bool m_crossedOrigin = false;
    bool m_sendBody = true;
    // This hop: its body's size, what of the request went out, the answer's bytes as they came.
    qint64 m_hopBodySize = 0;
    qint64 m_sentBodyBytes = 0;
    bool m_headSent = false;
    qint64 m_wireBytes = 0;
    bool m_secureClose = false;
    QByteArray m_redirectLocation;
    bool m_completeAtHeaders = false;
    Error m_heldError = Error::None;
    QString m_heldErrorString;
    bool m_requestSent = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_aborted = false;
    // Signals wait for the event loop.
    bool m_signalsScheduled = false;
    bool m_progressPending = false;
    bool m_sentPending = false;
    bool m_finishedPending = false;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    qint64 m_bodyBytes = 0;
    Error m_error = Error::None;
    QString m_errorString;
};

}
