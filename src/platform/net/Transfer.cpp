#include "platform/net/Transfer.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/ContentDecoder.h"
#include "platform/net/HttpResponseReader.h"
#include "platform/net/SecretTransport.h"

#include <QHash>
#include <QHostAddress>
#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Qt's socket buffer and one read: the most this side holds of an answer beyond its own body.
constexpr qint64 kReadChunk = 64 * 1024;
// How much of the request waits in the socket's buffer at most; the rest stays on disk.
constexpr qint64 kWriteWatermark = 256 * 1024;
constexpr qint64 kWriteChunk = 64 * 1024;
// Small bounds also keep the kernel's receive buffer small, so that a server cannot push
// megabytes into it that the app then throws away; large downloads keep the kernel's own tuning
// for speed. A quarter of a megabyte still carries several megabytes a second over a slow line.
constexpr qint64 kSmallBound = 4 * 1024 * 1024;
constexpr qint64 kMinimumReceiveBuffer = 64 * 1024;
constexpr qint64 kMaximumSmallReceiveBuffer = 256 * 1024;

int g_openConnections = 0; // the owner's thread; the app has one network thread, the main one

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
    value.replace('\r', ' ').replace('\n', ' ');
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

}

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
    for (const auto& h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

void Transfer::start()
{
    if (m_started)
        return;
    m_started = true;
    const double deadline = m_request.deadline > 0 ? m_request.deadline : defaultDeadline();
    m_deadlineTimer->start(milliseconds(deadline));
    if (!isWebAddress(m_url)) {
        // Only web transfers: a "file:" or "data:" address from a server must not read local data.
        failLater(Error::InvalidAddress, QString::fromLatin1(kInvalidAddressError));
        return;
    }
    if (m_request.carriesSecret && !SecretTransport::mayCarrySecret(m_url)) {
        failLater(Error::SecretRefused, SecretTransport::kRefusedMessage);
        return;
    }
    auto& held = heldFailures();
    auto it = held.find(m_holdKey);
    if (it != held.end()) {
        if (it->since.elapsed() < qint64(kHeaderFailureHoldSeconds * 1000)) {
            Log::print("transfer: %s failed its header bound a moment ago; not asked again yet\n", qPrintable(m_url.toDisplayString()));
            failLater(it->error, it->text);
            return;
        }
        held.erase(it);
    }
    connectToServer();
}

void Transfer::connectToServer()
{
    m_reader = std::make_unique<HttpResponseReader>(m_method == "HEAD");
    m_decoder.reset();
    m_headers.clear();
    m_status = 0;
    m_headBytes = 0;
    m_handedBytes = 0;
    m_reportedSent = -1;
    m_bodyDone = false;
    m_requestSent = false;
    m_request.body.rewind();

    const bool secure = m_url.scheme().toLower() == QLatin1String("https");
    QAbstractSocket* socket = nullptr;
    if (secure) {
        if (!QSslSocket::supportsSsl()) {
            failLater(Error::SecureConnectionFailed, QStringLiteral("secure connections are not available on this system"));
            return;
        }
        auto* ssl = new QSslSocket(this);
        connect(ssl, &QSslSocket::encrypted, this, &Transfer::onConnected);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &Transfer::onConnected);
    }
    m_socket = socket;
    ++g_openConnections;
    socket->setReadBufferSize(std::min(kReadChunk, m_maximumBodyBytes + 1));
    connect(socket, &QIODevice::readyRead, this, &Transfer::onReadable);
    connect(socket, &QIODevice::bytesWritten, this, [this] {
        restartIdleTimer();
        sendMore();
    });
    connect(socket, &QAbstractSocket::disconnected, this, &Transfer::onClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { onSocketError(int(e)); });
    restartIdleTimer();
    const quint16 port = quint16(m_url.port(defaultPort(m_url)));
    // The name as DNS knows it (an international name in its ASCII form).
    const QString host = QString::fromLatin1(QUrl::toAce(m_url.host()));
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        ssl->connectToHostEncrypted(host.isEmpty() ? m_url.host() : host, port);
    else
        socket->connectToHost(host.isEmpty() ? m_url.host() : host, port);
}

