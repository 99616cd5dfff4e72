// The answer reader over whole answers, each fed in one piece and again a byte at a time: framing
// by length, chunks and the connection's end, interim answers, and the bounds of the header block.
#include "platform/net/ContentDecoder.h"
#include "platform/net/HttpResponseReader.h"
#include "support/Deflate.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <zlib.h>

using platform::ContentDecoder;
using platform::HttpResponseReader;
using State = HttpResponseReader::State;
using Failure = HttpResponseReader::Failure;

namespace {

// What one feeding run leaves behind: the reader's last state, failure and status, the body bytes
// its sink gathered, and how many input bytes the reader took. The defaults match a reader that
// has seen nothing.
struct Outcome {
    State state = State::StatusLine;
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    qsizetype consumed = 0;
};

// Feeds the bytes in pieces of the given size (0: all at once), then the connection's end when
// closeAtEnd; the reader pauses at the end of the header block, so the feeding goes on from there.
Outcome read(const QByteArray& bytes, qsizetype piece, bool closeAtEnd, bool bodyless = false)
{
    // The bodyless flag tells the reader that the answer carries no body even when it names a
    // length; only the HEAD case sets it.
    HttpResponseReader reader(bodyless);
    Outcome out;
    // The sink appends each piece and always returns true, so the sink never stops the reader and
    // the body holds exactly what the reader handed over.
    auto sink = [&](const char* data, qsizetype size) {
        out.body.append(data, size);
        return true;
    };
    qsizetype at = 0;
    // Bytes are offered only while the reader is still reading; once it is Done or Failed, the
    // rest is left unfed, as in the case whose bytes run past the answer's length.
    while (at < bytes.size() && (reader.state() == State::StatusLine || reader.state() == State::Headers || reader.state() == State::Body)) {
        // For example, 20 bytes in pieces of 7 are offered as 7, 7 and then min(7, 6) = 6.
        const qsizetype n = piece > 0 ? std::min(piece, bytes.size() - at) : bytes.size() - at;
        qsizetype used = 0;
        // A feed may take less than it is offered, since it pauses at the end of the header block,
        // so feeding goes on from where it stopped until the piece is used up or the reader has
        // finished or failed.
        while (used < n && !reader.isDone() && !reader.hasFailed())
            used += reader.feed(bytes.constData() + at + used, n - used, sink);
        at += used;
        // A piece left part unused means the reader is Done or Failed, so nothing more is offered.
        if (used < n)
            break;
    }
    // The connection's end closes a body framed by the close; for an answer cut short the cases
    // expect Truncated instead.
    if (closeAtEnd)
        reader.finishAtClose();
    out.state = reader.state();
    out.failure = reader.failure();
    out.status = reader.status();
    // This counts the bytes the reader accepted, not the bytes it was offered.
    out.consumed = at;
    return out;
}

}

