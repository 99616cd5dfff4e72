#pragma once

#include <QString>

// The app's identifiers at the banner-ad networks, one for the phone and one for the tablet each.
// They are settings (never compiled in, never logged); an unset one reads as an empty text.
// Class-level; any thread.

namespace zolto {

inline constexpr const char* kVXAdMobclixAppIdPhoneSetting = "AdMobclixAppIdPhone";
inline constexpr const char* kVXAdMobclixAppIdTabletSetting = "AdMobclixAppIdTablet";
inline constexpr const char* kVXAdMillenialMediaSiteIdPhoneSetting = "AdMillenialMediaSiteIdPhone";
inline constexpr const char* kVXAdMillenialMediaSiteIdTabletSetting = "AdMillenialMediaSiteIdTablet";
inline constexpr const char* kVXAdAdMobSiteIdPhoneSetting = "AdAdMobSiteIdPhone";
inline constexpr const char* kVXAdAdMobSiteIdTabletSetting = "AdAdMobSiteIdTablet";
inline constexpr const char* kVXAdInMobiSiteIdPhoneSetting = "AdInMobiSiteIdPhone";
inline constexpr const char* kVXAdInMobiSiteIdTabletSetting = "AdInMobiSiteIdTablet";
inline constexpr const char* kVXAdYouMiAppIdPhoneSetting = "AdYouMiAppIdPhone";
inline constexpr const char* kVXAdYouMiAppIdTabletSetting = "AdYouMiAppIdTablet";
inline constexpr const char* kVXAdYouMiAppSecretPhoneSetting = "AdYouMiAppSecretPhone";
inline constexpr const char* kVXAdYouMiAppSecretTabletSetting = "AdYouMiAppSecretTablet";
inline constexpr const char* kVXAdCaulyIdPhoneSetting = "AdCaulyIdPhone";
inline constexpr const char* kVXAdCaulyIdTabletSetting = "AdCaulyIdTablet";

class VXAdManager {
public:
    VXAdManager() = delete;

    static QString getMobclixApplicationId();
    static QString getMillenialMediaSiteId();
    static QString getAdMobSiteId();
    static QString getInMobiSiteId();
    static QString getYouMiApplicationId();
    static QString getYouMiApplicationSecret();
    static QString getCaulyId();
    // The networks the app has no account with: always a null text.
    static QString getAdMobInterstitialId() { return {}; }
    static QString getFaadKey() { return {}; }
    static QString getChartboostKey() { return {}; }

    // The identifier a banner of the provider is created with; empty for other providers.
    static QString identifierForProvider(int providerId);

    // Starts the "mobclix2" network's client with its application id; false when it is absent.
    static bool initMobclix();
};

}
