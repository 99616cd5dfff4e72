#include "platform/net/Transfer.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/AnswerHeaders.h"
#include "platform/net/SecretTransport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <curl/curl.h>
#include <limits>
#include <mutex>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

// The most the library reads at once, and so holds of an answer beyond its own body.
constexpr qint64 kReadChunk = 64 * 1024;
// Small bounds also keep the kernel's receive buffer small, so that a server cannot push
// megabytes into it that the app then throws away; large downloads keep the kernel's own tuning
// for speed. A quarter of a megabyte still carries several megabytes a second over a slow line.
constexpr qint64 kSmallBound = 4 * 1024 * 1024;
constexpr qint64 kMinimumReceiveBuffer = 64 * 1024;
constexpr qint64 kMaximumSmallReceiveBuffer = 256 * 1024;
constexpr qint64 kUploadSendBuffer = 1024 * 1024;
constexpr qint64 kLargest = std::numeric_limits<qint64>::max();

std::atomic<int> g_openConnections { 0 };

struct HeldFailure {
    Transfer::Error error;
    QString text;
    QElapsedTimer since;
};

QHash<QString, HeldFailure>& heldFailures()
{
    static QHash<QString, HeldFailure> held;
    return held;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > kLargest - b ? kLargest : a + b;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && isWebScheme(url.scheme().toLower());
}

int defaultPort(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header line cannot hold a line break: it would start another header.
QByteArray headerSafe(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ').replace('\0', ' ');
    return value;
}

int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 1;
    return int(std::clamp(seconds * 1000.0, 1.0, 2147483647.0));
}

double positiveSetting(const QString& name, double fallback)
{
    bool ok = false;
    const double value = Settings::shared().value(name).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : fallback;
}

// Why a certificate was refused, in words a person can act on.
QString certificateProblem(long verifyResult, CURLcode code)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("its certificate has expired, or this computer's clock is wrong");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("its certificate is not valid yet: check this computer's clock");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("its certificate was made for another name");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
    case X509_V_ERR_INVALID_CA:
        return QStringLiteral("its certificate is not trusted");
    default:
        break;
    }
    // No verdict on the chain: the library's own check of the name came first and refused it.
    if (verifyResult <= X509_V_OK || verifyResult == X509_V_ERR_UNSPECIFIED)
        return code == CURLE_PEER_FAILED_VERIFICATION ? QStringLiteral("its certificate was made for another name")
                                                      : QStringLiteral("the server could not agree on a secure connection");
    return QStringLiteral("its certificate could not be checked");
}

bool isSecureFailure(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

int closeCountedSocket(void*, curl_socket_t socket)
{
    --g_openConnections;
    return ::close(socket);
}

}

// The library's multi handle of one thread, driven by that thread's event loop: a notifier per
// socket the library watches, one timer for its time-outs, nothing at all while nothing transfers.
class CurlMulti final : public QObject {
public:
    static CurlMulti& forThisThread()
    {
        thread_local std::unique_ptr<CurlMulti> multi;
        if (!multi)
            multi.reset(new CurlMulti);
        return *multi;
    }
    ~CurlMulti() override { curl_multi_cleanup(m_multi); }

    void add(CURL* easy) { curl_multi_add_handle(m_multi, easy); }
    void remove(CURL* easy) { curl_multi_remove_handle(m_multi, easy); }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CurlMulti()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        static_cast<CurlMulti*>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* self)
    {
        QTimer& timer = static_cast<CurlMulti*>(self)->m_timer;
        if (ms < 0)
            timer.stop();
        else
            timer.start(int(std::min<long>(ms, std::numeric_limits<int>::max())));
        return 0;
    }

    void watch(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            auto it = m_watches.find(socket);
            if (it != m_watches.end()) {
                retire(it->second.read);
                retire(it->second.write);
                m_watches.erase(it);
            }
            return;
        }
        Watch& w = m_watches[socket];
        enable(w.read, socket, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
        enable(w.write, socket, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT, CURL_CSELECT_OUT);
    }

    void enable(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type, bool on, int event)
    {
        if (!notifier) {
            if (!on)
                return;
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
        }
        notifier->setEnabled(on);
    }

    // The library may close the socket now: the notifier stops watching at once and goes later,
    // as it may be the one whose signal is running.
    static void retire(QSocketNotifier* notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
    }

    void act(curl_socket_t socket, int event)
    {
        int running = 0;
        curl_multi_socket_action(m_multi, socket, event, &running);
        // Ended transfers are handled here, outside the library's call.
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            char* owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            if (owner)
                reinterpret_cast<Transfer*>(owner)->onHopDone(int(result));
        }
    }

    CURLM* m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
};

