/*
 * Uploads a video to the configured feed as a multipart/related POST of an Atom entry and the
 * file, logging in first when credentials are set and no token is cached. insertEntry() makes a
 * Ticket whose shared State holds the entry, the handlers and the running Transfer. startLogin()
 * and startUpload() chain through the transfers' finished signals, and every path ends in
 * finish(), which calls the finished handler at most once. Cancelling drops a ticket's handlers
 * and aborts its transfer, and the destructor cancels each ticket still held. Transfers and
 * deferred finishes belong to m_context, so deleting the client deletes its transfers and drops
 * pending finishes.
 */
#include "platform/services/YouTubeClient.h"

#include "platform/core/Settings.h"
#include "platform/net/MultipartBody.h"
#include "platform/net/SecretTransport.h"
#include "platform/net/Transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {

namespace {

const QString kNotConfigured = QStringLiteral("The video service is not configured.");
const QString kFileUnreadable = QStringLiteral("The video file could not be read.");
const QString kNotAnEntry = QStringLiteral("The video service answered with something that is not a video entry.");
const QString kNoToken = QStringLiteral("The video service's log-in answer holds no token.");

YouTubeClient::ErrorInfo description(const QString& text)
{
    return { { YouTubeClient::kDescriptionKey, text } };
}

// An endpoint that may not have the password or the token: unset, or not secure.
YouTubeClient::ErrorInfo endpointRefused(const QUrl& url)
{
    // An empty URL or one without a host means the setting is missing; any other refused URL gets
    // SecretTransport's refusal text.
    return description(url.isEmpty() || url.host().isEmpty() ? kNotConfigured : SecretTransport::kRefusedMessage);
}

// No answer from the service: the transport's own words, marked for the caller to say it plainly.
YouTubeClient::ErrorInfo unreachable(const Transfer& transfer)
{
    // kUnreachableKey marks that no HTTP answer came; a failed secure connection also puts the
    // text under kSecureFailureKey.
    YouTubeClient::ErrorInfo info { { YouTubeClient::kDescriptionKey, transfer.errorString() }, { YouTubeClient::kUnreachableKey, true } };
    if (transfer.error() == Transfer::Error::SecureConnectionFailed)
        info.insert(YouTubeClient::kSecureFailureKey, transfer.errorString());
    return info;
}

YouTubeClient::ErrorInfo httpFailure(int status)
{
    return description(QStringLiteral("The video service answered with the status %1.").arg(status));
}

// The service's answers are short texts and documents; more is not an answer.
constexpr qint64 kMaximumAnswerBytes = 1024 * 1024;

// A header value cannot carry line breaks or other control characters.
QString withoutControls(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    return out;
}

QByteArray headerSafe(const QString& text)
{
    // toLatin1() turns characters outside Latin-1 into '?', keeping the header single-byte.
    return withoutControls(text).toLatin1();
}

// A file name may hold any character; the header carries it percent-encoded.
QByteArray encodedSlug(const QString& name)
{
    // Letters, digits, '~' and the listed characters stay; the rest is percent-encoded from UTF-8,
    // so "clip é.mp4" becomes "clip %C3%A9.mp4".
    return QUrl::toPercentEncoding(withoutControls(name), " .-_()");
}

}

// Shared by the Ticket and the transfer callbacks; transfer is a QPointer, so it reads null once
// its Transfer is deleted.
struct YouTubeClient::Ticket::State {
    UploadEntry entry;
    QUrl feedUrl;
    ProgressHandler progress;
    FinishedHandler finished;
    QPointer<Transfer> transfer;
};

void YouTubeClient::Ticket::cancel()
{
    // A second cancel, or one after finish(), does nothing.
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    if (!m_state)
        return;
    // Handlers go first, so nothing the abort triggers reaches the caller; disconnect() also cuts
    // the finished lambdas off.
    m_state->progress = nullptr;
    m_state->finished = nullptr;
    if (Transfer* transfer = m_state->transfer) {
        m_state->transfer = nullptr;
        transfer->disconnect();
        transfer->abort();
        // deleteLater, as cancel() may run from the progress handler inside this transfer's own
        // signal.
        transfer->deleteLater();
    }
}

YouTubeClient::UploadEntry YouTubeClient::UploadEntry::fromFile(const QString& path, const MediaGroup& mediaGroup)
{
    // The slug is the file name alone: "/home/a/clip.mov" gives "clip.mov".
    return { mediaGroup, path, mimeTypeForPath(path), QFileInfo(path).fileName() };
}

