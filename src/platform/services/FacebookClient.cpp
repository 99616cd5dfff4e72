/*
 * Drives the social service's log-in, API requests and feed dialog over the platform's Transfer.
 * Log-in is an authorization-code flow with PKCE: authorize() opens the browser with a random
 * state and challenge and keeps the state, redirect and verifier in memory and in the credential
 * store; takeReturn() checks a loopback or app-scheme return and exchanges the code for a token.
 * Requests live in shared pointers while their transfers run, and finishRequest() turns each
 * answer into one delegate call. The dialog posts to the feed along the same request path.
 */
#include "platform/services/FacebookClient.h"

#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/MultipartBody.h"
#include "platform/net/SecretTransport.h"
#include "platform/net/Transfer.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookLoginReceiver.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/FacebookPublishDialog.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace platform {

namespace {

QString endpoint(const QString& setting)
{
    // Trailing slashes are chopped so that joining with '/' + path gives one slash; a setting
    // holding only spaces or slashes becomes empty.
    QString value = Settings::shared().string(setting).trimmed();
    while (value.endsWith('/'))
        value.chop(1);
    return value;
}

QByteArray randomBytes()
{
    // Eight 32-bit words from the system generator make 32 bytes (256 bits) for both the state and
    // the verifier.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words));
}

QString randomState()
{
    return QString::fromLatin1(randomBytes().toHex());
}

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The PKCE verifier: 256 random bits as 43 characters of the unreserved set.
QString randomVerifier()
{
    return QString::fromLatin1(randomBytes().toBase64(kBase64Url));
}

}

QString FacebookClient::codeChallenge(const QString& verifier)
{
    // The verifier holds only base64url characters, so toLatin1 loses nothing; its 32-byte SHA-256
    // digest encodes to 43 characters without padding, the S256 challenge.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url));
}

namespace {

// Both the query and a fragment in query form (tokens and codes come back either way).
QUrlQuery returnItems(const QUrl& url)
{
    // The query is read first, and a fragment item is added only for a key the query lacks, so for
    // ?state=a#state=b the state read is a.
    QUrlQuery items(url.query(QUrl::FullyEncoded));
    QUrlQuery fragment(url.fragment(QUrl::FullyEncoded));
    for (const auto& [key, value] : fragment.queryItems(QUrl::FullyEncoded))
        if (!items.hasQueryItem(key))
            items.addQueryItem(key, value);
    return items;
}

QString item(const QUrlQuery& items, const QString& key)
{
    return items.queryItemValue(key, QUrl::FullyDecoded);
}

// Every failure of the transfer is one of the connection: the service could not be reached, or
// its answer did not come whole or within its bounds.
FacebookError networkError(const Transfer& transfer)
{
    // Host not found, refused, lost and idle timeout all read as offline; a failed secure
    // connection keeps the transfer's own text; any other error reads as a stopped request.
    switch (transfer.error()) {
    case Transfer::Error::HostNotFound:
    case Transfer::Error::ConnectionRefused:
    case Transfer::Error::ConnectionLost:
    case Transfer::Error::IdleTimeout:
        return { FacebookClient::kErrorNotConnected, FacebookClient::kNetworkErrorDomain,
            QStringLiteral("The Internet connection appears to be offline.") };
    case Transfer::Error::SecureConnectionFailed:
        return { FacebookClient::kErrorSecureConnectionFailed, FacebookClient::kNetworkErrorDomain, transfer.errorString() };
    default:
        return { FacebookClient::kErrorNotConnected, FacebookClient::kNetworkErrorDomain, QStringLiteral("The request was stopped.") };
    }
}

// A form in the body, each value percent-encoded.
QByteArray formBody(const QVariantMap& values)
{
    QUrlQuery form;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        form.addQueryItem(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString())));
    return form.query(QUrl::FullyEncoded).toUtf8();
}

}

namespace {
enum DialogOutcome { Completed, NotCompleted, Failed };
}