TEST(HttpResponseReader, FramesEveryKindOfAnswer)
{
    // One field more than the count allows, each line a few bytes, so the field count trips before
    // the byte bound does.
    const QByteArray floodOfFields = [] {
        QByteArray h = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < HttpResponseReader::kMaximumHeaderFields + 1; ++i)
            h += "X-" + QByteArray::number(i) + ": v\r\n";
        return h + "\r\nbody";
    }();
    // A single field whose value alone is kMaximumHeaderBytes long, so the byte bound trips with
    // only a few fields.
    const QByteArray longBlock = "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(HttpResponseReader::kMaximumHeaderBytes, 'a') + "\r\n\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool close;
        State state;
        Failure failure;
        int status;
        QByteArray body;
        bool bodyless = false;
    } cases[] = {
        { "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Done, Failure::None, 200, "hello" },
        { "length, bytes after the answer left", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false, State::Done, Failure::None, 200, "he" },
        { "zero length", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, State::Done, Failure::None, 404, "" },
        { "bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", false, State::Done, Failure::None, 200, "abc" },
        { "until the close", "HTTP/1.0 200 OK\r\n\r\nto the end", true, State::Done, Failure::None, 200, "to the end" },
        { "chunked with extension and trailer",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nWiki\r\n5\r\npedia\r\n0\r\nT: 1\r\n\r\n", false,
            State::Done, Failure::None, 200, "Wikipedia" },
        { "chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", false,
            State::Done, Failure::None, 200, "x" },
        { "interim answers skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
            false, State::Done, Failure::None, 201, "ok" },
        { "no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, State::Done, Failure::None, 204, "" },
        { "no body for HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false, State::Done, Failure::None, 200, "", true },
        { "cut before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, State::Failed, Failure::Truncated, 200, "short" },
        { "cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nabc", true, State::Failed, Failure::Truncated, 200, "abc" },
        { "cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Failed, Failure::Truncated, 200, "" },
        { "not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, Failure::Malformed, 0, "" },
        { "lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, State::Failed, Failure::Malformed, 200, "" },
        { "a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, State::Failed, Failure::Malformed, 200, "" },
        { "a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x10\r\n", false, State::Failed, Failure::Malformed, 200, "" },
        { "a chunk size past any bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", false, State::Failed, Failure::Malformed, 200, "" },
        { "a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n", false, State::Failed, Failure::Malformed, 200, "x" },
        { "a header line without a colon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", false, State::Failed, Failure::Malformed, 200, "" },
        { "more fields than allowed", floodOfFields, false, State::Failed, Failure::HeadersTooLarge, 200, "" },
        { "a header block past its bytes", longBlock, false, State::Failed, Failure::HeadersTooLarge, 200, "" },
    };
    for (const auto& c : cases) {
        // Each case is read whole, a byte at a time, and in sevens, so the framing must not depend
        // on where pieces break; pieces of 1 split every line end between two feeds.
        for (qsizetype piece : { qsizetype(0), qsizetype(1), qsizetype(7) }) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const Outcome out = read(c.bytes, piece, c.close, c.bodyless);
            EXPECT_EQ(out.state, c.state);
            EXPECT_EQ(out.failure, c.failure);
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.body, c.body);
        }
    }
}

TEST(HttpResponseReader, AnEndlessHeaderBlockIsRefusedAtItsBound)
{
    // A flood of short header lines stops being read at the block's bound, a few dozen kilobytes in,
    // however much more comes.
    HttpResponseReader reader;
    const QByteArray status = "HTTP/1.1 200 OK\r\n";
    // The sink is empty because the reader is expected to fail in the headers and never reach a
    // body.
    qsizetype fed = reader.feed(status.constData(), status.size(), {});
    const QByteArray line = "X-Flood: " + QByteArray(100, 'f') + "\r\n";
    // 200000 lines of 111 bytes would be about 22 MB; the loop stops at the first failure, so only
    // the bound decides how much is read.
    for (int i = 0; i < 200000 && !reader.hasFailed(); ++i)
        fed += reader.feed(line.constData(), line.size(), {});
    EXPECT_EQ(reader.failure(), Failure::HeadersTooLarge);
    // The reader may take at most one line beyond the bound, the line during which the bound is
    // crossed.
    EXPECT_LE(fed, HttpResponseReader::kMaximumHeaderBytes + line.size());
}

TEST(ContentDecoder, InflatesEachCodingInBoundedPiecesAndRefusesDamage)
{
    QByteArray plain;
    // The digits and commas come to 288890 bytes, so the decoded output comes in many pieces.
    for (int i = 0; i < 50000; ++i)
        plain += QByteArray::number(i) + ',';
    // The zlib window bits pick the framing: 16 + MAX_WBITS gives a gzip wrapper, MAX_WBITS a zlib
    // wrapper, and -MAX_WBITS raw deflate; both of the last two are named deflate.
    const struct {
        const char* name;
        QByteArray encoding;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        { "gzip", "gzip", zolto::test::deflated(plain, 16 + MAX_WBITS), true },
        { "zlib-framed deflate", "deflate", zolto::test::deflated(plain, MAX_WBITS), true },
        { "raw deflate", "Deflate", zolto::test::deflated(plain, -MAX_WBITS), true },
        { "damaged", "gzip", QByteArray("\x1f\x8b\x08\x00garbage-garbage-garbage"), false },
        { "cut short", "gzip", zolto::test::deflated(plain, 16 + MAX_WBITS).left(1000), false },
    };
    for (const auto& c : cases) {
        // The last piece size is the whole input, so that run decodes in a single call.
        for (qsizetype piece : { qsizetype(1), qsizetype(4096), c.bytes.size() }) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            ContentDecoder decoder(ContentDecoder::codingFor(c.encoding));
            QByteArray out;
            qsizetype largest = 0;
            bool ok = true;
            // Feeding stops after the first call that returns false.
            for (qsizetype at = 0; at < c.bytes.size() && ok; at += piece) {
                ok = decoder.decode(c.bytes.constData() + at, std::min(piece, c.bytes.size() - at), [&](const char* d, qsizetype n) {
                    largest = std::max(largest, n);
                    out.append(d, n);
                    return true;
                });
            }
            // A bad case may fail either while decoding or at finish, which must report whether
            // the stream ended whole; the cut-short stream shows the second.
            EXPECT_EQ(ok && decoder.finish(), c.ok);
            if (c.ok) {
                EXPECT_EQ(out, plain);
            }
            // However large the input pieces are, each piece handed to the sink is at most 64 KiB.
            EXPECT_LE(largest, 64 * 1024);
        }
    }
    // Codings the decoder cannot undo are named Unsupported rather than passed through.
    EXPECT_EQ(ContentDecoder::codingFor("br"), ContentDecoder::Coding::Unsupported);
    EXPECT_EQ(ContentDecoder::codingFor(""), ContentDecoder::Coding::Identity);
}

TEST(ContentDecoder, ABombStopsAtTheFirstPieceTheSinkRefuses)
{
    // 64 MiB of zeros packs into less than 128 KiB, more than five hundred to one, as the next
    // line checks.
    const QByteArray bomb = zolto::test::deflated(QByteArray(64 * 1024 * 1024, '\0'), 16 + MAX_WBITS);
    ASSERT_LT(bomb.size(), 128 * 1024);
    ContentDecoder decoder(ContentDecoder::Coding::Gzip);
    qint64 taken = 0;
    // The sink refuses the first piece that would bring the total past 100000 bytes, and the
    // decoder is expected to stop there rather than inflate the rest.
    const bool ok = decoder.decode(bomb.constData(), bomb.size(), [&](const char*, qsizetype n) {
        if (taken + n > 100000)
            return false;
        taken += n;
        return true;
    });
    EXPECT_FALSE(ok);
    // This tells a stop by the sink apart from a failure caused by damaged input.
    EXPECT_TRUE(decoder.sinkStopped());
    // The refused piece is never added, so the total stays within the limit.
    EXPECT_LE(taken, 100000);
}
