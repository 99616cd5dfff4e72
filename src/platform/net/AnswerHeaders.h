#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The rules this app holds an answer's header lines to, line by line as the HTTP library hands
// them over (status line, fields, the blank line; interim 1xx blocks; trailers after a chunked
// body). The library frames the answer; this decides what is refused on top of what it accepts:
// the bounds of the block (bytes and fields, every interim block included; trailers have a byte
// bound of their own), a status line of HTTP/1.0 or 1.1 only, field values without a bare CR, and
// transfer codings other than one final "chunked" over every Transfer-Encoding line.
// No I/O; any thread, one per answer.

namespace platform {

class AnswerHeaders {
public:
    static constexpr qsizetype kMaximumHeaderBytes = 64 * 1024;
    static constexpr int kMaximumHeaderFields = 100;

    enum class Verdict { More, Complete, Malformed, TooLarge };

    // bodyless: the answer to a HEAD request, which has headers only.
    explicit AnswerHeaders(bool bodyless = false)
        : m_bodyless(bodyless)
    {
    }

    // One line with its line end. Complete once, at the blank line that ends the final block;
    // trailer lines after it answer More until one breaks its bound.
    Verdict take(const char* line, qsizetype size);

    bool isComplete() const { return m_complete; }
    int status() const { return m_status; }
    const QList<std::pair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    // The first field of that name (any case); null when there is none.
    QByteArray header(const QByteArray& name) const { return field(m_headers, name); }
    static QByteArray field(const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name);
    // The body's length as the headers declare it; none for chunked answers, answers without a
    // body and close-framed ones. Lengths past what 64 bits hold read as the largest.
    std::optional<qint64> declaredLength() const;
    // A body that ends where the connection does: no length, no chunks.
    bool isCloseDelimited() const { return m_complete && mayHaveBody() && m_transferCodings.isEmpty() && !m_length; }
    // Whether the answer carries a body at all (not for HEAD, 1xx, 204 or 304).
    bool mayHaveBody() const;
    QString failureText() const { return m_failure; }

private:
    Verdict refuse(Verdict verdict, const QString& why);
    Verdict endOfBlock();

    bool m_bodyless = false;
    bool m_complete = false;
    bool m_atStatusLine = true;
    qsizetype m_headerBytes = 0;
    qsizetype m_trailerBytes = 0;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QList<QByteArray> m_transferCodings;
    std::optional<qint64> m_length;
    QString m_failure;
};

}
