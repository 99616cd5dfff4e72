/*
 * Keeps a platform::FacebookClient's session across runs. restore copies the token from the
 * credential store and the expiry text from the user defaults into the client, store writes both
 * back and removes either one the client lacks, and forget removes both. The expiry is written in
 * UTC with kDateFormat and read back with the same format, so the two must stay in step.
 */
#include "sharing/FacebookSession.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FacebookClient.h"

#include <QDateTime>
#include <QTimeZone>

namespace zolto {

void FacebookSession::restore(platform::FacebookClient& client)
{
    // A missing token becomes an empty QString, so the client's token is set on every call,
    // possibly to empty.
    client.setAccessToken(platform::CredentialStore::shared().value(kAccessTokenKey).value_or(QString()));
    const QString text = platform::UserDefaults::standard().stringForKey(kExpirationDateKey);
    QDateTime expiry;
    if (!text.isEmpty()) {
        expiry = QDateTime::fromString(text, kDateFormat);
        // The stored text has no zone, and marking it UTC matches store, which converts to UTC
        // before formatting. Text that cannot be parsed stays an invalid QDateTime and is handed
        // on like the empty case.
        expiry.setTimeZone(QTimeZone::utc());
        if (!expiry.isValid())
            platform::Log::print("facebook: ignored an unreadable stored expiry\n");
    }
    client.setExpirationDate(expiry);
}

void FacebookSession::store(const platform::FacebookClient& client)
{
    auto& defaults = platform::UserDefaults::standard();
    // An empty token deletes the stored one instead of saving an empty value.
    if (client.accessToken().isEmpty())
        platform::CredentialStore::shared().remove(kAccessTokenKey);
    else if (!platform::CredentialStore::shared().setValue(kAccessTokenKey, client.accessToken()))
        platform::Log::print("facebook: the access token could not be kept\n");
    if (client.expirationDate().isValid())
        defaults.setString(kExpirationDateKey, client.expirationDate().toUTC().toString(kDateFormat));
    else
        defaults.removeObject(kExpirationDateKey);
    defaults.synchronize();
}

void FacebookSession::forget()
{
    platform::CredentialStore::shared().remove(kAccessTokenKey);
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(kExpirationDateKey);
    defaults.synchronize();
}

}
