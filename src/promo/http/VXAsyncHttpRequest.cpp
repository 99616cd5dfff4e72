/*
 * Runs the promotion library's HTTP requests on platform::Transfer, with one process-wide
 * registry. The registry maps each request key to the request that owns it, counts running
 * transfers and queues the rest. sendRequestWithBody attaches a request to an equal registered
 * one, starts a transfer, or queues it. When a transfer finishes, onTransferFinished copies the
 * status, body and error, releases the transfer and calls doCallbackCall. doCallbackCall
 * unregisters the key, runs the callback, hands the same result to every attached request and then
 * drains the queue.
 */
#include "promo/http/VXAsyncHttpRequest.h"

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXNetworkActivityIndicator.h"
#include "promo/util/VXURLUtils.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace zolto {

namespace {

// Takes the body hash's place in the key when there is no body, so a request without a body still
// yields a key of the same form.
const char* const kNoBodyPlaceholder = "nobody";

// Class-level state; main thread only.
struct RequestRegistry {
    // registered holds one entry per key: the request that owns the transfer, whether running or
    // queued. Equal requests sit in that owner's m_otherEqualRequests, not here. active counts the
    // requests that hold m_counted.
    int maximum = VXAsyncHttpRequest::kDefaultMaximumConcurrentRequests;
    int active = 0;
    std::map<QString, std::shared_ptr<VXAsyncHttpRequest>> registered; // running and waiting
    std::deque<std::shared_ptr<VXAsyncHttpRequest>> waiting;
};

RequestRegistry& registry()
{
    // Created on first use and kept for the whole process.
    static RequestRegistry r;
    return r;
}

bool isMainThread()
{
    // False before a QCoreApplication exists, so no request can start before then.
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}

std::shared_ptr<VXAsyncHttpRequest> VXAsyncHttpRequest::create(const QString& url, const QString& httpMethod,
    bool useProxy)
{
    // The proxy rewrite happens once, here, so the stored URL and therefore the request key are
    // the rewritten ones.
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
    , m_maximumBodySize(platform::Transfer::defaultMaximumBodyBytes())
    , m_deadlineInterval(platform::Transfer::defaultDeadline())
    , m_headerDeadlineInterval(platform::Transfer::defaultHeaderDeadline())
{
}

double VXAsyncHttpRequest::headerDeadlineInterval() const
{
    // Example: a header deadline of 30 with a time-out of 10 gives 10. A time-out that is 0,
    // negative or NaN falls back to 60 before the cap.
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

void VXAsyncHttpRequest::setHeaderDeadlineInterval(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_headerDeadlineInterval = seconds;
}

VXAsyncHttpRequest::~VXAsyncHttpRequest()
{
    releaseTransfer();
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
    // Example: a GET with time-out 60, JSON on and no body gives "GET601nobody" followed by the
    // URL. The time-out is rounded to whole seconds, so 60.2 and 60.4 share a key.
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
    // m_hasReceivedData is set as a transfer starts, so this also refuses a request that the queue
    // drain has already started.
    if (m_started || m_hasReceivedData || !isMainThread())
        return false;
    auto& reg = registry();
    QString key = requestHashWithBody(body);
    auto it = reg.registered.find(key);
    // An equal request never joins the registry or the queue; its m_requestKey stays null and it
    // gets its result copied in doCallbackCall.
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
    // The request is registered before the size check, so the count it is compared with includes
    // this request.
    reg.registered.emplace(key, shared_from_this());
    // The registry count includes this request and the waiting ones, so this path starts at most
    // 9 transfers while the queue drain fills up to 10. Kept as it is: callers see the same order.
    if (int(reg.registered.size()) < reg.maximum)
        return makeRequestWithBody(body);
    // The body is kept on the request until the queue drain starts the transfer.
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
    // The flag and the active count change before the transfer exists, so a transfer that fails to
    // start still holds one unit of active until its failure callback.
    m_hasReceivedData = true;
    VXNetworkActivityIndicator::on();
    m_counted = true;
    ++registry().active;

    // The transfer takes only web addresses (a server-supplied "file:" or "data:" address must not
    // read local data); any other fails later, as a transfer that could not start.
    platform::TransferRequest request;
    request.url = QUrl(m_urlStr, QUrl::StrictMode);
    request.method = m_httpMethod.toUtf8();
    // The idle time-out uses the same fallback to 60 as the header deadline.
    request.idleTimeout = std::isfinite(m_timeoutInterval) && m_timeoutInterval > 0 ? m_timeoutInterval : kDefaultTimeout;
    request.headerDeadline = headerDeadlineInterval();
    request.deadline = m_deadlineInterval;
    request.maximumBodyBytes = m_maximumBodySize;
    request.redirects = m_redirectDisabled ? platform::TransferRequest::Redirects::Stop : platform::TransferRequest::Redirects::Follow;
    request.redirectFilter = m_redirectFilter;
    if (!m_base64Auth.isEmpty())
        setBasicAuthHeader(request, m_base64Auth);
    if (m_isContentTypeJSON) {
        request.headers.push_back({ "Accept", "application/json" });
        request.headers.push_back({ "Content-Type", "application/json" });
    }
    if (m_acceptEncodingGZip) {
        request.headers.push_back({ "Accept-Encoding", "gzip, deflate" });
        request.headers.push_back({ "User-Agent", userAgentWithGzip().toUtf8() });
    }
    if (body)
        request.body = platform::TransferBody(body->toUtf8());
    // Owned by the application as well: should the process end with the request still running,
    // the connection closes with the application, not after it.
    auto* transfer = new platform::Transfer(std::move(request), QCoreApplication::instance());
    m_transfer = transfer;
    // The finished handler holds only a weak reference. If the last owner drops the request first,
    // the destructor releases the transfer and the signal calls nothing.
    std::weak_ptr<VXAsyncHttpRequest> weak = weak_from_this();
    QObject::connect(transfer, &platform::Transfer::finished, transfer, [weak] {
        if (auto self = weak.lock())
            self->onTransferFinished();
    });
    transfer->start();
    return true;
}

void VXAsyncHttpRequest::onTransferFinished()
{
    platform::Transfer* transfer = m_transfer;
    // Ignores a late signal that arrives after completion or after the transfer was released.
    if (m_completed || !transfer)
        return;
    m_httpStatus = transfer->status();
    // After a failure the part that arrived is kept (within the bound).
    m_receivedData = transfer->body();
    if (!transfer->hasFailed()) {
        if (m_redirectDisabled && m_httpStatus >= 300 && m_httpStatus <= 399)
            m_redirectDidCallback = true;
    } else {
        // A failure after a 2xx status, such as passing the body bound, turns the status into -1,
        // so isHTTPSuccess is false after every failed transfer. A non-2xx status is kept
        // alongside the error.
        if (isHTTPSuccess())
            m_httpStatus = -1;
        m_httpError = transfer->errorString();
    }
    // Released before the callbacks, so the connection is already closed while they run.
    releaseTransfer();
    doCallbackCall();
}

void VXAsyncHttpRequest::releaseTransfer()
{
    if (!m_transfer)
        return;
    platform::Transfer* transfer = m_transfer;
    m_transfer = nullptr;
    // Disconnecting first means any signal that abort() emits reaches no handler here.
    transfer->disconnect();
    // The connection closes now; the object goes once its own signal has returned.
    transfer->abort();
    transfer->deleteLater();
}

void VXAsyncHttpRequest::doCallbackCall()
{
    if (m_completed)
        return;
    m_completed = true;
    // Keeps this request alive through the callback, which may drop the caller's last reference.
    std::shared_ptr<VXAsyncHttpRequest> self = shared_from_this();

    VXNetworkActivityIndicator::off();
    // The address is free again before any callback runs: a request a callback makes for it (a
    // fallback after a failure) is a new one that goes out, not a copy of this answer.
    const bool registered = !m_requestKey.isNull();
    if (registered) {
        auto& reg = registry();
        auto it = reg.registered.find(m_requestKey);
        if (it != reg.registered.end() && it->second.get() == this)
            reg.registered.erase(it);
        m_requestKey = QString();
    }
    // The attached list and the callback are both moved out before the call, so a callback that
    // re-enters finds them empty and each one runs only once.
    std::vector<std::shared_ptr<VXAsyncHttpRequest>> others;
    others.swap(m_otherEqualRequests);
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback(*this);

    for (const std::shared_ptr<VXAsyncHttpRequest>& other : others) {
        // Each attached request gets copies of this result and completes by the same path. Its key
        // is null and it holds no unit of active, so it neither unregisters nor drains the queue.
        other->m_receivedData = m_receivedData;
        other->m_hasReceivedData = m_hasReceivedData;
        other->m_httpError = m_httpError;
        other->m_httpStatus = m_httpStatus;
        other->doCallbackCall();
    }
    // The unit is given back after all the callbacks; the drain below then fills the freed slot
    // from the head of the queue.
    if (m_counted) {
        --registry().active;
        m_counted = false;
    }
    if (registered)
        checkForPendingRequests();
}

std::optional<QString> VXAsyncHttpRequest::getDataAsString() const
{
    if (!m_hasReceivedData)
        return std::nullopt;
    // The decoder reports invalid UTF-8 through hasError, so a body holding, for example, a 0xFF
    // byte yields nothing rather than replacement characters.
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
    // Applies to the next direct start or queue drain; running transfers keep going when the
    // maximum drops.
    registry().maximum = maximum;
}

int VXAsyncHttpRequest::maximumConcurrentRequests()
{
    return registry().maximum;
}

void VXAsyncHttpRequest::setBasicAuthHeader(platform::TransferRequest& request, const QString& base64hash)
{
    // A null hash adds nothing; the header goes into secretHeaders rather than the ordinary
    // headers.
    if (!base64hash.isNull())
        request.secretHeaders.push_back({ "Authorization", "Basic " + base64hash.toUtf8() });
}

QString VXAsyncHttpRequest::userAgent()
{
    // Example: scheme "vxzolto" and version "42" give "vxzolto 42", or "vxzolto 42 gzip" from
    // userAgentWithGzip.
    return VXAppsGridItem::getAppURLScheme() + " " + VXAppsGridItem::getAppVersion();
}

QString VXAsyncHttpRequest::userAgentWithGzip()
{
    return userAgent() + " gzip";
}

void VXAsyncHttpRequest::checkForPendingRequests()
{
    auto& reg = registry();
    // Starts queued requests in arrival order while fewer than the maximum are active. The body is
    // moved out of the request and reset first, so the request no longer holds a body once its
    // transfer starts.
    while (!reg.waiting.empty() && reg.active < reg.maximum) {
        std::shared_ptr<VXAsyncHttpRequest> next = reg.waiting.front();
        reg.waiting.pop_front();
        std::optional<QString> body = std::move(next->m_requestBody);
        next->m_requestBody.reset();
        next->makeRequestWithBody(body);
    }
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
