#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// Query strings, strict percent-encoding and decoding, SHA-1 text and the dormant synchronous JSON
// download. Class-level operations; all but the download are pure and callable from any thread.

namespace zolto {

struct VXURLError {
    int code = 0;       // -1000 for an HTTP status outside 200..299
    QString domain;     // "HTTP status code %d." for a status error, else the transport's text
};

class VXURLUtils {
public:
    VXURLUtils() = delete;

    // UTF-8 bytes; A-Z a-z 0-9 - _ . ~ stay, every other byte becomes %XX (upper case).
    static QString URL_UTF8EncodedString(const QString& text);
    // Decodes each well-formed %XX; a "%" not followed by two hex digits stays as it is. Bytes that
    // are not valid UTF-8 become U+FFFD. "+" stays "+".
    static QString decodeURL_UTF8EncodedString(const QString& text);

    // key=value pairs, both percent-encoded, joined with "&", in the map's (sorted) key order.
    static QString createQueryStringFromDict(const QVariantMap& dict);
    // The URL, then "&" when it holds a "?" or else "?", then the query. A null URL gives a null text.
    static QString urlStringWithParameters(const QString& url, const QVariantMap& params);
    // Everything up to and including the last "/", then the text; unchanged without a "/".
    static QString replaceLastPathComponentInUrl(const QString& url, const QString& component);
    // 40 lower-case hex digits of the SHA-1 of the UTF-8 bytes.
    static QString sha1StringWithString(const QString& text);

    // Synchronous GET with "Accept: application/json" and, when given, basic authorisation; the body
    // as text for a 2xx status, else nothing and the error. Credentials are only sent over https or
    // to a loopback host. Main thread; spins a local event loop for at most 60 s.
    static std::optional<QString> jsonStringWithContentsOfURL(const QString& url, const QString& base64Auth,
        VXURLError* error);

    // The transport of the synchronous helpers: body for a 2xx status, else nothing and the error.
    static std::optional<QByteArray> synchronousGet(const QString& url, const QString& base64Auth,
        const QByteArray& accept, VXURLError* error);

    // The platform's rule for secrets: https, or plain http to a loopback address literal (tests).
    static bool mayCarryCredentials(const QString& url);
};

}
