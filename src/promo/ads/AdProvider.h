#pragma once

#include <QString>
#include <optional>

// One entry of the grid answer's "adProviderPriority" list: which banner network to ask, and for
// the maker's own ad server the URL to ask it at. A small value; pure and callable from any thread.

namespace zolto {

inline constexpr const char* kAdProviderHouseToken = "vorbex:";
inline constexpr const char* kAdProviderPersonalisedHouseToken = "vorbexp:";
inline constexpr const char* kAdProviderOfflineToken = "vxdefault";

class AdProvider {
public:
    // The numbers the rotation dispatches on.
    enum Id : int {
        IAd = 1,
        InMobi = 2,
        Mobclix2 = 3,
        MillenialMedia = 4,
        Vorbex = 5,
        VorbexPersonalised = 6,
        AdMob = 7,
        YouMi = 8,
        Faad = 9,
        Chartboost = 10,
        FlurryClips = 11,
        Cauly = 12,
        InMobi3d = 230,
        VorbexDefault = 99,
    };

    AdProvider(int providerId, const QString& providerUrl);

    // Tokens are told apart without regard to case. The URL after "vorbex:" or "vorbexp:" keeps
    // its case: paths and signed query values are case-sensitive. Nothing for an unknown token.
    static std::optional<AdProvider> providerFromString(const QString& token);

    int providerId() const { return m_providerId; }
    const QString& providerUrl() const { return m_providerUrl; }
    // The providers served by the house-ad view.
    bool isHouseAd() const;

    bool operator==(const AdProvider& other) const = default;

private:
    int m_providerId;
    QString m_providerUrl;
};

}
