#include "promo/http/VXAsyncHttpRequest.h"

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/http/VXTransferSockets.h"
#include "promo/util/VXNetworkActivityIndicator.h"
#include "promo/util/VXURLUtils.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace zolto {

namespace {

constexpr qsizetype kInitialBufferCapacity = 10240;
constexpr qint64 kReadBufferSize = 256 * 1024;
const char* const kNoBodyPlaceholder = "nobody";

// Class-level state; main thread only.
struct RequestRegistry {
    int maximum = VXAsyncHttpRequest::kDefaultMaximumConcurrentRequests;
    int active = 0;
    std::map<QString, std::shared_ptr<VXAsyncHttpRequest>> registered; // running and waiting
    std::deque<std::shared_ptr<VXAsyncHttpRequest>> waiting;
};

RequestRegistry& registry()
{
    static RequestRegistry r;
    return r;
}

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Destroying Qt's manager waits up to 5 s for its network thread, which a server flooding headers
// keeps busy: the running transfers' connections are cut first.
class NetworkManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    ~NetworkManager() override { VXAsyncHttpRequest::cutRunningConnections(); }
};

QNetworkAccessManager* networkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new NetworkManager(QCoreApplication::instance());
    return manager;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// An HTTP error status is a completed transfer: Qt reports it as an error too, with the status
// present and an error code of the content, protocol or server class that the status maps to.
bool isCompletedWithStatus(QNetworkReply::NetworkError error, const QVariant& status)
{
    if (error == QNetworkReply::NoError)
        return true;
    if (!status.isValid() || status.toInt() < 400)
        return false;
    return int(error) >= 200 || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

}

std::shared_ptr<VXAsyncHttpRequest> VXAsyncHttpRequest::create(const QString& url, const QString& httpMethod,
    bool useProxy)
{
    QString finalUrl = useProxy ? VXHttpProxyHelper::getUrl(url) : url;
    return std::shared_ptr<VXAsyncHttpRequest>(new VXAsyncHttpRequest(finalUrl, httpMethod));
}

std::shared_ptr<VXAsyncHttpRequest> VXAsyncHttpRequest::create(const QString& url, const QString& httpMethod)
{
    return create(url, httpMethod, true);
}

std::shared_ptr<VXAsyncHttpRequest> VXAsyncHttpRequest::createWithStringURL(const QString& url)
{
    return create(url, QStringLiteral("GET"), true);
}

VXAsyncHttpRequest::VXAsyncHttpRequest(const QString& url, const QString& httpMethod)
    : m_urlStr(url)
    , m_httpMethod(httpMethod)
    , m_maximumBodySize(defaultMaximumBodySize())
    , m_deadlineInterval(defaultDeadline())
    , m_headerDeadlineInterval(defaultHeaderDeadline())
{
}

qint64 VXAsyncHttpRequest::defaultMaximumBodySize()
{
    return maximumBodySizeSetting(QStringLiteral("HttpMaximumBodyBytes"), kDefaultMaximumBodySize);
}

qint64 VXAsyncHttpRequest::maximumBodySizeSetting(const QString& setting, qint64 fallback)
{
    const qint64 bytes = platform::Settings::shared().integer(setting, fallback);
    return bytes > 0 ? bytes : fallback;
}

namespace {
double secondsSetting(const char* name, double fallback)
{
    bool ok = false;
    const double seconds = platform::Settings::shared().value(QString::fromLatin1(name)).toDouble(&ok);
    return ok && std::isfinite(seconds) && seconds > 0 ? seconds : fallback;
}
}

double VXAsyncHttpRequest::defaultDeadline()
{
    return secondsSetting("HttpDeadlineSeconds", kDefaultDeadline);
}

double VXAsyncHttpRequest::defaultHeaderDeadline()
{
    return secondsSetting("HttpHeaderDeadlineSeconds", kDefaultHeaderDeadline);
}

void VXAsyncHttpRequest::setHeaderDeadlineInterval(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_headerDeadlineInterval = seconds;
}

