// The loopback log-in receiver's reading of what the browser (or any local program) sends: the
// request head's target, resolved against the redirect address, then taken as the return of a
// pending log-in, both through the loopback port and as an "fb<AppId>://" address.
#include "FuzzSupport.h"

#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/FacebookLoginReceiver.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/services/UrlOpener.h"

namespace {
platform::FacebookClient* g_client = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    qputenv("ZOLTO_SETTING_FACEBOOKAPPID", "4242");
    qputenv("ZOLTO_SETTING_FACEBOOKAUTHORIZEURL", "https://facebook.example/dialog/oauth");
    qputenv("ZOLTO_SETTING_FACEBOOKGRAPHURL", "https://graph.facebook.example");
    platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
    platform::UrlOpener::setHandler([](const QUrl&) { return true; });
    // A log-in waits for its return for the whole run; no return can guess its state.
    g_client = new platform::FacebookClient(QStringLiteral("4242"), nullptr);
    g_client->authorize({ QStringLiteral("publish_stream") });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = zolto::fuzz::bytes(data, size);
    // As one read, and as the head that ends at the first blank line.
    for (const QByteArray& head : { bytes, bytes.left(bytes.indexOf("\r\n\r\n") + 4) }) {
        const std::optional<QByteArray> target = platform::FacebookLoginReceiver::requestTarget(head);
        if (!target)
            continue;
        const QUrl url = g_client->redirectUrl().resolved(QUrl::fromEncoded(*target));
        (void)g_client->handleOpenURL(url);
        QUrl appReturn(QStringLiteral("fb4242://authorize"));
        appReturn.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        appReturn.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
        (void)g_client->handleOpenURL(appReturn);
    }
    return 0;
}
