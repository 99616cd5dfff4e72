// The HTTP answer reader and the content decoder: every byte of an answer comes from a server.
// The first byte picks how the input is cut into pieces, as a connection would deliver it.
#include "FuzzSupport.h"

#include "platform/net/ContentDecoder.h"
#include "platform/net/HttpResponseReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray input = zolto::fuzz::bytes(data + 1, size - 1);
    HttpResponseReader reader(data[0] & 0x80);
    std::unique_ptr<ContentDecoder> decoder;
    qint64 decoded = 0;
    auto sink = [&](const char* bytes, qsizetype n) {
        return decoder->decode(bytes, n, [&](const char*, qsizetype m) {
            decoded += m;
            return decoded < 1024 * 1024;
        });
    };
    qsizetype at = 0;
    while (at < input.size() && !reader.isDone() && !reader.hasFailed()) {
        const bool hadHeaders = reader.headersComplete();
        at += reader.feed(input.constData() + at, std::min(piece, input.size() - at), sink);
        if (!hadHeaders && reader.headersComplete())
            decoder = std::make_unique<ContentDecoder>(ContentDecoder::codingFor(reader.header("Content-Encoding")));
    }
    reader.finishAtClose();
    if (decoder)
        (void)decoder->finish();
    (void)reader.declaredLength();
    return 0;
}
