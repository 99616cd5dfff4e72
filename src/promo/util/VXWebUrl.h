#pragma once

#include <QString>
#include <QUrl>

// Addresses that come from a server reach the network stack only when they are web addresses: the
// stack would also read file: and data: URLs. Pure; any thread.

namespace zolto {

inline bool isWebUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

}
