#pragma once

#include "animation/PermutationGenerator.h"
#include "promo/offers/AppCircleOffer.h"
#include "platform/core/RunLoop.h"
#include "promo/offers/AppCircleOfferDelegate.h"

#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The client of the offer-wall REST service: fetches recommended apps (kept for 600 s and handed out
// through a shuffle bag, at most one fetch per 60 s), opens an offer with the reward cookies
// appended, and credits the rewards of installs the service reports back. An install is credited
// only when its timestamp is one this app opened within the last day, and with the reward type
// stored when it was opened. The service's host, access code and keys are settings, sent over the
// promotion scheme and never logged. Always held by a shared_ptr. Main thread only.

namespace zolto {

class CharacterStatus;
class VXAsyncHttpRequest;

inline constexpr const char* kAppCircleApiHostSetting = "AppCircleApiHost";
inline constexpr const char* kAppCircleApiAccessCodeSetting = "AppCircleApiAccessCode";
inline constexpr const char* kAppCircleApiKeyPhoneSetting = "AppCircleApiKeyPhone";
inline constexpr const char* kAppCircleApiKeyTabletSetting = "AppCircleApiKeyTablet";
inline constexpr const char* kAppCircleInstallsPath = "/rewards/Installs";
inline constexpr const char* kAppCircleRecommendationsPath = "/appCircle/getRecommendations";
inline constexpr const char* kRewardCookieType = "rewardtype";
inline constexpr const char* kRewardCookieAmount = "amount";
inline constexpr const char* kRewardCookieTimestamp = "timestamp";

class AppCircleOffers : public std::enable_shared_from_this<AppCircleOffers>, public platform::RunLoopOwner {
public:
    static constexpr double kOfferCacheLifetime = 600.0;
    static constexpr double kOfferRequestSpacing = 60.0;
    static constexpr double kPendingInstallLifetime = 86400.0;

    // Pending installs: the "timestamp" cookie of each opened offer -> the reward type it promised.
    // An empty type (an entry of the older, timestamp-only archive) credits what the service reports.
    using PendingInstalls = std::map<QString, QString>;

    static std::shared_ptr<AppCircleOffers> create();
    // Restores the pending installs; asks the service for installs when any are left after expiry.
    static std::shared_ptr<AppCircleOffers> create(const PendingInstalls& pending);
    virtual ~AppCircleOffers() = default;

    // Nothing gives an empty set; expired entries are dropped.
    void setInstallTimestampKeys(const std::optional<PendingInstalls>& pending);
    const PendingInstalls& installTimestampKeys() const { return m_installTimestampKeys; }

    void getNewFluryOffer();
    bool hasAnOfferInCache() const { return !m_cachedOffers.empty(); }
    std::shared_ptr<AppCircleOffer> getNewOfferFromCache();
    void checkForNewOffersOnFlurryServer();
    void checkForNewInstallsOnFlurryServer();
    void checkForExpiredInstalls();

    // Appends the cookies to the referral URL ("?" or "&"), notes the install as pending, lets the
    // owner save, then opens the URL. False when the URL is not a web address (nothing is noted).
    bool openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QVariantMap& cookies);
    bool openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QString& rewardType, int amount);

    // "rewardtype", "amount" ("%d") and "timestamp" (now, "%.3f").
    static QVariantMap getUserCookiesForOffer(const QString& rewardType, int amount);
    static QString getUserCookiesStringForOffer(const QString& rewardType, int amount);
    // "c_NAME=VALUE" pairs, each percent-encoded, joined by "&".
    static QString createCookiesQueryStringFromDict(const QVariantMap& cookies);

    // The service's request URLs; empty without a configured host.
    static QString installsUrl();
    static QString recommendationsUrl();

    // Told about the next offer once, then forgotten: a caller sets itself before every request.
    void setDelegate(AppCircleOfferDelegate* delegate) { m_delegate = delegate; }
    AppCircleOfferDelegate* delegate() const { return m_delegate; }
    void setCharacterStatus(CharacterStatus* owner) { m_characterStatus = owner; }
    const std::shared_ptr<AppCircleOffer>& currentOffer() const { return m_currentOffer; }
    const std::vector<std::shared_ptr<AppCircleOffer>>& cachedOffers() const { return m_cachedOffers; }
    double cachedTime() const { return m_cachedTime; }
    double lastOffersCheckStart() const { return m_lastOffersCheckStart; }

protected:
    AppCircleOffers() = default;

private:
    void flurryOffersAPICallback(VXAsyncHttpRequest& request);
    void flurryInstallsAPICallback(VXAsyncHttpRequest& request);
    void gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer);
    void notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer);
    void send(const QString& url, void (AppCircleOffers::*callback)(VXAsyncHttpRequest&));

    PendingInstalls m_installTimestampKeys;
    CharacterStatus* m_characterStatus = nullptr; // the owner
    AppCircleOfferDelegate* m_delegate = nullptr; // not owned; cleared after its one call
    std::shared_ptr<AppCircleOffer> m_currentOffer;
    std::vector<std::shared_ptr<AppCircleOffer>> m_cachedOffers;
    std::optional<PermutationGenerator<std::shared_ptr<AppCircleOffer>>> m_cachedOffersPerm;
    double m_cachedTime = 0;
    double m_lastOffersCheckStart = 0;
};

}
