/*
 * Keeps one registry per process that answers registration with a random 32-byte token. The token
 * is stored in the user defaults, so it is the same on every run. A second registration is refused
 * until reset(). The answer is posted to the main run loop, so it always comes after the call has
 * returned.
 */
#include "platform/net/PushRegistry.h"

#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

#include <QRandomGenerator>

namespace platform {

namespace {
const char* const kPushTokenKey = "ZoltoPushDeviceToken";
}

PushRegistry& PushRegistry::shared()
{
    static PushRegistry registry;
    return registry;
}

QByteArray PushRegistry::deviceToken()
{
    UserDefaults& defaults = UserDefaults::standard();
    QByteArray token = defaults.object(kPushTokenKey).toByteArray();
    // A missing token or one of any other size is replaced with fresh random bytes and saved at
    // once.
    if (token.size() != kTokenLength) {
        token.resize(kTokenLength);
        for (char& byte : token)
            byte = char(QRandomGenerator::system()->bounded(256));
        defaults.setObject(kPushTokenKey, token);
        defaults.synchronize();
    }
    return token;
}

bool PushRegistry::registerForRemoteNotifications(int types, TokenHandler onToken, FailureHandler onFailure)
{
    if (m_registered)
        return false;
    m_registered = true;
    m_types = types;
    // The handlers are moved into the posted task, and the token is read only when that task runs.
    RunLoop::main().post([onToken = std::move(onToken), onFailure = std::move(onFailure)] {
        QByteArray token = deviceToken();
        if (token.size() == kTokenLength) {
            if (onToken)
                onToken(token);
        } else if (onFailure) {
            onFailure(QStringLiteral("no device token"));
        }
    });
    return true;
}

void PushRegistry::reset()
{
    m_registered = false;
    m_types = 0;
}

}