// Posts the dialog's attachment and ends the dialog with the answer.
struct FacebookClient::DialogPoster final : FacebookRequest::Delegate {
    FacebookClient* client = nullptr;
    // An answered post completes the dialog and a failed one fails it with the request's error.
    void requestDidLoad(FacebookRequest*, const QVariant&) override { client->finishDialog(Completed); }
    void requestDidFailWithError(FacebookRequest*, const FacebookError& e) override { client->finishDialog(Failed, e); }
};

std::optional<QVariant> FacebookClient::decodeAnswer(const QByteArray& body)
{
    QJsonParseError error;
    // Wrapping lets a bare value (true, 0, "text") parse as well.
    QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    QJsonValue value = doc.array().at(0);
    if (value.isBool())
        return QVariant(QString(value.toBool() ? "1" : "0"));
    // Only 0 and 1 become the strings "0" and "1", matching the booleans; other numbers stay
    // numeric.
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
        return QVariant(QString::number(value.toInt()));
    return value.toVariant();
}

std::optional<FacebookError> FacebookClient::answerError(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = answer.toMap();
    // An older answer carries error_code and error_msg at the top; a Graph answer such as
    // {"error":{"code":190,"message":"…"}} yields code 190 in kErrorDomain; a map with neither is
    // no error.
    if (map.contains("error_code")) // REST
        return FacebookError { map.value("error_code").toInt(), FacebookClient::kErrorDomain, map.value("error_msg").toString() };
    if (map.value("error").typeId() == QMetaType::QVariantMap) { // Graph
        const QVariantMap e = map.value("error").toMap();
        return FacebookError { e.value("code").toInt(), FacebookClient::kErrorDomain, e.value("message").toString() };
    }
    return std::nullopt;
}

void FacebookRequest::cancelConnection()
{
    // The delegate is cleared first, so a cancelled request is never reported, whatever the
    // transfer does next.
    m_delegate = nullptr;
    // Only a transfer still running is aborted; m_finished makes finishRequest() return silently
    // if its finished signal still comes.
    if (m_transfer && !m_finished) {
        m_finished = true;
        Transfer* transfer = m_transfer;
        transfer->abort();
        transfer->deleteLater();
    }
}

FacebookClient::FacebookClient(const QString& appId, SessionDelegate* delegate, QObject* parent)
    : QObject(parent)
    , m_appId(appId)
    , m_sessionDelegate(delegate)
    , m_loginTimer(new QTimer(this))
    , m_dialogPoster(std::make_unique<DialogPoster>())
{
    m_dialogPoster->client = this;
    m_loginTimer->setSingleShot(true);
    // When it fires, the pending state, stored record and receiver are dropped and the delegate
    // hears TimedOut, which counts as not cancelled.
    connect(m_loginTimer, &QTimer::timeout, this, [this] {
        Log::print("facebook: the log-in return did not come in time\n");
        endLogin();
        loginFailed(LoginFailure::TimedOut);
    });
}

FacebookClient::~FacebookClient()
{
    // Running requests are cancelled so their delegates hear nothing, and an open dialog's view is
    // deleted.
    for (const auto& request : m_running)
        request->cancelConnection();
    if (m_dialog && m_dialog->m_view)
        delete m_dialog->m_view.data();
}

QString FacebookClient::appIdForDevice()
{
    // On a tablet the tablet id wins when it is set; otherwise the plain id is used.
    const QString tablet = Settings::shared().string(kAppIdTabletSetting).trimmed();
    if (Device::isTablet() && !tablet.isEmpty())
        return tablet;
    return Settings::shared().string(kAppIdSetting).trimmed();
}

bool FacebookClient::isSessionValid() const
{
    // A token alone is not enough: without a valid expiry, or once it has passed, the session is
    // invalid.
    return !m_accessToken.isEmpty() && m_expirationDate.isValid() && QDateTime::currentDateTimeUtc() < m_expirationDate;
}

// ---------------------------------------------------------------------------------------------
// Log-in

bool FacebookClient::isLoginPending() const
{
    // The stored record counts too, so a log-in begun before a restart is still pending after it.
    return !m_pendingState.isEmpty() || CredentialStore::shared().value(kPendingLoginKey).has_value();
}

QUrl FacebookClient::redirectUrl() const
{
    return m_receiver ? m_receiver->redirectUrl() : QUrl();
}

