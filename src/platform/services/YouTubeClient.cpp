#include "platform/services/YouTubeClient.h"

#include "platform/core/Settings.h"
#include "platform/net/SecretTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    return description(url.isEmpty() || url.host().isEmpty() ? kNotConfigured : SecretTransport::kRefusedMessage);
}

// No answer from the service: the transport's own words, marked for the caller to say it plainly.
YouTubeClient::ErrorInfo unreachable(QNetworkReply* reply)
{
    return { { YouTubeClient::kDescriptionKey, reply->errorString() }, { YouTubeClient::kUnreachableKey, true } };
}

YouTubeClient::ErrorInfo httpFailure(int status)
{
    return description(QStringLiteral("The video service answered with the status %1.").arg(status));
}

// No answer, or one cut off in transit (an HTTP error status alone is an answer).
bool isTransportFailure(QNetworkReply* reply, int status)
{
    const QNetworkReply::NetworkError error = reply->error();
    return status == 0 || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied);
}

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
    return withoutControls(text).toLatin1();
}

// A file name may hold any character; the header carries it percent-encoded.
QByteArray encodedSlug(const QString& name)
{
    return QUrl::toPercentEncoding(withoutControls(name), " .-_()");
}

}

struct YouTubeClient::Ticket::State {
    UploadEntry entry;
    QUrl feedUrl;
    ProgressHandler progress;
    FinishedHandler finished;
    QPointer<QNetworkReply> reply;
};

void YouTubeClient::Ticket::cancel()
{
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    if (!m_state)
        return;
    m_state->progress = nullptr;
    m_state->finished = nullptr;
    if (QNetworkReply* reply = m_state->reply) {
        m_state->reply = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
}

YouTubeClient::UploadEntry YouTubeClient::UploadEntry::fromFile(const QString& path, const MediaGroup& mediaGroup)
{
    return { mediaGroup, path, mimeTypeForPath(path), QFileInfo(path).fileName() };
}

YouTubeClient::YouTubeClient()
    : m_network(std::make_unique<QNetworkAccessManager>())
{
}

YouTubeClient::~YouTubeClient()
{
    for (const auto& weak : m_tickets)
        if (auto ticket = weak.lock())
            ticket->cancel();
}

void YouTubeClient::setUserCredentials(const QString& username, const QString& password)
{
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
    return !feed.isEmpty() && SecretTransport::mayCarrySecret(QUrl(QString(feed).replace(QLatin1String("%1"), QLatin1String("default"))))
        && SecretTransport::mayCarrySecret(login);
}

QUrl YouTubeClient::uploadUrlForUser(const QString& user) const
{
    const QString pattern = Settings::shared().string(kUploadFeedUrlSetting);
    if (pattern.isEmpty())
        return {};
    return QUrl(pattern.contains(QLatin1String("%1")) ? pattern.arg(QString::fromLatin1(QUrl::toPercentEncoding(user))) : pattern);
}

QString YouTubeClient::mimeTypeForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + suffix);
        for (const QMimeType& type : types)
            if (type.name().startsWith(QLatin1String("video/")))
                return type.name();
    }
    return QStringLiteral("video/mp4");
}

QByteArray YouTubeClient::atomEntryXml(const MediaGroup& group)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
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
    m_tickets.removeIf([](const std::weak_ptr<Ticket>& weak) { return weak.expired(); });
    m_tickets << ticket;

    if (!SecretTransport::mayCarrySecret(feedUrl)) {
        finishLater(ticket, endpointRefused(feedUrl));
        return ticket;
    }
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
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    const QByteArray body = "Email=" + QUrl::toPercentEncoding(m_username) + "&Passwd=" + QUrl::toPercentEncoding(m_password)
        + "&service=youtube&source=" + QUrl::toPercentEncoding(QStringLiteral("zolto"));
    QNetworkReply* reply = m_network->post(request, body);
    ticket->m_state->reply = reply;
    const QString user = m_username, password = m_password;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, ticket, reply, attempt, user, password] {
        reply->deleteLater();
        if (ticket->m_cancelled)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        if (isTransportFailure(reply, status)) {
            if (m_retryEnabled && attempt == 0) {
                startLogin(ticket, 1);
                return;
            }
            finish(ticket, std::nullopt, unreachable(reply));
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
        const QString code = errorCodeFromAnswer(answer);
        if (!code.isEmpty())
            finish(ticket, std::nullopt, { { kLoginErrorKey, code } });
        else
            finish(ticket, std::nullopt, status >= 200 && status < 300 ? description(kNoToken) : httpFailure(status));
    });
}

void YouTubeClient::startUpload(const std::shared_ptr<Ticket>& ticket)
{
    const UploadEntry& entry = ticket->m_state->entry;
    auto file = std::make_unique<QFile>(entry.filePath);
    if (entry.filePath.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        finishLater(ticket, description(kFileUnreadable));
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::RelatedType);
    QHttpPart atom;
    atom.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/atom+xml; charset=UTF-8"));
    atom.setBody(atomEntryXml(entry.mediaGroup));
    multipart->append(atom);
    QHttpPart video;
    video.setHeader(QNetworkRequest::ContentTypeHeader, headerSafe(entry.mimeType));
    video.setRawHeader("Content-Transfer-Encoding", "binary");
    file->setParent(multipart);
    video.setBodyDevice(file.release());
    multipart->append(video);

    QNetworkRequest request(ticket->m_state->feedUrl);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("GData-Version", "2");
    request.setRawHeader("Slug", encodedSlug(entry.slug));
    if (!m_developerKey.isEmpty())
        request.setRawHeader("X-GData-Key", "key=" + headerSafe(m_developerKey));
    if (!m_authToken.isEmpty())
        request.setRawHeader("Authorization", "GoogleLogin auth=" + m_authToken);
    QNetworkReply* reply = m_network->post(request, multipart);
    multipart->setParent(reply);
    ticket->m_state->reply = reply;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [ticket](qint64 sent, qint64 total) {
        if (!ticket->m_cancelled && ticket->m_state->progress && total > 0 && sent >= 0)
            ticket->m_state->progress(quint64(sent), quint64(total));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, ticket, reply] {
        reply->deleteLater();
        if (ticket->m_cancelled)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        if (isTransportFailure(reply, status)) {
            finish(ticket, std::nullopt, unreachable(reply));
            return;
        }
        if (status == 401)
            m_authToken.clear();
        if (status >= 200 && status < 300) {
            if (std::optional<Entry> created = parseEntry(answer))
                finish(ticket, created, {});
            else
                finish(ticket, std::nullopt, description(kNotAnEntry));
            return;
        }
        const QString code = errorCodeFromAnswer(answer);
        finish(ticket, std::nullopt, code.isEmpty() ? httpFailure(status) : ErrorInfo { { kErrorKey, code } });
    });
}

void YouTubeClient::finish(const std::shared_ptr<Ticket>& ticket, const std::optional<Entry>& entry, const ErrorInfo& error)
{
    if (ticket->m_cancelled || ticket->m_finished)
        return;
    ticket->m_finished = true;
    ticket->m_state->reply = nullptr;
    FinishedHandler finished = std::move(ticket->m_state->finished);
    ticket->m_state->progress = nullptr;
    if (finished)
        finished(entry, error);
}

void YouTubeClient::finishLater(const std::shared_ptr<Ticket>& ticket, const ErrorInfo& error)
{
    QTimer::singleShot(0, m_network.get(), [this, ticket, error] { finish(ticket, std::nullopt, error); });
}

}
