// Provider tokens of the grid answer's "adProviderPriority" list, and the per-network identifiers.
#include "promo/PromoTestEnvironment.h"
#include "platform/core/Device.h"
#include "promo/ads/AdProvider.h"
#include "promo/ads/BannerNetworkClient.h"
#include "promo/ads/VXAdManager.h"

#include <gtest/gtest.h>

using namespace zolto;

namespace {

// One row of the table: the token as it appears in the grid answer, the provider id it should give
// (empty when it must be rejected), and the URL the provider keeps.
struct TokenCase {
    const char* token;
    std::optional<int> id;
    const char* url;
};

class AdProviderTokenTest : public ::testing::TestWithParam<TokenCase> { };

// A token that parses must give both the id and the URL. A rejected token must give no provider at
// all, which the first assertion checks before the others run.
TEST_P(AdProviderTokenTest, ParsesTheToken)
{
    const TokenCase& c = GetParam();
    auto provider = AdProvider::providerFromString(QString::fromUtf8(c.token));
    ASSERT_EQ(provider.has_value(), c.id.has_value()) << c.token;
    if (provider) {
        EXPECT_EQ(provider->providerId(), *c.id) << c.token;
        EXPECT_EQ(provider->providerUrl(), QString::fromUtf8(c.url)) << c.token;
    }
}

// Plain names match without regard to case ("AdMob", "admob", "CAULY") but must otherwise match
// exactly: a leading space or a shortened prefix gives nothing. The two house-ad prefixes keep
// everything after their colon as the URL, so "vorbexp:" alone still parses, with an empty URL.
INSTANTIATE_TEST_SUITE_P(Tokens, AdProviderTokenTest, ::testing::Values(
    TokenCase { "iad", 1, "" },
    TokenCase { "inmobi", 2, "" },
    TokenCase { "mobclix2", 3, "" },
    TokenCase { "millenialmedia", 4, "" },
    TokenCase { "vorbex:http://ads.example/Banner?k=AbC", 5, "http://ads.example/Banner?k=AbC" },
    // Upper-case prefix; the URL keeps its case, since paths and signed values are case-sensitive.
    TokenCase { "VORBEXP:http://Ads.Example/Personal/X1", 6, "http://Ads.Example/Personal/X1" },
    TokenCase { "vorbexp:", 6, "" },
    TokenCase { "AdMob", 7, "" },
    TokenCase { "admob", 7, "" },
    TokenCase { "youmi", 8, "" },
    TokenCase { "faad", 9, "" },
    TokenCase { "chartboost", 10, "" },
    TokenCase { "flurryclips", 11, "" },
    TokenCase { "CAULY", 12, "" },
    TokenCase { "inmobi3d", 230, "" },
    TokenCase { "vxdefault", 99, "" },
    TokenCase { "unknown", std::nullopt, "" },
    TokenCase { "", std::nullopt, "" },
    TokenCase { " admob", std::nullopt, "" },
    TokenCase { "vorbe:http://x", std::nullopt, "" }));

// Identifiers are read from settings whose names end in PHONE or TABLET, chosen by the current
// device profile. A setting given only for the other profile yields an empty value. With no
// setting the result is null or empty, never a built-in id.
TEST(VXAdManagerTest, IdentifiersAreSettingsPerIdiomAndNeverBuiltIn)
{
    test::PromoTestEnvironment env;
    env.set("ADADMOBSITEIDPHONE", "a1b2c3d4e5f6a7b");
    env.set("ADADMOBSITEIDTABLET", "0f0f0f0f0f0f0f0");
    env.set("ADYOUMIAPPSECRETTABLET", "s3cr3t");
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    EXPECT_EQ(VXAdManager::getAdMobSiteId(), "a1b2c3d4e5f6a7b");
    // identifierForProvider gives the same value as the matching per-network getter, and an empty
    // text for a provider without an identifier, such as IAd.
    EXPECT_EQ(VXAdManager::identifierForProvider(AdProvider::AdMob), "a1b2c3d4e5f6a7b");
    EXPECT_TRUE(VXAdManager::getYouMiApplicationSecret().isEmpty());
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    EXPECT_EQ(VXAdManager::getAdMobSiteId(), "0f0f0f0f0f0f0f0");
    EXPECT_EQ(VXAdManager::getYouMiApplicationSecret(), "s3cr3t");
    EXPECT_TRUE(VXAdManager::getCaulyId().isEmpty());
    EXPECT_TRUE(VXAdManager::getFaadKey().isNull());
    EXPECT_TRUE(VXAdManager::getChartboostKey().isNull());
    EXPECT_TRUE(VXAdManager::getAdMobInterstitialId().isNull());
    EXPECT_TRUE(VXAdManager::identifierForProvider(AdProvider::IAd).isEmpty());

    // No network client ships with this system.
    EXPECT_FALSE(VXAdManager::initMobclix());
    // With no session starter set, initMobclix fails. Once a starter is set, it is called with
    // provider id 3 and the app id of the current profile, here the tablet's.
    QString started;
    BannerNetworkClient::setSessionStarter([&](int id, const QString& appId) {
        started = QString::number(id) + ":" + appId;
        return true;
    });
    env.set("ADMOBCLIXAPPIDTABLET", "GUID-TABLET");
    EXPECT_TRUE(VXAdManager::initMobclix());
    EXPECT_EQ(started, "3:GUID-TABLET");
    // The starter is global, so it is cleared again to keep it from reaching later tests.
    BannerNetworkClient::setSessionStarter(nullptr);
}

}