bool FacebookClient::isConfigured() const
{
    // The person types their password into the authorisation page; the Graph endpoint gets the
    // code, the verifier and then the token.
    return !m_appId.isEmpty() && SecretTransport::mayCarrySecret(QUrl(endpoint(kAuthorizeUrlSetting)))
        && SecretTransport::mayCarrySecret(QUrl(endpoint(kGraphUrlSetting)));
}

void FacebookClient::authorize(const QStringList& permissions)
{
    // Any earlier attempt, with its timer, stored record and receiver, is dropped before a new one
    // starts.
    endLogin();
    m_lastLoginFailure = LoginFailure::None;
    const QString authorizeUrl = endpoint(kAuthorizeUrlSetting);
    if (!isConfigured()) {
        Log::print("facebook: no application id or secure endpoints configured\n");
        // Failures are reported queued, so authorize() returns to its caller before the delegate
        // hears of them.
        QMetaObject::invokeMethod(this, [this] { loginFailed(LoginFailure::NotConfigured); }, Qt::QueuedConnection);
        return;
    }
    m_receiver = std::make_unique<FacebookLoginReceiver>([this](const QUrl& url) { return takeReturn(url); });
    if (!m_receiver->listen()) {
        Log::print("facebook: cannot listen for the log-in return\n");
        m_receiver.reset();
        QMetaObject::invokeMethod(this, [this] { loginFailed(false); }, Qt::QueuedConnection);
        return;
    }
    bool numeric = false;
    // The setting is used only as a whole number above zero: "90" gives 90 seconds, while "0",
    // "-5" or "abc" fall back to the default.
    const int timeout = Settings::shared().string(kLoginTimeoutSetting).toInt(&numeric);
    m_loginTimer->start(std::chrono::seconds(numeric && timeout > 0 ? timeout : kDefaultLoginTimeoutSeconds));
    m_pendingState = randomState();
    m_pendingRedirect = m_receiver->redirectUrl().toString();
    m_pendingVerifier = randomVerifier();
    // Kept where secrets go, so that a return after a restart can still be checked and exchanged.
    CredentialStore::shared().setValue(kPendingLoginKey, m_pendingState + '\n' + m_pendingRedirect + '\n' + m_pendingVerifier);

    QUrl url(authorizeUrl);
    QUrlQuery query(url);
    query.addQueryItem("client_id", m_appId);
    // The exchange encodes the redirect the same way, so both requests send the same redirect_uri.
    query.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(m_pendingRedirect)));
    query.addQueryItem("state", m_pendingState);
    query.addQueryItem("response_type", "code");
    query.addQueryItem("scope", permissions.join(','));
    // A desktop app cannot keep a client secret: the code is bound to this log-in instead (PKCE).
    query.addQueryItem("code_challenge", codeChallenge(m_pendingVerifier));
    query.addQueryItem("code_challenge_method", "S256");
    url.setQuery(query);
    if (!UrlOpener::openUrl(url)) {
        Log::print("facebook: the browser could not be opened for the log-in\n");
        endLogin();
        QMetaObject::invokeMethod(this, [this] { loginFailed(false); }, Qt::QueuedConnection);
    }
}

bool FacebookClient::handleOpenURL(const QUrl& url)
{
    // True for every outcome but NotTaken, including a declined or failed return, since the URL
    // matched this log-in.
    return takeReturn(url) != FacebookLoginReceiver::Outcome::NotTaken;
}

