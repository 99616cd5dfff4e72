// The rules an answer's header lines are held to: every byte of them comes from a server. The
// input is cut into lines as the HTTP library hands them over; the first byte picks a HEAD answer.
#include "FuzzSupport.h"

#include "platform/net/AnswerHeaders.h"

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
    const QByteArray input = zolto::fuzz::bytes(data + 1, size - 1);
    AnswerHeaders headers(data[0] & 0x80);
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype end = input.indexOf('\n', at);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        const AnswerHeaders::Verdict verdict = headers.take(input.constData() + at, next - at);
        if (verdict == AnswerHeaders::Verdict::Malformed || verdict == AnswerHeaders::Verdict::TooLarge)
            break;
        at = next;
    }
    (void)headers.declaredLength();
    (void)headers.header("Location");
    return 0;
}
