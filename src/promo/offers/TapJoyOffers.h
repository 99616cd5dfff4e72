#pragma once

#include "promo/offers/AppCircleOffer.h"
#include "promo/offers/AppCircleOfferDelegate.h"
#include "promo/offers/OfferWallServiceClient.h"
#include "platform/core/RunLoop.h"

#include <QString>
#include <QVariantMap>
#include <memory>

// The client of the offer-wall service (through its client library): a featured app as an offer,
// or the service's display ad when there is none new; rewards are earned as service points, which
// are spent and credited as the reward type of the offer opened last. Two requests within 2 s are
// refused. Posts "TapJoyOffersLoadSuccess" (object: the offer) after each delivered offer and
// "TapJoyOffersLoadFailed" when none could be had. Always held by a shared_ptr. Main thread only.

namespace zolto {

class CharacterStatus;

inline constexpr const char* kTapJoyOffersLoadSuccessNotification = "TapJoyOffersLoadSuccess";
inline constexpr const char* kTapJoyOffersLoadFailedNotification = "TapJoyOffersLoadFailed";

class TapJoyOffers : public std::enable_shared_from_this<TapJoyOffers>, private OfferWallServiceClient::DisplayAdDelegate {
public:
    static constexpr double kRequestSpacing = 2.0;

    static std::shared_ptr<TapJoyOffers> create(CharacterStatus* owner);
    static std::shared_ptr<TapJoyOffers> create(const QString& lastPendingReward, CharacterStatus* owner);
    ~TapJoyOffers() override;

    void getNewTapJoyOffer();
    bool hasAnOfferInCache() const { return m_featuredAppOffer || m_adAppOffer; }
    std::shared_ptr<AppCircleOffer> getNewOfferFromCache() const;
    void getTapJoyPoints();
    // Remembers the cookie "rewardtype", lets the owner save, opens the referral URL as it is.
    bool openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QVariantMap& cookies);

    // Told about the next offer once, then forgotten: a caller sets itself before every request.
    void setDelegate(AppCircleOfferDelegate* delegate) { m_delegate = delegate; }
    AppCircleOfferDelegate* delegate() const { return m_delegate; }
    const QString& lastPendingReward() const { return m_lastPendingReward; }
    const std::shared_ptr<AppCircleOffer>& currentOffer() const { return m_currentOffer; }
    const std::shared_ptr<AppCircleOffer>& featuredAppOffer() const { return m_featuredAppOffer; }
    const std::shared_ptr<AppCircleOffer>& adAppOffer() const { return m_adAppOffer; }

    // The service client's answers.
    void gotFeaturedApp(const QVariantMap& app);
    void gotTapJoyPoints(int points);
    void gotTapJoyPointsSpentSuccess();

private:
    TapJoyOffers(const QString& lastPendingReward, CharacterStatus* owner);
    void observe();
    void checkForNewOffersOnTapJoy();
    void getNewDisplayAd();
    void gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer);
    void notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer);
    void postLoadFailed();

    // OfferWallServiceClient::DisplayAdDelegate
    void didReceiveAd(QWidget* adView, const QString& clickUrl) override;
    void didFailToReceiveAd() override { postLoadFailed(); }
    QString adContentSize() const override { return QStringLiteral("320x50"); }
    bool shouldRefreshAd() const override { return false; }

    CharacterStatus* m_characterStatusDelegate = nullptr; // the owner
    QString m_lastPendingReward;
    AppCircleOfferDelegate* m_delegate = nullptr; // not owned; cleared after its one call
    double m_cachedTime = 0;
    double m_lastOffersCheckStart = 0;
    std::shared_ptr<AppCircleOffer> m_featuredAppOffer;
    std::shared_ptr<AppCircleOffer> m_adAppOffer;
    std::shared_ptr<AppCircleOffer> m_currentOffer;
    // Icon answers: dropped once this is gone.
    platform::RunLoopOwner m_lateCalls;
};

}