YouTubeClient::YouTubeClient()
    : m_context(std::make_unique<QObject>())
{
}

YouTubeClient::~YouTubeClient()
{
    // Only tickets still held somewhere are cancelled, so none of their handlers runs after the
    // client is gone.
    for (const auto& weak : m_tickets)
        if (auto ticket = weak.lock())
            ticket->cancel();
}

void YouTubeClient::setUserCredentials(const QString& username, const QString& password)
{
    // A change of either credential drops the cached token, so the next upload logs in again.
    if (username != m_username || password != m_password)
        m_authToken.clear();
    m_username = username;
    m_password = password;
}

void YouTubeClient::clearUserCredentials()
{
    m_username.clear();
    m_password.clear();
    m_authToken.clear();
}

bool YouTubeClient::isConfigured()
{
    const QString feed = Settings::shared().string(kUploadFeedUrlSetting).trimmed();
    const QUrl login(Settings::shared().string(kLoginUrlSetting).trimmed());
    // The feed may hold "%1" for the user; "default" fills it only to check that the endpoint may
    // carry the secret.
    return !feed.isEmpty() && SecretTransport::mayCarrySecret(QUrl(QString(feed).replace(QLatin1String("%1"), QLatin1String("default"))))
        && SecretTransport::mayCarrySecret(login);
}

QUrl YouTubeClient::uploadUrlForUser(const QString& user) const
{
    const QString pattern = Settings::shared().string(kUploadFeedUrlSetting);
    if (pattern.isEmpty())
        return {};
    // The user name is percent-encoded before it fills "%1", so "a b" gives "a%20b"; a pattern
    // without "%1" is used as written.
    return QUrl(pattern.contains(QLatin1String("%1")) ? pattern.arg(QString::fromLatin1(QUrl::toPercentEncoding(user))) : pattern);
}

QString YouTubeClient::mimeTypeForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        // Looks up a made-up name with only the suffix, so the file is never read; the first video
        // type wins.
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + suffix);
        for (const QMimeType& type : types)
            if (type.name().startsWith(QLatin1String("video/")))
                return type.name();
    }
    // No suffix, or no video type for it, falls back to video/mp4: "clip.txt" gives video/mp4.
    return QStringLiteral("video/mp4");
}

