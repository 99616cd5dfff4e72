/*
 * Talks to the offer-wall REST service through GET requests owned by this object. For offers,
 * getNewFluryOffer serves from the shuffle bag while the cache is young and fetches otherwise. The
 * answer refills m_cachedOffers and m_cachedOffersPerm, and gotNewCurrentOffer loads the icon
 * before the one-shot delegate hears. For installs, openOfferUrl records each opened offer's
 * timestamp cookie with its reward type in m_installTimestampKeys. flurryInstallsAPICallback
 * matches the reported cookies against those keys and credits each match once through the
 * character status. An unset host leaves the URLs empty, and then nothing is sent.
 */
#include "promo/offers/AppCircleOffers.h"

#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/offers/OfferWallSwitches.h"
#include "promo/rewards/CharacterStatus.h"
#include "promo/util/VXJSONArrayExt.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXWebUrl.h"

#include <QStringList>
#include <utility>

namespace zolto {

namespace {

double now()
{
    return platform::Clock::shared().now();
}

// Pairs in the order the service documents, each value percent-encoded.
QString orderedQuery(const std::vector<std::pair<const char*, QString>>& pairs)
{
    QStringList parts;
    // Keys are Latin-1 literals and go unencoded; only values are percent-encoded, in the vector's
    // order.
    for (const auto& [key, value] : pairs)
        parts << QString::fromLatin1(key) + "=" + VXURLUtils::URL_UTF8EncodedString(value);
    return parts.join('&');
}

QString serviceUrl(const char* path, const QString& query)
{
    const QString host = platform::Settings::shared().string(kAppCircleApiHostSetting);
    // An unset host makes every URL empty, and callers treat that as having no service.
    if (host.isEmpty())
        return {};
    return VXHttpProxyHelper::serverScheme() + "://" + host + path + "?" + query;
}

QString apiKey()
{
    // Tablets and phones use separate keys.
    return platform::Settings::shared().string(
        platform::Device::isTablet() ? kAppCircleApiKeyTabletSetting : kAppCircleApiKeyPhoneSetting);
}

QString accessCode()
{
    return platform::Settings::shared().string(kAppCircleApiAccessCodeSetting);
}

std::optional<QJsonObject> answerObject(VXAsyncHttpRequest& request)
{
    // A failed request, missing text, unparsable text or a non-object top level all yield nullopt,
    // and callers treat these alike.
    if (!request.isHTTPSuccess())
        return std::nullopt;
    const auto text = request.getDataAsString();
    const auto value = text ? VXJSONArrayExt::getDictionaryFromJSONStr(*text) : std::nullopt;
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

}

std::shared_ptr<AppCircleOffers> AppCircleOffers::create()
{
    // The constructor is protected, so make_shared cannot reach it. create is the way to get the
    // shared_ptr that enable_shared_from_this needs.
    return std::shared_ptr<AppCircleOffers>(new AppCircleOffers());
}

std::shared_ptr<AppCircleOffers> AppCircleOffers::create(const PendingInstalls& pending)
{
    auto offers = create();
    offers->setInstallTimestampKeys(pending);
    // Only pending installs that survived expiry are worth asking the service about.
    if (!offers->m_installTimestampKeys.empty())
        offers->checkForNewInstallsOnFlurryServer();
    return offers;
}

void AppCircleOffers::setInstallTimestampKeys(const std::optional<PendingInstalls>& pending)
{
    m_installTimestampKeys = pending.value_or(PendingInstalls {});
    checkForExpiredInstalls();
}

void AppCircleOffers::checkForExpiredInstalls()
{
    const double limit = now() - kPendingInstallLifetime;
    for (auto it = m_installTimestampKeys.begin(); it != m_installTimestampKeys.end();) {
        bool ok = false;
        // Keys are "%.3f" timestamp cookies, and a key that does not parse as a number is dropped
        // along with expired ones. Example: at now = 100000 the limit is 13600, so "13599.500" is
        // dropped and "13600.500" stays.
        const double opened = it->first.toDouble(&ok);
        if (!ok || opened < limit)
            it = m_installTimestampKeys.erase(it);
        else
            ++it;
    }
}

void AppCircleOffers::getNewFluryOffer()
{
    // Example: with offers cached at 1000, a call at 1500 serves from the bag and a call at 1700
    // fetches. The initial m_cachedTime of 0 makes the first call fetch.
    if (now() - m_cachedTime > kOfferCacheLifetime)
        checkForNewOffersOnFlurryServer();
    else
        gotNewCurrentOffer(getNewOfferFromCache());
}

std::shared_ptr<AppCircleOffer> AppCircleOffers::getNewOfferFromCache()
{
    if (!m_cachedOffersPerm)
        return nullptr;
    // No bag means no offers. An empty nextObject also gives nullptr.
    return m_cachedOffersPerm->nextObject().value_or(nullptr);
}

void AppCircleOffers::send(const QString& url, void (AppCircleOffers::*callback)(VXAsyncHttpRequest&))
{
    auto request = VXAsyncHttpRequest::create(url, "GET");
    // Owned by this object: an answer arriving after it went is dropped.
    request->setCallback(static_cast<const platform::RunLoopOwner*>(this), [this, callback](VXAsyncHttpRequest& r) { (this->*callback)(r); });
    request->sendRequest();
}

QString AppCircleOffers::recommendationsUrl()
{
    // The pairs are sent in the listed order, and the platform value follows the device kind.
    return serviceUrl(kAppCircleRecommendationsPath, orderedQuery({
        { "apiAccessCode", accessCode() },
        { "apiKey", apiKey() },
        { "udid", platform::DeviceIdentity::uniqueIdentifier() },
        { "platform", platform::Device::isTablet() ? "IPAD" : "IPHONE" },
        { "ipAddress", VXAppsGrid::sharedAppsGrid().my_WAN_IP().toString() },
    }));
}

QString AppCircleOffers::installsUrl()
{
    return serviceUrl(kAppCircleInstallsPath, orderedQuery({
        { "apiAccessCode", accessCode() },
        { "apiKey", apiKey() },
        { "UDID", platform::DeviceIdentity::uniqueIdentifier() },
        { "phoneIdPrefix", "IPHONE" },
    }));
}

void AppCircleOffers::checkForNewOffersOnFlurryServer()
{
    // Nothing is fetched while the switch is off or before the apps grid has a WAN IP for the
    // query.
    if (!OfferWallSwitches::isAppCircleEnabled() || !VXAppsGrid::sharedAppsGrid().my_WAN_IP().isString())
        return;
    // The spacing counts from the last started fetch. The start time is recorded only once a URL
    // exists, so an unconfigured host does not hold back a later try.
    if (now() - m_lastOffersCheckStart < kOfferRequestSpacing)
        return;
    const QString url = recommendationsUrl();
    // Without a configured service there is nothing to ask, as with the switch off.
    if (url.isEmpty())
        return;
    m_lastOffersCheckStart = now();
    send(url, &AppCircleOffers::flurryOffersAPICallback);
}

void AppCircleOffers::flurryOffersAPICallback(VXAsyncHttpRequest& request)
{
    std::shared_ptr<AppCircleOffer> offer;
    const auto answer = answerObject(request);
    const auto entries = answer ? VXJSONArrayExt::getArrayFromJSONDict(*answer, "recommendation") : std::nullopt;
    std::vector<std::shared_ptr<AppCircleOffer>> fresh;
    // Entries that are not objects are skipped.
    for (const auto& entry : entries.value_or(QJsonArray {}))
        if (entry.isObject())
            fresh.push_back(std::make_shared<AppCircleOffer>(entry.toObject()));
    // A list without a single offer in it is a broken answer; only an empty one means "none".
    if (entries && (entries->isEmpty() || !fresh.empty())) {
        // On an accepted answer, the vector and the bag are replaced together and the cache clock
        // restarts, so hasAnOfferInCache and getNewOfferFromCache agree.
        m_cachedOffers = std::move(fresh);
        if (m_cachedOffers.empty())
            m_cachedOffersPerm.reset(); // the old bag would hand out offers that are gone
        else
            m_cachedOffersPerm.emplace(m_cachedOffers);
        m_cachedTime = now();
        offer = getNewOfferFromCache();
    } else {
        // Only the status goes to the log, not the URL with its key and access code.
        platform::Log::print("offer wall: no recommendations (HTTP %d)\n", request.httpStatus());
    }
    // On failure the delegate still hears, with null, and the current offer is cleared.
    gotNewCurrentOffer(offer);
}

void AppCircleOffers::gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    // Set before any icon load, so currentOffer() reports the new offer at once.
    m_currentOffer = offer;
    if (!m_delegate)
        return;
    // A null offer, or one whose icon is already there, is reported at once. Otherwise it is
    // reported after the icon load, whether that worked or not.
    if (!offer || !offer->appIcon.isNull()) {
        notifyNewOfferAvailable(offer);
        return;
    }
    AppCircleOffer::loadAppIcon(offer, bindOwned([this, offer] { notifyNewOfferAvailable(offer); }));
}

void AppCircleOffers::notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_currentOffer = offer;
    // The delegate is cleared before the call, so a delegate that sets itself again inside
    // gotNewAppCircleOffer is not wiped afterwards.
    AppCircleOfferDelegate* delegate = std::exchange(m_delegate, nullptr);
    if (delegate)
        delegate->gotNewAppCircleOffer(offer);
}