struct TransferCallbacks {
    static std::size_t header(char* data, std::size_t, std::size_t size, void* self)
    {
        return static_cast<Transfer*>(self)->takeHeaderLine(data, qsizetype(size)) ? size : 0;
    }

    static std::size_t body(char* data, std::size_t, std::size_t size, void* self)
    {
        return static_cast<Transfer*>(self)->takeBody(data, qsizetype(size)) ? size : 0;
    }

    static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        bool ok = true;
        const QByteArray chunk = t->m_request.body.read(qint64(size * count), &ok);
        if (!ok) {
            t->holdError(Transfer::Error::BodyUnreadable, t->m_request.body.errorText());
            return CURL_READFUNC_ABORT;
        }
        std::memcpy(buffer, chunk.constData(), std::size_t(chunk.size()));
        return std::size_t(chunk.size());
    }

    // Every byte that moves, as the library hands it to the network or takes it from there.
    static int wire(CURL* easy, curl_infotype type, char* data, std::size_t size, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        switch (type) {
        case CURLINFO_SSL_DATA_IN:
            // A close_notify alert (warning, 0): the server ended the secure connection itself.
            if (size == 2 && data[0] == 1 && data[1] == 0)
                t->m_secureClose = true;
            t->restartIdleTimer();
            break;
        case CURLINFO_HEADER_IN:
        case CURLINFO_SSL_DATA_OUT:
            t->restartIdleTimer();
            break;
        case CURLINFO_DATA_IN:
            t->restartIdleTimer();
            t->m_wireBytes = saturatingAdd(t->m_wireBytes, qint64(size));
            // The coded bytes are bounded too: chunk framing and compressed data that decode to
            // little would otherwise let a server go on for ever within the body's bound.
            if (t->m_wireBytes > saturatingAdd(saturatingAdd(t->m_maximumBodyBytes, t->m_maximumBodyBytes), kReadChunk)
                && t->m_heldError == Transfer::Error::None) {
                t->holdError(Transfer::Error::BodyTooLarge, QString::fromLatin1(Transfer::kBodyTooLargeError));
                // Framing alone reaches no callback that could stop the library: the connection
                // is shut under it, and its next read ends the transfer.
                curl_socket_t socket = CURL_SOCKET_BAD;
                if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
                    ::shutdown(socket, SHUT_RDWR);
            }
            break;
        case CURLINFO_HEADER_OUT:
            t->restartIdleTimer();
            // A proxy's tunnel is not the request.
            if (!(size >= 8 && std::memcmp(data, "CONNECT ", 8) == 0)) {
                t->m_headSent = true;
                t->onSent(0);
            }
            break;
        case CURLINFO_DATA_OUT:
            t->restartIdleTimer();
            t->onSent(qint64(size));
            break;
        default:
            break;
        }
        return 0;
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A failure found in a callback whose answer the library does not read stops it here.
        return static_cast<Transfer*>(self)->m_heldError == Transfer::Error::None ? 0 : 1;
    }

    static curl_socket_t open(void* self, curlsocktype, curl_sockaddr* address)
    {
        const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket == CURL_SOCKET_BAD)
            return socket;
        ++g_openConnections;
        const qint64 bound = static_cast<Transfer*>(self)->m_maximumBodyBytes;
        if (bound <= kSmallBound) {
            const int size = int(std::clamp(bound, kMinimumReceiveBuffer, kMaximumSmallReceiveBuffer));
            ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        }
        // An upload's deadline starts at its last byte handed to the kernel: what the kernel
        // still holds then must go out in seconds, not minutes, on a slow line.
        if (static_cast<Transfer*>(self)->m_hopBodySize > 0) {
            const int size = int(kUploadSendBuffer);
            ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        }
        return socket;
    }
};

