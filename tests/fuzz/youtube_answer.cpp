// The video service's answers as the client reads them: the log-in text ("Auth=" or "Error="
// lines), the created Atom entry and the error document of a failed upload.
#include "FuzzSupport.h"

#include "platform/services/YouTubeClient.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using platform::YouTubeClient;
    const QByteArray bytes = zolto::fuzz::bytes(data, size);
    (void)YouTubeClient::loginToken(bytes);
    (void)YouTubeClient::errorCodeFromAnswer(bytes);
    if (const std::optional<YouTubeClient::Entry> entry = YouTubeClient::parseEntry(bytes)) {
        (void)entry->selfLink.toString();
        for (const QUrl& link : entry->links)
            (void)link.toString();
    }
    return 0;
}