FacebookLoginReceiver::Outcome FacebookClient::takeReturn(const QUrl& url)
{
    using Outcome = FacebookLoginReceiver::Outcome;
    const bool loopback = m_receiver && url.scheme() == "http" && url.host() == "127.0.0.1" && url.port() == m_receiver->port()
        && m_receiver->port() != 0;
    // The app scheme is "fb" followed by the app id, compared without case: for id 123 both fb123
    // and FB123 are taken.
    const bool appScheme = !m_appId.isEmpty() && url.scheme().compare("fb" + m_appId, Qt::CaseInsensitive) == 0;
    if (!loopback && !appScheme) {
        Log::print("facebook: ignored a log-in return of another scheme\n");
        return Outcome::NotTaken;
    }
    QString state = m_pendingState, redirect = m_pendingRedirect, verifier = m_pendingVerifier;
    // With no state in memory, the stored record's three lines give the state, redirect and
    // verifier; an empty record leaves the state empty and the return is refused below.
    if (state.isEmpty()) {
        // A log-in started before the app was restarted.
        const QString stored = CredentialStore::shared().value(kPendingLoginKey).value_or(QString());
        state = stored.section('\n', 0, 0);
        redirect = stored.section('\n', 1, 1);
        verifier = stored.section('\n', 2, 2);
    }
    const QUrlQuery items = returnItems(url);
    // While a code is being exchanged, a second return is refused even with a matching state.
    if (state.isEmpty() || m_exchanging) {
        Log::print("facebook: ignored a log-in return without a pending log-in\n");
        return Outcome::NotTaken;
    }
    if (item(items, "state") != state) {
        Log::print("facebook: ignored a log-in return with a state that does not match\n");
        return Outcome::NotTaken;
    }
    // The state is used once; the receiver stays to tell the browser how it ended.
    clearPendingLogin();
    // Listening stops at once so no later return arrives, while the receiver stays to answer the
    // browser.
    if (m_receiver)
        m_receiver->stopListening();
    const QString code = item(items, "code");
    if (code.isEmpty()) {
        // Without a code, an access_denied error or a user_denied reason means the person
        // declined; anything else is a failure.
        const bool cancelled = item(items, "error") == "access_denied" || item(items, "error_reason") == "user_denied";
        dropReceiver(); // the browser's page is answered below, by the receiver itself
        QMetaObject::invokeMethod(this, [this, cancelled] { loginFailed(cancelled); }, Qt::QueuedConnection);
        return cancelled ? Outcome::Declined : Outcome::Failed;
    }
    // Pending tells the receiver the result comes later, when the exchange drops it with LoggedIn
    // or Failed.
    exchangeCode(code, redirect, verifier);
    return Outcome::Pending;
}

void FacebookClient::exchangeCode(const QString& code, const QString& redirect, const QString& verifier)
{
    const QUrl url(endpoint(kGraphUrlSetting) + "/oauth/access_token");
    if (!SecretTransport::mayCarrySecret(url)) {
        Log::print("facebook: the log-in code is not sent to an endpoint without https\n");
        QMetaObject::invokeMethod(this, [this] {
            endLogin(FacebookLoginReceiver::Outcome::Failed);
            loginFailed(LoginFailure::NotConfigured);
        }, Qt::QueuedConnection);
        return;
    }
    // A form in the body, not the address: the code and the verifier stay out of logs.
    QUrlQuery form;
    form.addQueryItem("client_id", m_appId);
    form.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    form.addQueryItem("grant_type", "authorization_code");
    form.addQueryItem("code", QString::fromLatin1(QUrl::toPercentEncoding(code)));
    form.addQueryItem("code_verifier", QString::fromLatin1(QUrl::toPercentEncoding(verifier)));
    TransferRequest request;
    request.url = url;
    request.method = "POST";
    request.carriesSecret = true;
    request.maximumBodyBytes = kMaxAnswerBytes;
    request.headers.push_back({ "Content-Type", "application/x-www-form-urlencoded" });
    request.body = TransferBody(form.query(QUrl::FullyEncoded).toUtf8());
    m_exchanging = true;
    auto* transfer = new Transfer(std::move(request), this);
    connect(transfer, &Transfer::finished, this, [this, transfer] {
        transfer->deleteLater();
        m_exchanging = false;
        const std::optional<QVariant> answer = decodeAnswer(transfer->body());
        const QVariantMap map = answer ? answer->toMap() : QVariantMap();
        const QString token = map.value("access_token").toString();
        // A failed transfer, an unreadable answer or one without access_token all end the log-in
        // as Failed.
        if (transfer->hasFailed() || token.isEmpty()) {
            Log::print("facebook: the log-in code was not exchanged for a token\n");
            dropReceiver(FacebookLoginReceiver::Outcome::Failed);
            loginFailed(false);
            return;
        }
        m_accessToken = token;
        bool hasExpiry = false;
        // An expires_in of 5184000 gives an expiry sixty days from now; a missing, non-numeric,
        // zero or negative value gives the far date below.
        const qint64 expiresIn = map.value("expires_in").toLongLong(&hasExpiry);
        // A token without an expiry does not expire.
        m_expirationDate = hasExpiry && expiresIn > 0 ? QDateTime::currentDateTimeUtc().addSecs(expiresIn)
                                                      : QDateTime(QDate(4000, 1, 1), QTime(0, 0), Qt::UTC);
        dropReceiver(FacebookLoginReceiver::Outcome::LoggedIn);
        if (m_sessionDelegate)
            m_sessionDelegate->fbDidLogin();
    });
    transfer->start();
}

