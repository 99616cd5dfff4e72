#pragma once

#include <QString>
#include <QUrl>

// The one rule for every request that carries a secret (a password, an access token, an
// authorisation code or verifier, basic-auth credentials): it goes over https, or over plain http
// only to a loopback address written as an IP literal (127.0.0.0/8 or ::1), where it never leaves
// this machine; that is where the test servers listen. The name "localhost" does not count: it is
// looked up through the resolver, which may send it elsewhere. Any thread.

namespace platform {

class SecretTransport {
public:
    // What the person is told when a secret is withheld from an endpoint.
    static inline const QString kRefusedMessage
        = QStringLiteral("The service's address does not use a secure connection (https), so nothing was sent to it.");

    // Whether a request to url may carry a secret.
    static bool mayCarrySecret(const QUrl& url);
};

}
