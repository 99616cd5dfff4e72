/*
 * Percent-encodes and decodes text through its UTF-8 bytes, and builds query strings from maps on
 * top of the encoder. Downloads run synchronously: a platform transfer runs inside a local event
 * loop until it reports finished. The JSON download is synchronousGet with a JSON Accept header,
 * with the body read as UTF-8.
 */
#include "promo/util/VXURLUtils.h"

#include "platform/net/SecretTransport.h"
#include "platform/net/Transfer.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace zolto {

namespace {
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '~';
}

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr int kSynchronousTimeoutMs = 60000;
}

QString VXURLUtils::URL_UTF8EncodedString(const QString& text)
{
    static const char* kHex = "0123456789ABCDEF";
    QByteArray utf8 = text.toUtf8();
    QString out;
    // Each byte may become three characters, so this is the largest possible result.
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.append(QChar(c));
        } else {
            out.append('%');
            // High nibble, then low: "é" is UTF-8 C3 A9 and becomes "%C3%A9", and a space becomes
            // "%20".
            out.append(QChar(kHex[c >> 4]));
            out.append(QChar(kHex[c & 0xF]));
        }
    }
    return out;
}

QString VXURLUtils::decodeURL_UTF8EncodedString(const QString& text)
{
    // Work on UTF-8 bytes so that escaped multi-byte sequences join up with unescaped text; every
    // index check stays inside the text.
    QByteArray bytes;
    bytes.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        QChar c = text.at(i);
        // Both digits must exist and be hex. "%C3%A9" yields the bytes C3 A9 and then "é", while
        // "%zz" or a trailing "%4" is copied as it stands.
        if (c == '%' && i + 2 < n) {
            int hi = hexValue(text.at(i + 1).unicode());
            int lo = hexValue(text.at(i + 2).unicode());
            if (hi >= 0 && lo >= 0) {
                bytes.append(char((hi << 4) | lo));
                i += 2;
                continue;
            }
        }
        // A surrogate pair is converted as one code point, giving its four UTF-8 bytes rather than
        // two separately converted halves.
        if (c.isHighSurrogate() && i + 1 < n) {
            bytes.append(QString(text.constData() + i, 2).toUtf8());
            ++i;
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    return QString::fromUtf8(bytes);
}

QString VXURLUtils::createQueryStringFromDict(const QVariantMap& dict)
{
    QStringList pairs;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        pairs.append(URL_UTF8EncodedString(it.key()) + "=" + URL_UTF8EncodedString(it.value().toString()));
    return pairs.join('&');
}

QString VXURLUtils::urlStringWithParameters(const QString& url, const QVariantMap& params)
{
    if (url.isNull())
        return {};
    return url + (url.contains('?') ? "&" : "?") + createQueryStringFromDict(params);
}

QString VXURLUtils::replaceLastPathComponentInUrl(const QString& url, const QString& component)
{
    int slash = url.lastIndexOf('/');
    if (slash < 0)
        return url;
    return url.left(slash + 1) + component;
}

QString VXURLUtils::sha1StringWithString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool VXURLUtils::mayCarryCredentials(const QString& url)
{
    return platform::SecretTransport::mayCarrySecret(QUrl(url));
}

std::optional<QByteArray> VXURLUtils::synchronousGet(const QString& url, const QString& base64Auth,
    const QByteArray& accept, VXURLError* error)
{
    // The same bounds and rules as every other download (web addresses only); past a bound the
    // download fails as a network failure.
    platform::TransferRequest request;
    request.url = QUrl(url);
    // The idle timeout is in seconds: 60000 / 1000.0 = 60.
    request.idleTimeout = kSynchronousTimeoutMs / 1000.0;
    if (!accept.isEmpty())
        request.headers.push_back({ "Accept", accept });
    if (!base64Auth.isEmpty())
        request.secretHeaders.push_back({ "Authorization", "Basic " + base64Auth.toUtf8() });
    platform::Transfer transfer(std::move(request));
    QEventLoop loop;
    QObject::connect(&transfer, &platform::Transfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    // User input is held back while waiting, but timers and network events still run, which the
    // transfer needs in order to finish; the finished signal quits the loop.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = transfer.status();
    if (transfer.hasFailed()) {
        if (error)
            *error = { int(transfer.error()), transfer.errorString() };
        return std::nullopt;
    }
    // A transport failure keeps the transport's own code and text. A completed response outside
    // 200..299, e.g. 404, gives code -1000 and "HTTP status code 404.".
    if (status < 200 || status > 299) {
        if (error)
            *error = { -1000, QStringLiteral("HTTP status code %1.").arg(status) };
        return std::nullopt;
    }
    return transfer.body();
}

std::optional<QString> VXURLUtils::jsonStringWithContentsOfURL(const QString& url, const QString& base64Auth,
    VXURLError* error)
{
    auto body = synchronousGet(url, base64Auth, "application/json", error);
    if (!body)
        return std::nullopt;
    return QString::fromUtf8(*body);
}

}
