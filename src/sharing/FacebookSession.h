#pragma once

#include <QString>

// Where the Facebook session outlives the process: the access token in the secure credential
// store, its expiry (no secret) in the user defaults as "yyyy-MM-dd HH:mm:ss" in UTC. The scene
// restores the session object from here when it is created and stores it after each log-in;
// the log-out forgets both. Main thread.

namespace platform {
class FacebookClient;
}

namespace zolto {

class FacebookSession {
public:
    static inline const QString kAccessTokenKey = QStringLiteral("facebook-accessToken");
    static inline const QString kExpirationDateKey = QStringLiteral("facebook-expirationDate");
    static inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    FacebookSession() = delete;

    // Gives the client the stored token and expiry (none when nothing or garbage is stored).
    static void restore(platform::FacebookClient& client);
    static void store(const platform::FacebookClient& client);
    static void forget();
};

}