qint64 Transfer::defaultMaximumBodyBytes()
{
    return boundSetting(QStringLiteral("HttpMaximumBodyBytes"), kDefaultMaximumBodyBytes);
}

double Transfer::defaultDeadline()
{
    return positiveSetting(QStringLiteral("HttpDeadlineSeconds"), kDefaultDeadline);
}

double Transfer::defaultHeaderDeadline()
{
    return positiveSetting(QStringLiteral("HttpHeaderDeadlineSeconds"), kDefaultHeaderDeadline);
}

qint64 Transfer::boundSetting(const QString& setting, qint64 fallback)
{
    bool ok = false;
    const qint64 value = Settings::shared().value(setting).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

int Transfer::openConnections()
{
    return g_openConnections;
}

void Transfer::forgetHeldFailures()
{
    heldFailures().clear();
}

Transfer::Transfer(TransferRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_url(m_request.url)
    , m_method(m_request.method.isEmpty() ? QByteArray("GET") : m_request.method.toUpper())
    , m_maximumBodyBytes(m_request.maximumBodyBytes > 0 ? m_request.maximumBodyBytes : defaultMaximumBodyBytes())
    , m_idleTimeout(std::isfinite(m_request.idleTimeout) && m_request.idleTimeout > 0 ? m_request.idleTimeout : kDefaultIdleTimeout)
    , m_libraryError(CURL_ERROR_SIZE + 1, '\0')
    , m_idleTimer(new QTimer(this))
    , m_headerTimer(new QTimer(this))
    , m_deadlineTimer(new QTimer(this))
{
    m_holdKey = QString::fromLatin1(m_method) + ' ' + m_url.toString(QUrl::FullyEncoded);
    for (QTimer* timer : { m_idleTimer, m_headerTimer, m_deadlineTimer })
        timer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { fail(Error::IdleTimeout, QString::fromLatin1(kIdleTimeoutError)); });
    connect(m_headerTimer, &QTimer::timeout, this, [this] { fail(Error::HeaderDeadline, QString::fromLatin1(kHeaderDeadlineError)); });
    connect(m_deadlineTimer, &QTimer::timeout, this, [this] { fail(Error::Deadline, QString::fromLatin1(kDeadlineError)); });
}

Transfer::~Transfer()
{
    cutConnection();
}

QByteArray Transfer::header(const QByteArray& name) const
{
    return AnswerHeaders::field(m_headers, name);
}

void Transfer::start()
{
    if (m_started)
        return;
    m_started = true;
    // A request with a body takes the time its size needs on the person's line: its deadline
    // starts once the last byte went out, and the idle time-out watches the sending meanwhile.
    if (m_request.body.isEmpty())
        m_deadlineTimer->start(milliseconds(m_request.deadline > 0 ? m_request.deadline : defaultDeadline()));
    if (!isWebAddress(m_url)) {
        // Only web transfers: a "file:" or "data:" address from a server must not read local data.
        fail(Error::InvalidAddress, QString::fromLatin1(kInvalidAddressError));
        return;
    }
    if (m_request.carriesSecret && !SecretTransport::mayCarrySecret(m_url)) {
        fail(Error::SecretRefused, SecretTransport::kRefusedMessage);
        return;
    }
    auto& held = heldFailures();
    auto it = held.find(m_holdKey);
    if (it != held.end()) {
        if (it->since.elapsed() < qint64(kHeaderFailureHoldSeconds * 1000)) {
            Log::print("transfer: %s failed its header bound a moment ago; not asked again yet\n", qPrintable(m_url.toDisplayString()));
            const HeldFailure failure = *it;
            fail(failure.error, failure.text);
            return;
        }
        held.erase(it);
    }
    startHop();
}

bool Transfer::sendsSecretHeaders() const
{
    return !m_crossedOrigin && SecretTransport::mayCarrySecret(m_url);
}

void Transfer::startHop()
{
    m_answer = std::make_unique<AnswerHeaders>(m_method == "HEAD");
    m_headers.clear();
    m_status = 0;
    m_heldError = Error::None;
    m_heldErrorString.clear();
    m_redirectLocation.clear();
    m_completeAtHeaders = false;
    m_sentBodyBytes = 0;
    m_headSent = false;
    m_wireBytes = 0;
    m_secureClose = false;
    m_requestSent = false;
    m_request.body.rewind();
    const bool sendsBody = m_sendBody && !m_request.body.isEmpty();
    m_hopBodySize = sendsBody ? m_request.body.size() : 0;

    CURL* easy = curl_easy_init();
    if (!easy) {
        fail(Error::ConnectionLost, QStringLiteral("the network library could not start"));
        return;
    }
    m_easy = easy;
    m_libraryError.fill('\0');
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(this));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_libraryError.data());
    // Credentials in the address are never sent; the fragment is the page's own.
    curl_easy_setopt(easy, CURLOPT_URL, m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Never more than a read past what the bound has room for.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(std::clamp<qint64>(saturatingAdd(m_maximumBodyBytes, 1), 1024, kReadChunk)));
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &TransferCallbacks::open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &closeCountedSocket);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferCallbacks::body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &TransferCallbacks::wire);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The system's certificates; a test (or a person) points OpenSSL's variables at others.
    if (const QByteArray file = qgetenv("SSL_CERT_FILE"); !file.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, file.constData());
    if (const QByteArray dir = qgetenv("SSL_CERT_DIR"); !dir.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, dir.constData());

    const bool sendsSecret = (m_request.carriesSecret || (!m_request.secretHeaders.isEmpty() && sendsSecretHeaders()));
    // A secret over plain http only goes to a loopback address literal: never through a proxy,
    // which would see it in the clear.
    if (sendsSecret && m_url.scheme().toLower() == QLatin1String("http"))
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");

    if (m_method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_hopBodySize));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TransferCallbacks::read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
    } else if (m_method == "POST" || m_method == "PUT" || m_method == "PATCH") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    if (m_method != "GET" && m_method != "HEAD" && m_method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_method.constData());

    auto given = [&](const char* name) {
        for (const auto& h : m_request.headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    curl_slist* list = nullptr;
    auto add = [&list](const QByteArray& name, const QByteArray& value) {
        // An empty value needs the library's own form, or it would drop the header.
        const QByteArray line = value.isEmpty() ? headerSafe(name) + ';' : headerSafe(name) + ": " + headerSafe(value);
        list = curl_slist_append(list, line.constData());
    };
    static const QByteArray kOwnHeaders[] = { "host", "content-length", "transfer-encoding", "connection", "expect" };
    const bool keepsBodyHeaders = m_sendBody;
    for (const auto& [name, value] : m_request.headers) {
        const QByteArray lower = name.toLower();
        if (std::find(std::begin(kOwnHeaders), std::end(kOwnHeaders), lower) != std::end(kOwnHeaders))
            continue;
        // A POST turned GET by a redirect leaves its body's description behind with the body.
        if (!keepsBodyHeaders && lower == "content-type")
            continue;
        add(name, value);
    }
    if (sendsSecretHeaders()) {
        for (const auto& [name, value] : m_request.secretHeaders)
            add(name, value);
    } else if (!m_request.secretHeaders.isEmpty()) {
        Log::print("transfer: credentials withheld from %s\n", qPrintable(m_url.toDisplayString(QUrl::RemoveQuery)));
    }
    if (!given("User-Agent"))
        add("User-Agent", "Mozilla/5.0");
    // The library's own additions that this app never sent: a form type for a body of another
    // type, "Accept: */*", and a wait for "100 Continue" before a large body.
    if (!given("Content-Type"))
        list = curl_slist_append(list, "Content-Type:");
    if (!given("Accept"))
        list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Connection: close");
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    restartIdleTimer();
    CurlMulti::forThisThread().add(easy);
}

bool Transfer::holdError(Error error, const QString& text)
{
    if (m_heldError == Error::None) {
        m_heldError = error;
        m_heldErrorString = text;
    }
    return false;
}

bool Transfer::takeHeaderLine(const char* data, qsizetype size)
{
    if (m_heldError != Error::None)
        return false;
    switch (m_answer->take(data, size)) {
    case AnswerHeaders::Verdict::More:
        return true;
    case AnswerHeaders::Verdict::Complete:
        return onHeaders();
    case AnswerHeaders::Verdict::TooLarge:
        return holdError(Error::HeadersTooLarge, QString::fromLatin1(kHeadersTooLargeError));
    case AnswerHeaders::Verdict::Malformed:
        break;
    }
    return holdError(Error::MalformedAnswer, m_answer->failureText());
}

bool Transfer::onHeaders()
{
    m_headerTimer->stop();
    m_status = m_answer->status();
    m_headers = m_answer->headers();
    const QByteArray location = m_answer->header("Location");
    if (isRedirectStatus(m_status) && !location.isEmpty()) {
        // Either way the redirect's body is not read.
        if (m_request.redirects == TransferRequest::Redirects::Stop)
            m_completeAtHeaders = true;
        else
            m_redirectLocation = location;
        return false;
    }
    // A declared length past the bound is refused before a byte of the body is read.
    const std::optional<qint64> declared = m_answer->declaredLength();
    if (declared && *declared > m_maximumBodyBytes)
        return holdError(Error::BodyTooLarge, QString::fromLatin1(kBodyTooLargeError));
    return true;
}

bool Transfer::takeBody(const char* data, qsizetype size)
{
    if (m_heldError != Error::None)
        return false;
    const qint64 room = m_maximumBodyBytes - m_bodyBytes;
    if (size > room) {
        // What fits is kept, as after any cut transfer.
        if (!m_request.bodyDevice && room > 0)
            m_body.append(data, qsizetype(room));
        return holdError(Error::BodyTooLarge, QString::fromLatin1(kBodyTooLargeError));
    }
    if (m_request.bodyDevice) {
        if (m_request.bodyDevice->write(data, size) != size)
            return holdError(Error::BodyUnwritable, QStringLiteral("the answer could not be written: %1").arg(m_request.bodyDevice->errorString()));
    } else {
        m_body.append(data, size);
    }
    m_bodyBytes += size;
    return true;
}

void Transfer::onSent(qint64 bodyBytes)
{
    if (bodyBytes > 0) {
        m_sentBodyBytes = std::min(m_hopBodySize, saturatingAdd(m_sentBodyBytes, bodyBytes));
        m_progressPending = true;
        scheduleSignals();
    }
    if (m_requestSent || !m_headSent || m_sentBodyBytes < m_hopBodySize)
        return;
    m_requestSent = true;
    if (m_hopBodySize > 0)
        m_deadlineTimer->start(milliseconds(m_request.deadline > 0 ? m_request.deadline : defaultDeadline()));
    if (!m_answer->isComplete()) {
        const double wanted = m_request.headerDeadline > 0 ? m_request.headerDeadline : defaultHeaderDeadline();
        m_headerTimer->start(milliseconds(std::min(wanted, m_idleTimeout)));
    }
    m_sentPending = true;
    scheduleSignals();
}

void Transfer::restartIdleTimer()
{
    m_idleTimer->start(milliseconds(m_idleTimeout));
}

void Transfer::onHopDone(int result)
{
    const auto code = CURLcode(result);
    CURL* easy = static_cast<CURL*>(m_easy);
    if (m_finished || !easy)
        return;
    if (!m_redirectLocation.isEmpty()) {
        const QByteArray location = m_redirectLocation;
        cutConnection();
        followRedirect(location);
        return;
    }
    if (m_completeAtHeaders) {
        complete();
        return;
    }
    if (m_heldError != Error::None) {
        fail(m_heldError, m_heldErrorString);
        return;
    }
    // The library takes a secure connection closed without TLS's goodbye as the end of a body
    // framed by the close: it may as well have been cut on the way.
    if (code == CURLE_OK && m_answer->isCloseDelimited() && !m_secureClose && m_url.scheme().toLower() == QLatin1String("https")) {
        fail(Error::ConnectionLost, QStringLiteral("the answer was cut after %1 bytes (the secure connection ended without its close)").arg(m_bodyBytes));
        return;
    }
    if (code == CURLE_OK && m_answer->isComplete()) {
        complete();
        return;
    }
    if (code == CURLE_OK) {
        fail(Error::ConnectionLost, QStringLiteral("the server closed the connection without a whole answer"));
        return;
    }
    const QString detail = m_libraryError.constData()[0] ? QString::fromUtf8(m_libraryError.constData()) : QString::fromUtf8(curl_easy_strerror(code));
    if (isSecureFailure(code)) {
        long verifyResult = X509_V_OK;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        Log::print("transfer: %s: %s\n", qPrintable(m_url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)), qPrintable(detail));
        fail(Error::SecureConnectionFailed, certificateProblem(verifyResult, code));
        return;
    }
    // A proxy that refused the tunnel is no server that went silent.
    long connectStatus = 0;
    if (curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus) == CURLE_OK && connectStatus != 0
        && (connectStatus < 200 || connectStatus > 299)) {
        fail(Error::ConnectionRefused, QStringLiteral("the proxy refused the connection to %1 (it answered %2)").arg(m_url.host()).arg(connectStatus));
        return;
    }
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        fail(Error::HostNotFound, QStringLiteral("Host %1 not found").arg(m_url.host()));
        return;
    case CURLE_COULDNT_RESOLVE_PROXY:
        fail(Error::HostNotFound, QStringLiteral("the proxy was not found (%1)").arg(detail));
        return;
    case CURLE_COULDNT_CONNECT:
        fail(Error::ConnectionRefused, QStringLiteral("Connection refused"));
        return;
    case CURLE_URL_MALFORMAT:
        fail(Error::InvalidAddress, QString::fromLatin1(kInvalidAddressError));
        return;
    case CURLE_FILESIZE_EXCEEDED:
        fail(Error::BodyTooLarge, QString::fromLatin1(kBodyTooLargeError));
        return;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: {
        if (!m_answer->isComplete()) {
            fail(Error::ConnectionLost, QStringLiteral("the server closed the connection without an answer (%1)").arg(detail));
            return;
        }
        curl_off_t received = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        const std::optional<qint64> declared = m_answer->declaredLength();
        fail(Error::ConnectionLost, declared ? QStringLiteral("the answer was cut after %1 of its %2 bytes (%3)").arg(received).arg(*declared).arg(detail)
                                             : QStringLiteral("the answer was cut after %1 bytes (%2)").arg(received).arg(detail));
        return;
    }
    case CURLE_OUT_OF_MEMORY:
        // The library refuses a single header line past its own bound this way.
        if (!m_answer->isComplete()) {
            fail(Error::HeadersTooLarge, QString::fromLatin1(kHeadersTooLargeError));
            return;
        }
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The address was checked before: the answer is what the library does not know.
        fail(Error::MalformedAnswer, QStringLiteral("the answer is not HTTP/1.1"));
        return;
    default:
        break;
    }
    fail(Error::MalformedAnswer, detail);
}