QByteArray YouTubeClient::atomEntryXml(const MediaGroup& group)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    // Namespaces are declared before the entry so they sit on the root; yt:private is written only
    // for a private upload.
    w.writeNamespace(QStringLiteral("http://search.yahoo.com/mrss/"), QStringLiteral("media"));
    w.writeNamespace(QStringLiteral("http://gdata.youtube.com/schemas/2007"), QStringLiteral("yt"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    w.writeStartElement(QStringLiteral("entry"));
    const QString media = QStringLiteral("http://search.yahoo.com/mrss/");
    w.writeStartElement(media, QStringLiteral("group"));
    w.writeStartElement(media, QStringLiteral("title"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    w.writeCharacters(group.title);
    w.writeEndElement();
    w.writeStartElement(media, QStringLiteral("description"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    w.writeCharacters(group.description);
    w.writeEndElement();
    w.writeStartElement(media, QStringLiteral("category"));
    w.writeAttribute(QStringLiteral("scheme"), kCategoryScheme);
    w.writeCharacters(group.category);
    w.writeEndElement();
    w.writeTextElement(media, QStringLiteral("keywords"), group.keywords);
    if (group.isPrivate)
        w.writeEmptyElement(QStringLiteral("http://gdata.youtube.com/schemas/2007"), QStringLiteral("private"));
    w.writeEndElement(); // group
    w.writeEndElement(); // entry
    w.writeEndDocument();
    return xml;
}

std::optional<YouTubeClient::Entry> YouTubeClient::parseEntry(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    Entry entry;
    bool sawEntry = false;
    // depth counts open elements: the root must be entry, and only its direct link children are
    // read.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1) {
                if (reader.name() != QLatin1String("entry"))
                    return std::nullopt;
                sawEntry = true;
            } else if (depth == 2 && reader.name() == QLatin1String("link")) {
                const QUrl href(reader.attributes().value(QLatin1String("href")).toString());
                // A link without an href gives an empty URL and is skipped; of several rel="self"
                // links the last wins.
                if (href.isValid() && !href.isEmpty()) {
                    entry.links << href;
                    if (reader.attributes().value(QLatin1String("rel")) == QLatin1String("self"))
                        entry.selfLink = href;
                }
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // A parse error anywhere, no root, or an entry without a usable link is not an entry.
    if (reader.hasError() || !sawEntry || entry.links.isEmpty())
        return std::nullopt;
    entry.rawXml = QString::fromUtf8(xml);
    return entry;
}

QByteArray YouTubeClient::loginToken(const QByteArray& answer)
{
    QByteArray token;
    for (const QByteArray& line : answer.split('\n'))
        if (line.startsWith("Auth="))
            token = line.mid(5).trimmed();
    return token;
}

QString YouTubeClient::errorCodeFromAnswer(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    // XML gives the text of its first code element at any depth; other text gives its first Error=
    // value, so "Error=Denied" gives "Denied".
    if (trimmed.startsWith('<')) {
        QXmlStreamReader reader(trimmed);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("code"))
                return reader.readElementText().trimmed();
        }
        return {};
    }
    for (const QByteArray& line : trimmed.split('\n')) {
        if (line.startsWith("Error="))
            return QString::fromUtf8(line.mid(6).trimmed());
    }
    return {};
}

std::shared_ptr<YouTubeClient::Ticket> YouTubeClient::insertEntry(const UploadEntry& entry, const QUrl& feedUrl,
    ProgressHandler progress, FinishedHandler finished)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->m_state = std::make_shared<Ticket::State>();
    ticket->m_state->entry = entry;
    ticket->m_state->feedUrl = feedUrl;
    ticket->m_state->progress = std::move(progress);
    ticket->m_state->finished = std::move(finished);
    // Drops tickets nobody holds any more, so the list does not grow with every upload.
    m_tickets.removeIf([](const std::weak_ptr<Ticket>& weak) { return weak.expired(); });
    m_tickets << ticket;

    // Refusals go through finishLater(), so finished never runs before insertEntry() has returned
    // the ticket.
    if (!SecretTransport::mayCarrySecret(feedUrl)) {
        finishLater(ticket, endpointRefused(feedUrl));
        return ticket;
    }
    // A cached token skips the log-in, and so does a client without credentials.
    if (hasUserCredentials() && m_authToken.isEmpty())
        startLogin(ticket, 0);
    else
        startUpload(ticket);
    return ticket;
}

void YouTubeClient::startLogin(const std::shared_ptr<Ticket>& ticket, int attempt)
{
    const QUrl url(Settings::shared().string(kLoginUrlSetting).trimmed());
    if (!SecretTransport::mayCarrySecret(url)) {
        finishLater(ticket, endpointRefused(url));
        return;
    }
    TransferRequest request;
    request.url = url;
    request.method = "POST";
    request.carriesSecret = true;
    request.maximumBodyBytes = kMaximumAnswerBytes;
    request.headers.push_back({ "Content-Type", "application/x-www-form-urlencoded" });
    // Form fields are percent-encoded, so a password holding '&' or '=' cannot spill into another
    // field.
    request.body = TransferBody("Email=" + QUrl::toPercentEncoding(m_username) + "&Passwd=" + QUrl::toPercentEncoding(m_password)
        + "&service=youtube&source=" + QUrl::toPercentEncoding(QStringLiteral("zolto")));
    auto* transfer = new Transfer(std::move(request), m_context.get());
    ticket->m_state->transfer = transfer;
    // The credentials as sent, compared when the answer comes back.
    const QString user = m_username, password = m_password;
    QObject::connect(transfer, &Transfer::finished, transfer, [this, ticket, transfer, attempt, user, password] {
        // deleteLater, as this runs inside the transfer's own finished signal.
        transfer->deleteLater();
        if (ticket->m_cancelled)
            return;
        const int status = transfer->status();
        const QByteArray answer = transfer->body();
        if (transfer->hasFailed()) {
            // A transport failure is retried once when retries are on: attempt 0 starts attempt 1,
            // whose failure is reported.
            if (m_retryEnabled && attempt == 0) {
                startLogin(ticket, 1);
                return;
            }
            finish(ticket, std::nullopt, unreachable(*transfer));
            return;
        }
        const QByteArray token = loginToken(answer);
        if (status >= 200 && status < 300 && !token.isEmpty()) {
            // The credentials may have changed while the log-in ran; the token is theirs only.
            if (user == m_username && password == m_password)
                m_authToken = token;
            startUpload(ticket);
            return;
        }
        // A service error code wins; otherwise a 2xx answer without a token reports kNoToken and
        // any other status is reported as it is.
        const QString code = errorCodeFromAnswer(answer);
        if (!code.isEmpty())
            finish(ticket, std::nullopt, { { kLoginErrorKey, code } });
        else
            finish(ticket, std::nullopt, status >= 200 && status < 300 ? description(kNoToken) : httpFailure(status));
    });
    transfer->start();
}

void YouTubeClient::startUpload(const std::shared_ptr<Ticket>& ticket)
{
    const UploadEntry& entry = ticket->m_state->entry;
    MultipartBody multipart("related");
    // The Atom entry goes first and the file second; a file that cannot be added ends the ticket,
    // reported later.
    multipart.addPart({ { "Content-Type", "application/atom+xml; charset=UTF-8" } }, atomEntryXml(entry.mediaGroup));
    if (!multipart.addFilePart({ { "Content-Type", headerSafe(entry.mimeType) }, { "Content-Transfer-Encoding", "binary" } }, entry.filePath)) {
        finishLater(ticket, description(kFileUnreadable));
        return;
    }

    TransferRequest request;
    request.url = ticket->m_state->feedUrl;
    request.method = "POST";
    request.carriesSecret = true;
    request.maximumBodyBytes = kMaximumAnswerBytes;
    request.headers.push_back({ "Content-Type", multipart.contentType() });
    request.headers.push_back({ "GData-Version", "2" });
    request.headers.push_back({ "Slug", encodedSlug(entry.slug) });
    if (!m_developerKey.isEmpty())
        request.headers.push_back({ "X-GData-Key", "key=" + headerSafe(m_developerKey) });
    if (!m_authToken.isEmpty())
        request.secretHeaders.push_back({ "Authorization", "GoogleLogin auth=" + m_authToken });
    request.body = multipart.body();
    // The service takes in the whole video before it answers: its answer may be slow to start.
    request.headerDeadline = request.idleTimeout;
    auto* transfer = new Transfer(std::move(request), m_context.get());
    ticket->m_state->transfer = transfer;
    QObject::connect(transfer, &Transfer::uploadProgress, transfer, [ticket](qint64 sent, qint64 total) {
        // Progress is reported only while the ticket is live and the total is known.
        if (!ticket->m_cancelled && ticket->m_state->progress && total > 0 && sent >= 0)
            ticket->m_state->progress(quint64(sent), quint64(total));
    });
    QObject::connect(transfer, &Transfer::finished, transfer, [this, ticket, transfer] {
        transfer->deleteLater();
        if (ticket->m_cancelled)
            return;
        const int status = transfer->status();
        const QByteArray answer = transfer->body();
        if (transfer->hasFailed()) {
            finish(ticket, std::nullopt, unreachable(*transfer));
            return;
        }
        // A 401 drops the token so the next upload logs in again; this upload still fails.
        if (status == 401)
            m_authToken.clear();
        if (status >= 200 && status < 300) {
            // A 2xx answer must parse as an entry with links, or it is reported as kNotAnEntry.
            if (std::optional<Entry> created = parseEntry(answer))
                finish(ticket, created, {});
            else
                finish(ticket, std::nullopt, description(kNotAnEntry));
            return;
        }
        const QString code = errorCodeFromAnswer(answer);
        // A code from XML or Error= text goes under kErrorKey; without one the status is reported.
        finish(ticket, std::nullopt, code.isEmpty() ? httpFailure(status) : ErrorInfo { { kErrorKey, code } });
    });
    transfer->start();
}

void YouTubeClient::finish(const std::shared_ptr<Ticket>& ticket, const std::optional<Entry>& entry, const ErrorInfo& error)
{
    // Keeps the at-most-once rule: a second finish, or one after cancel(), does nothing.
    if (ticket->m_cancelled || ticket->m_finished)
        return;
    ticket->m_finished = true;
    ticket->m_state->transfer = nullptr;
    // Moved out before it runs, so a cancel() or finish() from inside the handler finds nothing to
    // call.
    FinishedHandler finished = std::move(ticket->m_state->finished);
    ticket->m_state->progress = nullptr;
    if (finished)
        finished(entry, error);
}

void YouTubeClient::finishLater(const std::shared_ptr<Ticket>& ticket, const ErrorInfo& error)
{
    // A zero-delay timer on m_context: the error arrives on a later turn of the event loop, and
    // never if the client is deleted first.
    QTimer::singleShot(0, m_context.get(), [this, ticket, error] { finish(ticket, std::nullopt, error); });
}

}
