/*
 * Undoes an answer body's content coding through zlib as bytes arrive, calling the sink with at
 * most one 64 KiB piece at a time. The constructor opens an inflate stream for gzip or deflate.
 * decode() passes identity bytes straight through, refuses unsupported codings, and feeds
 * everything else to inflateSome(). A deflate answer is first read as zlib-framed and restarted as
 * raw deflate when zlib rejects it before any output. The first error is kept and fails every
 * later decode(); finish() tells whether the coded stream reached its end.
 */
#include "platform/net/ContentDecoder.h"

#include <zlib.h>

namespace platform {

namespace {

// Bounds each sink call: a piece is filled on the stack and handed on before the next is inflated.
constexpr qsizetype kPieceBytes = 64 * 1024;

}

struct ContentDecoder::Stream {
    // Zeroed so zlib uses its default allocator; inflateEnd runs only when initialisation
    // succeeded.
    z_stream z {};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

ContentDecoder::Coding ContentDecoder::codingFor(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return Coding::Identity;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::Gzip;
    if (coding == "deflate")
        return Coding::Deflate;
    return Coding::Unsupported;
}

ContentDecoder::ContentDecoder(Coding coding)
    : m_coding(coding)
{
    if (coding != Coding::Gzip && coding != Coding::Deflate)
        return;
    m_stream = std::make_unique<Stream>();
    // Gzip framing for gzip; zlib framing for deflate (a raw stream is tried when that fails, as
    // some servers send one).
    m_stream->open = inflateInit2(&m_stream->z, coding == Coding::Gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(const char* data, qsizetype size, const Sink& sink)
{
    if (!m_error.isEmpty())
        return false;
    switch (m_coding) {
    case Coding::Identity:
        if (!sink(data, size)) {
            m_sinkStopped = true;
            m_error = QStringLiteral("stopped");
            return false;
        }
        return true;
    case Coding::Unsupported:
        m_error = QStringLiteral("the answer's content coding is not supported");
        return false;
    case Coding::Gzip:
    case Coding::Deflate:
        break;
    }
    if (!m_stream || !m_stream->open) {
        m_error = QStringLiteral("the answer could not be decompressed");
        return false;
    }
    if (m_coding == Coding::Deflate && !m_rawTried) {
        const Result result = inflateSome(data, size, sink);
        if (result != Result::NotZlib) {
            // The zlib header shows in the first two bytes; a byte or two is all there is to keep.
            if (m_firstBytes.size() < 2)
                m_firstBytes.append(data, std::min<qsizetype>(size, 2 - m_firstBytes.size()));
            return result == Result::Ok;
        }
        // Not zlib-framed: start again from the first byte as a raw deflate stream.
        m_rawTried = true;
        inflateEnd(&m_stream->z);
        // Cleared before re-initialising so nothing of the zlib attempt remains; -MAX_WBITS
        // selects a raw deflate stream.
        m_stream->z = z_stream {};
        m_stream->open = inflateInit2(&m_stream->z, -MAX_WBITS) == Z_OK;
        if (!m_stream->open) {
            m_error = QStringLiteral("the answer could not be decompressed");
            return false;
        }
        // The kept bytes go in front of this call's bytes, because the zlib attempt had already
        // consumed them.
        const QByteArray seen = m_firstBytes + QByteArray(data, size);
        m_firstBytes.clear();
        return inflateSome(seen.constData(), seen.size(), sink) == Result::Ok;
    }
    return inflateSome(data, size, sink) == Result::Ok;
}

ContentDecoder::Result ContentDecoder::inflateSome(const char* data, qsizetype size, const Sink& sink)
{
    char piece[kPieceBytes];
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    for (;;) {
        if (m_ended) {
            if (z.avail_in == 0)
                return Result::Ok;
            // Bytes after the end of the coded stream are not part of the body.
            m_error = QStringLiteral("bytes after the end of the compressed answer");
            return Result::Failed;
        }
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = uInt(sizeof(piece));
        const int result = inflate(&z, Z_NO_FLUSH);
        // Example: 10 coded bytes that inflate to 200 KiB give three full pieces (avail_out 0, so
        // the loop runs again) and one of 8 KiB, after which output room remains and Ok is
        // returned.
        const qsizetype produced = qsizetype(sizeof(piece)) - qsizetype(z.avail_out);
        // No output has reached the sink yet, so switching framing can never hand it a byte twice.
        if (result == Z_DATA_ERROR && m_coding == Coding::Deflate && !m_rawTried && z.total_out == 0)
            return Result::NotZlib;
        // Z_BUF_ERROR only means no progress was possible and is not treated as damage.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            m_error = QStringLiteral("the compressed answer is damaged");
            return Result::Failed;
        }
        if (produced > 0 && !sink(piece, produced)) {
            m_sinkStopped = true;
            m_error = QStringLiteral("stopped");
            return Result::Failed;
        }
        // The loop goes round again to check avail_in, so any input left after the end is refused.
        if (result == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        // Output room left over means the input is used up: more is needed.
        if (z.avail_out > 0 || result == Z_BUF_ERROR)
            return Result::Ok;
    }
}

bool ContentDecoder::finish() const
{
    if (m_coding == Coding::Identity)
        return m_error.isEmpty();
    // A gzip or deflate answer whose bytes stop before the stream's end counts as incomplete even
    // with no error.
    return m_error.isEmpty() && m_ended;
}

}
