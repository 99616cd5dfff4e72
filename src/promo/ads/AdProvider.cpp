/*
 * Parses one priority-list token into a provider id and, for the house-server tokens, keeps the
 * URL that follows the prefix.
 */
#include "promo/ads/AdProvider.h"

#include <array>
#include <utility>

namespace zolto {

AdProvider::AdProvider(int providerId, const QString& providerUrl)
    : m_providerId(providerId)
    , m_providerUrl(providerUrl)
{
}

std::optional<AdProvider> AdProvider::providerFromString(const QString& token)
{
    // "vorbexp:" first: "vorbex:" is not a prefix of it, but a future prefix might be.
    const QLatin1String personalised(kAdProviderPersonalisedHouseToken);
    if (token.startsWith(personalised, Qt::CaseInsensitive))
        return AdProvider(VorbexPersonalised, token.mid(personalised.size()));
    const QLatin1String house(kAdProviderHouseToken);
    if (token.startsWith(house, Qt::CaseInsensitive))
        return AdProvider(Vorbex, token.mid(house.size()));

    // Only whole tokens match, after lower-casing. VXDEFAULT matches the offline token and yields
    // VorbexDefault with no URL, while a known name with anything appended yields nothing.
    static const std::array<std::pair<const char*, int>, 12> kNamed { {
        { "iad", IAd },
        { "inmobi", InMobi },
        { "mobclix2", Mobclix2 },
        { "millenialmedia", MillenialMedia },
        { "admob", AdMob },
        { "youmi", YouMi },
        { "faad", Faad },
        { "chartboost", Chartboost },
        { "flurryclips", FlurryClips },
        { "cauly", Cauly },
        { "inmobi3d", InMobi3d },
        { kAdProviderOfflineToken, VorbexDefault },
    } };
    const QString lower = token.toLower();
    for (const auto& [name, id] : kNamed)
        if (lower == QLatin1String(name))
            return AdProvider(id, {});
    return std::nullopt;
}

bool AdProvider::isHouseAd() const
{
    // The offline fallback VorbexDefault counts as a house ad, served by the same view.
    return m_providerId == Vorbex || m_providerId == VorbexPersonalised || m_providerId == VorbexDefault;
}

}