bool Transfer::sendsSecretHeaders() const
{
    return !m_crossedOrigin && SecretTransport::mayCarrySecret(m_url);
}

QByteArray Transfer::requestHead() const
{
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = QUrl::toAce(m_url.host());
    if (host.isEmpty() || QHostAddress(m_url.host()).protocol() == QAbstractSocket::IPv6Protocol)
        host = '[' + m_url.host().toLatin1() + ']';
    const int port = m_url.port(defaultPort(m_url));
    if (port != defaultPort(m_url))
        host += ':' + QByteArray::number(port);

    QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    auto given = [&](const char* name) {
        for (const auto& h : m_request.headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    static const QByteArray kOwnHeaders[] = { "host", "content-length", "transfer-encoding", "connection" };
    for (const auto& [name, value] : m_request.headers) {
        const QByteArray lower = name.toLower();
        if (std::find(std::begin(kOwnHeaders), std::end(kOwnHeaders), lower) != std::end(kOwnHeaders))
            continue;
        head += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
    }
    if (sendsSecretHeaders()) {
        for (const auto& [name, value] : m_request.secretHeaders)
            head += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
    }
    if (!given("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    if (!given("Accept-Encoding"))
        head += "Accept-Encoding: gzip, deflate\r\n";
    const bool sendsBody = m_sendBody && !m_request.body.isEmpty();
    if (sendsBody || m_method == "POST" || m_method == "PUT" || m_method == "PATCH")
        head += "Content-Length: " + QByteArray::number(sendsBody ? m_request.body.size() : 0) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

void Transfer::onConnected()
{
    if (!m_socket || m_finished)
        return;
    if (m_maximumBodyBytes <= kSmallBound) {
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
            int(std::clamp(m_maximumBodyBytes, kMinimumReceiveBuffer, kMaximumSmallReceiveBuffer)));
    }
    if (!m_request.secretHeaders.isEmpty() && !sendsSecretHeaders())
        Log::print("transfer: credentials withheld from %s\n", qPrintable(m_url.toDisplayString(QUrl::RemoveQuery)));
    const QByteArray head = requestHead();
    m_headBytes = head.size();
    m_handedBytes = m_socket->write(head);
    if (!m_sendBody || m_request.body.isEmpty())
        m_bodyDone = true;
    sendMore();
}

void Transfer::sendMore()
{
    if (!m_socket || m_finished || m_headBytes == 0)
        return;
    while (!m_bodyDone && m_socket->bytesToWrite() < kWriteWatermark) {
        bool ok = true;
        const QByteArray chunk = m_request.body.read(kWriteChunk, &ok);
        if (!ok) {
            fail(Error::BodyUnreadable, m_request.body.errorText());
            return;
        }
        if (chunk.isEmpty()) {
            m_bodyDone = true;
            break;
        }
        m_handedBytes += m_socket->write(chunk);
    }
    const qint64 written = m_handedBytes - m_socket->bytesToWrite();
    const qint64 total = m_sendBody ? m_request.body.size() : 0;
    const qint64 sent = std::clamp<qint64>(written - m_headBytes, 0, total);
    QPointer<Transfer> self(this);
    if (total > 0 && sent != m_reportedSent) {
        m_reportedSent = sent;
        emit uploadProgress(sent, total);
        if (!self || m_finished)
            return;
    }
    if (m_bodyDone && !m_requestSent && m_socket->bytesToWrite() == 0) {
        m_requestSent = true;
        // An upload takes the time its size needs on the person's line; the deadline bounds the
        // answer, so it starts again once the last byte went out.
        if (total > 0)
            m_deadlineTimer->start(milliseconds(m_request.deadline > 0 ? m_request.deadline : defaultDeadline()));
        if (!m_reader->headersComplete()) {
            const double wanted = m_request.headerDeadline > 0 ? m_request.headerDeadline : defaultHeaderDeadline();
            m_headerTimer->start(milliseconds(std::min(wanted, m_idleTimeout)));
        }
        emit requestSent();
    }
}

void Transfer::restartIdleTimer()
{
    m_idleTimer->start(milliseconds(m_idleTimeout));
}

void Transfer::onReadable()
{
    // Nothing here emits a signal: the transfer cannot be deleted under this loop.
    while (m_socket && !m_finished && m_socket->bytesAvailable() > 0) {
        char chunk[kReadChunk];
        // Past the headers, never more than one byte beyond what the bound has room for: the byte
        // that shows the bound is broken.
        const qint64 got = m_socket->read(chunk, readSize());
        if (got <= 0)
            break;
        restartIdleTimer();
        if (!consume(chunk, qsizetype(got)))
            return;
        if (m_socket)
            m_socket->setReadBufferSize(readSize());
    }
}

qint64 Transfer::readSize() const
{
    // Past the headers of a body taken as it comes, never more than one byte beyond what the bound
    // has room for: the byte that shows the bound is broken. A compressed body is bounded by what
    // it decodes to (and by its own size, in takeBody).
    const bool plainBody = m_reader && m_reader->headersComplete() && m_decoder && m_decoder->isIdentity();
    if (!plainBody)
        return kReadChunk;
    return std::clamp<qint64>(m_maximumBodyBytes - m_bodyBytes + 1, 1, kReadChunk);
}

bool Transfer::consume(const char* data, qsizetype size)
{
    HttpResponseReader::BodySink sink = [this](const char* bytes, qsizetype n) { return takeBody(bytes, n); };
    qsizetype used = 0;
    while (used < size || m_reader->isDone()) {
        const bool hadHeaders = m_reader->headersComplete();
        used += m_reader->feed(data + used, size - used, sink);
        if (m_reader->hasFailed()) {
            if (m_overBound) {
                fail(Error::BodyTooLarge, QString::fromLatin1(kBodyTooLargeError));
            } else if (m_deviceFailed) {
                fail(Error::BodyUnwritable, QStringLiteral("the answer could not be written: %1")
                                                .arg(m_request.bodyDevice ? m_request.bodyDevice->errorString() : QString()));
            } else if (m_reader->failure() == HttpResponseReader::Failure::HeadersTooLarge) {
                fail(Error::HeadersTooLarge, QString::fromLatin1(kHeadersTooLargeError));
            } else {
                fail(Error::MalformedAnswer, m_decoder && !m_decoder->errorText().isEmpty() ? m_decoder->errorText() : m_reader->failureText());
            }
            return false;
        }
        if (!hadHeaders && m_reader->headersComplete() && !onHeaders())
            return false;
        if (m_reader->isDone()) {
            complete();
            return false;
        }
        if (!hadHeaders && !m_reader->headersComplete())
            break; // the header block goes on in the next bytes
    }
    return true;
}

bool Transfer::onHeaders()
{
    m_headerTimer->stop();
    m_status = m_reader->status();
    m_headers = m_reader->headers();
    const QByteArray location = m_reader->header("Location");
    if (isRedirectStatus(m_status) && !location.isEmpty()) {
        if (m_request.redirects == TransferRequest::Redirects::Stop) {
            complete();
            return false;
        }
        followRedirect(location);
        return false;
    }
    // A declared length past the bound is refused before a byte of the body is read.
    if (m_reader->declaredLength() && *m_reader->declaredLength() > m_maximumBodyBytes) {
        fail(Error::BodyTooLarge, QString::fromLatin1(kBodyTooLargeError));
        return false;
    }
    const ContentDecoder::Coding coding = ContentDecoder::codingFor(m_reader->header("Content-Encoding"));
    if (coding == ContentDecoder::Coding::Unsupported) {
        fail(Error::MalformedAnswer, QStringLiteral("the answer's content coding is not supported"));
        return false;
    }
    m_decoder = std::make_unique<ContentDecoder>(coding);
    return true;
}

bool Transfer::takeBody(const char* data, qsizetype size)
{
    // The coded bytes are bounded too: chunk lines and compressed data that decode to little
    // would otherwise let a server go on for ever within the body's bound.
    if (m_reader->bodyWireBytes() > 2 * m_maximumBodyBytes + kReadChunk) {
        m_overBound = true;
        return false;
    }
    return m_decoder->decode(data, size, [this](const char* bytes, qsizetype n) {
        const qint64 room = m_maximumBodyBytes - m_bodyBytes;
        if (n > room) {
            // What fits is kept, as after any cut transfer.
            if (!m_request.bodyDevice && room > 0)
                m_body.append(bytes, qsizetype(room));
            m_overBound = true;
            return false;
        }
        if (m_request.bodyDevice) {
            if (m_request.bodyDevice->write(bytes, n) != n) {
                m_deviceFailed = true;
                return false;
            }
        } else {
            m_body.append(bytes, n);
        }
        m_bodyBytes += n;
        return true;
    });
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
    cutConnection();
    m_url = target;
    connectToServer();
}

void Transfer::onClosed()
{
    if (m_finished || !m_socket)
        return;
    // What the socket still holds belongs to the answer.
    onReadable();
    if (m_finished || !m_reader)
        return;
    m_reader->finishAtClose();
    if (m_reader->isDone()) {
        complete();
        return;
    }
    fail(Error::ConnectionLost, m_reader->headersComplete() ? m_reader->failureText()
                                                            : QStringLiteral("the server closed the connection without an answer"));
}

void Transfer::onSocketError(int socketError)
{
    if (m_finished || !m_socket)
        return;
    switch (QAbstractSocket::SocketError(socketError)) {
    case QAbstractSocket::RemoteHostClosedError:
        onClosed();
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(Error::HostNotFound, QStringLiteral("Host %1 not found").arg(m_url.host()));
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(Error::ConnectionRefused, QStringLiteral("Connection refused"));
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        fail(Error::SecureConnectionFailed, m_socket->errorString());
        return;
    default:
        onReadable();
        if (!m_finished)
            fail(Error::ConnectionLost, m_socket ? m_socket->errorString() : QStringLiteral("the connection was lost"));
        return;
    }
}

void Transfer::complete()
{
    if (m_finished)
        return;
    if (m_decoder && !m_decoder->finish()) {
        fail(Error::MalformedAnswer, QStringLiteral("the compressed answer ended early"));
        return;
    }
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
    Log::print("transfer: %s: %s\n", qPrintable(m_url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)), qPrintable(text));
    cutConnection();
    announceFinished();
}

void Transfer::failLater(Error error, const QString& text)
{
    QMetaObject::invokeMethod(this, [this, error, text] { fail(error, text); }, Qt::QueuedConnection);
}

void Transfer::cutConnection()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_headerTimer)
        m_headerTimer->stop();
    if (m_finished && m_deadlineTimer)
        m_deadlineTimer->stop();
    if (!m_socket)
        return;
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    --g_openConnections;
    socket->disconnect(this);
    // Closed now, not after a goodbye: unread bytes make the kernel reset the connection, and the
    // server's next write fails.
    socket->abort();
    socket->deleteLater();
}

void Transfer::announceFinished()
{
    // Always from the event loop: the transfer may be deep in a read when it ends, and the
    // receiver may delete it.
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void Transfer::abort()
{
    if (m_finished)
        return;
    m_finished = true;
    m_error = Error::ConnectionLost;
    m_errorString = QStringLiteral("cancelled");
    cutConnection();
    if (m_deadlineTimer)
        m_deadlineTimer->stop();
}

}