void FacebookClient::cancelLogin()
{
    // Only an attempt known in memory can be cancelled, and it is reported at once as Cancelled.
    if (m_pendingState.isEmpty())
        return;
    endLogin();
    loginFailed(LoginFailure::Cancelled);
}

void FacebookClient::endLogin(FacebookLoginReceiver::Outcome outcome)
{
    clearPendingLogin();
    dropReceiver(outcome);
}

void FacebookClient::clearPendingLogin()
{
    // Every path that ends the pending state also stops the timeout here, and removing the stored
    // record keeps a restart from reviving the attempt.
    m_loginTimer->stop();
    m_pendingState.clear();
    m_pendingRedirect.clear();
    m_pendingVerifier.clear();
    CredentialStore::shared().remove(kPendingLoginKey);
}

void FacebookClient::dropReceiver(FacebookLoginReceiver::Outcome outcome)
{
    if (!m_receiver)
        return;
    m_receiver->finish(outcome);
    // The receiver may be in the middle of answering the browser: let it finish.
    m_receiver.release()->deleteLater();
}

void FacebookClient::loginFailed(bool cancelled)
{
    loginFailed(cancelled ? LoginFailure::Declined : LoginFailure::Failed);
}

void FacebookClient::loginFailed(LoginFailure why)
{
    m_lastLoginFailure = why;
    // The delegate's flag is true only for Cancelled and Declined; m_lastLoginFailure keeps the
    // exact reason.
    if (m_sessionDelegate)
        m_sessionDelegate->fbDidNotLogin(why == LoginFailure::Cancelled || why == LoginFailure::Declined);
}

void FacebookClient::logout(SessionDelegate* delegate)
{
    // A pending log-in ends too; the delegate told is the one passed in, not the session delegate.
    endLogin();
    m_accessToken.clear();
    m_expirationDate = QDateTime();
    // Nothing else to forget: the transfers keep no cookies.
    if (delegate)
        delegate->fbDidLogout();
}

// ---------------------------------------------------------------------------------------------
// Requests

FacebookRequest* FacebookClient::requestWithMethodName(const QString& method, const QVariantMap& params, const QString& httpMethod,
    FacebookRequest::Delegate* delegate, QObject* context)
{
    // Method requests go to the REST endpoint and are never multipart, so a non-GET sends a
    // url-encoded form.
    return startRequest(QUrl(endpoint(kRestUrlSetting) + '/' + method), params, httpMethod, false, delegate, context);
}

FacebookRequest* FacebookClient::requestWithGraphPath(const QString& path, const QVariantMap& params, const QString& httpMethod,
    FacebookRequest::Delegate* delegate, QObject* context)
{
    // Graph requests other than GET are sent as multipart form data, so byte-array parameters can
    // travel as files.
    return startRequest(QUrl(endpoint(kGraphUrlSetting) + '/' + path), params, httpMethod, true, delegate, context);
}

