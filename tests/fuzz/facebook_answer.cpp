// The Facebook service's answers as the client reads them: the JSON of every request, the token
// exchange and the feed post, with the service's errors inside them and the values the flows take
// out; and the feed dialog's attachment JSON.
#include "FuzzSupport.h"

#include "platform/services/FacebookClient.h"
#include "platform/ui/FacebookPublishDialog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using platform::FacebookClient;
    const QByteArray bytes = zolto::fuzz::bytes(data, size);
    if (const std::optional<QVariant> answer = FacebookClient::decodeAnswer(bytes)) {
        (void)FacebookClient::answerError(*answer);
        const QVariantMap map = answer->toMap();
        for (const char* key : { "access_token", "id", "size", "expires_in" }) {
            (void)map.value(key).toString();
            (void)map.value(key).toLongLong();
        }
        (void)answer->toString();
    }
    (void)platform::FacebookPublishDialog::parseAttachment(QString::fromUtf8(bytes));
    return 0;
}
