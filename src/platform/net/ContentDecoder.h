#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Undoes an answer's content coding ("gzip", "x-gzip" or "deflate", the codings a request asks
// for) as the bytes arrive, handing the decoded bytes on in pieces of bounded size, so that a small
// answer that inflates to gigabytes is stopped by the caller's bound after one piece, not after
// the whole of it. Identity passes bytes through. Any thread, one decoder per answer.

namespace platform {

class ContentDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate, Unsupported };
    // Takes decoded bytes; false stops decoding.
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    static Coding codingFor(const QByteArray& contentEncoding);

    explicit ContentDecoder(Coding coding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // False when the bytes are no valid stream of the coding or the sink stopped.
    bool decode(const char* data, qsizetype size, const Sink& sink);
    // The coded stream must be complete when the answer ends.
    bool finish() const;
    bool isIdentity() const { return m_coding == Coding::Identity; }
    bool sinkStopped() const { return m_sinkStopped; }
    QString errorText() const { return m_error; }

private:
    struct Stream;
    enum class Result { Ok, Failed, NotZlib };
    Result inflateSome(const char* data, qsizetype size, const Sink& sink);

    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    bool m_ended = false;
    bool m_sinkStopped = false;
    bool m_rawTried = false;
    QByteArray m_firstBytes; // a "deflate" answer's first bytes, kept until its framing is known
    QString m_error;
};

}