FacebookRequest* FacebookClient::startRequest(const QUrl& url, const QVariantMap& params, const QString& httpMethod, bool multipart,
    FacebookRequest::Delegate* delegate, QObject* context)
{
    // m_lastRequest holds the newest request and m_running each one with a running transfer, so
    // the raw pointer returned stays valid while either holds it.
    auto request = std::make_shared<FacebookRequest>();
    request->m_params = params;
    request->m_delegate = delegate;
    request->m_context = context;
    request->m_hasContext = context != nullptr;
    m_lastRequest = request;

    QVariantMap sent = params;
    sent.remove("actionType"); // the caller's own tag
    sent.insert("format", "json");
    if (!m_accessToken.isEmpty())
        sent.insert("access_token", m_accessToken);

    TransferRequest http;
    http.url = url;
    http.carriesSecret = true;
    http.maximumBodyBytes = kMaxAnswerBytes;
    // An endpoint setting left empty gives a URL like /me with no scheme or host, which counts as
    // not configured.
    const bool configured = url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
    if (!configured || !SecretTransport::mayCarrySecret(url)) {
        // Not configured, or the token would travel in the clear: fails like a dead network, after
        // the caller has its request.
        if (configured)
            Log::print("facebook: a request was not sent to an endpoint without https\n");
        const QString why = configured ? SecretTransport::kRefusedMessage : QStringLiteral("Facebook is not configured.");
        // Held until it has failed: a later request must not take its answer away.
        QMetaObject::invokeMethod(this, [r = request, why] {
            if (!r->m_finished) {
                r->m_finished = true;
                FacebookRequest::Delegate* d = r->m_delegate;
                if (d && (!r->m_hasContext || r->m_context))
                    d->requestDidFailWithError(r.get(), { kErrorNotConnected, kNetworkErrorDomain, why });
            }
        }, Qt::QueuedConnection);
        return request.get();
    }
    // For GET every parameter, the token included, goes into the query and no body is sent.
    if (httpMethod.compare("GET", Qt::CaseInsensitive) == 0) {
        QUrl withQuery = url;
        QUrlQuery query;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            query.addQueryItem(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString())));
        withQuery.setQuery(query);
        http.url = withQuery;
    } else if (multipart) {
        MultipartBody body("form-data");
        for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
            // A byte-array value becomes a file part named after its key, typed by the contentType
            // parameter; every other value becomes a text field.
            if (it.value().typeId() == QMetaType::QByteArray)
                body.addFormFile(it.key(), it.key(), params.value("contentType").toString().toUtf8(), it.value().toByteArray());
            else
                body.addFormField(it.key(), it.value().toString().toUtf8());
        }
        http.method = "POST";
        http.headers.push_back({ "Content-Type", body.contentType() });
        http.body = body.body();
        // The service takes in the whole upload before it answers: its answer may be slow to start.
        http.headerDeadline = http.idleTimeout;
    } else {
        http.method = "POST";
        http.headers.push_back({ "Content-Type", "application/x-www-form-urlencoded" });
        http.body = TransferBody(formBody(sent));
    }
    auto* transfer = new Transfer(std::move(http), this);
    request->m_transfer = transfer;
    m_running.push_back(request);

    FacebookRequest* raw = request.get();
    QObject* receiver = context ? context : this;
    // Progress goes to the context when one is given, so it stops with that object; it is skipped
    // for a replaced, finished or delegate-less request and when the total is not positive.
    connect(transfer, &Transfer::uploadProgress, receiver, [raw, transfer](qint64 written, qint64 total) {
        if (raw->m_transfer == transfer && !raw->m_finished && raw->m_delegate && total > 0)
            raw->m_delegate->requestDidSendBodyData(raw, written, total);
    });
    std::weak_ptr<FacebookRequest> weak = request;
    // The weak pointer is locked before the request leaves m_running, so a request held only there
    // lives until finishRequest() returns.
    connect(transfer, &Transfer::finished, this, [this, weak, transfer] {
        transfer->deleteLater();
        std::shared_ptr<FacebookRequest> r = weak.lock();
        std::erase_if(m_running, [transfer](const auto& x) { return x->m_transfer == transfer; });
        if (r)
            finishRequest(r, *transfer);
    });
    transfer->start();
    if (delegate)
        delegate->requestLoading(raw);
    return raw;
}