double VXAsyncHttpRequest::headerDeadlineInterval() const
{
    const double timeout = std::isfinite(m_timeoutInterval) && m_timeoutInterval > 0 ? m_timeoutInterval : kDefaultTimeout;
    return std::min(m_headerDeadlineInterval, timeout);
}

void VXAsyncHttpRequest::setMaximumBodySize(qint64 bytes)
{
    if (bytes > 0)
        m_maximumBodySize = bytes;
}

void VXAsyncHttpRequest::setDeadlineInterval(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_deadlineInterval = seconds;
}

VXAsyncHttpRequest::~VXAsyncHttpRequest()
{
    releaseReply();
}

void VXAsyncHttpRequest::setCallback(Callback callback)
{
    m_callback = std::move(callback);
}

void VXAsyncHttpRequest::setCallback(const void* owner, Callback callback)
{
    m_callback = callback ? Callback(platform::RunLoop::bind(owner, std::move(callback))) : Callback();
}

QString VXAsyncHttpRequest::requestHashWithBody(const std::optional<QString>& body) const
{
    QString key = m_httpMethod + QString::number(m_timeoutInterval, 'f', 0) + (m_isContentTypeJSON ? "1" : "0")
        + (body ? VXURLUtils::sha1StringWithString(*body) : QString::fromLatin1(kNoBodyPlaceholder)) + m_urlStr;
    // Requests that differ in credentials or in redirect handling must not share an answer; the
    // suffix is only present when those are set, so the usual keys keep their form.
    if (!m_base64Auth.isEmpty())
        key += "|auth:" + VXURLUtils::sha1StringWithString(m_base64Auth);
    if (m_redirectDisabled)
        key += "|noredirect";
    else if (m_redirectFilter)
        key += "|redirectfilter";
    return key;
}

bool VXAsyncHttpRequest::sendRequestWithBody(const std::optional<QString>& body)
{
    if (m_started || m_hasReceivedData || !isMainThread())
        return false;
    auto& reg = registry();
    QString key = requestHashWithBody(body);
    auto it = reg.registered.find(key);
    if (it != reg.registered.end()) {
        if (m_callbackDisbledIfEqualRequestInProgress)
            return false;
        m_started = true;
        it->second->addEqualRequest(shared_from_this());
        VXNetworkActivityIndicator::on();
        return true;
    }
    m_started = true;
    m_requestKey = key;
    reg.registered.emplace(key, shared_from_this());
    // The registry count includes this request and the waiting ones, so this path starts at most
    // 9 transfers while the queue drain fills up to 10. Kept as it is: callers see the same order.
    if (int(reg.registered.size()) < reg.maximum)
        return makeRequestWithBody(body);
    m_requestBody = body;
    reg.waiting.push_back(shared_from_this());
    return true;
}

void VXAsyncHttpRequest::addEqualRequest(std::shared_ptr<VXAsyncHttpRequest> request)
{
    m_otherEqualRequests.push_back(std::move(request));
}

