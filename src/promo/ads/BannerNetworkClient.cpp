/*
 * Keeps the process-wide client factory and session starter in function-local statics, built on
 * first use. create and startSession forward to whatever was installed, answering nothing or false
 * while none is.
 */
#include "promo/ads/BannerNetworkClient.h"

namespace zolto {

namespace {

BannerNetworkClient::Factory& factory()
{
    static BannerNetworkClient::Factory instance;
    return instance;
}

BannerNetworkClient::SessionStarter& sessionStarter()
{
    static BannerNetworkClient::SessionStarter instance;
    return instance;
}

}

std::unique_ptr<BannerNetworkClient> BannerNetworkClient::create(int providerId, const QString& appIdentifier,
    const QRect& frame, Listener& listener)
{
    if (!factory())
        return nullptr;
    return factory()(providerId, appIdentifier, frame, listener);
}

void BannerNetworkClient::setFactory(Factory f)
{
    factory() = std::move(f);
}

bool BannerNetworkClient::startSession(int providerId, const QString& appIdentifier)
{
    // The short-circuit keeps an empty starter from being called; an installed starter's own
    // answer passes through unchanged.
    return sessionStarter() && sessionStarter()(providerId, appIdentifier);
}

void BannerNetworkClient::setSessionStarter(SessionStarter starter)
{
    sessionStarter() = std::move(starter);
}

}
