#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive: the status line and the
// header block within fixed bounds (a server that floods headers is refused after a few kilobytes,
// not parsed for seconds), then the body, framed by Content-Length, by the chunked coding or by the
// connection's end. Interim 1xx answers are skipped. It never buffers more than one line or one
// header block: body bytes go straight to the caller's sink. No I/O of its own; any thread, one
// reader per answer.

namespace platform {

class HttpResponseReader {
public:
    enum class State { StatusLine, Headers, Body, Done, Failed };
    enum class Failure { None, HeadersTooLarge, Malformed, Truncated, Stopped };

    // Bounds of the header block (status line and every interim answer's block included).
    static constexpr qsizetype kMaximumHeaderBytes = 64 * 1024;
    static constexpr int kMaximumHeaderFields = 100;
    // A chunk-size line with its extensions.
    static constexpr qsizetype kMaximumChunkLineBytes = 4096;

    using Header = std::pair<QByteArray, QByteArray>;
    // Takes body bytes as they come; false stops the reader (Failure::Stopped).
    using BodySink = std::function<bool(const char* data, qsizetype size)>;

    // bodyless: the answer to a HEAD request, which has headers only.
    explicit HttpResponseReader(bool bodyless = false);

    // Consumes bytes in order; body bytes go to sink. Answers how many were consumed: all of them
    // unless the answer ended (Done) or the reader failed, when the rest is not part of it, or the
    // header block has just ended: the call returns there, for the caller to look at the headers
    // before it feeds the rest.
    qsizetype feed(const char* data, qsizetype size, const BodySink& sink);
    // The connection ended: a body framed by the connection's end is complete, anything else
    // unfinished is cut short.
    void finishAtClose();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    bool headersComplete() const { return m_state == State::Body || m_state == State::Done; }
    bool isDone() const { return m_state == State::Done; }
    bool hasFailed() const { return m_state == State::Failed; }

    int status() const { return m_status; }
    const QList<Header>& headers() const { return m_headers; }
    // The first header of that name (any case), trimmed; null when there is none.
    QByteArray header(const QByteArray& name) const;
    // The body's length as the headers declare it; none for chunked or close-framed bodies.
    std::optional<qint64> declaredLength() const { return m_declaredLength; }
    // Bytes of body framing and body read so far (chunk lines included): what came over the wire.
    qint64 bodyWireBytes() const { return m_bodyWireBytes; }
    // What went wrong, in a few words.
    QString failureText() const;

private:
    enum class BodyFraming { None, Length, Chunked, UntilClose };
    enum class ChunkState { Size, Data, DataEnd, Trailers };

    qsizetype feedHead(const char* data, qsizetype size);
    qsizetype feedBody(const char* data, qsizetype size, const BodySink& sink);
    qsizetype feedChunked(const char* data, qsizetype size, const BodySink& sink);
    // Body bytes of a known count (the declared length or the chunk under way) to the sink.
    qsizetype takeCounted(const char* data, qsizetype size, const BodySink& sink);
    // Appends to the line under way up to its end; answers bytes taken, sets complete at a line end.
    qsizetype takeLine(const char* data, qsizetype size, qsizetype bound, bool& complete);
    // The line just completed, without its line end; the next one starts empty.
    QByteArray takeFinishedLine();
    bool parseStatusLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    bool finishHeaders();
    bool parseChunkSize(const QByteArray& line);
    void fail(Failure failure);

    bool m_bodyless = false;
    State m_state = State::StatusLine;
    Failure m_failure = Failure::None;
    int m_status = 0;
    QList<Header> m_headers;
    QByteArray m_line;
    qsizetype m_headerBytes = 0;
    BodyFraming m_framing = BodyFraming::None;
    std::optional<qint64> m_declaredLength;
    qint64 m_remaining = 0; // of the declared body or of the current chunk
    ChunkState m_chunkState = ChunkState::Size;
    qsizetype m_trailerBytes = 0;
    qint64 m_bodyWireBytes = 0;
};

}