bool VXAsyncHttpRequest::makeRequestWithBody(const std::optional<QString>& body)
{
    m_receivedData = QByteArray();
    m_receivedData.reserve(kInitialBufferCapacity);
    m_hasReceivedData = true;
    VXNetworkActivityIndicator::on();
    m_counted = true;
    ++registry().active;

    QUrl url(m_urlStr, QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    // Only web transfers: a server-supplied "file:" or "data:" address must not read local data.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        failToStart(QStringLiteral("unsupported URL"));
        return true;
    }

    QNetworkRequest request(url);
    const double timeoutMs = std::isfinite(m_timeoutInterval) ? m_timeoutInterval * 1000.0 : kDefaultTimeout * 1000.0;
    request.setTransferTimeout(int(std::clamp(timeoutMs, 1.0, 2147483647.0)));
    // Every redirect is looked at before it is followed (onRedirected).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        m_redirectDisabled ? QNetworkRequest::ManualRedirectPolicy : QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!m_base64Auth.isEmpty()) {
        if (VXURLUtils::mayCarryCredentials(m_urlStr))
            setBasicAuthHeader(request, m_base64Auth);
        else
            platform::Log::print("VXAsyncHttpRequest: credentials withheld from a plain-http request\n");
    }
    if (m_isContentTypeJSON) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json");
    }
    if (m_acceptEncodingGZip) {
        // Qt asks for gzip itself and inflates the answer only when Accept-Encoding is its own, so
        // only the user agent is set here.
        request.setRawHeader("User-Agent", userAgentWithGzip().toUtf8());
    }
    QByteArray data = body ? body->toUtf8() : QByteArray();
    QNetworkReply* reply = body || m_httpMethod != "GET"
        ? networkManager()->sendCustomRequest(request, m_httpMethod.toUtf8(), data)
        : networkManager()->get(request);
    m_connection = reply;
    notePeer(url);
    std::weak_ptr<VXAsyncHttpRequest> weak = weak_from_this();
    auto connectReply = [&](auto signal, auto handler) {
        m_replyConnections.push_back(QObject::connect(reply, signal, reply, [weak, handler](auto&&... args) {
            if (auto self = weak.lock())
                (self.get()->*handler)(args...);
        }));
    };
    connectReply(&QNetworkReply::readyRead, &VXAsyncHttpRequest::onReadyRead);
    connectReply(&QNetworkReply::finished, &VXAsyncHttpRequest::onFinished);
    connectReply(&QNetworkReply::requestSent, &VXAsyncHttpRequest::onRequestSent);
    connectReply(&QNetworkReply::metaDataChanged, &VXAsyncHttpRequest::onMetaDataChanged);
    connectReply(&QNetworkReply::redirected, &VXAsyncHttpRequest::onRedirected);
    // Qt's own buffer is bounded too: without it a fast endless answer piles up in Qt's queue
    // faster than it reaches the limit check below. A request with a body starts a turn later.
    applyReadBufferSize(1);
    // The idle time-out only counts silence; these bound the whole transfer and the wait for the
    // answer's headers. The timers belong to the reply, so they die with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    m_replyConnections.push_back(QObject::connect(deadline, &QTimer::timeout, reply, [weak] {
        if (auto self = weak.lock())
            self->failTransfer(QString::fromLatin1(kDeadlineError), QNetworkReply::TimeoutError);
    }));
    deadline->start(int(std::clamp(m_deadlineInterval * 1000.0, 1.0, 2147483647.0)));
    m_headerTimer = new QTimer(reply);
    m_headerTimer->setSingleShot(true);
    m_replyConnections.push_back(QObject::connect(m_headerTimer, &QTimer::timeout, reply, [weak] {
        if (auto self = weak.lock())
            self->failTransfer(QString::fromLatin1(kHeaderDeadlineError), QNetworkReply::TimeoutError);
    }));
    return true;
}

void VXAsyncHttpRequest::applyReadBufferSize(int hops)
{
    if (!m_connection)
        return;
    m_connection->setReadBufferSize(std::min<qint64>(m_maximumBodySize + 1, kReadBufferSize));
    if (hops <= 0)
        return;
    std::weak_ptr<VXAsyncHttpRequest> weak = weak_from_this();
    QMetaObject::invokeMethod(m_connection, [weak, hops] {
        if (auto self = weak.lock())
            self->applyReadBufferSize(hops - 1);
    }, Qt::QueuedConnection);
}

void VXAsyncHttpRequest::notePeer(const QUrl& url)
{
    m_hopScheme = url.scheme().toLower();
    m_hopHost = url.host();
    m_peerAddresses.clear();
    m_peerPort = quint16(url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80));
    QHostAddress literal;
    if (literal.setAddress(url.host()))
        m_peerAddresses = { literal };
}

void VXAsyncHttpRequest::learnPeerAddresses()
{
    if (!m_peerAddresses.isEmpty() || m_hopHost.isEmpty())
        return;
    // The request went out, so Qt has looked the name up: this answer comes from its cache at once
    // (no lookup is left pending) and is only needed should the connection have to be cut.
    std::weak_ptr<VXAsyncHttpRequest> weak = weak_from_this();
    const QString host = m_hopHost;
    QHostInfo::lookupHost(host, m_connection.data(), [weak, host](const QHostInfo& info) {
        auto self = weak.lock();
        if (self && self->m_hopHost == host)
            self->m_peerAddresses = info.addresses();
    });
}