void Transfer::followRedirect(const QByteArray& location)
{
    const QUrl target = m_url.resolved(QUrl::fromEncoded(location.trimmed()));
    const bool downgrade = m_url.scheme().toLower() == QLatin1String("https") && target.scheme().toLower() != QLatin1String("https");
    if (!isWebAddress(target) || downgrade || (m_request.carriesSecret && !SecretTransport::mayCarrySecret(target))
        || (m_request.redirectFilter && !m_request.redirectFilter(target))) {
        Log::print("transfer: redirect to %s refused\n", qPrintable(target.toDisplayString(QUrl::RemoveQuery)));
        fail(Error::RedirectRefused, QString::fromLatin1(kRedirectRefusedError));
        return;
    }
    if (++m_redirects > kMaximumRedirects) {
        fail(Error::RedirectRefused, QStringLiteral("too many redirects"));
        return;
    }
    // 303, and 301/302 after a POST, go on as a GET without the body; 307 and 308 repeat the request.
    if ((m_status == 303 && m_method != "HEAD") || ((m_status == 301 || m_status == 302) && m_method == "POST")) {
        m_method = "GET";
        m_sendBody = false;
    }
    if (!sameOrigin(m_url, target))
        m_crossedOrigin = true;
    m_url = target;
    startHop();
}

