/*
 * A secret may go out only over https, or over plain http to a host that parses as a loopback IP
 * address.
 */
#include "platform/net/SecretTransport.h"

#include <QHostAddress>

namespace platform {

bool SecretTransport::mayCarrySecret(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Only an address literal: QHostAddress does not resolve names.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

}
