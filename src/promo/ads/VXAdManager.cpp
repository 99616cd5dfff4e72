/*
 * Reads each banner network's app identifier from settings, choosing the phone or tablet key by
 * the device, and maps a provider id to the identifier its banner is created with. initMobclix
 * hands the mobclix2 identifier to whatever session starter is installed.
 */
#include "promo/ads/VXAdManager.h"

#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "promo/ads/AdProvider.h"
#include "promo/ads/BannerNetworkClient.h"

namespace zolto {

namespace {

// The caller names both keys and the device decides which one is read, so a tablet never falls
// back to the phone's value.
QString byIdiom(const char* phone, const char* tablet)
{
    return platform::Settings::shared().string(QString::fromLatin1(platform::Device::isTablet() ? tablet : phone));
}

}

QString VXAdManager::getMobclixApplicationId()
{
    return byIdiom(kVXAdMobclixAppIdPhoneSetting, kVXAdMobclixAppIdTabletSetting);
}

QString VXAdManager::getMillenialMediaSiteId()
{
    return byIdiom(kVXAdMillenialMediaSiteIdPhoneSetting, kVXAdMillenialMediaSiteIdTabletSetting);
}

QString VXAdManager::getAdMobSiteId()
{
    return byIdiom(kVXAdAdMobSiteIdPhoneSetting, kVXAdAdMobSiteIdTabletSetting);
}

QString VXAdManager::getInMobiSiteId()
{
    return byIdiom(kVXAdInMobiSiteIdPhoneSetting, kVXAdInMobiSiteIdTabletSetting);
}

QString VXAdManager::getYouMiApplicationId()
{
    return byIdiom(kVXAdYouMiAppIdPhoneSetting, kVXAdYouMiAppIdTabletSetting);
}

QString VXAdManager::getYouMiApplicationSecret()
{
    return byIdiom(kVXAdYouMiAppSecretPhoneSetting, kVXAdYouMiAppSecretTabletSetting);
}

QString VXAdManager::getCaulyId()
{
    return byIdiom(kVXAdCaulyIdPhoneSetting, kVXAdCaulyIdTabletSetting);
}

QString VXAdManager::identifierForProvider(int providerId)
{
    switch (providerId) {
    case AdProvider::Mobclix2:
        return getMobclixApplicationId();
    case AdProvider::MillenialMedia:
        return getMillenialMediaSiteId();
    case AdProvider::AdMob:
        return getAdMobSiteId();
    case AdProvider::InMobi:
        return getInMobiSiteId();
    case AdProvider::YouMi:
        return getYouMiApplicationId();
    case AdProvider::Cauly:
        return getCaulyId();
    // Providers without a network identifier here, the house-ad providers among them, get a null
    // text.
    default:
        return {};
    }
}

bool VXAdManager::initMobclix()
{
    // False when no session starter is installed, since startSession answers false then.
    return BannerNetworkClient::startSession(AdProvider::Mobclix2, getMobclixApplicationId());
}

}