bool AppCircleOffers::openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QVariantMap& cookies)
{
    if (!offer || !isWebUrl(offer->referralUrl))
        return false;
    const QString& referral = offer->referralUrl;
    // A referral URL without a query gets one; "&" alone would make it part of the path.
    const QString url = referral + (referral.contains('?') ? "&" : "?") + createCookiesQueryStringFromDict(cookies);
    // Example: the cookies timestamp "1700.250" and rewardtype "gold" give pending["1700.250"] =
    // "gold". A missing timestamp makes an empty key, which the installs callback never matches.
    m_installTimestampKeys[cookies.value(kRewardCookieTimestamp).toString()] = cookies.value(kRewardCookieType).toString();
    // The owner is told before the browser opens, so it can save the pending map first.
    if (m_characterStatus)
        m_characterStatus->tapJoyWillOpenUrl();
    return VXHttpProxyHelper::openUrl(url);
}

bool AppCircleOffers::openOfferUrl(const std::shared_ptr<AppCircleOffer>& offer, const QString& rewardType, int amount)
{
    return openOfferUrl(offer, getUserCookiesForOffer(rewardType, amount));
}

QVariantMap AppCircleOffers::getUserCookiesForOffer(const QString& rewardType, int amount)
{
    return {
        { kRewardCookieType, rewardType },
        { kRewardCookieAmount, QString::asprintf("%d", amount) },
        { kRewardCookieTimestamp, QString::asprintf("%.3f", now()) },
    };
}

