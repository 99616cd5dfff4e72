#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Remote-notification registration. This platform has no push service, so registration answers
// with a device token that is random but stable per install (kept in the user defaults): the
// server registration path then runs as it would on a phone. The answer comes on a later turn of
// the main run loop, never from inside registerForRemoteNotifications(). Main thread.

namespace platform {

class PushRegistry {
public:
    using TokenHandler = std::function<void(const QByteArray& token)>;
    using FailureHandler = std::function<void(const QString& error)>;

    static constexpr int kTokenLength = 32;

    static PushRegistry& shared();

    // types: badge 1 | sound 2 | alert 4. Answers through onToken (or onFailure when the token
    // cannot be kept). Further calls in the same process are ignored (registration is once per
    // process) and answer false.
    bool registerForRemoteNotifications(int types, TokenHandler onToken, FailureHandler onFailure = {});
    bool isRegistered() const { return m_registered; }
    int registeredTypes() const { return m_types; }

    // The install's token, made on first use.
    static QByteArray deviceToken();

    // Tests: allow registering again.
    void reset();

private:
    PushRegistry() = default;
    bool m_registered = false;
    int m_types = 0;
};

}
