/*
 * Reads an HTTP/1.x answer from raw connection bytes: status line, header fields, then a body
 * framed by length, by chunks or by connection close. feed() drives the states StatusLine,
 * Headers, Body and Done, and any step can fail. Header bytes go through feedHead(), and body
 * bytes go through feedBody() to the caller's sink. Partial lines build up in m_line across feed()
 * calls, each bounded before copying. feed() stops at the end of the headers and must be called
 * again with the unused bytes. finishAtClose() at connection end tells a close-framed body from a
 * truncated answer.
 */
#include "platform/net/HttpResponseReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace platform {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The header's value list without empty members ("chunked , gzip" -> chunked, gzip).
QList<QByteArray> tokens(const QByteArray& value)
{
    // Example: "Chunked, , GZIP" gives chunked and gzip; the empty member is dropped.
    QList<QByteArray> out;
    for (const QByteArray& part : value.split(',')) {
        const QByteArray token = part.trimmed().toLower();
        if (!token.isEmpty())
            out << token;
    }
    return out;
}

}

HttpResponseReader::HttpResponseReader(bool bodyless)
    : m_bodyless(bodyless)
{
}

QByteArray HttpResponseReader::header(const QByteArray& name) const
{
    // First match only: when two fields share a name, the earlier one wins.
    for (const Header& h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString HttpResponseReader::failureText() const
{
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::HeadersTooLarge:
        return QStringLiteral("answer headers larger than allowed");
    case Failure::Malformed:
        return QStringLiteral("the answer is not well-formed HTTP");
    case Failure::Truncated:
        return QStringLiteral("the connection closed before the answer was complete");
    case Failure::Stopped:
        return QStringLiteral("the answer was not taken");
    }
    return {};
}

void HttpResponseReader::fail(Failure failure)
{
    // m_line is released as well, so a failed reader keeps no memory for a half line.
    m_state = State::Failed;
    m_failure = failure;
    m_line.clear();
    m_line.squeeze();
}

qsizetype HttpResponseReader::feed(const char* data, qsizetype size, const BodySink& sink)
{
    qsizetype used = 0;
    // Stops without using the rest once Done or Failed, so the result may be less than size.
    while (used < size && (m_state == State::StatusLine || m_state == State::Headers || m_state == State::Body)) {
        if (m_state == State::Body) {
            used += feedBody(data + used, size - used, sink);
            continue;
        }
        used += feedHead(data + used, size - used);
        // The caller looks at the headers before any body byte goes to the sink.
        if (headersComplete())
            break;
    }
    return used;
}

qsizetype HttpResponseReader::takeLine(const char* data, qsizetype size, qsizetype bound, bool& complete)
{
    // Takes the bytes up to and including the first '\n', or all of them when there is none, and
    // returns -1 when they would not fit the bound.
    const void* end = std::memchr(data, '\n', size_t(size));
    const qsizetype take = end ? static_cast<const char*>(end) - data + 1 : size;
    complete = end != nullptr;
    // Checked before copying: a line without end never grows past the bound.
    if (m_line.size() + take > bound)
        return -1;
    m_line.append(data, take);
    return take;
}

QByteArray HttpResponseReader::takeFinishedLine()
{
    // Expects m_line to end in '\n': "HTTP/1.1 200 OK\r\n" becomes "HTTP/1.1 200 OK", and m_line
    // is left empty for the next line.
    QByteArray line = std::exchange(m_line, QByteArray());
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

qsizetype HttpResponseReader::feedHead(const char* data, qsizetype size)
{
    bool complete = false;
    const qsizetype room = kMaximumHeaderBytes - m_headerBytes;
    const qsizetype taken = takeLine(data, size, room, complete);
    if (taken < 0) {
        fail(Failure::HeadersTooLarge);
        // Reports every byte as used, so feed() ends in the Failed state.
        return size;
    }
    // Summed over every block, so interim 1xx blocks share the one header bound with the final
    // block.
    m_headerBytes += taken;
    if (!complete)
        return taken;
    const QByteArray line = takeFinishedLine();
    if (m_state == State::StatusLine) {
        // Blank lines before the status line are tolerated (RFC 9112 section 2.2).
        if (!line.isEmpty() && !parseStatusLine(line))
            fail(Failure::Malformed);
        return taken;
    }
    if (!line.isEmpty()) {
        if (!parseHeaderLine(line))
            fail(m_headers.size() >= kMaximumHeaderFields ? Failure::HeadersTooLarge : Failure::Malformed);
        return taken;
    }
    // The end of a header block: an interim answer is dropped and the real one follows.
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        // Interim fields are dropped so the final block's framing is judged on its own fields.
        m_headers.clear();
        m_status = 0;
        m_state = State::StatusLine;
        return taken;
    }
    if (!finishHeaders())
        fail(Failure::Malformed);
    return taken;
}

bool HttpResponseReader::parseStatusLine(const QByteArray& line)
{
    // HTTP/1.x SP 3DIGIT [SP reason]
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    // Example: "HTTP/1.1 404 Not Found" gives 404, and "HTTP/1.1 20x" fails at the third digit.
    for (int i = 9; i < 12; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return false;
    }
    if (line.size() > 12 && line.at(12) != ' ')
        return false;
    m_status = line.mid(9, 3).toInt();
    if (m_status < 100)
        return false;
    // Only a parsed status line moves on to Headers, so field lines cannot come before one.
    m_state = State::Headers;
    return true;
}

bool HttpResponseReader::parseHeaderLine(const QByteArray& line)
{
    // line is never empty here, since feedHead() handles blank lines before calling.
    if (isSpace(line.at(0))) {
        // An obsolete folded continuation: joined to the previous value with one space.
        if (m_headers.isEmpty())
            return false;
        m_headers.last().second += ' ' + line.trimmed();
        return true;
    }
    // At the bound this returns false, which feedHead() reports as HeadersTooLarge, not Malformed.
    if (m_headers.size() >= kMaximumHeaderFields)
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    for (char c : name) {
        if (isSpace(c) || c < 0x21 || c == 0x7f)
            return false;
    }
    m_headers.append({ name, line.mid(colon + 1).trimmed() });
    return true;
}

bool HttpResponseReader::finishHeaders()
{
    m_state = State::Body;
    // 1xx is still tested because a 101 block reaches this point.
    const bool noBody = m_bodyless || m_status == 204 || m_status == 304 || (m_status >= 100 && m_status < 200);
    const QList<QByteArray> transferCodings = tokens(header("Transfer-Encoding"));
    std::optional<qint64> length;
    for (const Header& h : m_headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // Repeated lengths must agree ("Content-Length: 5, 5" or two equal headers).
        for (const QByteArray& part : h.second.split(',')) {
            const QByteArray digits = part.trimmed();
            // At most 18 digits keeps toLongLong within 64 bits, since 18 nines is below 2^63.
            // Lengths are checked even for bodyless answers, so a bad one fails them too.
            if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            const qint64 value = digits.toLongLong();
            if (length && *length != value)
                return false;
            length = value;
        }
    }
    if (noBody) {
        // A HEAD answer's length is that of a body it does not carry.
        m_framing = BodyFraming::None;
        m_state = State::Done;
        return true;
    }
    if (!transferCodings.isEmpty()) {
        // A transfer coding overrides any length; only a final "chunked" frames the body.
        m_framing = transferCodings.last() == "chunked" ? BodyFraming::Chunked : BodyFraming::UntilClose;
        m_chunkState = ChunkState::Size;
        return true;
    }
    if (length) {
        m_framing = BodyFraming::Length;
        m_declaredLength = length;
        m_remaining = *length;
        // A zero length finishes at once, since no body byte will come.
        if (*length == 0)
            m_state = State::Done;
        return true;
    }
    m_framing = BodyFraming::UntilClose;
    return true;
}

qsizetype HttpResponseReader::feedBody(const char* data, qsizetype size, const BodySink& sink)
{
    switch (m_framing) {
    case BodyFraming::None:
        // Uses no bytes; the Done state ends feed()'s loop.
        m_state = State::Done;
        return 0;
    case BodyFraming::Length: {
        const qsizetype take = takeCounted(data, size, sink);
        if (m_state != State::Failed && m_remaining == 0)
            m_state = State::Done;
        return take;
    }
    case BodyFraming::UntilClose:
        // Every byte belongs to the body until the connection closes.
        m_bodyWireBytes += size;
        if (!sink(data, size))
            fail(Failure::Stopped);
        return size;
    case BodyFraming::Chunked:
        return feedChunked(data, size, sink);
    }
    return size;
}

qsizetype HttpResponseReader::takeCounted(const char* data, qsizetype size, const BodySink& sink)
{
    // Example: with 10 remaining and 25 offered, 10 are taken and the other 15 are left for the
    // next framing step.
    const qsizetype take = qsizetype(std::min<qint64>(m_remaining, size));
    m_bodyWireBytes += take;
    m_remaining -= take;
    if (take > 0 && !sink(data, take)) {
        fail(Failure::Stopped);
        // Reports the whole input used so the caller's loop ends after a stop.
        return size;
    }
    return take;
}

qsizetype HttpResponseReader::feedChunked(const char* data, qsizetype size, const BodySink& sink)
{
    if (m_chunkState == ChunkState::Data) {
        const qsizetype take = takeCounted(data, size, sink);
        if (m_state != State::Failed && m_remaining == 0)
            m_chunkState = ChunkState::DataEnd;
        return take;
    }
    bool complete = false;
    // Size lines and data-end lines get a short fixed bound, while trailer lines share what is
    // left of the header budget.
    const qsizetype bound = m_chunkState == ChunkState::Trailers ? kMaximumHeaderBytes - m_trailerBytes : kMaximumChunkLineBytes;
    const qsizetype taken = takeLine(data, size, bound, complete);
    if (taken < 0) {
        fail(m_chunkState == ChunkState::Trailers ? Failure::HeadersTooLarge : Failure::Malformed);
        return size;
    }
    // The bytes of chunk framing lines count as body wire bytes too.
    m_bodyWireBytes += taken;
    if (m_chunkState == ChunkState::Trailers)
        m_trailerBytes += taken;
    if (!complete)
        return taken;
    const QByteArray line = takeFinishedLine();
    // Example: "5\r\nhello\r\n0\r\n\r\n" goes Size (5), Data, DataEnd (empty line), Size (0),
    // Trailers, then Done at the blank line.
    switch (m_chunkState) {
    case ChunkState::Size:
        if (!parseChunkSize(line))
            fail(Failure::Malformed);
        break;
    case ChunkState::DataEnd:
        // The line after each chunk's data must be exactly empty.
        if (!line.isEmpty())
            fail(Failure::Malformed);
        else
            m_chunkState = ChunkState::Size;
        break;
    case ChunkState::Trailers:
        // Trailer fields are read past and dropped; the answer ends at the blank line.
        if (line.isEmpty())
            m_state = State::Done;
        break;
    case ChunkState::Data:
        break;
    }
    return taken;
}

bool HttpResponseReader::parseChunkSize(const QByteArray& line)
{
    // Chunk extensions after ';' are ignored: "1a;name=x" reads as 26.
    qsizetype end = line.indexOf(';');
    const QByteArray digits = (end < 0 ? line : line.left(end)).trimmed();
    // Sixteen hex digits would overflow; fifteen already name far more than any bound allows.
    if (digits.isEmpty() || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); }))
        return false;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    if (!ok || value < 0)
        return false;
    // A zero-size chunk is the last one, and trailers follow it.
    if (value == 0) {
        m_chunkState = ChunkState::Trailers;
        return true;
    }
    m_remaining = value;
    m_chunkState = ChunkState::Data;
    return true;
}

void HttpResponseReader::finishAtClose()
{
    if (m_state == State::Done || m_state == State::Failed)
        return;
    // Only a close-framed body ends cleanly at close. A close during the headers, in a length body
    // with bytes remaining, or in an unfinished chunked body is Truncated.
    if (m_state == State::Body && m_framing == BodyFraming::UntilClose) {
        m_state = State::Done;
        return;
    }
    fail(Failure::Truncated);
}

}