QString AppCircleOffers::getUserCookiesStringForOffer(const QString& rewardType, int amount)
{
    return createCookiesQueryStringFromDict(getUserCookiesForOffer(rewardType, amount));
}

QString AppCircleOffers::createCookiesQueryStringFromDict(const QVariantMap& cookies)
{
    QStringList pairs;
    // QVariantMap iterates in key order, so the pairs come out as c_amount, c_rewardtype,
    // c_timestamp.
    for (auto it = cookies.begin(); it != cookies.end(); ++it)
        pairs << "c_" + VXURLUtils::URL_UTF8EncodedString(it.key()) + "="
                + VXURLUtils::URL_UTF8EncodedString(it.value().toString());
    return pairs.join('&');
}

void AppCircleOffers::checkForNewInstallsOnFlurryServer()
{
    const QString url = installsUrl();
    if (!url.isEmpty())
        send(url, &AppCircleOffers::flurryInstallsAPICallback);
}

void AppCircleOffers::flurryInstallsAPICallback(VXAsyncHttpRequest& request)
{
    const auto answer = answerObject(request);
    const auto installs = answer ? VXJSONArrayExt::getArrayFromJSONDict(*answer, "incentivizedInstall") : std::nullopt;
    // Without an "incentivizedInstall" array nothing changes, not even expiry.
    if (!installs)
        return;
    // An install opened more than a day ago is no longer pending, even if it was when loaded.
    checkForExpiredInstalls();
    int credited = 0;
    for (const auto& install : *installs) {
        if (!install.isObject())
            continue;
        QString reportedType, timestamp;
        const auto cookies = VXJSONArrayExt::getArrayFromJSONDict(install.toObject(), "cookie");
        // Only the "rewardtype" and "timestamp" cookies are read, and a later duplicate overwrites
        // an earlier one.
        for (const auto& cookie : cookies.value_or(QJsonArray {})) {
            if (!cookie.isObject())
                continue;
            const QJsonObject c = cookie.toObject();
            const QString name = VXJSONArrayExt::getStringFromJSONDict(c, "@name").value_or(QString());
            const QString value = VXJSONArrayExt::getStringFromJSONDict(c, "@value").value_or(QString());
            if (name == kRewardCookieType)
                reportedType = value;
            else if (name == kRewardCookieTimestamp)
                timestamp = value;
        }
        const auto pending = m_installTimestampKeys.find(timestamp);
        // Unknown or already credited timestamps are skipped, so a repeated report credits
        // nothing.
        if (timestamp.isEmpty() || pending == m_installTimestampKeys.end())
            continue;
        // The reward promised when the offer was opened; the service's answer cannot change it.
        const QString type = pending->second.isEmpty() ? reportedType : pending->second;
        // The entry is erased so that each opened offer is credited at most once.
        m_installTimestampKeys.erase(pending);
        ++credited;
        // An empty type still counts toward credited but grants nothing.
        if (m_characterStatus && !type.isEmpty())
            m_characterStatus->didPurchasePackWithId(type);
    }
    // Pending rewards are shown once after the loop, and only when at least one install matched.
    if (credited > 0 && m_characterStatus)
        m_characterStatus->checkForPendingRewardsToShowInTopViewController();
}

}