void VXAsyncHttpRequest::onRequestSent()
{
    if (m_completed || !m_connection || !m_headerTimer)
        return;
    m_headersReceived = false;
    m_headerTimer->start(int(std::clamp(headerDeadlineInterval() * 1000.0, 1.0, 2147483647.0)));
    learnPeerAddresses();
}

void VXAsyncHttpRequest::onMetaDataChanged()
{
    if (m_completed || !m_connection)
        return;
    m_headersReceived = true;
    if (m_headerTimer)
        m_headerTimer->stop();
    // Qt drops a header block past its own bounds without a word and reads on as if it had none;
    // a real server always sends some headers.
    if (m_connection->rawHeaderList().isEmpty())
        failTransfer(QString::fromLatin1(kHeadersTooLargeError), QNetworkReply::ProtocolFailure);
}

void VXAsyncHttpRequest::onRedirected(const QUrl& url)
{
    if (m_completed || !m_connection)
        return;
    const QString to = url.scheme().toLower();
    const bool downgrade = m_hopScheme == QLatin1String("https") && to != QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || !isWebScheme(to) || downgrade
        || (m_redirectFilter && !m_redirectFilter(url))) {
        platform::Log::print("VXAsyncHttpRequest: redirect to %s refused\n", qPrintable(url.toString()));
        m_headersReceived = true; // the redirect's own headers came: its connection is fine
        failTransfer(QString::fromLatin1(kRedirectRefusedError), QNetworkReply::InsecureRedirectError);
        return;
    }
    notePeer(url);
    emit m_connection->redirectAllowed();
    // Qt follows a turn later and starts the new transfer one more turn after that.
    applyReadBufferSize(2);
}

void VXAsyncHttpRequest::cutConnections()
{
    VXTransferSockets::shutDownConnectionsTo(m_peerAddresses, m_peerPort);
}

void VXAsyncHttpRequest::cutRunningConnections()
{
    for (const auto& [key, request] : registry().registered) {
        if (request->m_connection)
            request->cutConnections();
    }
}

void VXAsyncHttpRequest::failToStart(const QString& reason)
{
    m_httpError = reason;
    m_httpErrorCode = QNetworkReply::ProtocolUnknownError;
    // Never call back from inside sendRequest: the caller may not be ready for it.
    std::shared_ptr<VXAsyncHttpRequest> self = shared_from_this();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self] { self->doCallbackCall(); }, Qt::QueuedConnection);
}

void VXAsyncHttpRequest::failTransfer(const QString& reason, int errorCode)
{
    if (m_completed || m_redirectDidCallback || !m_connection)
        return;
    QVariant status = m_connection->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_httpStatus = status.toInt();
    if (isHTTPSuccess())
        m_httpStatus = -1;
    m_httpError = reason;
    m_httpErrorCode = errorCode;
    platform::Log::print("VXAsyncHttpRequest: %s: %s\n", qPrintable(m_urlStr), qPrintable(reason));
    // Still waiting for the headers, Qt's network thread may be stuck reading them and would take
    // the abort only once the server stops; past the headers it reads in bounded steps.
    if (!m_headersReceived)
        cutConnections();
    releaseReply();
    doCallbackCall();
}

void VXAsyncHttpRequest::onReadyRead()
{
    if (m_completed || m_redirectDidCallback || !m_connection)
        return;
    // A declared length past the limit fails before anything is read; an undeclared one is
    // counted as it arrives. The part that fits is kept, as after any cut transfer.
    const QVariant declared = m_connection->header(QNetworkRequest::ContentLengthHeader);
    const qint64 room = m_maximumBodySize - m_receivedData.size();
    if ((declared.isValid() && declared.toLongLong() > m_maximumBodySize) || m_connection->bytesAvailable() > room) {
        m_receivedData.append(m_connection->read(std::max<qint64>(room, 0)));
        failTransfer(QString::fromLatin1(kBodyTooLargeError), QNetworkReply::UnknownContentError);
        return;
    }
    m_receivedData.append(m_connection->readAll());
}

