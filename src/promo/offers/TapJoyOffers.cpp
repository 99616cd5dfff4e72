/*
 * Fetches offers from the shared offer-wall service client and turns its notification answers into
 * AppCircleOffer objects. A request runs from getNewTapJoyOffer to requestFeaturedApp. The
 * featured-app answer lands in gotFeaturedApp, which keeps a new app or falls back to the display
 * ad, whose answer comes through didReceiveAd. Both paths meet in gotNewCurrentOffer, which loads
 * a missing icon before the one-shot delegate and the success notification hear of the offer.
 * Rewards run apart: openOfferUrl records the reward type, a points answer spends all points, and
 * the spent answer hands the type to the owner.
 */
#include "promo/offers/TapJoyOffers.h"

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/offers/AppCircleOffers.h"
#include "promo/rewards/CharacterStatus.h"

#include <utility>

namespace zolto {

namespace {

double now()
{
    return platform::Clock::shared().now();
}

platform::NotificationCenter& center()
{
    return platform::NotificationCenter::defaultCenter();
}

}

std::shared_ptr<TapJoyOffers> TapJoyOffers::create(CharacterStatus* owner)
{
    return create(QString(), owner);
}

std::shared_ptr<TapJoyOffers> TapJoyOffers::create(const QString& lastPendingReward, CharacterStatus* owner)
{
    // Construction and observe() are split so observers are registered only on a fully built
    // object already held by its shared_ptr.
    std::shared_ptr<TapJoyOffers> offers(new TapJoyOffers(lastPendingReward, owner));
    offers->observe();
    return offers;
}

TapJoyOffers::TapJoyOffers(const QString& lastPendingReward, CharacterStatus* owner)
    : m_characterStatusDelegate(owner)
    , m_lastPendingReward(lastPendingReward)
{
}

TapJoyOffers::~TapJoyOffers()
{
    // Observer lambdas and the ad delegate hold a raw this, so both are removed here before the
    // object goes.
    center().removeObserver(this);
    if (auto* client = OfferWallServiceClient::shared())
        client->detachDisplayAdDelegate(this);
}

void TapJoyOffers::observe()
{
    center().addObserver(this, kOfferWallPointsNotification, [this](const platform::Notification& n) {
        gotTapJoyPoints(n.userInfo.value("points").toInt());
    });
    center().addObserver(this, kOfferWallPointsSpentNotification, [this](const platform::Notification&) {
        gotTapJoyPointsSpentSuccess();
    });
    center().addObserver(this, kOfferWallFeaturedAppNotification, [this](const platform::Notification& n) {
        gotFeaturedApp(n.userInfo);
    });
}

void TapJoyOffers::getNewTapJoyOffer()
{
    // m_cachedTime is stamped when a featured app arrives: an app at t=100 makes a call at t=101.5
    // fail (1.5 < 2), while a call at t=102 proceeds.
    if (now() - m_cachedTime < kRequestSpacing) {
        postLoadFailed();
        return;
    }
    checkForNewOffersOnTapJoy();
}

void TapJoyOffers::checkForNewOffersOnTapJoy()
{
    auto* client = OfferWallServiceClient::shared();
    // A second spacing counts from the last request actually sent; with no client installed every
    // call posts a failure here.
    if (!client || now() - m_lastOffersCheckStart < kRequestSpacing) {
        postLoadFailed();
        return;
    }
    client->setFeaturedAppDisplayCount(-1);
    client->requestFeaturedApp(platform::DeviceIdentity::uniqueIdentifier());
    // Stamped only after a request goes out, so refused calls never move the spacing window.
    m_lastOffersCheckStart = now();
}

std::shared_ptr<AppCircleOffer> TapJoyOffers::getNewOfferFromCache() const
{
    return m_featuredAppOffer ? m_featuredAppOffer : m_adAppOffer;
}

void TapJoyOffers::getTapJoyPoints()
{
    if (auto* client = OfferWallServiceClient::shared())
        client->requestPoints();
}

void TapJoyOffers::gotFeaturedApp(const QVariantMap& app)
{
    const QString name = app.value("name").toString();
    // A missing or empty name means no featured app, so the display ad is tried instead.
    if (name.isEmpty()) {
        getNewDisplayAd();
        return;
    }
    // Stamped before the duplicate check, so a repeated app still starts the 2 s spacing.
    m_cachedTime = now();
    auto offer = std::make_shared<AppCircleOffer>();
    offer->isTapJoyOffer = true;
    offer->appIconURL = app.value("iconURL").toString();
    offer->appName = name;
    offer->referralUrl = app.value("redirectURL").toString();
    // The same app again is no news: show the display ad instead.
    if (m_featuredAppOffer && m_featuredAppOffer->appName == offer->appName) {
        getNewDisplayAd();
        return;
    }
    m_featuredAppOffer = offer;
    gotNewCurrentOffer(offer);
}

void TapJoyOffers::getNewDisplayAd()
{
    auto* client = OfferWallServiceClient::shared();
    if (!client) {
        postLoadFailed();
        return;
    }
    // The first ad is requested with this object as delegate; once an ad offer exists, later calls
    // only refresh.
    if (m_adAppOffer)
        client->refreshDisplayAd();
    else
        client->requestDisplayAd(this);
}

void TapJoyOffers::didReceiveAd(QWidget* adView, const QString& clickUrl)
{
    // One ad offer object is reused, its view and URL overwritten in place, so every holder of it
    // sees the newest ad.
    if (!m_adAppOffer) {
        m_adAppOffer = std::make_shared<AppCircleOffer>();
        m_adAppOffer->isTapJoyOffer = true;
    }
    m_adAppOffer->adView = adView;
    m_adAppOffer->referralUrl = clickUrl;
    gotNewCurrentOffer(m_adAppOffer);
}

void TapJoyOffers::gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_currentOffer = offer;
    // The icon callback is owned by m_lateCalls and dropped if this object dies first; it captures
    // the offer to keep it alive meanwhile.
    if (offer && offer->appIcon.isNull() && !offer->appIconURL.isEmpty()) {
        AppCircleOffer::loadAppIcon(offer, m_lateCalls.bindOwned([this, offer] { notifyNewOfferAvailable(offer); }));
        return;
    }
    notifyNewOfferAvailable(offer);
}