void Transfer::complete()
{
    if (m_finished)
        return;
    m_finished = true;
    cutConnection();
    announceFinished();
}

void Transfer::fail(Error error, const QString& text)
{
    if (m_finished)
        return;
    m_finished = true;
    m_error = error;
    m_errorString = text;
    if (error == Error::HeaderDeadline || error == Error::HeadersTooLarge)
        heldFailures().insert(m_holdKey, { error, text, [] { QElapsedTimer t; t.start(); return t; }() });
    // An address with neither scheme nor host is one never set (a server left unconfigured, the
    // documented default): refused without a word.
    const bool unset = error == Error::InvalidAddress && m_url.scheme().isEmpty() && m_url.host().isEmpty();
    if (!unset)
        Log::print("transfer: %s: %s\n", qPrintable(m_url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)), qPrintable(text));
    cutConnection();
    announceFinished();
}

void Transfer::cutConnection()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_headerTimer)
        m_headerTimer->stop();
    if (m_finished && m_deadlineTimer)
        m_deadlineTimer->stop();
    if (m_easy) {
        // Removed before its answer ended, the library closes the connection at once.
        CURL* easy = static_cast<CURL*>(m_easy);
        m_easy = nullptr;
        CurlMulti::forThisThread().remove(easy);
        curl_easy_cleanup(easy);
    }
    if (m_headerList) {
        curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
        m_headerList = nullptr;
    }
}

void Transfer::announceFinished()
{
    m_finishedPending = true;
    scheduleSignals();
}

void Transfer::scheduleSignals()
{
    if (m_signalsScheduled)
        return;
    m_signalsScheduled = true;
    // Always from the event loop: the transfer may be deep in the library's call when something
    // happens, and a receiver may delete it.
    QMetaObject::invokeMethod(this, [this] { deliverSignals(); }, Qt::QueuedConnection);
}

void Transfer::deliverSignals()
{
    m_signalsScheduled = false;
    QPointer<Transfer> self(this);
    if (m_progressPending && !m_aborted) {
        m_progressPending = false;
        emit uploadProgress(m_sentBodyBytes, m_hopBodySize);
        if (!self)
            return;
    }
    if (m_sentPending && !m_aborted) {
        m_sentPending = false;
        emit requestSent();
        if (!self)
            return;
    }
    if (m_finishedPending && !m_aborted) {
        m_finishedPending = false;
        emit finished();
    }
}

void Transfer::abort()
{
    if (m_finished)
        return;
    m_finished = true;
    m_aborted = true;
    m_error = Error::ConnectionLost;
    m_errorString = QStringLiteral("cancelled");
    cutConnection();
}

}
