/*
 * Checks an HTTP answer's header block one line at a time and keeps its status, fields, transfer
 * codings and declared length. take() strips each line's end and checks the byte bound, then
 * routes the line to status-line parsing, folding or field parsing. The blank line goes to
 * endOfBlock(), which either rewinds for an interim block or marks the block complete. The first
 * refusal is stored in m_failure, and every later take() answers Malformed. Bytes are summed over
 * all blocks of one answer, since m_headerBytes is never reset.
 */
#include "platform/net/AnswerHeaders.h"

#include <QByteArrayView>
#include <limits>

namespace platform {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.0" or "HTTP/1.1", one space, three digits, then the end or a space and a reason.
bool parseStatusLine(QByteArrayView line, int* status)
{
    // Example: "HTTP/1.1 200 OK" passes, since the space at index 12 starts the reason; "HTTP/1.2
    // 200" fails at the version byte and "HTTP/1.1 2000" at the byte after the digits.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line[7] != '0' && line[7] != '1') || line[8] != ' ')
        return false;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) || (line.size() > 12 && line[12] != ' '))
        return false;
    *status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    // Three digits below 100, such as "099", are refused, though the status has already been
    // written.
    return *status >= 100;
}

// Digits only; a number past what 64 bits hold reads as the largest.
std::optional<qint64> parseLength(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        const int digit = c - '0';
        // Compared before multiplying so nothing wraps. With value 922337203685477580 and digit 8,
        // (max - 8) / 10 is 922337203685477579, so the value saturates at the largest and stays
        // there for any later digits.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return value;
}

}

AnswerHeaders::Verdict AnswerHeaders::refuse(Verdict verdict, const QString& why)
{
    // Only the first reason is kept, so failureText() names the line that first broke the answer,
    // whatever later calls refuse.
    if (m_failure.isEmpty())
        m_failure = why;
    return verdict;
}

AnswerHeaders::Verdict AnswerHeaders::take(const char* data, qsizetype size)
{
    if (!m_failure.isEmpty())
        return Verdict::Malformed;
    // Counted before anything is copied.
    if (m_complete) {
        m_trailerBytes += size;
        if (m_trailerBytes > kMaximumHeaderBytes)
            return refuse(Verdict::TooLarge, QStringLiteral("answer trailers larger than allowed"));
        return Verdict::More;
    }
    m_headerBytes += size;
    if (m_headerBytes > kMaximumHeaderBytes)
        return refuse(Verdict::TooLarge, QStringLiteral("answer headers larger than allowed"));
    qsizetype n = size;
    // Only a final "\n" and one "\r" before it are stripped: "Foo: bar\r\n" loses two bytes, while
    // "Foo\r\r\n" keeps one CR and is refused below.
    if (n > 0 && data[n - 1] == '\n') {
        --n;
        if (n > 0 && data[n - 1] == '\r')
            --n;
    }
    const QByteArrayView text(data, n);
    // A CR inside a line would be read differently by each reader of it (the library refuses a
    // NUL itself).
    if (text.contains('\r'))
        return refuse(Verdict::Malformed, QStringLiteral("the answer's headers hold a control character"));
    if (m_atStatusLine) {
        if (!parseStatusLine(text, &m_status))
            return refuse(Verdict::Malformed, QStringLiteral("the answer is not HTTP/1.1"));
        // A new status line starts a fresh block, so an interim block's fields, codings and length
        // never carry into the final one.
        m_atStatusLine = false;
        m_headers.clear();
        m_transferCodings.clear();
        m_length.reset();
        return Verdict::More;
    }
    if (text.isEmpty())
        return endOfBlock();
    if (text[0] == ' ' || text[0] == '\t') {
        // An obsolete folded continuation: joined to the previous value with one space.
        if (m_headers.isEmpty())
            return refuse(Verdict::Malformed, QStringLiteral("the answer's headers are malformed"));
        m_headers.last().second += ' ' + text.toByteArray().trimmed();
        return Verdict::More;
    }
    if (m_headers.size() >= kMaximumHeaderFields)
        return refuse(Verdict::TooLarge, QStringLiteral("answer headers larger than allowed"));
    const qsizetype colon = text.indexOf(':');
    // Zero means an empty name (": x") and -1 means no colon at all; both are refused.
    if (colon <= 0)
        return refuse(Verdict::Malformed, QStringLiteral("the answer's headers are malformed"));
    const QByteArray name = text.first(colon).toByteArray();
    for (char c : name) {
        if (c <= 0x20 || c == 0x7f)
            return refuse(Verdict::Malformed, QStringLiteral("the answer's headers are malformed"));
    }
    const QByteArray value = text.sliced(colon + 1).toByteArray().trimmed();
    if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        for (const QByteArray& coding : value.split(',')) {
            const QByteArray trimmed = coding.trimmed().toLower();
            if (!trimmed.isEmpty())
                m_transferCodings.append(trimmed);
        }
    } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        for (const QByteArray& part : value.split(',')) {
            const std::optional<qint64> length = parseLength(part.trimmed());
            // "5, 5" or two lines of 5 agree and keep 5; "5, 6", a trailing comma's empty member,
            // or a sign are refused.
            if (!length || (m_length && *m_length != *length))
                return refuse(Verdict::Malformed, QStringLiteral("the answer's length is malformed"));
            m_length = length;
        }
    }
    m_headers.append({ name, value });
    return Verdict::More;
}

AnswerHeaders::Verdict AnswerHeaders::endOfBlock()
{
    // An interim answer is dropped and the real one follows.
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        // Status 101 is not rewound and completes like a final answer.
        m_atStatusLine = true;
        return Verdict::More;
    }
    // One final "chunked" or none: anything else would leave the body's end to a guess.
    if (!m_transferCodings.isEmpty() && (m_transferCodings.size() != 1 || m_transferCodings.front() != "chunked"))
        return refuse(Verdict::Malformed, QStringLiteral("the answer's transfer coding is not supported"));
    m_complete = true;
    return Verdict::Complete;
}

QByteArray AnswerHeaders::field(const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool AnswerHeaders::mayHaveBody() const
{
    // A status of 0, before any status line is read, also counts as having no body.
    return !m_bodyless && m_status >= 200 && m_status != 204 && m_status != 304;
}

std::optional<qint64> AnswerHeaders::declaredLength() const
{
    // Any transfer coding left after endOfBlock() is the single "chunked", so the Content-Length
    // is ignored then.
    if (!mayHaveBody() || !m_transferCodings.isEmpty())
        return std::nullopt;
    return m_length;
}

}