void VXAsyncHttpRequest::onFinished()
{
    if (m_completed || m_redirectDidCallback || !m_connection)
        return;
    QNetworkReply* reply = m_connection;
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_httpStatus = status.toInt();
    if (reply->isOpen() && reply->bytesAvailable() > 0) {
        onReadyRead();
        if (m_completed)
            return;
    }
    QNetworkReply::NetworkError error = reply->error();
    if (m_redirectDisabled && m_httpStatus >= 300 && m_httpStatus <= 399) {
        m_redirectDidCallback = true;
    } else if (!isCompletedWithStatus(error, status)) {
        if (isHTTPSuccess())
            m_httpStatus = -1;
        m_httpError = reply->errorString();
        m_httpErrorCode = int(error);
    }
    releaseReply();
    doCallbackCall();
}

void VXAsyncHttpRequest::releaseReply()
{
    if (!m_connection)
        return;
    QNetworkReply* reply = m_connection;
    m_connection = nullptr;
    for (const QMetaObject::Connection& connection : m_replyConnections)
        QObject::disconnect(connection);
    m_replyConnections.clear();
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void VXAsyncHttpRequest::doCallbackCall()
{
    if (m_completed)
        return;
    m_completed = true;
    std::shared_ptr<VXAsyncHttpRequest> self = shared_from_this();

    VXNetworkActivityIndicator::off();
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback(*this);

    // Indexing, not iterators: a callback may attach further equal requests while this runs, and
    // they complete here too.
    for (std::size_t i = 0; i < m_otherEqualRequests.size(); ++i) {
        std::shared_ptr<VXAsyncHttpRequest> other = m_otherEqualRequests[i];
        other->m_receivedData = m_receivedData;
        other->m_hasReceivedData = m_hasReceivedData;
        other->m_httpError = m_httpError;
        other->m_httpErrorCode = m_httpErrorCode;
        other->m_httpStatus = m_httpStatus;
        other->doCallbackCall();
    }
    m_otherEqualRequests.clear();

    if (!m_requestKey.isNull()) {
        auto& reg = registry();
        auto it = reg.registered.find(m_requestKey);
        if (it != reg.registered.end() && it->second.get() == this)
            reg.registered.erase(it);
        if (m_counted) {
            --reg.active;
            m_counted = false;
        }
        m_requestKey = QString();
        checkForPendingRequests();
    }
}

std::optional<QString> VXAsyncHttpRequest::getDataAsString() const
{
    if (!m_hasReceivedData)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(m_receivedData);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString VXAsyncHttpRequest::getErrorString() const
{
    return m_httpError.isNull() ? QStringLiteral("unknown http error") : m_httpError;
}

void VXAsyncHttpRequest::setMaximumConcurrentRequests(int maximum)
{
    registry().maximum = maximum;
}

int VXAsyncHttpRequest::maximumConcurrentRequests()
{
    return registry().maximum;
}

void VXAsyncHttpRequest::setBasicAuthHeader(QNetworkRequest& request, const QString& base64hash)
{
    if (!base64hash.isNull())
        request.setRawHeader("Authorization", "Basic " + base64hash.toUtf8());
}

QString VXAsyncHttpRequest::userAgent()
{
    return VXAppsGridItem::getAppURLScheme() + " " + VXAppsGridItem::getAppVersion();
}

QString VXAsyncHttpRequest::userAgentWithGzip()
{
    return userAgent() + " gzip";
}

void VXAsyncHttpRequest::checkForPendingRequests()
{
    auto& reg = registry();
    while (!reg.waiting.empty() && reg.active < reg.maximum) {
        std::shared_ptr<VXAsyncHttpRequest> next = reg.waiting.front();
        reg.waiting.pop_front();
        std::optional<QString> body = std::move(next->m_requestBody);
        next->m_requestBody.reset();
        next->makeRequestWithBody(body);
    }
}

void VXAsyncHttpRequest::closeIdleConnections()
{
    networkManager()->clearConnectionCache();
}

int VXAsyncHttpRequest::activeCount()
{
    return registry().active;
}

int VXAsyncHttpRequest::waitingCount()
{
    return int(registry().waiting.size());
}

int VXAsyncHttpRequest::registeredCount()
{
    return int(registry().registered.size());
}

}