void TapJoyOffers::notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_currentOffer = offer;
    // Cleared before the call, so the delegate hears one offer, and a delegate that sets itself
    // again inside the callback stays set.
    if (AppCircleOfferDelegate* delegate = std::exchange(m_delegate, nullptr))
        delegate->gotNewAppCircleOffer(offer);
    center().post(kTapJoyOffersLoadSuccessNotification, offer.get());
}

void TapJoyOffers::postLoadFailed()
{
    center().post(kTapJoyOffersLoadFailedNotification);
}

bool TapJoyOffers::openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QVariantMap& cookies)
{
    // Stored even when offer is null; the owner's save runs before the URL opens, so encode can
    // keep the pending type.
    m_lastPendingReward = cookies.value(kRewardCookieType).toString();
    if (m_characterStatusDelegate)
        m_characterStatusDelegate->tapJoyWillOpenUrl();
    return offer && VXHttpProxyHelper::openUrl(offer->referralUrl);
}

void TapJoyOffers::gotTapJoyPoints(int points)
{
    auto* client = OfferWallServiceClient::shared();
    // All points are spent at once, and only while a reward is pending; 0 or negative counts are
    // ignored.
    if (client && !m_lastPendingReward.isEmpty() && points >= 1)
        client->spendPoints(points);
}

void TapJoyOffers::gotTapJoyPointsSpentSuccess()
{
    if (m_lastPendingReward.isEmpty())
        return;
    // Cleared before the owner is called, so a repeated spent notification credits nothing.
    const QString reward = std::exchange(m_lastPendingReward, QString());
    if (m_characterStatusDelegate)
        m_characterStatusDelegate->gotTapJoyPoints(reward);
}

}