void FacebookClient::finishRequest(const std::shared_ptr<FacebookRequest>& request, const Transfer& transfer)
{
    // Checks run in order: transfer failure, an error inside the answer, a status outside 200–299,
    // an unreadable answer, then success.
    if (request->m_finished)
        return; // cancelled: silent
    request->m_finished = true;
    FacebookRequest::Delegate* delegate = request->m_delegate;
    // A request made with a context stays silent once that context is gone; one made without a
    // context needs only a delegate.
    if (!delegate || (request->m_hasContext && !request->m_context))
        return;
    if (transfer.hasFailed()) {
        delegate->requestDidFailWithError(request.get(), networkError(transfer));
        return;
    }
    const std::optional<QVariant> answer = decodeAnswer(transfer.body());
    if (answer) {
        // An error in the body wins over the status: a 400 answer with a Graph error object is
        // reported with the service's code and message, not 400.
        if (std::optional<FacebookError> error = answerError(*answer)) {
            delegate->requestDidFailWithError(request.get(), *error);
            return;
        }
    }
    const int status = transfer.status();
    // A 503 with an unreadable body fails with code 503 and the text "The server answered 503."
    if (status < 200 || status > 299) {
        delegate->requestDidFailWithError(request.get(), { status, kErrorDomain, QStringLiteral("The server answered %1.").arg(status) });
        return;
    }
    if (!answer) {
        delegate->requestDidFailWithError(request.get(), { 0, kErrorDomain, QStringLiteral("The server's answer could not be read.") });
        return;
    }
    delegate->requestDidLoad(request.get(), *answer);
}

// ---------------------------------------------------------------------------------------------
// The feed dialog


FacebookDialog* FacebookClient::dialog(const QString& action, const QVariantMap& params, FacebookDialog::Delegate* delegate, QWidget* host)
{
    // A new dialog replaces any open one: its view is deleted and its post cancelled, with no
    // delegate call for it.
    if (m_dialog && m_dialog->m_view)
        delete m_dialog->m_view.data();
    if (m_dialogPost)
        m_dialogPost->cancelConnection();
    m_dialog = std::make_unique<FacebookDialog>();
    m_dialog->m_params = params;
    m_dialog->m_delegate = delegate;
    auto* view = new FacebookPublishDialog(action, params, host);
    m_dialog->m_view = view;
    FacebookDialog* dialog = m_dialog.get();
    // Each callback checks that its dialog is still the current one, so a view from a replaced
    // dialog does nothing.
    view->onCancel = [this, dialog] {
        if (m_dialog.get() == dialog)
            finishDialog(NotCompleted);
    };
    view->onShare = [this, dialog] {
        // A second share while the post is running is ignored.
        if (m_dialog.get() != dialog || m_dialogPost)
            return;
        QVariantMap post = m_dialog->m_params;
        post.remove("actionType");
        std::shared_ptr<FacebookRequest> previous = m_lastRequest;
        // Sent with this client as context and DialogPoster as delegate, so its answer ends the
        // dialog.
        startRequest(QUrl(endpoint(kGraphUrlSetting) + "/me/feed"), post, "POST", false, m_dialogPoster.get(), this);
        m_dialogPost = m_lastRequest;
        m_lastRequest = previous; // not one of the caller's requests
    };
    view->show();
    view->raise();
    return dialog;
}

void FacebookClient::finishDialog(int outcome, const FacebookError& error)
{
    if (!m_dialog)
        return;
    // Moving the dialog out first makes any further finishDialog() call return at once; the
    // running request itself is still held by its finished handler.
    std::unique_ptr<FacebookDialog> dialog = std::move(m_dialog);
    m_dialogPost.reset();
    // The view goes with the screen that hosts it; then so has the delegate.
    if (!dialog->m_view)
        return;
    dialog->m_view->hide();
    dialog->m_view->deleteLater();
    FacebookDialog::Delegate* delegate = dialog->m_delegate;
    if (!delegate)
        return;
    // Completed and NotCompleted have their own delegate calls; Failed and any other value report
    // the given error.
    switch (outcome) {
    case Completed:
        delegate->dialogDidComplete(dialog.get());
        break;
    case NotCompleted:
        delegate->dialogDidNotComplete(dialog.get());
        break;
    default:
        delegate->dialogDidFailWithError(dialog.get(), error);
        break;
    }
}

}
